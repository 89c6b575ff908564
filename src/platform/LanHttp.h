#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <utility>

// One plain HTTP/1.1 request to an address on the LAN, asynchronous, with
// every byte of the answer counted: status line and headers too, which Qt's
// network access reads without a bound. No proxy, no name lookup, no
// redirect followed (a redirect is an answer like any other), the connection
// closed after the answer. The object deletes itself after done().
class LanHttp : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Answered, // a whole answer came, whatever its status
        NoAnswer, // no connection, no answer in time, or the connection closed early
        Garbled,  // bytes that are not an HTTP answer
        TooLarge, // an answer past the limit
    };

    struct Result
    {
        Outcome outcome = Outcome::NoAnswer;
        int status = 0;
        QByteArray body;
        QString error; // what went wrong, when no whole answer came
    };

    // `url`'s host must be a numeric address. `body` is sent when `method`
    // is POST. `limit` bounds all the answer's bytes; `timeoutMs` the whole
    // exchange, connection included.
    static LanHttp *start(const QUrl &url, const QByteArray &method,
                          const QList<std::pair<QByteArray, QByteArray>> &headers,
                          const QByteArray &body, qint64 limit, int timeoutMs, QObject *parent);

    // The body of a chunked answer; nothing while it is incomplete or when
    // it is not chunked as HTTP says.
    static std::optional<QByteArray> dechunk(const QByteArray &data, bool *malformed);

signals:
    void done(const LanHttp::Result &result);

private:
    LanHttp(qint64 limit, QObject *parent);
    void received();
    // Whether the bytes so far are a whole answer (some are only when the
    // connection closes).
    bool complete(bool closed);
    void finish(Result result);
    void fail(Outcome outcome, const QString &error) { finish({outcome, 0, {}, error}); }

    QTcpSocket m_socket;
    QTimer m_deadline;
    QByteArray m_request;
    QByteArray m_data;
    qint64 m_limit;
    bool m_finished = false;
};
