#pragma once

#include "values/NumericRules.h"

#include <QObject>
#include <QString>

class QLineEdit;
class QScrollBar;

// One numeric field of the options dialog: a text box that takes only digits
// and the scroll bar that steps the same value, kept in step both ways.
// The text box is what the rest of the program reads and writes.
class NumericField : public QObject
{
public:
    NumericField(QLineEdit *text, QScrollBar *scroll, const NumericRules::Rule &rule,
                 QObject *parent);

    // The scroll bar takes the whole-number value of the text, as when the
    // dialog is created.
    void syncScrollToText();

    QLineEdit *text() const { return m_text; }
    QScrollBar *scroll() const { return m_scroll; }
    const NumericRules::Rule &rule() const { return m_rule; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChange();
    void scrollChange(int value);
    void write(const QString &text);

    QLineEdit *m_text;
    QScrollBar *m_scroll;
    NumericRules::Rule m_rule;
    QString m_settled;       // the text as the last change left it
    bool m_userEdit = false; // the pending change was typed or pasted
};
