#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A small bar chart drawn with QPainter: one bar per value, scaled to the
// largest, on a thin axis with the labels under the bars (every n-th when
// they would crowd) and the largest value's text above its bar. The tool tip
// of the bar under the mouse is the bar's own. With nothing above zero it
// draws the axis and a short text saying so.
class BarChart : public QWidget
{
    Q_OBJECT

public:
    struct Bar
    {
        QString label;     // under the bar: "13", "дек."
        qint64 value = 0;  // its height; below zero counts as zero
        QString valueText; // the value as shown above the largest bar
        QString toolTip;

        bool operator==(const Bar &) const = default;
    };

    explicit BarChart(QWidget *parent = nullptr);

    void setBars(const QList<Bar> &bars);
    const QList<Bar> &bars() const { return m_bars; }

    // Shown when no bar is above zero.
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

    // The column of a bar: its full height above the axis and its share of
    // the width. The bar itself is drawn at its foot, narrower.
    QRect columnRect(int index) const;
    // The bar whose column or label lies under a point; -1 for none.
    int barAt(const QPoint &point) const;
    // Every how many bars a label is written, counted back from the last.
    int labelStep() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect plotRect() const;
    qint64 largest() const;

    QList<Bar> m_bars;
    QString m_emptyText;
};
