#pragma once

#include <QString>

// What application a cgroup is. Desktops start each application in a
// systemd unit of its own, named "app[-<launcher>]-<desktop id>-<random>.scope"
// or "app[-<launcher>]-<desktop id>[@<random>].service", the desktop id
// escaped as unit names are ("-" as "\x2d"); a flatpak's is
// "app-flatpak-<id>-<n>.scope".
namespace AppScope {

// The desktop id of the cgroup's last unit when it is an application's
// ("firefox-esr" for ".../app-gnome-firefox\x2desr-4211.scope"), else that
// unit's name as it stands ("session-2.scope"); "other" stays "other".
QString appId(const QString &cgroup);

// Whether the id came from an application's unit name, so that a desktop
// entry may name it.
bool isApplication(const QString &cgroup);

} // namespace AppScope
