#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DialUp;
class NetworkLinks;
class Notifier;
class SettingsInForce;

// Disconnect, from the menu, a key or a limit: ends what is counted as paid,
// the network manager's connections through it and pppd's links by signal,
// and tells the user of every paid link it leaves up, once a command.
class HangUpCommand : public QObject
{
    Q_OBJECT

public:
    HangUpCommand(DialUp &dialUp, NetworkLinks &links, Notifier &notifier,
                  const SettingsInForce &settings, QObject *parent = nullptr);

    // paidInterfaces: the counted connection's interfaces, empty off line.
    // One that neither pppd nor the network manager holds cannot be ended
    // by the program, and the user keeps paying for it: that is told.
    void run(const QStringList &paidInterfaces);

private:
    void tellStillUp(const QString &name, const QString &reason);
    bool russian() const;

    DialUp &m_dialUp;
    NetworkLinks &m_links;
    Notifier &m_notifier;
    const SettingsInForce &m_settings;
    // The links still up told since the last command.
    QStringList m_told;
};
