/*
 * Keeps the reason global hot keys are unavailable and turns it into a sentence in either
 * language. lack prints it once to standard error, and hotKeysEnabled shows it once in a warning
 * box. The reason may change or be cleared at any time, but the told and shown flags never reset,
 * so each message appears at most once per object.
 */
#include "platform/HotKeysWarning.h"

#include "platform/Bilingual.h"
#include "platform/InterfaceLanguage.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <array>

namespace {

struct ReasonRow
{
    HotKeysWarning::Reason reason;
    Bilingual text;
};

constexpr std::array kReasons{
    ReasonRow{HotKeysWarning::Reason::NoGlobalShortcuts,
              {"рабочий стол не предоставляет глобальных сочетаний клавиш",
               "the desktop offers no global shortcuts"}},
    ReasonRow{HotKeysWarning::Reason::ShortcutsRefused,
              {"рабочий стол отказал в глобальных сочетаниях клавиш",
               "the desktop refused the global shortcuts"}},
};

constexpr Bilingual kKeysDoNotWork{
    "Клавиши Ctrl+Shift+O, Ctrl+Shift+D и Ctrl+Shift+H не действуют, пока активна "
    "другая программа: %1.",
    "The keys Ctrl+Shift+O, Ctrl+Shift+D and Ctrl+Shift+H do not work while another "
    "program is active: %1."};

} // namespace

QString HotKeysWarning::text(Reason reason, int language)
{
    // Each Reason value has a row in kReasons, so the search always finds one.
    const auto row = std::find_if(kReasons.begin(), kReasons.end(),
                                  [reason](const ReasonRow &r) { return r.reason == reason; });
    const bool russian = InterfaceLanguage::russian(language);
    return kKeysDoNotWork.text(russian).arg(row->text.text(russian));
}

// Standard error is read by whoever runs the meter from a terminal or a
// session log: English, as the program's other messages there.
void HotKeysWarning::lack(Reason reason)
{
    // Updated even after the message has gone out, so a later warning box reports the latest
    // reason.
    m_reason = reason;
    if (m_told)
        return;
    m_told = true;
    qWarning("Kalvine: %s", qPrintable(text(reason, 0)));
}

void HotKeysWarning::clear()
{
    m_reason.reset();
}

void HotKeysWarning::hotKeysEnabled(QWidget *parent, int language)
{
    if (!m_reason || m_shown)
        return;
    m_shown = true;
    MessageBox::warning(parent, QStringLiteral("Kalvine"), text(*m_reason, language));
}
