/*
 * Share() picks, for each part with money, which byte counts to weigh by and hands them to
 * split(), which adds each program's proportional share into one running list and gives the
 * rounding remainder to the heaviest program. Because every part adds into the same list, each
 * program's result is its shares summed over all parts.
 */
#include "values/AppMoney.h"

namespace AppMoney {

namespace {

// Splits money by weights; the weights are not all zero.
void split(qint64 money, const QList<qint64> &weights, QList<qint64> &shares)
{
    // Summed in 128 bits so that large byte counts cannot overflow; the strict comparison keeps
    // the first of equal weights as the one that gets the remainder.
    __int128 total = 0;
    qsizetype largest = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        total += weights[i];
        if (weights[i] > weights[largest])
            largest = i;
    }
    qint64 given = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        // Truncating division: 100 kopecks over weights 1, 1 and 1 gives 33 each, and the one
        // kopeck left goes to the first program.
        const qint64 share = qint64(__int128(money) * weights[i] / total);
        shares[i] += share;
        given += share;
    }
    shares[largest] += money - given;
}

bool anyBytes(const QList<qint64> &weights)
{
    for (qint64 weight : weights)
        if (weight > 0)
            return true;
    return false;
}

} // namespace

QList<qint64> share(const QList<qint64> &partMoney, const QList<QList<Bytes>> &bytes)
{
    const qsizetype programs = bytes.size();
    QList<qint64> shares(programs, 0);
    if (programs == 0)
        return shares;
    QList<qint64> whole(programs, 0);
    for (qsizetype program = 0; program < programs; ++program)
        for (const Bytes &part : bytes[program])
            whole[program] += qMax<qint64>(0, part.all);
    for (qsizetype part = 0; part < partMoney.size(); ++part) {
        if (partMoney[part] == 0)
            continue;
        QList<qint64> paid(programs, 0);
        QList<qint64> all(programs, 0);
        for (qsizetype program = 0; program < programs; ++program) {
            const Bytes counted = bytes[program].value(part);
            paid[program] = qMax<qint64>(0, counted.paid);
            all[program] = qMax<qint64>(0, counted.all);
        }
        if (anyBytes(paid))
            split(partMoney[part], paid, shares);
        else if (anyBytes(all))
            split(partMoney[part], all, shares);
        else if (anyBytes(whole))
            split(partMoney[part], whole, shares);
        else
            shares[0] += partMoney[part];
    }
    return shares;
}

} // namespace AppMoney
