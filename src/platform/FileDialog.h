#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program's file-open dialog. A test gives the next answer ahead with
// setNextFileName(), so nothing waits for a user, and reads the filters the
// dialog was asked with.
class FileDialog
{
public:
    // A modal dialog for choosing one existing file. filter is in Qt's form:
    // "Programs (*.exe *.com);;All files (*)". Returns the chosen path, or an
    // empty string when the user cancels.
    static QString getOpenFileName(QWidget *parent, const QString &filter);

    // The next dialog is not shown and returns fileName instead; an empty
    // fileName stands for Cancel.
    static void setNextFileName(const QString &fileName);

    // The filter of every dialog asked for since the last clearAsked(),
    // answered ahead or not.
    static const QStringList &askedFilters();
    static void clearAsked();
};
