#include "app/StatisticsAlone.h"

#include "counter/FrmAbout.h"
#include "history/History.h"
#include "settings/AppDir.h"
#include "settings/SettingsFile.h"
#include "statistics/FrmStatistics.h"

#include <QApplication>

int showStatisticsAlone(const QString &appDir, const Clock &clock)
{
    // The settings load as the meter loads them, so a first run leaves the
    // same default file the meter would.
    Settings::SettingsFile file(Settings::settingsPath(appDir));
    StoredSettings settings;
    file.LoadSettings(settings);
    History history(Settings::historyPath(appDir), clock);
    history.open();

    FrmStatistics window(clock);
    window.setWindowIcon(FrmAbout::programIcon());
    window.setLanguage(settings.language == 1);
    window.setLimits(settings.warnBelow, settings.hangUpAtZero);
    window.setDataLimits(settings.periodDay, settings.dataWarnMB, settings.dataLimitMB);
    window.setHistory(history);
    QObject::connect(&window, &FrmStatistics::limitsChanged,
                     [&file](std::optional<qint64> warnBelow, bool hangUpAtZero) {
                         file.SaveLimits(warnBelow, hangUpAtZero);
                     });
    QObject::connect(&window, &FrmStatistics::dataLimitsChanged,
                     [&file, &settings](int periodDay, std::optional<qint64> warnMB,
                                        std::optional<qint64> limitMB) {
                         settings.periodDay = periodDay;
                         settings.dataWarnMB = warnMB;
                         settings.dataLimitMB = limitMB;
                         file.SaveDataLimits(settings);
                     });
    QApplication::setQuitOnLastWindowClosed(true);
    window.show();
    return QApplication::exec();
}
