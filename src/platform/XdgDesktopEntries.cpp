/*
 * Finds a desktop entry by application id and takes from it the localized name and the icon. find
 * refuses ids that lookable rejects, then asks the m_read cache; on a miss, path tries each folder
 * in order through fileIn, and read parses the first file found. The outcome, a missing file
 * included, is stored in m_read. Names are kept for every locale and picked only in find, so one
 * cached read serves both the Russian and the English lookup.
 */
#include "platform/XdgDesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A desktop file is a few kilobytes; anything far larger is no entry.
constexpr qint64 kLargestFile = 1024 * 1024;
// A file name holds 255 bytes, ".desktop" included.
constexpr qsizetype kLongestId = 247;

const QString kSuffix = QStringLiteral(".desktop");

// The escapes a desktop entry's string values may hold.
QString unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash as the last character has nothing after it to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        // The pre-increment consumes the escaped character, so the loop's own increment moves past
        // the pair.
        switch (value.at(++i).unicode()) {
        case 's': out.append(u' '); break;
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case '\\': out.append(u'\\'); break;
        // An unknown escape keeps both characters: a backslash followed by q stays a backslash
        // followed by q.
        default:
            out.append(c);
            out.append(value.at(i));
        }
    }
    return out;
}

// "ru_RU.UTF-8@latin" names the same language as "ru_RU@latin": the
// encoding part is ignored.
QString withoutEncoding(const QString &locale)
{
    // Example: in "ru_RU.UTF-8@latin" the dot is at 5 and the '@' at 11, giving "ru_RU" +
    // "@latin"; "ru_RU.UTF-8" gives "ru_RU".
    const qsizetype dot = locale.indexOf(u'.');
    if (dot < 0)
        return locale;
    const qsizetype at = locale.indexOf(u'@', dot);
    return locale.left(dot) + (at < 0 ? QString() : locale.mid(at));
}

// The id's file below one folder: "<id>.desktop", or a folder named by a
// part of the id before a dash holding the rest ("kde4-foo" as
// kde4/foo.desktop).
QString fileIn(const QString &folder, const QString &id)
{
    const QString direct = folder + u'/' + id + kSuffix;
    if (QFileInfo(direct).isFile())
        return direct;
    // Each dash is tried in turn as a folder boundary, and the rest is searched recursively. So
    // "a-b-c" is sought as a-b-c.desktop, then a/b-c.desktop, a/b/c.desktop, then a-b/c.desktop.
    // dash > 0 never splits off an empty leading part.
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
        const QString part = id.left(dash);
        // A part "." would name the folder itself, not a subfolder.
        if (part == u'.')
            continue;
        const QString sub = folder + u'/' + part;
        if (!QFileInfo(sub).isDir())
            continue;
        const QString found = fileIn(sub, id.mid(dash + 1));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

} // namespace

XdgDesktopEntries::XdgDesktopEntries()
    : XdgDesktopEntries(applicationFolders(QProcessEnvironment::systemEnvironment()))
{
}

XdgDesktopEntries::XdgDesktopEntries(QStringList folders)
    : m_folders(std::move(folders))
{
}

QStringList XdgDesktopEntries::applicationFolders(const QProcessEnvironment &environment)
{
    QStringList bases;
    // An absolute XDG_DATA_HOME wins; otherwise HOME/.local/share is used. When neither is
    // absolute, no user folder is added at all.
    const QString home = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (QDir::isAbsolutePath(home))
        bases << home;
    else if (QDir::isAbsolutePath(environment.value(QStringLiteral("HOME"))))
        bases << environment.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share");
    QString dirs = environment.value(QStringLiteral("XDG_DATA_DIRS"));
    // An unset or empty XDG_DATA_DIRS takes the base directory default.
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            bases << dir;
    }
    QStringList folders;
    for (const QString &base : std::as_const(bases)) {
        // cleanPath drops trailing slashes, so "/usr/share/" and "/usr/share" give one folder,
        // kept at its first place.
        const QString folder = QDir::cleanPath(base + QStringLiteral("/applications"));
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

bool XdgDesktopEntries::lookable(const QString &appId)
{
    // The length is counted in UTF-8 bytes because the file-name limit counts bytes. Any "/" or
    // ".." is refused, even inside a name like "a..b".
    if (appId.isEmpty() || appId.toUtf8().size() > kLongestId || appId.contains(u'/')
        || appId.contains(QStringLiteral("..")))
        return false;
    return std::none_of(appId.cbegin(), appId.cend(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString XdgDesktopEntries::path(const QString &appId) const
{
    for (const QString &folder : m_folders) {
        const QString file = fileIn(folder, appId);
        if (!file.isEmpty())
            return file;
    }
    return QString();
}

std::optional<XdgDesktopEntries::Keys> XdgDesktopEntries::read(const QString &file)
{
    QFile f(file);
    // A file larger than kLargestFile is refused whole rather than read in part.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kLargestFile)
        return std::nullopt;
    bool inEntry = false;
    bool seenEntry = false;
    Keys keys;
    bool iconSet = false;
    // Reading at most kLargestFile bounds the memory even if the file grew after the size check.
    for (const QByteArray &raw : f.read(kLargestFile).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Only the first group holds the entry's keys; an action's or
            // another group's Name is not the application's.
            if (seenEntry)
                break;
            // A group before [Desktop Entry] is skipped, since inEntry stays false until that
            // header. seenEntry turns true only there, so reading stops at the header that follows
            // it.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            seenEntry = inEntry;
            continue;
        }
        // equals <= 0 drops lines with no '=' and lines that begin with one, which have no key.
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        // A key given twice is a broken file; the first stands.
        if (key == QStringLiteral("Icon")) {
            if (!iconSet)
                keys.icon = value;
            iconSet = true;
        } else if (key == QStringLiteral("Name")) {
            // value() returns a name already stored for that locale, so inserting it again keeps
            // the first Name.
            keys.names.insert(QString(), keys.names.value(QString(), value));
        } else if (key.startsWith(QStringLiteral("Name[")) && key.endsWith(u']')) {
            // mid(5, size - 6) takes what lies between "Name[" and "]": "Name[ru_RU.UTF-8]" is
            // stored under "ru_RU".
            const QString locale = withoutEncoding(key.mid(5, key.size() - 6));
            keys.names.insert(locale, keys.names.value(locale, value));
        }
    }
    // With no [Desktop Entry] header the file gives nothing rather than an empty Keys.
    if (!seenEntry)
        return std::nullopt;
    return keys;
}

std::optional<DesktopEntry> XdgDesktopEntries::find(const QString &appId, bool russian) const
{
    if (!lookable(appId))
        return std::nullopt;
    // A miss is cached as well, as an empty optional, so an id with no file is not searched for
    // again.
    auto known = m_read.constFind(appId);
    if (known == m_read.cend()) {
        const QString file = path(appId);
        known = m_read.insert(appId, file.isEmpty() ? std::nullopt : read(file));
    }
    if (!*known)
        return std::nullopt;
    const Keys &keys = **known;
    // The locale's own name first, then its language's, then the plain one.
    static const QStringList kRussian{QStringLiteral("ru_RU"), QStringLiteral("ru"), QString()};
    static const QStringList kEnglish{QStringLiteral("en_US"), QStringLiteral("en"), QString()};
    // When no listed locale has a name, the entry keeps an empty name but still carries the icon.
    DesktopEntry entry{QString(), keys.icon};
    // Example: in Russian, a file with only Name[ru] and Name yields the Name[ru] text.
    for (const QString &locale : russian ? kRussian : kEnglish) {
        const auto name = keys.names.constFind(locale);
        if (name != keys.names.cend()) {
            entry.name = *name;
            break;
        }
    }
    return entry;
}
