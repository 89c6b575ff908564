/*
 * Draws a bar chart and keeps its layout in one place. plotRect() takes the widget's rectangle
 * less a margin and a text line above and below. columnRect() splits that area into equal columns.
 * barAt() and the tool tip both rely on columnRect(), as does painting, so hit testing always
 * matches what is drawn. labelStep() spaces the labels out so they never overlap. setBars() and
 * setEmptyText() only store their value and schedule a repaint; paintEvent() reads all state
 * afresh each time.
 */
#include "statistics/BarChart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 4; // around the plot, and between a text and what it names
constexpr double kBarShare = 0.7; // of a column's width

} // namespace

BarChart::BarChart(QWidget *parent)
    : QWidget(parent)
{
    // Takes whatever room the layout offers, so the bars widen and heighten with the window.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BarChart::setBars(const QList<Bar> &bars)
{
    m_bars = bars;
    update();
}

void BarChart::setEmptyText(const QString &text)
{
    m_emptyText = text;
    update();
}

QSize BarChart::sizeHint() const
{
    return QSize(480, 180);
}

QSize BarChart::minimumSizeHint() const
{
    // Four text lines plus two margins: plotRect() removes two lines and four margins, leaving the
    // bars two lines' height less two margins.
    return QSize(160, 4 * fontMetrics().height() + 2 * kMargin);
}

// The area of the bars: a line of text above for the largest value and one
// below for the labels.
QRect BarChart::plotRect() const
{
    const int line = fontMetrics().height();
    return rect().adjusted(kMargin, kMargin + line + kMargin, -kMargin, -(kMargin + line + kMargin));
}

qint64 BarChart::largest() const
{
    // Starts at zero, so bars at or below zero never raise the scale, and an all-negative list
    // gives 0, which paintEvent() treats as empty.
    qint64 most = 0;
    for (const Bar &bar : m_bars)
        most = std::max(most, bar.value);
    return most;
}

QRect BarChart::columnRect(int index) const
{
    if (index < 0 || index >= m_bars.size())
        return QRect();
    const QRect plot = plotRect();
    // Each edge is rounded on its own, so neighbouring columns share an edge and leave no gaps:
    // 100 px over 3 bars gives edges 0, 33, 67, 100, so widths 33, 34, 33.
    const double width = double(plot.width()) / m_bars.size();
    const int left = plot.left() + qRound(index * width);
    const int right = plot.left() + qRound((index + 1) * width);
    return QRect(left, plot.top(), right - left, plot.height());
}

int BarChart::barAt(const QPoint &point) const
{
    const QRect plot = plotRect();
    // Below the plot reaches to the widget's bottom, so pointing at a label finds its bar; the
    // line above for the value text finds none.
    if (m_bars.isEmpty() || point.y() < plot.top() || point.y() > rect().bottom()
        || point.x() < plot.left() || point.x() > plot.right())
        return -1;
    for (int i = 0; i < m_bars.size(); ++i) {
        const QRect column = columnRect(i);
        if (point.x() >= column.left() && point.x() <= column.right())
            return i;
    }
    return -1;
}

int BarChart::labelStep() const
{
    if (m_bars.isEmpty())
        return 1;
    int widest = 0;
    for (const Bar &bar : m_bars)
        widest = std::max(widest, fontMetrics().horizontalAdvance(bar.label));
    // Example: the widest label is 30 px and a column is 12 px, so the step is ceil((30 + 4) / 12)
    // = 3 and every third label is written.
    const double column = double(plotRect().width()) / m_bars.size();
    // With no width to divide, only the last label is kept.
    if (column <= 0)
        return m_bars.size();
    return std::max(1, int(std::ceil((widest + kMargin) / column)));
}

bool BarChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = barAt(help->pos());
        if (index >= 0 && !m_bars.at(index).toolTip.isEmpty()) {
            QToolTip::showText(help->globalPos(), m_bars.at(index).toolTip, this,
                               columnRect(index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Handled here either way, so the base class shows no tool tip of its own.
        return true;
    }
    return QWidget::event(event);
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    const QFontMetrics metrics = fontMetrics();
    const QRect plot = plotRect();
    const qint64 most = largest();

    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    const int step = labelStep();
    int tallest = -1;
    for (int i = 0; i < m_bars.size(); ++i) {
        const Bar &bar = m_bars.at(i);
        const QRect column = columnRect(i);
        if (most > 0 && bar.value > 0) {
            // At least one pixel, so a tiny value stays visible: a 100 px plot with largest 400
            // gives a value of 50 a height of 12 px.
            const int height = std::max(1, int(plot.height() * double(bar.value) / most));
            const int width = std::max(1, int(column.width() * kBarShare));
            painter.fillRect(QRect(column.center().x() - width / 2, plot.bottom() - height + 1,
                                   width, height),
                             colours.color(QPalette::Highlight));
            // The first bar reaching the largest value carries the value text; later equals do
            // not.
            if (tallest < 0 && bar.value == most)
                tallest = i;
        }
        // Counted back from the last bar, so the newest always has a label: 10 bars at step 3
        // label bars 9, 6, 3 and 0.
        if ((m_bars.size() - 1 - i) % step == 0) {
            painter.setPen(colours.color(QPalette::WindowText));
            // The label's box spans `step` columns, which labelStep() made wide enough for the
            // text.
            const QRect labelRect(column.center().x() - column.width() * step / 2,
                                  plot.bottom() + kMargin, column.width() * step, metrics.height());
            painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, bar.label);
        }
    }

    painter.setPen(colours.color(QPalette::WindowText));
    if (tallest >= 0) {
        // Above its bar, kept inside the widget at the edges.
        const QString text = m_bars.at(tallest).valueText;
        const int width = metrics.horizontalAdvance(text);
        const int left = std::clamp(columnRect(tallest).center().x() - width / 2, kMargin,
                                    std::max(kMargin, rect().right() - kMargin - width));
        painter.drawText(QRect(left, kMargin, width + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(plot, Qt::AlignCenter, m_emptyText);
    }
}
