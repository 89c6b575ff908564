#include "platform/FileDialog.h"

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

} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &filter)
{
    askedFilterList().append(filter);
    if (const std::optional<QString> answer = nextFileName()) {
        nextFileName().reset();
        return *answer;
    }
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

void FileDialog::setNextFileName(const QString &fileName)
{
    nextFileName() = fileName;
}

const QStringList &FileDialog::askedFilters()
{
    return askedFilterList();
}

void FileDialog::clearAsked()
{
    askedFilterList().clear();
}
