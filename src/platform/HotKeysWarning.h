#pragma once

#include <QString>

#include <optional>

class QWidget;

// Tells the user that the hot keys cannot be seen while other programs have
// the focus, and why: once a run on standard error as soon as it is known,
// and once a run in a warning box when the user turns the hot keys on in the
// options while it holds.
class HotKeysWarning
{
public:
    enum class Reason { NoGlobalShortcuts, ShortcutsRefused };

    // The whole sentence; language 1 Russian, any other English.
    static QString text(Reason reason, int language);

    // The keys cannot be seen globally, for this reason.
    void lack(Reason reason);
    // They can, or it is not known yet.
    void clear();
    std::optional<Reason> reason() const { return m_reason; }

    // For the strip's OK when the alternative controls gain the hot keys.
    void hotKeysEnabled(QWidget *parent, int language);

private:
    std::optional<Reason> m_reason;
    bool m_told = false;
    bool m_shown = false;
};
