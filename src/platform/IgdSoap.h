#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The SOAP a gateway's control speaks, both ways: the request for an action
// without arguments, and its answer read from untrusted bytes.
namespace IgdSoap {

// `serviceType` is one IgdDescription has checked (letters, digits and colons).
QByteArray request(const QString &serviceType, const QString &action);
QByteArray soapAction(const QString &serviceType, const QString &action);

struct Answer
{
    QHash<QString, QString> values; // the response's elements by their local names
    int faultCode = 0;              // the UPnP error code of a fault, -1 when it gives none
    QString faultText;
    QString error;                  // not an answer to `action`: why

    bool ok() const { return error.isEmpty() && faultCode == 0; }
};

Answer parse(const QByteArray &xml, const QString &action);

// A count the router gives: decimal digits only, at most 2^64 - 1; nothing
// for anything else (a sign, a fraction, letters, more than 64 bits).
std::optional<quint64> count(const QString &text);

} // namespace IgdSoap
