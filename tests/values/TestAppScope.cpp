/*
 * AppScope turns a cgroup path into an application id and tells whether the unit is an application
 * at all. Under app.slice, an "app-" unit loses its launcher word, its trailing number, any
 * instance after "@" and its suffix, and has "\x2d" turned back into a dash. Any other path gives
 * its last component unchanged and is not an application.
 */
#include "values/AppScope.h"

#include <QTest>

class TestAppScope : public QObject
{
    Q_OBJECT

private slots:
    void appId_data()
    {
        QTest::addColumn<QString>("cgroup");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("application");
        // This is the application slice of one user's session, shared as a prefix by most rows.
        const QString app = QStringLiteral("/user.slice/user-1000.slice/user@1000.service/app.slice/");
        QTest::newRow("gnome launcher") << app + "app-gnome-org.gnome.Terminal-4211.scope"
                                        << "org.gnome.Terminal" << true;
        QTest::newRow("no launcher") << app + "app-firefox-77.scope" << "firefox" << true;
        // "\x2d" is the escaped form of a dash, so it is decoded, while the real dash before 4211
        // only precedes the number that is dropped.
        QTest::newRow("escaped dash") << app + "app-gnome-firefox\\x2desr-4211.scope"
                                      << "firefox-esr" << true;
        QTest::newRow("flatpak") << app + "app-flatpak-org.mozilla.firefox-190.scope"
                                 << "org.mozilla.firefox" << true;
        QTest::newRow("service with instance")
            << app + "app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify@autostart.service"
            << "org.gnome.Evolution-alarm-notify" << true;
        QTest::newRow("plain service") << app + "app-KDE-org.kde.kalendarac.service"
                                       << "org.kde.kalendarac" << true;
        // A session scope is not under app.slice, so its name comes back whole.
        QTest::newRow("session scope") << "/user.slice/user-1000.slice/session-2.scope"
                                       << "session-2.scope" << false;
        QTest::newRow("other unit") << app + "dbus.service" << "dbus.service" << false;
        QTest::newRow("app slice itself") << app.chopped(1) << "app.slice" << false;
        QTest::newRow("other") << "other" << "other" << false;
        // A path with no name after the slash is returned as it is.
        QTest::newRow("root") << "/" << "/" << false;
    }

    void appId()
    {
        QFETCH(QString, cgroup);
        QFETCH(QString, id);
        QFETCH(bool, application);
        QCOMPARE(AppScope::appId(cgroup), id);
        QCOMPARE(AppScope::isApplication(cgroup), application);
    }
};

QTEST_APPLESS_MAIN(TestAppScope)
#include "TestAppScope.moc"
