/*
 * Chooses which of two ways of seeing keys passes combinations on: the X11 keys, made at start,
 * and the portal, made only when WAYLAND_DISPLAY is set. Each way's pressed signal goes through
 * pass, which drops whatever does not come from m_source. choose sets m_source and the warning at
 * start and again whenever the portal binds or fails, from the portal's state and whether X11 keys
 * are available. stop drops the X11 keys and stops the portal, but keeps the portal object.
 */
#include "app/GlobalKeys.h"

#include "platform/PortalHotKeys.h"
#include "platform/XInputHotKeys.h"

#include <algorithm>
#include <array>

namespace KeysChoice {

namespace {

// One row for each Portal value: the lack told when X11 keys are there, and when they are not.
struct LackRow
{
    Portal portal;
    std::optional<HotKeysWarning::Reason> withX11;
    std::optional<HotKeysWarning::Reason> withoutX11;
};

using Reason = HotKeysWarning::Reason;

// While the portal is asked nothing is told yet: the desktop may be showing
// the user its question.
constexpr std::array kLacks{
    LackRow{Portal::NotAsked, std::nullopt, Reason::NoGlobalShortcuts},
    LackRow{Portal::Asking, std::nullopt, std::nullopt},
    LackRow{Portal::Bound, std::nullopt, std::nullopt},
    LackRow{Portal::Refused, Reason::ShortcutsRefused, Reason::ShortcutsRefused},
    LackRow{Portal::Missing, Reason::NoGlobalShortcuts, Reason::NoGlobalShortcuts},
};

} // namespace

Choice choose(Portal portal, bool x11)
{
    // Every Portal value has a row in kLacks, so the search never reaches the end.
    const auto row = std::find_if(kLacks.begin(), kLacks.end(),
                                  [portal](const LackRow &r) { return r.portal == portal; });
    // For example, Refused with X11 keys gives X11 and ShortcutsRefused; without them, None and
    // ShortcutsRefused; NotAsked with X11 keys gives X11 and no warning.
    const Source source = portal == Portal::Bound ? Source::Portal
                          : x11                   ? Source::X11
                                                  : Source::None;
    return {source, x11 ? row->withX11 : row->withoutX11};
}

} // namespace KeysChoice

using KeysChoice::Portal;
using KeysChoice::Source;

namespace {

// The name of the desktop file the program is installed with, less ".desktop".
const QString kAppId = QStringLiteral("io.github.kalvine.kalvine");

} // namespace

GlobalKeys::GlobalKeys(QProcessEnvironment env, const QDBusConnection &bus, MakeX11 makeX11,
                       QObject *parent)
    : HotKeys(parent)
    , m_env(std::move(env))
    , m_bus(bus)
    , m_makeX11(std::move(makeX11))
{
}

GlobalKeys::~GlobalKeys() = default;

void GlobalKeys::start(int language)
{
    if (m_x11)
        return;
    // m_x11 marks the keys as started: stop and choose treat a null m_x11 as stopped.
    m_x11 = m_makeX11 ? m_makeX11() : std::make_unique<XInputHotKeys>();
    connect(m_x11.get(), &HotKeys::pressed, this,
            [this](Combination combination) { pass(Source::X11, combination); });
    // The portal is made once; a start after a stop reuses it.
    if (!m_portal && !m_env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        m_portal = std::make_unique<PortalHotKeys>(m_bus, kAppId);
        connect(m_portal.get(), &HotKeys::pressed, this,
                [this](Combination combination) { pass(Source::Portal, combination); });
        connect(m_portal.get(), &PortalHotKeys::bound, this, &GlobalKeys::choose);
        connect(m_portal.get(), &PortalHotKeys::failed, this, &GlobalKeys::choose);
    }
    if (m_portal)
        m_portal->start(language);
    // While the portal is still asking, this already picks the X11 keys.
    choose();
}

// The portal object stays: the registry knows the connection's app id once.
void GlobalKeys::stop()
{
    if (!m_x11)
        return;
    m_x11.reset();
    if (m_portal)
        m_portal->stop();
    m_source = Source::None;
}

bool GlobalKeys::available() const
{
    switch (m_source) {
    // m_source is None after stop, and is Portal only when m_portal exists, so neither pointer is
    // null here.
    case Source::X11: return m_x11->available();
    case Source::Portal: return m_portal->available();
    case Source::None: break;
    }
    return false;
}

void GlobalKeys::choose()
{
    // The portal's bound or failed may still arrive after stop.
    if (!m_x11)
        return; // stopped
    Portal portal = Portal::NotAsked;
    if (m_portal) {
        const std::optional<PortalHotKeys::Failure> failure = m_portal->failure();
        // Availability wins over a failure; no failure yet means the portal is still asking.
        portal = m_portal->available() ? Portal::Bound
                 : !failure            ? Portal::Asking
                 : *failure == PortalHotKeys::Failure::Refused ? Portal::Refused
                                                               : Portal::Missing;
    }
    const KeysChoice::Choice choice = KeysChoice::choose(portal, m_x11->available());
    m_source = choice.source;
    if (choice.lack)
        m_warning.lack(*choice.lack);
    else
        m_warning.clear();
}

void GlobalKeys::pass(Source from, Combination combination)
{
    // Both ways may see the same press; passing only the chosen one's keeps it from arriving
    // twice.
    if (from == m_source)
        emit pressed(combination);
}
