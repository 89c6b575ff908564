#pragma once

#include <QString>

// The currency an operator's reply names for its amount. The account is kept
// in roubles; a reply abroad may give euros or another money, which must not
// be taken for roubles unawares.
namespace ReplyCurrency {

// The mark of another money than roubles as the reply writes it ("EUR",
// "€", "грн"), when the first currency the reply names is not roubles;
// empty when it names roubles first or no currency at all. Letter codes
// count only as whole words, in any case ("eur", but not "Europe").
QString foreign(const QString &reply);

} // namespace ReplyCurrency
