// libFuzzer target for the settings file, which people edit by hand: any
// bytes are read as kalvine.ini, and whatever settings they give must survive
// being saved and read again. Saving is checked as a fixed point, since the
// file format cannot carry everything a value holds: the bytes read into v1,
// v1 saved, read into v2, v2 saved, read into v3. v2 must equal v3, the second
// saved file must equal the first (but for blanks at the ends of values), and
// v2 must keep what v1 held that the format can carry. A broken check prints
// what differed and aborts, so libFuzzer keeps the input.
#include "../support/TestFiles.h"
#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"
#include "settings/clsINI.h"

#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// What every read starts from. Non-default values show which settings a read
// left alone: an Alt outside 0 to 3 and the slots beyond the stored ones.
StoredSettings baseValue()
{
    StoredSettings s;
    s.altMode = 2;
    s.programs = {{{QStringLiteral("/base/one"), false},
                   {QStringLiteral("/base/two"), true},
                   {QStringLiteral("/base/three"), false}}};
    return s;
}

// One folder for the whole run, one file reused by every input. Made on first
// use, so nothing needs a QCoreApplication.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "FuzzSettings: no temporary folder\n");
        std::abort();
    }
    return dir;
}

QString iniPath()
{
    static const QString path = folder().filePath(QStringLiteral("kalvine.ini"));
    return path;
}

QByteArray quoted(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != u'"' && u != u'\\')
            out += char(u);
        else
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return out + '"';
}

QByteArray describe(const StoredSettings &s)
{
    QByteArray out;
    out += "balance=" + QByteArray::number(s.balance);
    out += " correction=" + QByteArray::number(s.correction);
    out += " show=" + QByteArray::number(s.showMoney) + ',' + QByteArray::number(s.showOstat)
        + ',' + QByteArray::number(s.showTsys);
    out += " language=" + QByteArray::number(s.language);
    out += " altMode=" + QByteArray::number(s.altMode);
    out += " left=" + QByteArray::number(s.left) + " top=" + QByteArray::number(s.top);
    out += " link=" + quoted(s.link) + "\n  tariffs:";
    for (const TariffEntry &t : s.tariffs)
        out += ' ' + quoted(t.line) + (t.ticked ? "=1" : "=0");
    out += "\n  programs:";
    for (const ProgramSlot &p : s.programs)
        out += ' ' + quoted(p.path) + (p.autoStart ? "=1" : "=0");
    return out;
}

// Escapes the file's bytes so that line ends and stray bytes show.
QByteArray shown(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        if (c == '\n')
            out += "\\n\n    ";
        else if (c == '\r')
            out += "\\r";
        else if (c >= 0x20 && c < 0x7f && c != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return out;
}

[[noreturn]] void fail(const char *what, const QByteArray &details)
{
    std::fprintf(stderr, "FuzzSettings: %s\n  %s\n", what, details.constData());
    folder().remove();
    std::abort();
}

// The bytes of the file as saved now.
QByteArray savedBytes()
{
    const QByteArray bytes = readBytes(iniPath());
    if (bytes == "<unreadable>")
        fail("the saved file cannot be read", iniPath().toLocal8Bit());
    return bytes;
}

// The saved bytes without blanks before the line ends. A value can end in
// blanks only where a ";" cut off a comment; saving writes them, and the next
// read drops them with the line's own blanks.
QByteArray withoutEndBlanks(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            while (out.endsWith(' '))
                out.chop(1);
        }
        out += c;
    }
    return out;
}

// Whether two program slots hold the same path, as the document compares names.
bool sharesAPath(const StoredSettings &s)
{
    for (size_t i = 0; i < s.programs.size(); ++i)
        for (size_t j = i + 1; j < s.programs.size(); ++j)
            if (s.programs[i].path.toUpper() == s.programs[j].path.toUpper())
                return true;
    return false;
}

// Reads the file into a document and a value made from the base value.
StoredSettings readFile(clsINI &ini)
{
    ini.FileName(iniPath());
    if (ini.ReadFailed())
        fail("the file cannot be read", iniPath().toLocal8Bit());
    StoredSettings s = baseValue();
    Settings::readSettings(ini, s);
    return s;
}

// Writes the value into the document and the document to the file.
void save(clsINI &ini, const StoredSettings &s, const char *which)
{
    const Settings::SaveOutcome outcome = Settings::writeSettings(ini, s);
    if (outcome != Settings::SaveOutcome::Saved)
        fail("a list that was saved once is refused the next time",
             QByteArray(which) + ": " + describe(s));
    if (!ini.UpdateFile())
        fail("the file cannot be written", iniPath().toLocal8Bit());
}

// Whether a tariff line is read back as written: reading trims the line's
// blanks, takes the name up to the first "=", cuts at ";", and reads a line
// starting with "[" as a section.
bool representable(const QString &line)
{
    return !line.isEmpty() && !line.startsWith(u'[') && !line.startsWith(u' ')
        && !line.contains(u'=') && !line.contains(u';') && !line.contains(u'\r')
        && !line.contains(u'\n');
}

// The tariff lines the format carries, each with whether any of its copies is
// ticked: lines that are the same but for the case of their letters are one
// name in the file, as every key is, and collapse into one on save.
QMap<QString, bool> carriedTariffs(const StoredSettings &s)
{
    QMap<QString, bool> lines;
    for (const TariffEntry &t : s.tariffs) {
        if (!representable(t.line))
            continue;
        const QString name = t.line.toUpper();
        lines[name] = lines.value(name) || t.ticked;
    }
    return lines;
}

void checkKept(const StoredSettings &v1, const StoredSettings &v2)
{
    const bool kept = v1.balance == v2.balance && v1.correction == v2.correction
        && v1.showMoney == v2.showMoney && v1.showOstat == v2.showOstat
        && v1.showTsys == v2.showTsys && v1.language == v2.language
        && v1.altMode == v2.altMode && v1.left == v2.left && v1.top == v2.top;
    if (!kept)
        fail("a setting changed on saving and reading again",
             "v1: " + describe(v1) + "\n  v2: " + describe(v2));
    if (carriedTariffs(v1) != carriedTariffs(v2))
        fail("the tariff list changed on saving and reading again",
             "v1: " + describe(v1) + "\n  v2: " + describe(v2));
}

void checkRoundTrip(const QByteArray &input)
{
    if (!writeBytes(iniPath(), input))
        fail("the input cannot be written", iniPath().toLocal8Bit());

    clsINI ini1;
    const StoredSettings v1 = readFile(ini1);
    const Settings::SaveOutcome outcome = Settings::writeSettings(ini1, v1);
    const bool anyTicked = std::any_of(v1.tariffs.begin(), v1.tariffs.end(),
                                       [](const TariffEntry &t) { return t.ticked; });
    const Settings::SaveOutcome expected = v1.tariffs.isEmpty() ? Settings::SaveOutcome::EmptyList
        : anyTicked                                             ? Settings::SaveOutcome::Saved
                                                                : Settings::SaveOutcome::NoTick;
    if (outcome != expected)
        fail("the save gives the wrong outcome for the tariff list",
             "outcome " + QByteArray::number(int(outcome)) + ", expected "
                 + QByteArray::number(int(expected)) + "\n  v1: " + describe(v1));
    // A refused list is never written, so there is nothing to read again.
    if (outcome != Settings::SaveOutcome::Saved)
        return;
    if (!ini1.UpdateFile())
        fail("the file cannot be written", iniPath().toLocal8Bit());
    const QByteArray first = savedBytes();

    clsINI ini2;
    const StoredSettings v2 = readFile(ini2);
    save(ini2, v2, "v2");
    const QByteArray second = savedBytes();

    clsINI ini3;
    const StoredSettings v3 = readFile(ini3);

    if (v2 != v3)
        fail("the saved value does not read back the same",
             "v2: " + describe(v2) + "\n  v3: " + describe(v3));
    if (sharesAPath(v1)) {
        // Two slots of one path are saved as one line, and the next read
        // leaves the slot so freed as it was: the files section settles one
        // save later.
        save(ini3, v3, "v3");
        const QByteArray third = savedBytes();
        if (second != third)
            fail("the third saved file differs from the second",
                 "second:\n    " + shown(second) + "\n  third:\n    " + shown(third));
    } else if (withoutEndBlanks(first) != second) {
        fail("the second saved file differs from the first",
             "first:\n    " + shown(first) + "\n  second:\n    " + shown(second));
    }
    checkKept(v1, v2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkRoundTrip(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
