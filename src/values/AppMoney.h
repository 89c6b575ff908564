#pragma once

#include <QList>

// How a connection's data money is shared among the programs that moved its
// bytes. Each part of the connection (at home, roaming) has its own money;
// the programs share it by their bytes in that part, those moved once the
// period's free megabytes were spent when any were, so a program that ran
// only inside the allowance pays nothing of what came after.
namespace AppMoney {

// One program's bytes in one part: all of them, and those of them moved
// while the data was paid for (beyond the allowance, or with none).
struct Bytes
{
    qint64 all = 0;
    qint64 paid = 0;
    bool operator==(const Bytes &) const = default;
};

// Each program's kopecks, in the programs' order. `partMoney` is each part's
// data money; `bytes[program][part]` the program's bytes in that part (a
// missing part is none). Each part's money is split in proportion, rounded
// down, and the kopecks left go to the program with the most bytes there
// (the first of equals), so the shares add up to the parts' money exactly.
// A part whose money no program's bytes explain goes by the programs' bytes
// over the whole connection, and failing those to the first program.
QList<qint64> share(const QList<qint64> &partMoney, const QList<QList<Bytes>> &bytes);

} // namespace AppMoney
