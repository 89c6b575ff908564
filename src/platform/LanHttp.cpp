/*
 * Sends one request and reads its answer through a chain of socket signals. start() builds the
 * whole request text up front, wires the socket's signals, arms the deadline and returns the
 * object before anything is sent. Incoming bytes go through received(), which keeps them within
 * the limit and asks complete() whether they form a whole answer; disconnected() asks again with
 * closed set, for answers that end only with the connection. Every path ends in finish(), which
 * runs once: it stops the timer, aborts the socket, emits done() and deletes the object later.
 */
#include "platform/LanHttp.h"

#include <QHostAddress>
#include <QNetworkProxy>

LanHttp::LanHttp(qint64 limit, QObject *parent)
    : QObject(parent)
    , m_limit(limit)
{
}

LanHttp *LanHttp::start(const QUrl &url, const QByteArray &method,
                        const QList<std::pair<QByteArray, QByteArray>> &headers,
                        const QByteArray &body, qint64 limit, int timeoutMs, QObject *parent)
{
    auto *http = new LanHttp(limit, parent);
    const QHostAddress address(url.host());
    // A URL without a port goes to 80.
    const quint16 port = quint16(url.port(80));
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 host is bracketed in the Host header: fe80::1 on port 8080 gives "Host:
    // [fe80::1]:8080".
    http->m_request = method + ' ' + path + " HTTP/1.1\r\nHost: "
                      + (address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + host + ']' : host)
                      + ':' + QByteArray::number(port) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        http->m_request += name + ": " + value + "\r\n";
    if (method == "POST")
        http->m_request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    http->m_request += "\r\n" + body;

    http->m_socket.setProxy(QNetworkProxy::NoProxy);
    // The socket takes no more from the kernel than the answer may hold.
    http->m_socket.setReadBufferSize(qMin<qint64>(limit + 1, 64 * 1024));
    connect(&http->m_socket, &QTcpSocket::connected, http,
            [http] { http->m_socket.write(http->m_request); });
    connect(&http->m_socket, &QTcpSocket::readyRead, http, &LanHttp::received);
    connect(&http->m_socket, &QTcpSocket::disconnected, http, [http] {
        // Without this guard, the abort in finish() would run complete() and fail() on an object
        // already done.
        if (http->m_finished)
            return; // finish() aborts the socket, which says so
        http->received();
        if (!http->complete(true))
            http->fail(Outcome::NoAnswer, QStringLiteral("the connection closed before a whole answer"));
    });
    connect(&http->m_socket, &QTcpSocket::errorOccurred, http, [http](QAbstractSocket::SocketError e) {
        // The server's close ends the answer; disconnected() reads what came.
        if (e != QAbstractSocket::RemoteHostClosedError)
            http->fail(Outcome::NoAnswer, http->m_socket.errorString());
    });
    http->m_deadline.setSingleShot(true);
    connect(&http->m_deadline, &QTimer::timeout, http, [http, timeoutMs] {
        http->fail(Outcome::NoAnswer, QStringLiteral("no answer within %1 ms").arg(timeoutMs));
    });
    http->m_deadline.start(timeoutMs);
    if (address.isNull()) {
        // The failure is posted, not raised here, so done() comes only after start() has returned
        // and the caller has connected to it.
        QTimer::singleShot(0, http, [http] {
            http->fail(Outcome::NoAnswer, QStringLiteral("not a numeric address"));
        });
    } else {
        http->m_socket.connectToHost(address, port);
    }
    return http;
}

void LanHttp::received()
{
    if (m_finished)
        return;
    // Reads no more than the limit allows: with a limit of 1000 and 990 bytes held, at most 11 are
    // taken, and reaching 1001 means the answer is too large.
    m_data += m_socket.read(m_limit + 1 - m_data.size());
    if (m_data.size() > m_limit) {
        fail(Outcome::TooLarge, QStringLiteral("an answer of more than %1 bytes").arg(m_limit));
        return;
    }
    complete(false);
}

bool LanHttp::complete(bool closed)
{
    if (m_finished)
        return true;
    const qsizetype end = m_data.indexOf("\r\n\r\n");
    // The headers have not all come yet.
    if (end < 0)
        return false;
    const QList<QByteArray> lines = m_data.left(end).split('\n');
    // A status line "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK", giving the code 200.
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    const int code = status.value(1).toInt(&ok);
    if (!status.first().startsWith("HTTP/1.") || !ok || code < 100 || code > 599) {
        fail(Outcome::Garbled, QStringLiteral("not an HTTP answer"));
        return true;
    }
    std::optional<qint64> length;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // The lines were split on '\n' alone; trimming drops the '\r' that ends each one.
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        // When Content-Length appears more than once, the last one counts.
        if (name == "content-length")
            length = value.toLongLong(&ok);
        if (name == "content-length" && (!ok || *length < 0)) {
            fail(Outcome::Garbled, QStringLiteral("a bad length"));
            return true;
        }
        if (name == "transfer-encoding")
            chunked = value.toLower() == "chunked";
    }
    const QByteArray body = m_data.mid(end + 4);
    if (chunked) {
        bool malformed = false;
        const std::optional<QByteArray> whole = dechunk(body, &malformed);
        // A chunked body cut off by the close is reported as garbled rather than as no answer.
        if (malformed || (closed && !whole)) {
            fail(Outcome::Garbled, QStringLiteral("a broken chunked answer"));
            return true;
        }
        if (!whole)
            return false;
        finish({Outcome::Answered, code, *whole, {}});
        return true;
    }
    // Bytes past the stated length are dropped.
    if (length && body.size() >= *length) {
        finish({Outcome::Answered, code, body.left(*length), {}});
        return true;
    }
    if (!closed)
        return false;
    if (length) {
        fail(Outcome::NoAnswer, QStringLiteral("the answer was cut short"));
        return true;
    }
    // No length given: the answer ends where the connection does.
    finish({Outcome::Answered, code, body, {}});
    return true;
}

std::optional<QByteArray> LanHttp::dechunk(const QByteArray &data, bool *malformed)
{
    QByteArray out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype eol = data.indexOf("\r\n", pos);
        if (eol < 0)
            return std::nullopt;
        const QByteArray size = data.mid(pos, eol - pos).split(';').first().trimmed();
        bool ok = false;
        // At most eight hex digits, so a size stays below 2^32 and the sums below cannot overflow;
        // "1a;name=x" gives 26.
        const qint64 n = size.size() <= 8 ? size.toLongLong(&ok, 16) : -1;
        if (!ok || n < 0) {
            *malformed = true;
            return std::nullopt;
        }
        // A zero-size chunk ends the body even before its closing line has come.
        if (n == 0)
            return out; // trailers, if any, are not needed
        // The chunk's data and the two bytes after it must all be there: a size of 5 after "5\r\n"
        // needs 7 more bytes.
        if (data.size() < eol + 2 + n + 2)
            return std::nullopt;
        out += data.mid(eol + 2, n);
        pos = eol + 2 + n + 2;
    }
}

void LanHttp::finish(Result result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    m_socket.abort();
    emit done(result);
    deleteLater();
}
