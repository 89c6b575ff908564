/*
 * Shows message boxes placed through PlacedBox, and lets tests stand in for the user. Every
 * request is first recorded in a static list that tests read with shown() and empty with
 * clearShown(). A test can set a next answer, used by one box and then cleared, or a standing
 * answer, used by every box while it is set; the next answer is taken first. Only when neither is
 * set does a real box appear: warning() and choose() wait in exec() for the button pressed, while
 * tell() shows a non-modal box that deletes itself on close and returns at once.
 */
#include "platform/MessageBox.h"

#include "platform/PlacedBox.h"

#include <QPushButton>

#include <optional>

namespace {

std::optional<QMessageBox::StandardButton> &nextAnswer()
{
    // Function-local statics, built on first use and shared by every call.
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
    // Pairs go first so that "\r\n" gives one line break, not two.
    text.replace(u'\r', u'\n');
    return text;
}

// A box asked for: recorded, and answered ahead when a test said so.
std::optional<QMessageBox::StandardButton> answeredAhead(QMessageBox::Icon icon,
                                                         const QString &title,
                                                         const QString &text,
                                                         const MessageBox::Place &place,
                                                         bool waited = true,
                                                         const QList<std::pair<QMessageBox::StandardButton, QString>> &buttons = {},
                                                         QMessageBox::StandardButton defaultButton = QMessageBox::Ok)
{
    shownBoxes().append({icon, title, text, place, waited, buttons, defaultButton});
    if (const std::optional<QMessageBox::StandardButton> answer = nextAnswer()) {
        // Cleared here, so the next answer answers one box only.
        nextAnswer().reset();
        return answer;
    }
    return standingAnswer();
}

} // namespace

QMessageBox::StandardButton MessageBox::warning(QWidget *parent, const QString &title,
                                                const QString &text, const Place &place)
{
    if (const auto answer = answeredAhead(QMessageBox::Warning, title, text, place))
        return *answer;
    PlacedBox box(QMessageBox::Warning, title, displayed(text), QMessageBox::Ok, parent, place);
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

void MessageBox::tell(QWidget *parent, const QString &title, const QString &text,
                      const Place &place)
{
    // The answer itself does not matter here: any answer ahead means no box is shown.
    if (answeredAhead(QMessageBox::Warning, title, text, place, false))
        return;
    auto *box = new PlacedBox(QMessageBox::Warning, title, displayed(text), QMessageBox::Ok,
                              parent, place);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setObjectName(QStringLiteral("toldBox"));
    // Modal to nothing: the window it tells about stays usable (the strip's
    // menu, Disconnect among it) while the box waits for its reader.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QMessageBox::StandardButton MessageBox::choose(
    QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
    const QList<std::pair<QMessageBox::StandardButton, QString>> &buttons, const Place &place)
{
    // The last button listed is the safe one: with Yes "Delete" then No "Keep", both Enter and
    // Escape give No, and a test's record shows No as the default.
    const QMessageBox::StandardButton safe =
        buttons.isEmpty() ? QMessageBox::NoButton : buttons.last().first;
    if (const auto answer = answeredAhead(icon, title, text, place, true, buttons, safe))
        return *answer;
    PlacedBox box(icon, title, displayed(text), QMessageBox::NoButton, parent, place);
    box.setTextFormat(Qt::PlainText);
    for (const auto &[button, caption] : buttons)
        box.addButton(button)->setText(caption);
    if (!buttons.isEmpty()) {
        box.setDefaultButton(safe);
        box.setEscapeButton(box.button(safe));
    }
    // exec() returns the standard button that closed the box.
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
