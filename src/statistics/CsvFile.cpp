/*
 * Asks for a save path in the folder of the last export, then writes through a QSaveFile, so the
 * file appears only when opening, the caller's writer and the commit all succeed. A cancelled
 * dialog returns false silently; any other failure shows a warning naming the native path and
 * returns false. The parent must not be null, since its window is used.
 */
#include "statistics/CsvFile.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>

const std::array<WindowCaption, 2> CsvFile::Captions = {{
    {"ExportFilter", "Файлы CSV (*.csv);;Все файлы (*)", "CSV files (*.csv);;All files (*)"},
    {"ExportFailed", "Не удалось записать файл\n%1", "Could not write the file\n%1"},
}};

CsvFile::CsvFile(QString suggestedName)
    : m_name(std::move(suggestedName))
    , m_folder(QDir::homePath())
{
}

bool CsvFile::save(QWidget *parent, bool russian, const std::function<bool(QIODevice &)> &write)
{
    const QString path =
        FileDialog::getSaveFileName(parent->window(),
                                    WindowCaptions::text(Captions, "ExportFilter", russian),
                                    QDir(m_folder).filePath(m_name));
    if (path.isEmpty())
        return false;
    // Kept even when the write below fails, so the next dialog opens in that folder.
    m_folder = QFileInfo(path).absolutePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        MessageBox::warning(parent->window(), parent->window()->windowTitle(),
                            WindowCaptions::text(Captions, "ExportFailed", russian)
                                .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}
