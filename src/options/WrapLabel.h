#pragma once

#include <QLabel>
#include <QStringList>

#include <functional>

// A word-wrapped label whose long runs of blanks end a line, so that a text
// laid out with blanks on a wider or narrower font still puts each entry on a
// line of its own. Blanks that begin the text indent its first line.
class WrapLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // The lines the text is drawn in, for a width and a way to measure text.
    static QStringList wrapLines(const QString &text, int width,
                                 const std::function<int(const QString &)> &measure);

protected:
    void paintEvent(QPaintEvent *event) override;
};
