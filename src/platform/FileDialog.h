#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program's file dialogs, for opening and for saving. A test gives the
// next answer ahead with setNextFileName(), so nothing waits for a user, and
// reads the filters the dialogs were asked with.
class FileDialog
{
public:
    // A modal dialog for choosing one existing file. filter is in Qt's form:
    // "Programs (*.exe *.com);;All files (*)". Returns the chosen path, or an
    // empty string when the user cancels.
    // With programs, the name of one of the filters: that filter lists only
    // the files the user may run (and the folders), and the dialog opens on
    // it. A desktop's own dialog may not tell runnable files apart and
    // lists every file under it.
    static QString getOpenFileName(QWidget *parent, const QString &filter,
                                   const QString &programs = QString());

    // A modal dialog for choosing where to save a file, starting with
    // suggestedName (a name, or a path with its folder); it asks before an
    // existing file is replaced. Returns the chosen path, or an empty string
    // when the user cancels.
    static QString getSaveFileName(QWidget *parent, const QString &filter,
                                   const QString &suggestedName);

    // The next dialog, open or save, is not shown and returns fileName
    // instead; an empty fileName stands for Cancel.
    static void setNextFileName(const QString &fileName);

    // The filter of every dialog asked for since the last clearAsked(),
    // answered ahead or not.
    static const QStringList &askedFilters();
    // The filter each of them opened on; empty for the first.
    static const QStringList &openingFilters();
    static void clearAsked();
};
