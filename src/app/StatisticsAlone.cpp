#include "app/StatisticsAlone.h"

#include "counter/FrmAbout.h"
#include "history/History.h"
#include "platform/InstanceLock.h"
#include "platform/InterfaceLanguage.h"
#include "platform/MessageBox.h"
#include "platform/Modems.h"
#include "platform/QtTranslations.h"
#include "settings/AppDir.h"
#include "settings/SettingsInForce.h"
#include "statistics/FrmStatistics.h"

#include <QApplication>

bool showStatisticsAlone(const QString &appDir, const Clock &clock, InstanceLock &lock,
                         const Modems &modems, const DesktopEntries *entries)
{
    // The settings load as the meter loads them, so a first run leaves the
    // same default file the meter would; the limits set here are written by
    // the same owner, which tells a failed write.
    SettingsInForce inForce(Settings::settingsPath(appDir));
    inForce.load();
    const StoredSettings &settings = inForce.settings();
    History history(Settings::historyPath(appDir), clock);
    history.open();

    FrmStatistics window(clock);
    window.setWindowIcon(FrmAbout::programIcon());
    if (entries)
        window.setDesktopEntries(*entries);
    window.setLanguage(InterfaceLanguage::russian(settings.language));
    QtTranslations::apply(InterfaceLanguage::russian(settings.language));
    window.setPlace(settings.statistics);
    QObject::connect(&window, &FrmStatistics::placeLeft, &inForce,
                     &SettingsInForce::setStatisticsPlace);
    window.setBalance(settings.balance);
    window.setLimits(settings.warnBelow, settings.hangUpAtZero);
    window.setDataLimits(settings.periodDay, settings.dataWarnMB, settings.dataLimitMB);
    window.setMobilePlan(settings.mobile);
    window.setHistory(history);
    window.setOperatorAnswers(history.ussdAnswers(FrmStatistics::kAnswers));
    const auto showModems = [&] {
        window.setModems(modems.modems());
        window.setCountedModem(
            modems::counted(modems.modems(), QString(), inForce.settings().mobile.modem));
    };
    showModems();
    QObject::connect(&modems, &Modems::changed, &window, showModems);
    QObject::connect(&inForce, &SettingsInForce::changed, &window, showModems);
    QObject::connect(&window, &FrmStatistics::mobilePlanChanged, &inForce,
                     &SettingsInForce::setMobile);
    QObject::connect(&window, &FrmStatistics::limitsChanged, &inForce,
                     &SettingsInForce::setLimits);
    QObject::connect(&window, &FrmStatistics::dataLimitsChanged, &inForce,
                     &SettingsInForce::setDataLimits);
    QObject::connect(&inForce, &SettingsInForce::warning, &window,
                     [&window](const QString &title, const QString &text) {
                         MessageBox::warning(&window, title, text);
                     });

    // The window holds the folder's lock, so no meter starts beside it with
    // the limits as they were. A meter started meanwhile asks this process to
    // come to the front: the window closes and the meter runs here.
    bool meterAsked = false;
    QObject::connect(&lock, &InstanceLock::activationRequested, &window, [&] {
        meterAsked = true;
        window.close();
    });
    QObject::connect(&lock, &InstanceLock::statisticsRequested, &window, [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    QApplication::setQuitOnLastWindowClosed(true);
    window.show();
    QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(false);
    return meterAsked;
}
