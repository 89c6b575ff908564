/*
 * Builds and reads the SOAP of a gateway's control service. request and soapAction make the body
 * and header for an action without arguments. parse walks the reply for the action's Response
 * element or a Fault, and count turns a reported counter into a number.
 */
#include "platform/IgdSoap.h"

#include <QXmlStreamReader>

namespace IgdSoap {

QByteArray request(const QString &serviceType, const QString &action)
{
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\r\n"
                             "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                             "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                             "<s:Body><u:")
           + action.toLatin1() + " xmlns:u=\"" + serviceType.toLatin1() + "\"></u:"
           + action.toLatin1() + "></s:Body></s:Envelope>\r\n";
}

QByteArray soapAction(const QString &serviceType, const QString &action)
{
    // For example, a WANCommonInterfaceConfig:1 service type with action GetTotalBytesReceived
    // gives the type, a hash sign and the action, all inside double quotes.
    return '"' + serviceType.toLatin1() + '#' + action.toLatin1() + '"';
}

Answer parse(const QByteArray &xml, const QString &action)
{
    Answer answer;
    QXmlStreamReader reader(xml);
    const QString response = action + QLatin1String("Response");
    bool inResponse = false, inFault = false, found = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.tokenType() == QXmlStreamReader::DTD) {
            answer.error = QStringLiteral("a document type in the answer");
            return answer;
        }
        if (reader.isEndElement() && reader.name() == response)
            inResponse = false;
        if (!reader.isStartElement())
            continue;
        const QString name = reader.name().toString();
        if (inResponse) {
            // Each child element of the response is stored under its local name with its own text,
            // grandchildren skipped; a repeated name keeps the last value.
            answer.values.insert(name, reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
        } else if (name == response) {
            inResponse = found = true;
        } else if (name == QLatin1String("Fault")) {
            inFault = true;
            // A fault without a usable errorCode stays at -1, so ok() is false either way; only
            // codes 1 to 999 are taken.
            answer.faultCode = -1;
        } else if (inFault && name == QLatin1String("errorCode")) {
            const auto code = count(reader.readElementText());
            answer.faultCode = code && *code > 0 && *code < 1000 ? int(*code) : -1;
        } else if (inFault && name == QLatin1String("errorDescription")) {
            answer.faultText = reader.readElementText().trimmed().left(200);
        }
    }
    // A well-formed reply that holds neither the response nor a fault is still an error.
    if (reader.hasError())
        answer.error = QStringLiteral("not XML: ") + reader.errorString();
    else if (!found && answer.faultCode == 0)
        answer.error = QStringLiteral("no %1 in the answer").arg(response);
    return answer;
}

std::optional<quint64> count(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        // Refuses any digit that would pass 2^64 - 1: 18446744073709551615 is accepted, while the
        // same digits ending in 6 fail here at the last digit.
        if (value > (~quint64(0) - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace IgdSoap
