#pragma once

#include "platform/Modems.h"

#include <QDBusConnection>
#include <QMap>
#include <QVariantMap>

class QDBusMessage;

// ModemManager (org.freedesktop.ModemManager1) on the bus it is given,
// through QtDBus. Its object manager's objects are read once when the service
// appears; then its InterfacesAdded, InterfacesRemoved and PropertiesChanged
// signals keep them, so modems() never asks the service anything and a
// change of signal costs one update. Without a bus or without the service
// there is no modem, and the service may come, go or restart at any time.
class MmModems final : public Modems
{
    Q_OBJECT

public:
    explicit MmModems(const QDBusConnection &bus, QObject *parent = nullptr);

    bool available() const override { return m_available; }
    QList<Modem> modems() const override { return m_published; }

private slots:
    // Slots, not lambdas: QtDBus delivers bus signals only to named slots.
    void interfacesAdded(const QDBusMessage &message);
    void interfacesRemoved(const QDBusMessage &message);
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &invalidated, const QDBusMessage &message);

private:
    struct Entry
    {
        bool isModem = false; // has the Modem interface; a bearer or SIM never is
        Modem modem;
    };

    void ownerChanged(const QString &newOwner);
    void loadAll();
    void load(const QString &path, const QString &interface);
    void take(const QString &path, const QString &interface, const QVariantMap &properties);
    void publish();

    QDBusConnection m_bus;
    // Counts the service's owners: a reply from one that has gone is dropped.
    quint64 m_generation = 0;
    bool m_available = false;
    bool m_announcedAvailable = false;
    QMap<QString, Entry> m_entries; // by object path, so modems() is ordered by it
    QList<Modem> m_published;
};
