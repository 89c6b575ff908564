#pragma once

// Reading and writing whole files in tests, and the settings file the
// program writes on its first start, byte for byte.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The 24 lines of the default file.
inline const QByteArray kDefaultFile = "[ostatok]\r\n"
                                       "OstR=100\r\n"
                                       "OstK=0\r\n"
                                       "\r\n"
                                       "[show]\r\n"
                                       "Time=1\r\n"
                                       "Money=1\r\n"
                                       "Ostat=1\r\n"
                                       "Tsys=1\r\n"
                                       "\r\n"
                                       "[other]\r\n"
                                       "Kor=5\r\n"
                                       "Left=6030\r\n"
                                       "Top=-30\r\n"
                                       "Language=1\r\n"
                                       "Alt=1\r\n"
                                       "\r\n"
                                       "[tarif]\r\n"
                                       "20:00 - 08:00   016,70=1\r\n"
                                       "08:00 - 20:00   020,03=0\r\n"
                                       "\r\n"
                                       "[files]\r\n"
                                       "/usr/bin/x-www-browser=0\r\n"
                                       "\r\n";

// The two tariff lines of the default file, as the list shows them.
inline const QString kNight = QStringLiteral("20:00 - 08:00   016,70");
inline const QString kDay = QStringLiteral("08:00 - 20:00   020,03");

// The default file with one of its lines replaced (given without the line end).
inline QByteArray defaultFileWith(const QByteArray &line, const QByteArray &replacement)
{
    QByteArray bytes = kDefaultFile;
    const qsizetype at = bytes.indexOf("\r\n" + line + "\r\n");
    Q_ASSERT(at >= 0);
    bytes.replace(at + 2, line.size(), replacement);
    return bytes;
}
