#include "values/ReplyCurrency.h"

namespace {

struct Mark
{
    const char16_t *text;
    bool roubles;
};

// The marks operators' replies use, roubles first; a longer mark before a
// shorter one it begins with ("руб" before "р").
constexpr Mark kMarks[] = {
    {u"₽", true},     {u"RUB", true},   {u"RUR", true},    {u"руб", true},   {u"рублей", true},
    {u"rub", true},   {u"р.", true},    {u"р", true},      {u"r.", true},    {u"r", true},
    {u"€", false},    {u"EUR", false},  {u"euro", false},  {u"евро", false}, {u"$", false},
    {u"USD", false},  {u"долл", false}, {u"£", false},     {u"GBP", false},  {u"UAH", false},
    {u"грн", false},  {u"₴", false},    {u"KZT", false},   {u"тенге", false}, {u"тг", false},
    {u"₸", false},    {u"BYN", false},  {u"GEL", false},   {u"₾", false},    {u"AMD", false},
    {u"драм", false}, {u"AZN", false},  {u"₼", false},     {u"KGS", false},  {u"сом", false},
    {u"UZS", false},  {u"сум", false},  {u"TJS", false},   {u"MDL", false},  {u"TRY", false},
    {u"₺", false},    {u"CNY", false},  {u"¥", false},     {u"CHF", false},  {u"PLN", false},
    {u"zł", false},   {u"CZK", false},  {u"THB", false},   {u"฿", false},    {u"AED", false},
};

bool isLetter(const QString &text, qsizetype at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetter();
}

// Whether the mark stands at this place of the reply as a word of its own:
// a mark of letters has no letter just before or after it ("50р" counts,
// "рубеж" does not; a mark ending in a point ends the word itself).
bool standsAt(const QString &reply, qsizetype at, QStringView mark)
{
    if (QStringView(reply).mid(at, mark.size()).compare(mark, Qt::CaseInsensitive) != 0)
        return false;
    if (!mark.front().isLetter())
        return true;
    if (isLetter(reply, at - 1))
        return false;
    return mark.back() == u'.' || !isLetter(reply, at + mark.size());
}

} // namespace

namespace ReplyCurrency {

QString foreign(const QString &reply)
{
    for (qsizetype at = 0; at < reply.size(); ++at) {
        for (const Mark &mark : kMarks) {
            const QStringView text(mark.text);
            if (standsAt(reply, at, text))
                return mark.roubles ? QString() : reply.mid(at, text.size());
        }
    }
    return QString();
}

} // namespace ReplyCurrency
