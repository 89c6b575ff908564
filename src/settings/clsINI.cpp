/*
 * Keeps an INI document in memory as an ordered list of sections, each an ordered list of name and
 * value pairs, and moves it between that list and a file. FileName(name) empties the document,
 * then reads the file, decodes it in the system encoding and parses it line by line. The lookups
 * find a section or value by its case-folded name, and the edits change the lists in place.
 * UpdateFileAt() writes every section back in list order through a save file. A read that fails
 * sets m_readFailed, and every later write is refused until FileName() is called again.
 */
#include "settings/clsINI.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>

namespace {

// Every lookup by name goes through here, so "ostr" finds a key that was written "OstR".
bool sameName(const QString &a, const QString &b)
{
    // toUpper() folds Latin and Cyrillic alike, whatever the locale.
    return a.toUpper() == b.toUpper();
}

// Only the space character is trimmed; a tab stays part of the text. The whole line is trimmed and
// the name and value are not, so "k = v" gives the name "k " and the value " v".
QString trimSpaces(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line.at(begin) == u' ')
        ++begin;
    while (end > begin && line.at(end - 1) == u' ')
        --end;
    return line.mid(begin, end - begin);
}

// Splits on CR LF, and on a lone LF or CR as other editors may leave them.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR followed by an LF is one break. Without this skip, a CR LF file would gain an empty
        // line after every line.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is the last line. A text that ends in a break adds no empty line,
    // and "a\r\n\r\nb" gives "a", "" and "b".
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

QString clsINI::NotFound()
{
    return QString(QChar(u'\0'));
}

clsINI::IniSection *clsINI::findSection(const QString &Section)
{
    for (IniSection &s : m_sections)
        if (sameName(s.Name, Section))
            return &s;
    return nullptr;
}

const clsINI::IniSection *clsINI::findSection(const QString &Section) const
{
    // The const overload reuses the mutable search and hands back a const pointer, so nothing is
    // changed through it.
    return const_cast<clsINI *>(this)->findSection(Section);
}

// Returns the 0-based index into Values, or -1, so that callers can edit or remove that entry in
// place.
qsizetype clsINI::findValue(const IniSection &section, const QString &ValueName)
{
    for (qsizetype i = 0; i < section.Values.size(); ++i)
        if (sameName(section.Values.at(i).Name, ValueName))
            return i;
    return -1;
}

bool clsINI::RemoveSection(const QString &Section)
{
    // Only the first section of that name is removed. A later duplicate then becomes the one that
    // lookups find.
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (sameName(m_sections.at(i).Name, Section)) {
            m_sections.removeAt(i);
            return true;
        }
    }
    return false;
}

bool clsINI::SectionExists(const QString &Section) const
{
    return findSection(Section) != nullptr;
}

bool clsINI::ValueExists(const QString &Section, const QString &ValueName) const
{
    const IniSection *s = findSection(Section);
    return s && findValue(*s, ValueName) >= 0;
}

QString clsINI::ValueName(const QString &Section, qint32 Index) const
{
    const IniSection *s = findSection(Section);
    // Indexes count from 1. For a section with 3 values, 1 to 3 give names, and 0 or 4 give
    // NotFound(), as an unknown section does.
    if (!s || Index < 1 || Index > s->Values.size())
        return NotFound();
    return s->Values.at(Index - 1).Name;
}

bool clsINI::RemoveValue(const QString &Section, const QString &ValueName)
{
    IniSection *s = findSection(Section);
    if (!s)
        return false;
    // Only the first match is removed, so a duplicate key further down then becomes visible.
    const qsizetype i = findValue(*s, ValueName);
    if (i < 0)
        return false;
    s->Values.removeAt(i);
    return true;
}

// Unlike the setter Value(), this never changes an existing key: it returns false and leaves the
// old value. A missing section is created first.
bool clsINI::AddValue(const QString &Section, const QString &ValueName, const QString &lValue)
{
    if (!SectionExists(Section))
        AddSection(Section);
    // The section was just ensured, so s is not null here.
    IniSection *s = findSection(Section);
    if (findValue(*s, ValueName) >= 0)
        return false;
    s->Values.append({ValueName, lValue});
    return true;
}

qint32 clsINI::ValuesCount(const QString &Section) const
{
    const IniSection *s = findSection(Section);
    // -1 marks a missing section, apart from an existing one with 0 values.
    return s ? qint32(s->Values.size()) : -1;
}

void clsINI::Value(const QString &Section, const QString &ValueName, const QString &vData)
{
    IniSection *s = findSection(Section);
    // A missing section is created, holding just this value, at the end of the document.
    if (!s) {
        m_sections.append({Section, {{ValueName, vData}}});
        return;
    }
    const qsizetype i = findValue(*s, ValueName);
    // The first match is overwritten. A new key goes to the end of its section.
    if (i >= 0)
        s->Values[i].Value = vData;
    else
        s->Values.append({ValueName, vData});
}

QString clsINI::Value(const QString &Section, const QString &ValueName) const
{
    const IniSection *s = findSection(Section);
    if (!s)
        return NotFound();
    const qsizetype i = findValue(*s, ValueName);
    return i >= 0 ? s->Values.at(i).Value : NotFound();
}

QString clsINI::SectionName(qint32 Index) const
{
    if (Index < 1 || Index > m_sections.size())
        return NotFound();
    return m_sections.at(Index - 1).Name;
}

bool clsINI::AddSection(const QString &Section)
{
    // Duplicates are refused by the case-folded name. Only parse() can still load two sections of
    // the same name.
    if (SectionExists(Section))
        return false;
    m_sections.append({Section, {}});
    return true;
}

qint32 clsINI::SectionsCount() const
{
    return qint32(m_sections.size());
}

QString clsINI::FileName() const
{
    return m_fileName;
}

void clsINI::FileName(const QString &vData)
{
    m_fileName = vData;
    // The document is emptied before any check. An empty or absent file name therefore leaves an
    // empty, writable document, and UpdateFile() creates the file.
    m_sections.clear();
    m_readFailed = false;
    if (vData.isEmpty() || !QFileInfo::exists(vData))
        return;
    QFile file(vData);
    if (!file.open(QIODevice::ReadOnly)) {
        // The flag stops a later UpdateFile() from replacing a file that exists but could not be
        // read with an empty document.
        m_readFailed = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_readFailed = true;
        return;
    }
    // UpdateFileAt() encodes with the same system encoding, so a file is read and written back in
    // one encoding.
    QStringDecoder decode(QStringDecoder::System);
    parse(decode(bytes));
}

void clsINI::parse(const QString &text)
{
    for (const QString &raw : splitLines(text)) {
        QString line = trimSpaces(raw);
        // Comment lines and blank lines are dropped, and so is every other line that fails the
        // checks below. None of them is written back.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype semicolon = line.indexOf(u';');
        // Everything from the first ';' onward is cut, and the rest is not trimmed again, so "k=v
        // ;x" gives the value "v ". A value can therefore never hold a ';'.
        if (semicolon >= 0)
            line.truncate(semicolon);

        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A close of -1 means there is no ']', and 1 means "[]" with an empty name; both lines
            // are ignored. Text after the ']' is dropped, so "[Setup] x" names the section
            // "Setup".
            if (close <= 1)
                continue;
            m_sections.append({line.mid(1, close - 1), {}});
            continue;
        }
        // Values that come before any section header are dropped, and so are lost at the next
        // write.
        if (m_sections.isEmpty())
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // A line with no '=', or with nothing before it, is skipped. The value is everything after
        // the first '=', so "k=a=b" gives "a=b".
        if (equals <= 0)
            continue;
        m_sections.last().Values.append({line.left(equals), line.mid(equals + 1)});
    }
}

bool clsINI::UpdateFile()
{
    return UpdateFileAt(m_fileName);
}

bool clsINI::UpdateFileAt(const QString &path)
{
    // No path, or a failed read, means no write, so the old file stays as it is.
    if (path.isEmpty() || m_readFailed)
        return false;

    QString text;
    for (const IniSection &s : m_sections) {
        // Each section is written as its header, then its lines, then a blank line, all ending in
        // CR LF.
        text += u'[' + s.Name + QLatin1String("]\r\n");
        for (const IniValue &v : s.Values)
            text += v.Name + u'=' + v.Value + QLatin1String("\r\n");
        text += QLatin1String("\r\n");
    }
    QStringEncoder encode(QStringEncoder::System);
    const QByteArray bytes = encode(text);

    // A temporary file renamed over the old one: a crash or a full disk
    // midway never leaves the user's balance in a half-written file.
    // Unbuffered, so a failed write is seen here rather than lost in a flush
    // that commit() would not report.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // A short write is discarded, so the old file is kept unchanged.
        file.cancelWriting();
        return false;
    }
    // The rename over the old file happens only here, and its success is the result.
    return file.commit();
}
