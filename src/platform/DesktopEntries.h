#pragma once

#include <QString>

#include <optional>

// What the desktop says of an application: the name its menu shows and its
// icon, from the application's desktop entry.
struct DesktopEntry
{
    // The Name in the language asked for; empty when the entry has none.
    QString name;
    // An icon of the theme by its name, or an absolute path to an image;
    // empty when the entry gives none.
    QString icon;

    bool operator==(const DesktopEntry &) const = default;
};

// Finds applications' desktop entries by desktop id ("org.mozilla.firefox",
// "firefox-esr"): the id of the unit a desktop starts the application in.
class DesktopEntries
{
public:
    virtual ~DesktopEntries() = default;

    // The entry of that id, its name in Russian or English; nothing when no
    // entry has that id.
    virtual std::optional<DesktopEntry> find(const QString &appId, bool russian) const = 0;
};
