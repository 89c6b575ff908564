/*
 * Answers the program's open and save requests either from a file name a test queued ahead or from
 * a modal Qt file dialog. Both getters first go through askedWith, which logs the filter and the
 * opening filter into two parallel lists and takes the queued answer. Only when nothing is queued
 * does shown build and run a dialog. The queued answer and both lists are function-local statics
 * shared by every caller, and they last until clearAsked empties the lists.
 */
#include "platform/FileDialog.h"

#include "platform/NameOnlyIcons.h"

#include <QFileDialog>

#include <optional>

namespace {

std::optional<QString> &nextFileName()
{
    static std::optional<QString> fileName;
    return fileName;
}

QStringList &askedFilterList()
{
    static QStringList filters;
    return filters;
}

QStringList &openingFilterList()
{
    static QStringList filters;
    return filters;
}

// Records the filter and takes the answer given ahead, if any.
std::optional<QString> askedWith(const QString &filter, const QString &opening = QString())
{
    askedFilterList().append(filter);
    // Kept in step with the filter list, one entry per dialog; a save dialog adds an empty string
    // here.
    openingFilterList().append(opening);
    const std::optional<QString> answer = nextFileName();
    // Reset straight after the read, so one queued answer serves exactly one dialog; a queued
    // empty string is still an answer and comes back as Cancel.
    nextFileName().reset();
    return answer;
}

// Qt's own dialog, when the desktop offers none of its own, with icons that
// never open the files it lists.
QString shown(QWidget *parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
              const QString &filter, const QString &selection, const QString &programs = QString())
{
    // Static so that the provider outlives every dialog that points at it.
    static NameOnlyIcons icons;
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (!programs.isEmpty()) {
        // Names cannot tell a Linux program, which seldom has an extension:
        // under that filter the dialog lists what may be run.
        const QDir::Filters every = dialog.filter();
        const auto listFor = [&dialog, every, programs](const QString &chosen) {
            // Executable is added to the dialog's default filter flags only while the programs
            // filter is chosen; choosing another filter puts back the flags saved before.
            dialog.setFilter(chosen == programs ? every | QDir::Executable : every);
        };
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, listFor);
        dialog.selectNameFilter(programs);
        listFor(programs);
    }
    if (!selection.isEmpty()) {
        const QFileInfo info(selection);
        // Only a selection with a folder moves the dialog; a bare name is preselected in whatever
        // folder the dialog opens on.
        if (selection.contains(QLatin1Char('/')))
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &filter,
                                    const QString &programs)
{
    if (const std::optional<QString> answer = askedWith(filter, programs))
        return *answer;
    return shown(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, filter, QString(),
                 programs);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &filter,
                                    const QString &suggestedName)
{
    if (const std::optional<QString> answer = askedWith(filter))
        return *answer;
    return shown(parent, QFileDialog::AcceptSave, QFileDialog::AnyFile, filter, suggestedName);
}

void FileDialog::setNextFileName(const QString &fileName)
{
    nextFileName() = fileName;
}

const QStringList &FileDialog::askedFilters()
{
    return askedFilterList();
}

const QStringList &FileDialog::openingFilters()
{
    return openingFilterList();
}

void FileDialog::clearAsked()
{
    askedFilterList().clear();
    openingFilterList().clear();
}
