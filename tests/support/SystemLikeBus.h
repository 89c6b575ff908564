#pragma once

// A bus of the test's own that behaves as the system bus does: every user
// may connect, method calls are refused unless a policy allows them, and no
// name may be owned unless a policy allows it. The policy files given are
// included, so a test checks a service's real policy. No service is started
// on demand. Stopped with the object.
#include "PrivateBus.h"

#include <QStringList>

class SystemLikeBus : public PrivateBus
{
public:
    explicit SystemLikeBus(const QStringList &policies)
        : PrivateBus(configWith(policies), Reach::AnyUser)
    {
    }

private:
    static QString configWith(const QStringList &policies)
    {
        QString includes;
        for (const QString &policy : policies)
            includes += QStringLiteral("  <include>%1</include>\n").arg(policy);
        // %1, the socket's path, is left for PrivateBus.
        return QString::fromLatin1(kConfig).arg(QStringLiteral("%1"), includes);
    }

    // The default policy of Debian's system bus, less what no test needs.
    static constexpr char kConfig[] =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>system</type>\n"
        "  <listen>unix:path=%1</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow user=\"*\"/>\n"
        "    <deny own=\"*\"/>\n"
        "    <deny send_type=\"method_call\"/>\n"
        "    <allow send_type=\"signal\"/>\n"
        "    <allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
        "    <allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
        "    <allow receive_type=\"method_call\"/>\n"
        "    <allow receive_type=\"method_return\"/>\n"
        "    <allow receive_type=\"error\"/>\n"
        "    <allow receive_type=\"signal\"/>\n"
        "    <allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/>\n"
        "    <allow send_destination=\"org.freedesktop.DBus\"\n"
        "           send_interface=\"org.freedesktop.DBus.Introspectable\"/>\n"
        "  </policy>\n"
        "%2"
        "</busconfig>\n";
};
