#pragma once

#include "platform/DesktopEntries.h"

#include <QHash>
#include <QStringList>

// Desktop entries the test lists: each id with its Russian and English name
// and its icon. Records every id asked.
class FakeDesktopEntries final : public DesktopEntries
{
public:
    void add(const QString &appId, const QString &russian, const QString &english,
             const QString &icon = QString())
    {
        m_entries.insert(appId, {russian, english, icon});
    }

    std::optional<DesktopEntry> find(const QString &appId, bool russian) const override
    {
        asked << appId;
        const auto entry = m_entries.constFind(appId);
        if (entry == m_entries.cend())
            return std::nullopt;
        return DesktopEntry{russian ? entry->russian : entry->english, entry->icon};
    }

    mutable QStringList asked;

private:
    struct Entry
    {
        QString russian;
        QString english;
        QString icon;
    };
    QHash<QString, Entry> m_entries;
};
