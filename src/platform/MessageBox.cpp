#include "platform/MessageBox.h"

#include <optional>

namespace {

std::optional<QMessageBox::StandardButton> &nextAnswer()
{
    static std::optional<QMessageBox::StandardButton> answer;
    return answer;
}

std::optional<QMessageBox::StandardButton> &standingAnswer()
{
    static std::optional<QMessageBox::StandardButton> answer;
    return answer;
}

QList<MessageBox::Shown> &shownBoxes()
{
    static QList<MessageBox::Shown> boxes;
    return boxes;
}

// The warning texts separate their two lines with a bare carriage return,
// which a label would not break on.
QString displayed(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

QMessageBox::StandardButton MessageBox::warning(QWidget *parent, const QString &title,
                                                const QString &text)
{
    shownBoxes().append({QMessageBox::Warning, title, text});
    if (const std::optional<QMessageBox::StandardButton> answer = nextAnswer()) {
        nextAnswer().reset();
        return *answer;
    }
    if (const std::optional<QMessageBox::StandardButton> answer = standingAnswer())
        return *answer;
    QMessageBox box(QMessageBox::Warning, title, displayed(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswer() = answer;
}

void MessageBox::setStandingAnswer(std::optional<QMessageBox::StandardButton> answer)
{
    standingAnswer() = answer;
}

const QList<MessageBox::Shown> &MessageBox::shown()
{
    return shownBoxes();
}

void MessageBox::clearShown()
{
    shownBoxes().clear();
}
