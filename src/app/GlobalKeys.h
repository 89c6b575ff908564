#pragma once

#include "platform/HotKeys.h"
#include "platform/HotKeysWarning.h"

#include <QDBusConnection>
#include <QProcessEnvironment>

#include <functional>
#include <memory>
#include <optional>

class PortalHotKeys;

// Which way of seeing the keys whichever program has the focus serves, and
// what the user is told when none does.
namespace KeysChoice {

enum class Source { None, X11, Portal };
// NotAsked outside a Wayland session; Missing: no portal, no global
// shortcuts in it, or gone.
enum class Portal { NotAsked, Asking, Bound, Refused, Missing };

struct Choice
{
    Source source;
    std::optional<HotKeysWarning::Reason> lack;
};

// The portal once bound; else the X11 keys while there are any (under
// Wayland they see only X11 programs' windows, so the lack is told all the
// same once the portal has said no).
Choice choose(Portal portal, bool x11);

} // namespace KeysChoice

// The strip's system-wide keys: in a Wayland session the desktop's
// GlobalShortcuts portal once it has bound them, else (meanwhile, and when it
// says no or goes) the XInput 2 keys of the X display. It passes on the
// combinations of the way chosen only, and keeps the warning up to date.
// The portal knows the program by its desktop file's id.
class GlobalKeys final : public HotKeys
{
    Q_OBJECT

public:
    using MakeX11 = std::function<std::unique_ptr<HotKeys>()>;

    // env: WAYLAND_DISPLAY marks a Wayland session; bus: where the portal is
    // asked. makeX11 makes the X11 keys (XInputHotKeys when empty).
    GlobalKeys(QProcessEnvironment env, const QDBusConnection &bus, MakeX11 makeX11 = {},
               QObject *parent = nullptr);
    ~GlobalKeys() override;

    // Opens the ways; language (1 Russian) describes the portal's shortcuts.
    void start(int language) override;
    // Closes them: the X11 connection ends and the portal session closes.
    void stop() override;

    bool available() const override;
    KeysChoice::Source source() const { return m_source; }
    HotKeysWarning &warning() { return m_warning; }

private:
    void choose();
    void pass(KeysChoice::Source from, Combination combination);

    QProcessEnvironment m_env;
    QDBusConnection m_bus;
    MakeX11 m_makeX11;
    std::unique_ptr<HotKeys> m_x11;
    std::unique_ptr<PortalHotKeys> m_portal;
    KeysChoice::Source m_source = KeysChoice::Source::None;
    HotKeysWarning m_warning;
};
