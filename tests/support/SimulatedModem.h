#pragma once

// A generic 3GPP modem for ModemManager's test mode: it answers the AT
// commands the generic plugin probes and uses, on an abstract unix socket
// that Test.SetProfile names as the port "abstract:<name>". It lives in the
// test's own event loop, so the test sets the network it reports and sends
// unsolicited registration lines as a real modem does when it changes cell
// or country. Nothing of it touches a device or the file system.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class SimulatedModem
{
public:
    // 3GPP registration states as +CREG gives them, and access technologies
    // as +COPS and +CREG give them.
    enum Stat { NotRegistered = 0, Home = 1, Searching = 2, Denied = 3, Roaming = 5 };
    enum Act { Gsm = 0, Utran = 2, EUtran = 7 };

    // A modem whose socket is named after the test's process and the tag.
    explicit SimulatedModem(const QString &tag)
        : m_name(QStringLiteral("kalvine-modem-%1-%2").arg(::getpid()).arg(tag))
    {
        plugIn();
    }

    ~SimulatedModem() { unplug(); }

    SimulatedModem(const SimulatedModem &) = delete;
    SimulatedModem &operator=(const SimulatedModem &) = delete;

    bool isListening() const { return m_listener >= 0; }
    QString error() const { return m_error; }
    // The port as Test.SetProfile takes it.
    QString port() const { return QStringLiteral("abstract:") + m_name; }

    // What the modem reports from now on; announce() tells ModemManager at once.
    void setNetwork(Stat stat, const QString &operatorName, const QString &operatorCode,
                    Act act = EUtran)
    {
        m_stat = stat;
        m_operatorName = operatorName;
        m_operatorCode = operatorCode;
        m_act = act;
    }
    // +CSQ's signal strength, 0..31 (99: not known).
    void setSignal(int csq) { m_csq = csq; }

    // The unsolicited registration lines a modem sends when its network changes.
    void announce()
    {
        const QByteArray tail = registrationTail();
        for (const char *command : {"+CREG", "+CGREG", "+CEREG"})
            send(QByteArray("\r\n") + command + ": " + tail + "\r\n");
    }

    // The modem is pulled out: its connections close and no new one is taken.
    void unplug()
    {
        m_accept.reset();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        for (const QPointer<QLocalSocket> &socket : std::as_const(m_sockets))
            if (socket) {
                socket->abort();
                socket->deleteLater();
            }
        m_sockets.clear();
    }
    // Plugged in (again) under the same name. ModemManager connects to the
    // abstract socket named by the whole port, "abstract:" included, and by
    // its bytes alone; QLocalServer before Qt 6.6 pads the name to the whole
    // address, so the socket is made by hand.
    bool plugIn()
    {
        if (m_listener >= 0)
            return true;
        const QByteArray name = port().toLatin1();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0
            || ::listen(fd, 4) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        m_listener = fd;
        m_accept = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_accept.get(), &QSocketNotifier::activated, m_accept.get(), [this] {
            int client;
            while ((client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
                auto *socket = new QLocalSocket;
                socket->setSocketDescriptor(client);
                attach(socket);
            }
        });
        return true;
    }

    // Every command received, for a failure's message.
    QStringList commands() const { return m_commands; }

private:
    void attach(QLocalSocket *socket)
    {
        m_sockets.append(socket);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            m_input[socket] += socket->readAll();
            QByteArray &input = m_input[socket];
            qsizetype end;
            while ((end = input.indexOf('\r')) >= 0) {
                const QByteArray line = input.left(end).trimmed();
                input.remove(0, end + 1);
                if (!line.isEmpty())
                    socket->write(answer(line));
            }
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
            m_input.remove(socket);
            m_sockets.removeAll(socket);
            socket->deleteLater();
        });
    }

    void send(const QByteArray &bytes)
    {
        for (const QPointer<QLocalSocket> &socket : std::as_const(m_sockets))
            if (socket && socket->state() == QLocalSocket::ConnectedState)
                socket->write(bytes);
    }

    QByteArray registrationTail() const
    {
        return QByteArray::number(m_stat) + ",\"00AB\",\"0000ABCD\"," + QByteArray::number(m_act);
    }

    // The reply to one command line; a compound one ("AT+COPS=3,2;+COPS?")
    // is answered part by part, with one final result.
    QByteArray answer(const QByteArray &line)
    {
        m_commands.append(QString::fromLatin1(line));
        QByteArray command = line.toUpper();
        if (!command.startsWith("AT"))
            return "\r\nERROR\r\n";
        command = command.mid(2);
        QByteArray out;
        for (const QByteArray &part : command.split(';')) {
            QByteArray reply;
            if (!respond(part.trimmed(), reply))
                return "\r\nERROR\r\n";
            if (!reply.isEmpty())
                out += "\r\n" + reply + "\r\n";
        }
        return out + "\r\nOK\r\n";
    }

    bool respond(const QByteArray &c, QByteArray &reply)
    {
        static const QList<QByteArray> plainOk{"",         "Z",         "E0",      "V1",
                                                "+CMEE=1",  "+CFUN=1",   "+COPS=0", "+CUSD=2",
                                                "+CGATT=1", "+CMER=3,0,0,1"};
        if (plainOk.contains(c))
            return true;
        const QByteArray registered =
            m_stat == Home || m_stat == Roaming ? QByteArray("1") : QByteArray("0");
        struct Fixed
        {
            const char *command;
            const char *reply;
        };
        static const Fixed fixed[] = {
            {"I", "Kalvine simulated modem"},
            {"+GCAP", "+GCAP: +CGSM"},
            {"+CGMI", "Kalvine"},
            {"+CGMM", "SimModem 3G"},
            {"+CGMR", "1.0"},
            {"+CGSN", "490154203237518"},
            {"+CIMI", "250019876543210"},
            {"+CPIN?", "+CPIN: READY"},
            {"+CFUN?", "+CFUN: 1"},
            {"+WS46=?", "+WS46: (12,22,25,28,29)"},
            {"+WS46?", "+WS46: 25"},
            {"+CSCS=?", "+CSCS: (\"IRA\",\"GSM\")"},
            {"+CSCS?", "+CSCS: \"IRA\""},
            {"+CREG=?", "+CREG: (0-2)"},
            {"+CGREG=?", "+CGREG: (0-2)"},
            {"+CEREG=?", "+CEREG: (0-2)"},
            {"+CGDCONT=?", "+CGDCONT: (1-10),\"IP\",,,(0-2),(0-4)"},
            {"+CGDCONT?", "+CGDCONT: 1,\"IP\",\"internet\",\"0.0.0.0\",0,0"},
            {"+CGACT?", "+CGACT: 1,0"},
            {"+CUSD=?", "+CUSD: (0-2)"},
        };
        for (const Fixed &f : fixed)
            if (c == f.command) {
                reply = f.reply;
                return true;
            }
        if (c == "+CSQ") {
            reply = "+CSQ: " + QByteArray::number(m_csq) + ",99";
            return true;
        }
        if (c == "+CGATT?") {
            reply = "+CGATT: " + registered;
            return true;
        }
        if (c.startsWith("+CSCS=")) // the charset ModemManager picks
            return true;
        for (const char *name : {"+CREG", "+CGREG", "+CEREG"}) {
            const QByteArray command(name);
            if (c.startsWith(command + "=")) {
                m_mode[command] = c.mid(command.size() + 1).toInt();
                return true;
            }
            if (c == command + "?") {
                reply = command + ": " + QByteArray::number(m_mode.value(command)) + ","
                        + registrationTail();
                return true;
            }
        }
        if (c.startsWith("+COPS=3,")) {
            m_copsFormat = c.mid(8).toInt();
            return true;
        }
        if (c == "+COPS?") {
            if (registered == "0") {
                reply = "+COPS: 0";
            } else {
                const QString name = m_copsFormat == 2 ? m_operatorCode : m_operatorName;
                reply = "+COPS: 0," + QByteArray::number(m_copsFormat) + ",\"" + name.toLatin1()
                        + "\"," + QByteArray::number(m_act);
            }
            return true;
        }
        return false;
    }

    QString m_name;
    QString m_error;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_accept;
    QList<QPointer<QLocalSocket>> m_sockets;
    QHash<QLocalSocket *, QByteArray> m_input;
    QHash<QByteArray, int> m_mode; // +CREG=N and the like
    Stat m_stat = Home;
    Act m_act = EUtran;
    QString m_operatorName = QStringLiteral("Kalvine Home");
    QString m_operatorCode = QStringLiteral("25001");
    int m_csq = 20;
    int m_copsFormat = 0;
    QStringList m_commands;
};
