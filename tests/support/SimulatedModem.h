#pragma once

// A generic 3GPP modem for ModemManager's test mode: it answers the AT
// commands the generic plugin probes and uses, on an abstract unix socket
// that Test.SetProfile names as the port "abstract:<name>". It lives in the
// test's own event loop, so the test sets the network it reports and sends
// unsolicited registration lines as a real modem does when it changes cell
// or country, and chooses how the network answers USSD requests. Nothing of
// it touches a device or the file system.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

class SimulatedModem
{
public:
    // 3GPP registration states as +CREG gives them, and access technologies
    // as +COPS and +CREG give them.
    enum Stat { NotRegistered = 0, Home = 1, Searching = 2, Denied = 3, Roaming = 5 };
    enum Act { Gsm = 0, Utran = 2, EUtran = 7 };
    // How the network answers a USSD request: +CUSD's first field, after the
    // modem's OK; Silent sends nothing at all, as a network that never answers.
    enum UssdStatus {
        UssdDone = 0,         // the reply, the session is over
        UssdMenu = 1,         // the reply asks the user for a choice
        UssdTerminated = 2,   // the network ended the session
        UssdNotSupported = 4, // the operator does not know the code
        UssdSilent = -1,
    };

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

    // Whether +CSCS=? offers UCS2, which ModemManager then picks, so USSD
    // travels as UCS-2 in hex both ways; else IRA, plain ASCII. It counts
    // when ModemManager probes the modem.
    void offerUcs2(bool yes) { m_offerUcs2 = yes; }
    // The network's answer to every USSD request from now on.
    void setUssdAnswer(UssdStatus status, const QString &text = QString())
    {
        m_ussdStatus = status;
        m_ussdText = text;
    }
    // The USSD requests received, decoded ("*100#"), and the sessions cancelled.
    QStringList ussdRequests() const { return m_ussdRequests; }
    int ussdCancels() const { return m_ussdCancels; }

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
                if (line.isEmpty())
                    continue;
                socket->write(answer(line));
                // The network's answer comes on its own line after the OK,
                // as from a real modem, never inside the command's response.
                if (!m_unsolicited.isEmpty())
                    QTimer::singleShot(kUnsolicitedDelay, socket,
                                       [socket, urc = std::exchange(m_unsolicited, {})] {
                                           socket->write(urc);
                                       });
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
        if (!line.toUpper().startsWith("AT"))
            return "\r\nERROR\r\n";
        QByteArray out;
        for (const QByteArray &part : line.mid(2).split(';')) {
            QByteArray reply;
            if (!respond(part.trimmed().toUpper(), part.trimmed(), reply))
                return "\r\nERROR\r\n";
            if (!reply.isEmpty())
                out += "\r\n" + reply + "\r\n";
        }
        return out + "\r\nOK\r\n";
    }

    // One command, upper case (c) and as it came (original), for a USSD
    // request's text.
    bool respond(const QByteArray &c, const QByteArray &original, QByteArray &reply)
    {
        static const QList<QByteArray> plainOk{"",         "Z",         "E0",      "V1",
                                                "+CMEE=1",  "+CFUN=1",   "+COPS=0", "+CUSD=0",
                                                "+CUSD=1",  "+CGATT=1",  "+CMER=3,0,0,1"};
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
        if (c == "+CSCS=?") {
            reply = m_offerUcs2 ? "+CSCS: (\"IRA\",\"GSM\",\"UCS2\")" : "+CSCS: (\"IRA\",\"GSM\")";
            return true;
        }
        if (c == "+CSCS?") {
            reply = "+CSCS: \"" + m_charset + "\"";
            return true;
        }
        if (c.startsWith("+CSCS=")) { // the charset ModemManager picks
            m_charset = unquoted(c.mid(6));
            return true;
        }
        if (c == "+CUSD=2") {
            ++m_ussdCancels;
            return true;
        }
        if (c.startsWith("+CUSD=1,"))
            return ussd(original.mid(8));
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

    static QByteArray unquoted(const QByteArray &text)
    {
        const qsizetype first = text.indexOf('"');
        const qsizetype last = text.lastIndexOf('"');
        return first >= 0 && last > first ? text.mid(first + 1, last - first - 1) : text;
    }

    bool ucs2() const { return m_charset == "UCS2"; }

    // A request's arguments: "<text>"[,<coding>]. ModemManager sends the
    // text's bytes in the chosen charset as hex (UCS2 and IRA alike), or the
    // text as it is when the modem refused that; it reads an IRA reply as it
    // is and a UCS2 one as hex.
    bool ussd(const QByteArray &arguments)
    {
        const QByteArray text = unquoted(arguments.left(arguments.lastIndexOf('"') + 1));
        const QByteArray bytes = QByteArray::fromHex(text);
        if (bytes.toHex().toUpper() != text.toUpper())
            m_ussdRequests.append(QString::fromLatin1(text));
        else if (ucs2())
            m_ussdRequests.append(QStringDecoder(QStringConverter::Utf16BE).decode(bytes));
        else
            m_ussdRequests.append(QString::fromLatin1(bytes));
        if (m_ussdStatus == UssdSilent)
            return true;
        m_unsolicited = "\r\n+CUSD: " + QByteArray::number(m_ussdStatus);
        if (m_ussdStatus == UssdDone || m_ussdStatus == UssdMenu)
            m_unsolicited += ",\"" + encoded(m_ussdText) + "\",15";
        m_unsolicited += "\r\n";
        return true;
    }

    QByteArray encoded(const QString &text) const
    {
        if (!ucs2())
            return text.toLatin1();
        const QByteArray bytes = QStringEncoder(QStringConverter::Utf16BE).encode(text);
        return bytes.toHex().toUpper();
    }

    static constexpr int kUnsolicitedDelay = 50;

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
    bool m_offerUcs2 = false;
    QByteArray m_charset = "IRA";
    UssdStatus m_ussdStatus = UssdDone;
    QString m_ussdText;
    QStringList m_ussdRequests;
    int m_ussdCancels = 0;
    QByteArray m_unsolicited; // sent after the command's response
};
