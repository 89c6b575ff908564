/*
 * Copies the user's settings file from the program folder into the app folder when the two differ,
 * and on each start decides whether an existing copy is kept. A record beside the copy holds the
 * SHA-256 fingerprint of what was taken, and later starts compare it with the folder's file as it
 * is now. A copy that is to be replaced is renamed aside first. tellTakeOver() logs the outcome,
 * and adds a notification only when a copy was taken now or an unrecorded copy was kept.
 */
#include "settings/SettingsTakeOver.h"

#include "platform/Bilingual.h"
#include "platform/Notifier.h"
#include "platform/InterfaceLanguage.h"
#include "settings/AppDir.h"
#include "settings/StoredValues.h"
#include "settings/clsINI.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

constexpr Bilingual kTaken{
    "Папка %1 закрыта для записи. Настройки и остаток взяты из ее файла kalvine.ini, "
    "а сохраняются теперь в %2.",
    "The folder %1 cannot be written. The settings and the balance were taken from its "
    "kalvine.ini and are kept from now on in %2."};
constexpr Bilingual kSetAside{" Прежняя копия сохранена как %1.",
                              " The earlier copy is kept as %1."};
constexpr Bilingual kOwnCopy{
    "Папка %1 закрыта для записи. Настройки и остаток берутся из %2: этот файл новее, "
    "чем kalvine.ini в папке программы.",
    "The folder %1 cannot be written. The settings and the balance are kept in %2, which is "
    "newer than the kalvine.ini in the program's folder."};

QString recordPath(const QString &copy)
{
    return copy + QStringLiteral(".taken");
}

QByteArray fingerprint(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Gives an empty optional for a missing path, a non-file or a read error, so an empty but readable
// file is told apart from none.
std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    // QSaveFile replaces the target only on commit(), so a short or failed write leaves the old
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The copy to be replaced goes aside first; when it cannot, it stays in use,
// rather than be lost.
bool setAside(const QString &copy, const QString &aside)
{
    // When there is nothing to keep aside, that counts as success.
    if (!QFileInfo::exists(copy))
        return true;
    // An older aside copy is dropped first, because QFile::rename does not replace an existing
    // file.
    QFile::remove(aside);
    return QFile::rename(copy, aside);
}

} // namespace

namespace Settings {

TakeOver takeOver(const QString &programDir, const QString &appDir)
{
    // When both paths resolve to the same folder, there is nothing to take over.
    if (QDir(programDir).canonicalPath() == QDir(appDir).canonicalPath())
        return {};
    TakeOver result;
    result.from = settingsPath(programDir);
    result.to = settingsPath(appDir);
    const std::optional<QByteArray> source = readAll(result.from);
    if (!source)
        return {};
    const QByteArray taken = fingerprint(*source);
    const std::optional<QByteArray> record = readAll(recordPath(result.to));

    if (QFileInfo::exists(result.to)) {
        // Without a record the newer file is the one to go on from.
        const bool keep = record ? record->trimmed() == taken
                                 : QFileInfo(result.to).lastModified()
                                       >= QFileInfo(result.from).lastModified();
        if (keep) {
            if (!record)
                writeAll(recordPath(result.to), taken + '\n');
            result.kind = record ? TakeOver::Kind::Apart : TakeOver::Kind::OwnCopy;
            return result;
        }
        const QString aside = result.to + QStringLiteral(".old");
        // A copy that cannot be moved aside stays in use and is reported as Apart.
        if (!setAside(result.to, aside)) {
            result.kind = TakeOver::Kind::Apart;
            return result;
        }
        result.setAside = aside;
    }
    if (!writeAll(result.to, *source))
        return {};
    // The record is written only after the copy succeeded, so it never names bytes that were not
    // copied.
    writeAll(recordPath(result.to), taken + '\n');
    result.kind = TakeOver::Kind::Taken;
    return result;
}

void tellTakeOver(const TakeOver &takeOver, Notifier &notifier)
{
    if (takeOver.kind == TakeOver::Kind::None)
        return;
    clsINI copy;
    copy.FileName(takeOver.to);
    // The language comes from the copy, since the program reads the copy from now on.
    const bool russian = InterfaceLanguage::russian(
        language(copy.Value(QStringLiteral("other"), QStringLiteral("Language"))));
    const QString folder = QFileInfo(takeOver.from).absolutePath();
    qWarning("Kalvine: %s cannot be written: the settings and the balance are kept in %s",
             qPrintable(folder), qPrintable(takeOver.to));
    QString text;
    if (takeOver.kind == TakeOver::Kind::Taken) {
        text = kTaken.text(russian).arg(folder, takeOver.to);
        if (!takeOver.setAside.isEmpty())
            text += kSetAside.text(russian).arg(takeOver.setAside);
    } else if (takeOver.kind == TakeOver::Kind::OwnCopy) {
        text = kOwnCopy.text(russian).arg(folder, takeOver.to);
    }
    // Apart leaves the text empty, so it gets only the log line.
    if (!text.isEmpty())
        notifier.notify(QStringLiteral("Kalvine"), text);
}

} // namespace Settings
