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

// Records the filter and takes the answer given ahead, if any.
std::optional<QString> askedWith(const QString &filter)
{
    askedFilterList().append(filter);
    const std::optional<QString> answer = nextFileName();
    nextFileName().reset();
    return answer;
}

} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &filter)
{
    if (const std::optional<QString> answer = askedWith(filter))
        return *answer;
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &filter,
                                    const QString &suggestedName)
{
    if (const std::optional<QString> answer = askedWith(filter))
        return *answer;
    return QFileDialog::getSaveFileName(parent, QString(), suggestedName, filter);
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
