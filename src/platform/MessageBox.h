#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

// The program's modal message boxes. A test answers the next box ahead with
// setNextAnswer(), so nothing waits for a user, and reads what was shown.
class MessageBox
{
public:
    // Where a box of this outer size opens; none: over its parent, as Qt
    // places it.
    using Place = std::function<QPoint(const QSize &outer)>;

    struct Shown
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        Place place;
        // Whether the caller waited for the answer: a box asked for inside
        // the meter's tick must never wait, or the counting stands still.
        bool waited = true;
        // The buttons offered, each with its text, and the one Enter presses.
        QList<std::pair<QMessageBox::StandardButton, QString>> buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    // A modal box with a warning icon and an OK button. A carriage return
    // in text breaks the line. Returns the button that closed it.
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title,
                                               const QString &text, const Place &place = {});

    // The same box without waiting for it, and modal to nothing: the caller
    // goes on at once, its window stays usable, and the box deletes itself
    // when closed. What a tick must tell goes this way.
    static void tell(QWidget *parent, const QString &title, const QString &text,
                     const Place &place = {});

    // A modal box with these buttons, each with its text. The last is the
    // default and the answer to Escape or the close box, so that Enter never
    // does what the user would have to undo: put the button that leaves
    // things as they are last. Returns the button that closed it.
    static QMessageBox::StandardButton choose(
        QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
        const QList<std::pair<QMessageBox::StandardButton, QString>> &buttons,
        const Place &place = {});

    // The next box is not shown and returns answer instead.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // Until cleared with nothing, no box is shown and each returns answer.
    static void setStandingAnswer(std::optional<QMessageBox::StandardButton> answer);

    // Every box asked for since the last clearShown(), answered ahead or not.
    static const QList<Shown> &shown();
    static void clearShown();
};
