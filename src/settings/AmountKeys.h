#pragma once

#include "values/Amounts.h"

#include <QString>
#include <QStringList>

class clsINI;

// The keys of kalvine.ini that hold an amount of the program's own: whole
// megabytes or money. A text there that cannot be used (beyond its range,
// or no number) is ignored and told on standard error, and stays in the file
// as the user wrote it until the user sets that amount: nothing is wrapped,
// rewritten or dropped.
namespace Settings {

enum class AmountKind { Megabytes, Price, Threshold };

// How a stored text of such a kind reads; a missing key is empty.
Amounts::Reading readAmount(AmountKind kind, const QString &stored);

// Whether the document's key holds a text that cannot be used: a writer
// with nothing to set there leaves it as it is.
bool holdsUnusableAmount(const clsINI &ini, const QString &section, const QString &key);

// A line for standard error for each amount key whose text cannot be used,
// naming the file, the key, the text and the range the key takes.
QStringList unusableAmounts(const clsINI &ini, const QString &path);

} // namespace Settings
