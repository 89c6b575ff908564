#pragma once

#include <QString>
#include <QStringList>

// Which help page the Help command opens.
namespace Counter {

// "HelpR.htm" for Russian (language 1), "HelpE.htm" for any other language.
QString helpFileName(int language);

// The help page of the language in the first of the folders that holds it,
// in their order. When none does, the page's path in the first folder, so
// that opening it fails quietly; with no folders, the bare file name.
// Empty folder names are skipped.
QString helpPage(int language, const QStringList &folders);

// Where the help pages are looked for: the current folder, the program's
// folder, the data folder beside an installed program (bin/../share/kalvine,
// whatever the prefix it was installed to), then dataDir, the data folder of
// the prefix it was built for.
QStringList helpFolders(const QString &dataDir);

// What the user is told when the desktop could not be asked to show the
// page: that it is missing, or, when it is there, that no program shows it;
// the page's path on a line of its own.
QString helpFailure(bool russian, const QString &page, bool pageThere);

} // namespace Counter
