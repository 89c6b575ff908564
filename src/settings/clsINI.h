#pragma once

#include <QList>
#include <QString>

// The program's own INI document: ordered sections of ordered key=value lines,
// read from a file by FileName(name) and written back whole by UpdateFile().
// Sections and lines are numbered from 1. Names keep their case as read or
// given; lookups compare them upper-cased and take the first match, so later
// duplicates are kept, counted and written but never found by name.
class clsINI
{
public:
    // What text lookups return when nothing matches: one NUL character,
    // distinct from the empty value of a line such as "k=".
    static QString NotFound();

    bool RemoveSection(const QString &Section);
    bool SectionExists(const QString &Section) const;
    bool UpdateFile();
    // Writes the document to `path` as UpdateFile() writes it to its own
    // name: the file a link of that name leads to, so the link stays.
    bool UpdateFileAt(const QString &path);
    bool ValueExists(const QString &Section, const QString &ValueName) const;
    QString ValueName(const QString &Section, qint32 Index) const;
    bool RemoveValue(const QString &Section, const QString &ValueName);
    bool AddValue(const QString &Section, const QString &ValueName, const QString &lValue);
    qint32 ValuesCount(const QString &Section) const;
    void Value(const QString &Section, const QString &ValueName, const QString &vData);
    QString Value(const QString &Section, const QString &ValueName) const;
    QString SectionName(qint32 Index) const;
    bool AddSection(const QString &Section);
    qint32 SectionsCount() const;
    void FileName(const QString &vData);
    QString FileName() const;

    // True when the named file exists but could not be read. The document is
    // then empty, and UpdateFile() refuses to write it over the file.
    bool ReadFailed() const { return m_readFailed; }

private:
    struct IniValue
    {
        QString Name;
        QString Value;
    };
    struct IniSection
    {
        QString Name;
        QList<IniValue> Values;
    };

    IniSection *findSection(const QString &Section);
    const IniSection *findSection(const QString &Section) const;
    static qsizetype findValue(const IniSection &section, const QString &ValueName);
    void parse(const QString &text);

    QString m_fileName;
    QList<IniSection> m_sections;
    bool m_readFailed = false;
};
