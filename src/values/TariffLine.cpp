/*
 * Builds, cuts and prices tariff lines of fixed positions. priceKopecks reads the rouble and
 * kopeck parts through NumericRules::textRewrite as the tariff fields would, and inForce takes the
 * text and price of the last ticked line.
 */
#include "values/TariffLine.h"

#include "values/NumericRules.h"
#include "values/Digits.h"

namespace TariffLine {

QString build(int startHour, int startMinute, int endHour, int endMinute, int roubles,
              int kopecks)
{
    using Digits::padded;
    return padded(startHour, 2) + u':' + padded(startMinute, 2) + QLatin1String(" - ")
           + padded(endHour, 2) + u':' + padded(endMinute, 2) + QLatin1String("   ")
           + padded(roubles, 3) + u',' + padded(kopecks, 2);
}

std::array<QString, 6> parts(const QString &line)
{
    // Start (from 0) and length of each part.
    static constexpr int kPlaces[6][2] = {{0, 2}, {3, 2}, {8, 2}, {11, 2}, {16, 3}, {20, 2}};
    std::array<QString, 6> result;
    for (int i = 0; i < 6; ++i)
        result[i] = line.mid(kPlaces[i][0], kPlaces[i][1]);
    return result;
}

qint64 priceKopecks(const QString &line)
{
    const std::array<QString, 6> p = parts(line);
    const auto figure = [](const NumericRules::Rule &rule, const QString &text) {
        // A part that textRewrite leaves standing is read as it is. A rewritten part, such as an
        // empty kopecks part that becomes "0", is read from its rewrite.
        return Digits::leadingNumber(NumericRules::textRewrite(rule, text).value_or(text));
    };
    return figure(NumericRules::TariffRoubles, p[4]) * 100
           + figure(NumericRules::TariffKopecks, p[5]);
}

InForce atCreation()
{
    return {QString(), Digits::leadingNumber(QString::fromLatin1(kRoublesAtCreation)) * 100
                           + Digits::leadingNumber(QString::fromLatin1(kKopecksAtCreation))};
}

InForce inForce(const QList<TariffEntry> &list, const InForce &before)
{
    for (auto t = list.crbegin(); t != list.crend(); ++t) {
        if (t->ticked)
            return {t->line, priceKopecks(t->line)};
    }
    return before;
}

} // namespace TariffLine
