/*
 * Breaks a label's text into lines by width and by long runs of blanks, and draws those lines
 * itself. wrapLines is a pure function taking a measuring function, so paintEvent supplies the
 * font metrics and only draws what it returns.
 */
#include "options/WrapLabel.h"

#include <QPainter>
#include <QRegularExpression>

namespace {

// Two blanks still join the parts of one entry ("Counter T  -  < Options >").
constexpr int kLongestJoin = 2;

} // namespace

QStringList WrapLabel::wrapLines(const QString &text, int width,
                                 const std::function<int(const QString &)> &measure)
{
    // Blanks that begin the text stay as indentation of the first line.
    qsizetype indent = 0;
    while (indent < text.size() && text.at(indent) == u' ')
        ++indent;

    // Three or more blanks, one more than kLongestJoin, split the text into entries, each starting
    // a new line.
    static const QRegularExpression longBlanks(
        QStringLiteral(" {%1,}").arg(kLongestJoin + 1));
    static const QRegularExpression wordsAndBlanks(QStringLiteral("( *)([^ ]+)"));

    QStringList lines;
    // An empty text, or one of blanks only, gives no entries and so no lines.
    const QStringList entries = text.mid(indent).split(longBlanks, Qt::SkipEmptyParts);
    for (qsizetype e = 0; e < entries.size(); ++e) {
        QString line = e == 0 ? text.left(indent) : QString();
        bool lineHasWord = false;
        auto it = wordsAndBlanks.globalMatch(entries.at(e));
        while (it.hasNext()) {
            const auto match = it.next();
            const QString blanks = match.captured(1);
            const QString word = match.captured(2);
            // A word that would pass the width starts a new line without its blanks; a line's
            // first word is kept even when wider than width. Example: "  A  -  B   C D" gives "  A
            // -  B" and "C D" when each fits.
            if (lineHasWord && measure(line + blanks + word) > width) {
                lines.append(line);
                line = word;
            } else {
                line += blanks + word;
            }
            lineHasWord = true;
        }
        lines.append(line);
    }
    return lines;
}

void WrapLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const auto measure = [&metrics](const QString &s) { return metrics.horizontalAdvance(s); };
    const QStringList lines = wrapLines(text(), area.width(), measure);
    painter.setPen(palette().color(foregroundRole()));
    int y = area.top();
    for (const QString &line : lines) {
        // Each line gets a rect one font height tall, and the next starts one line spacing lower.
        painter.drawText(QRect(area.left(), y, area.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}
