#include "meter/HangUpCommand.h"

#include "dialup/DialUp.h"
#include "dialup/HangUpAll.h"
#include "meter/CountedLinks.h"
#include "platform/Bilingual.h"
#include "platform/InterfaceLanguage.h"
#include "platform/NetworkLinks.h"
#include "platform/Notifier.h"
#include "settings/SettingsInForce.h"

namespace {

// Disconnect left a paid link up: its name and why.
constexpr Bilingual kStillUp{"Соединение %1 не разорвано: %2. Оно по-прежнему оплачивается.",
                             "The connection %1 is still up: %2. It is still being paid for."};
constexpr Bilingual kNotYourPppd{"его pppd запущен другим пользователем",
                                 "its pppd belongs to another user"};
constexpr Bilingual kNobodyHolds{"его не держат ни pppd, ни NetworkManager, и программа не может его разорвать",
                                 "neither pppd nor NetworkManager holds it, so the program cannot end it"};

const QString kTitle = QStringLiteral("Kalvine");

} // namespace

HangUpCommand::HangUpCommand(DialUp &dialUp, NetworkLinks &links, Notifier &notifier,
                             const SettingsInForce &settings, QObject *parent)
    : QObject(parent)
    , m_dialUp(dialUp)
    , m_links(links)
    , m_notifier(notifier)
    , m_settings(settings)
{
    connect(&m_links, &NetworkLinks::deactivationFailed, this, &HangUpCommand::tellStillUp);
}

bool HangUpCommand::russian() const
{
    return InterfaceLanguage::russian(m_settings.settings().language);
}

void HangUpCommand::run(const QStringList &paidInterfaces)
{
    m_told.clear();
    const QList<NetworkLinks::Active> activated = m_links.activated();
    const QStringList managed = CountedLinks::managedInterfaces(activated);
    // A pppd the manager runs is the manager's to end: signalled, it would
    // only make the manager dial again.
    const QStringList refused = HangUpAll(m_dialUp, managed);
    for (const NetworkLinks::Active &connection :
         CountedLinks::toHangUp(m_settings.settings(), activated))
        m_links.deactivate(connection);
    for (const QString &name : refused)
        tellStillUp(name, kNotYourPppd.text(russian()));
    QList<DialUp::Connection> pppd;
    if (!m_dialUp.enumerate(pppd))
        return;
    QStringList held = managed;
    for (const DialUp::Connection &connection : pppd)
        held.append(connection.name);
    for (const QString &interface : paidInterfaces) {
        if (!held.contains(interface))
            tellStillUp(interface, kNobodyHolds.text(russian()));
    }
}

// A Disconnect that leaves a paid link up must not pass for one that worked:
// the user keeps paying. Told on the desktop and on standard error.
void HangUpCommand::tellStillUp(const QString &name, const QString &reason)
{
    if (m_told.contains(name))
        return;
    m_told.append(name);
    m_notifier.notify(kTitle, kStillUp.text(russian()).arg(name, reason));
    qWarning("Kalvine: %s is still up: %s", qPrintable(name), qPrintable(reason));
}
