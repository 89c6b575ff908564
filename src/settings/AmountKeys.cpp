/*
 * Checks the money and megabyte amounts that a settings file holds against the ranges Amounts
 * allows. kAmountKeys pairs each such section and key with the kind of value it takes. readAmount
 * parses a stored text by that kind. holdsUnusableAmount judges one key, while unusableAmounts
 * walks the whole table and writes one message per unusable value, naming the file and the range
 * the key accepts.
 */
#include "settings/AmountKeys.h"

#include "settings/clsINI.h"
#include "values/Money.h"

namespace {

struct AmountKey
{
    const char *section;
    const char *key;
    Settings::AmountKind kind;
};

constexpr AmountKey kAmountKeys[] = {
    {"limits", "Warn", Settings::AmountKind::Threshold},
    {"limits", "DataWarn", Settings::AmountKind::Megabytes},
    {"limits", "DataLimit", Settings::AmountKind::Megabytes},
    {"mobile", "PerMB", Settings::AmountKind::Price},
    {"mobile", "RoamHour", Settings::AmountKind::Price},
    {"mobile", "RoamMB", Settings::AmountKind::Price},
    {"mobile", "AllowanceMB", Settings::AmountKind::Megabytes},
};

// Section and key match without regard to case, so [LIMITS] warn finds Warn. A key outside the
// table gives null.
const AmountKey *find(const QString &section, const QString &key)
{
    for (const AmountKey &k : kAmountKeys) {
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

// What a key takes, as standard error says it: figures a program reads.
QString takes(Settings::AmountKind kind)
{
    switch (kind) {
    case Settings::AmountKind::Megabytes:
        return QStringLiteral("whole megabytes from %1 to %2")
            .arg(Amounts::kMegabytes.least)
            .arg(Amounts::kMegabytes.most);
    case Settings::AmountKind::Price:
        return QStringLiteral("an amount from %1 to %2")
            .arg(Money::decimalText(Amounts::kPrice.least), Money::decimalText(Amounts::kPrice.most));
    case Settings::AmountKind::Threshold:
        return QStringLiteral("an amount from %1 to %2")
            .arg(Money::decimalText(Amounts::kThreshold.least),
                 Money::decimalText(Amounts::kThreshold.most));
    }
    Q_UNREACHABLE();
}

} // namespace

namespace Settings {

Amounts::Reading readAmount(AmountKind kind, const QString &stored)
{
    // A key absent from the file gives a default Reading instead of being parsed.
    if (stored == clsINI::NotFound())
        return {};
    switch (kind) {
    case AmountKind::Megabytes:
        return Amounts::megabytes(stored);
    case AmountKind::Price:
        return Amounts::money(stored, Amounts::kPrice);
    case AmountKind::Threshold:
        return Amounts::money(stored, Amounts::kThreshold);
    }
    Q_UNREACHABLE();
}

bool holdsUnusableAmount(const clsINI &ini, const QString &section, const QString &key)
{
    const AmountKey *k = find(section, key);
    // A key that is not in the table is never reported as unusable.
    return k && !readAmount(k->kind, ini.Value(section, key)).usable();
}

QStringList unusableAmounts(const clsINI &ini, const QString &path)
{
    QStringList lines;
    for (const AmountKey &k : kAmountKeys) {
        const QString section = QLatin1String(k.section);
        const QString key = QLatin1String(k.key);
        const QString stored = ini.Value(section, key);
        // Every key of the table is read, absent ones included; only those whose Reading is not
        // usable give a line.
        if (readAmount(k.kind, stored).usable())
            continue;
        // The line reads like "settings.ini: [mobile] PerMB=abc is ignored: it takes an amount
        // from …", with the range that takes() gives.
        lines.append(QStringLiteral("%1: [%2] %3=%4 is ignored: it takes %5")
                         .arg(path, section, key, stored, takes(k.kind)));
    }
    return lines;
}

} // namespace Settings
