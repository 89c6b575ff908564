#include "options/NumericField.h"

#include "values/Digits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

NumericField::NumericField(QLineEdit *text, QScrollBar *scroll, const NumericRules::Rule &rule,
                           QObject *parent)
    : QObject(parent), m_text(text), m_scroll(scroll), m_rule(rule), m_settled(text->text())
{
    m_text->setAlignment(Qt::AlignCenter);
    m_scroll->setOrientation(Qt::Horizontal);
    m_scroll->setRange(0, m_rule.maximum);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(m_rule.largeStep);
    m_text->installEventFilter(this);
    // textEdited comes before textChanged for the same edit.
    connect(m_text, &QLineEdit::textEdited, this, [this] { m_userEdit = true; });
    connect(m_text, &QLineEdit::textChanged, this, &NumericField::textChange);
    connect(m_scroll, &QScrollBar::valueChanged, this, &NumericField::scrollChange);
}

void NumericField::syncScrollToText()
{
    if (auto value = NumericRules::scrollTarget(m_rule, m_text->text()))
        m_scroll->setValue(*value);
}

bool NumericField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_text || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    // Shortcuts (copy, paste, undo) are not typed characters.
    if (typed.isEmpty()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const char16_t code = typed.at(0).unicode();
    // Enter, Esc and Tab belong to the dialog, Delete to the text box.
    if (code < 0x20 && code != 8)
        return false;
    if (code == 0x7f)
        return false;
    const int kept = NumericRules::Only_Number(code);
    if (kept == 0)
        return true;
    if (kept != 8
        && m_text->text().size() - m_text->selectedText().size() >= m_rule.maxLength) {
        if (m_text->hasSelectedText())
            return true;
        if (auto typed = NumericRules::digitOverZero(m_rule, m_text->text(),
                                                     m_text->cursorPosition(), QChar(code))) {
            // Through the text box's own editing, so that the change is the
            // user's edit, as any typed key is.
            m_text->selectAll();
            m_text->insert(typed->text);
            m_text->setCursorPosition(typed->caret);
        }
        return true;
    }
    return false;
}

void NumericField::write(const QString &text)
{
    // Writing the text it holds would change nothing but move the caret to
    // the end, away from where the user is typing.
    if (m_text->text() != text)
        m_text->setText(text);
}

// Each write below raises this handler again, nested; the nested run settles
// the field, and what follows here then finds nothing left to do.
void NumericField::textChange()
{
    if (m_userEdit) {
        m_userEdit = false;
        const QString limited = NumericRules::limitEdit(m_settled, m_text->text(),
                                                        m_rule.maxLength);
        if (limited != m_text->text())
            write(limited);
    }
    if (auto rewritten = NumericRules::textRewrite(m_rule, m_text->text()))
        write(*rewritten);
    if (auto value = NumericRules::scrollTarget(m_rule, m_text->text()))
        m_scroll->setValue(*value);
    if (auto rewritten = NumericRules::lastStep(m_rule, m_text->text()))
        write(*rewritten);
    m_settled = m_text->text();
}

void NumericField::scrollChange(int value)
{
    write(QString::number(value));
    if (m_rule.twoDigits)
        write(Digits::padded(value, 2));
}
