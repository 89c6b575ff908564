#include "settings/SettingsFile.h"

#include "counter/FrmKalvine.h"
#include "options/FrmOptions.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "settings/AppDir.h"
#include "settings/SettingsDefaults.h"
#include "settings/StoredValues.h"
#include "settings/clsINI.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>

namespace {

const QString kOstatok = QStringLiteral("ostatok");
const QString kShow = QStringLiteral("show");
const QString kOther = QStringLiteral("other");
const QString kTarif = QStringLiteral("tarif");
const QString kFiles = QStringLiteral("files");

// A warning of two lines, in Russian and in English.
struct Warning
{
    const char *titleRu;
    const char *firstRu;
    const char *secondRu;
    const char *titleEn;
    const char *firstEn;
    const char *secondEn;
};

const Warning kEmptyList = {
    "Ошибка в списке тарифов",
    "Пустой список тарифов.",
    "В списке должна быть как минимум одна строка.",
    "Mistake in the list of the tariffs",
    "The empty list of the tariffs.",
    "In the list there should be as a minimum one line.",
};

const Warning kNoTick = {
    "Ошибка в списке тарифов",
    "Используемую в данный момент строку",
    "тарифов необходимо отметить  галочкой.",
    "Mistake in the list of the tariffs",
    "The line, used in the given moment, of the tariffs",
    "is necessary for noting by a tick.",
};

// The second line names the file, so the user knows what to put right.
const Warning kNotSaved = {
    "Kalvine",
    "Не удалось сохранить остаток на счете.",
    "Проверьте, что файл %1 доступен для чтения и записи.",
    "Kalvine",
    "The balance of the account could not be saved.",
    "Check that the file %1 can be read and written.",
};

void warn(FrmKalvine &strip, const Warning &w, const QString &argument = QString())
{
    const bool russian = strip.Options->Language == 1;
    QString second = QString::fromUtf8(russian ? w.secondRu : w.secondEn);
    if (!argument.isNull())
        second = second.arg(argument);
    const QString text =
        QString::fromUtf8(russian ? w.firstRu : w.firstEn) + u'\r' + second;
    // Over the dialog when it is open, where the user pressed OK.
    QWidget *parent = strip.Options->isVisible() ? static_cast<QWidget *>(strip.Options)
                                                 : static_cast<QWidget *>(&strip);
    MessageBox::warning(parent, QString::fromUtf8(russian ? w.titleRu : w.titleEn), text);
}

void open(clsINI &ini, const FrmKalvine &strip)
{
    ini.FileName(Settings::settingsPath(strip.AppDir));
}

// Writes the document over the file. A failure is told once, until a save
// reaches the file again: the counting goes on, and the balance stays in the
// fields for the next save.
void write(FrmKalvine &strip, clsINI &ini, bool warnOnFailure)
{
    if (ini.UpdateFile()) {
        strip.BalanceSaveFailed = false;
        return;
    }
    if (!warnOnFailure || strip.BalanceSaveFailed)
        return;
    strip.BalanceSaveFailed = true;
    warn(strip, kNotSaved, ini.FileName());
}

void writePosition(clsINI &ini, const FrmKalvine &strip)
{
    ini.Value(kOther, QStringLiteral("Left"), QString::number(Twips::fromPixels(strip.x())));
    ini.Value(kOther, QStringLiteral("Top"), QString::number(Twips::fromPixels(strip.y())));
}

void fillTariffs(FrmOptions &options, const clsINI &ini)
{
    const qint32 n = ini.ValuesCount(kTarif);
    for (qint32 i = 1; i <= n; ++i) {
        const QString line = ini.ValueName(kTarif, i);
        const bool ticked = Settings::ticked(ini.Value(kTarif, line));
        // Ticking the line raises the list's tick event, which finds this at 1
        // and then leaves the lines ticked before standing.
        options.TickFromFile = ticked ? 1 : 0;
        options.AddTariffLine(line);
        if (ticked)
            options.LstSpis->item(options.LstSpis->count() - 1)->setCheckState(Qt::Checked);
    }
}

void fillSlots(FrmOptions &options, const clsINI &ini)
{
    // Only three slots exist: further lines are left in the file unused.
    const qint32 n = std::min<qint32>(ini.ValuesCount(kFiles), 3);
    for (qint32 i = 1; i <= n; ++i) {
        const QString path = ini.ValueName(kFiles, i);
        options.TxtFile[i - 1]->setText(path);
        if (Settings::ticked(ini.Value(kFiles, path)))
            options.ChkFil[i - 1]->setChecked(true);
    }
}

} // namespace

namespace Settings {

void LoadSettings(FrmKalvine &strip)
{
    FrmOptions &o = *strip.Options;
    clsINI ini;
    open(ini, strip);
    ensureDefaults(ini);

    const QString ostR = balanceRoubles(ini.Value(kOstatok, QStringLiteral("OstR")));
    const QString ostK = balanceKopecks(ini.Value(kOstatok, QStringLiteral("OstK")));
    const int money = showFlag(ini.Value(kShow, QStringLiteral("Money")));
    const int ostat = showFlag(ini.Value(kShow, QStringLiteral("Ostat")));
    const int tsys = showFlag(ini.Value(kShow, QStringLiteral("Tsys")));
    const int kor = correction(ini.Value(kOther, QStringLiteral("Kor")));
    const int left = windowLeft(ini.Value(kOther, QStringLiteral("Left")));
    const int top = windowTop(ini.Value(kOther, QStringLiteral("Top")));
    const int lang = language(ini.Value(kOther, QStringLiteral("Language")));
    const int alt = altMode(ini.Value(kOther, QStringLiteral("Alt")));
    strip.Link = link(ini.Value(kOther, QStringLiteral("Link")));

    o.LstSpis->clear();
    fillTariffs(o, ini);
    fillSlots(o, ini);

    o.TxtOstR->setText(ostR);
    o.TxtOstK->setText(ostK);
    FrmKalvine::SetCheckValue(o.ChkMoney, money);
    FrmKalvine::SetCheckValue(o.ChkOstat, ostat);
    FrmKalvine::SetCheckValue(o.ChkTsys, tsys);
    o.TxtKor->setText(QString::number(kor));
    strip.move(Twips::toPixels(left), Twips::toPixels(top));
    // The stored layout, and the balance counter from the balance fields.
    strip.Pokaz();

    if (lang == 1) {
        o.OptRu->setChecked(true);
        o.Language = 1;
    } else {
        o.OptEn->setChecked(true);
        o.Language = 0;
    }

    // Any other number leaves the two boxes and AltMode as they were.
    if (alt >= 0 && alt <= 3) {
        o.ChkMnu->setChecked((alt & 1) != 0);
        o.ChkKey->setChecked((alt & 2) != 0);
        o.AltMode = qint16(alt);
    }
}

void SaveSettings(FrmKalvine &strip)
{
    FrmOptions &o = *strip.Options;
    clsINI ini;
    open(ini, strip);

    if (!strip.LblOstat->text().isEmpty())
        strip.StoreBalance();
    ini.Value(kOstatok, QStringLiteral("OstR"), o.TxtOstR->text());
    ini.Value(kOstatok, QStringLiteral("OstK"), o.TxtOstK->text());
    ini.Value(kShow, QStringLiteral("Money"), QString::number(FrmKalvine::CheckValue(o.ChkMoney)));
    ini.Value(kShow, QStringLiteral("Ostat"), QString::number(FrmKalvine::CheckValue(o.ChkOstat)));
    ini.Value(kShow, QStringLiteral("Tsys"), QString::number(FrmKalvine::CheckValue(o.ChkTsys)));
    ini.Value(kOther, QStringLiteral("Kor"), QString::number(correction(o.TxtKor->text())));
    writePosition(ini, strip);
    if (o.Language == 1)
        ini.Value(kOther, QStringLiteral("Language"), QStringLiteral("1"));
    else if (o.Language == 0)
        ini.Value(kOther, QStringLiteral("Language"), QStringLiteral("0"));
    ini.Value(kOther, QStringLiteral("Alt"), QString::number(o.AltMode));

    ini.RemoveSection(kTarif);
    ini.AddSection(kTarif);
    const qint16 n = o.TariffCount();
    if (n == 0) {
        warn(strip, kEmptyList);
        o.SaveStatus = 6;
        return;
    }
    // A second line of the same text adds nothing.
    for (qint16 i = 0; i < n; ++i) {
        o.CurrentTariffLine = o.LstSpis->item(i)->text();
        ini.AddValue(kTarif, o.CurrentTariffLine, QStringLiteral("0"));
    }
    for (qint16 i = 0; i < o.TariffCount(); ++i) {
        if (o.LstSpis->item(i)->checkState() == Qt::Checked) {
            o.CurrentTariffLine = o.LstSpis->item(i)->text();
            ini.Value(kTarif, o.CurrentTariffLine, QStringLiteral("1"));
        }
    }
    // Still 0 only when no line is ticked: the last line was looked at last.
    if (!ticked(ini.Value(kTarif, o.CurrentTariffLine))) {
        warn(strip, kNoTick);
        o.SaveStatus = 6;
        return;
    }

    ini.RemoveSection(kFiles);
    ini.AddSection(kFiles);
    // An empty slot gives the line "=0", which reading skips; two slots of the
    // same path give one line with the later slot's tick.
    for (int i = 0; i < 3; ++i)
        ini.Value(kFiles, o.TxtFile[i]->text(), QString::number(FrmKalvine::CheckValue(o.ChkFil[i])));

    o.SaveStatus = 0;
    write(strip, ini, true);
}

void ReadTariffsAndSlots(FrmKalvine &strip)
{
    clsINI ini;
    open(ini, strip);
    // A file that is missing, unreadable or without any section holds no
    // list: the list and slots loaded at start-up stay, rather than an empty
    // list that no save would accept.
    if (ini.SectionsCount() == 0)
        return;
    strip.Options->LstSpis->clear();
    fillTariffs(*strip.Options, ini);
    fillSlots(*strip.Options, ini);
}

void SaveOnExit(FrmKalvine &strip, bool warnOnFailure)
{
    FrmOptions &o = *strip.Options;
    clsINI ini;
    open(ini, strip);
    strip.StoreBalance();
    ini.Value(kOstatok, QStringLiteral("OstR"), o.TxtOstR->text());
    ini.Value(kOstatok, QStringLiteral("OstK"), o.TxtOstK->text());
    writePosition(ini, strip);
    write(strip, ini, warnOnFailure);
}

} // namespace Settings
