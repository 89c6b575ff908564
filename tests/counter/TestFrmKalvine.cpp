// The strip window as created: a borderless topmost tool window with the
// four counters, their colours and tool tips, the pop-up menu, the two
// timers, and the time counter's two texts in both languages.
#include "../support/TestFiles.h"
#include "../support/StripRig.h"
#include "counter/FrmKalvine.h"
#include "settings/AppDir.h"
#include "options/FrmOptions.h"
#include "platform/Twips.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Each slot builds a StripRig on a fresh temporary folder, so the strip's files live there and no
// two tests share them.
class TestFrmKalvine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The folder is made first and freed last: the rig is given its path, and cleanup frees
        // the rig before the folder is removed.
        m_dir = std::make_unique<QTemporaryDir>();
        m_rig = std::make_unique<StripRig>(m_dir->path());
        m_strip = &m_rig->strip;
    }
    void cleanup()
    {
        // Cleared first, because it points into the rig freed on the next line.
        m_strip = nullptr;
        m_rig.reset();
        m_dir.reset();
    }
    void borderlessTopmostStripWithoutTaskbarButton();
    void counters_data();
    void counters();
    void popUpMenuAtCreation();
    void timers();
    void waitingAndAdjustmentTexts_data();
    void waitingAndAdjustmentTexts();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StripRig> m_rig;
    // Not owned: it points at the rig's strip member.
    FrmKalvine *m_strip = nullptr;
};

void TestFrmKalvine::borderlessTopmostStripWithoutTaskbarButton()
{
    const Qt::WindowFlags flags = m_strip->windowFlags();
    // A tool window with no frame: this is what the function name means by a borderless strip
    // without a taskbar button.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    // The same 4965 by 255 twips that the layout tests start from before they narrow the strip.
    const QSize size(Twips::toPixels(4965), Twips::toPixels(255));
    QCOMPARE(m_strip->minimumSize(), size);
    QCOMPARE(m_strip->maximumSize(), size);
    QCOMPARE(m_strip->pos(), QPoint(Twips::toPixels(5880), Twips::toPixels(15)));
    // The options dialog is made when first needed, then kept.
    QVERIFY(!m_strip->Options);
    FrmOptions *options = m_strip->options();
    QVERIFY(options);
    QCOMPARE(m_strip->Options, options);
    QCOMPARE(m_strip->options(), options);
    // Parented to the strip, so it is destroyed along with the strip.
    QCOMPARE(options->parentWidget(), m_strip);
    QVERIFY(!options->isVisible());
}

void TestFrmKalvine::counters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("textColor");
    QTest::addColumn<QString>("toolTip");
    // The default palette's text colour, read when the data is built, so the rows do not depend on
    // the platform theme.
    const QColor standard = QPalette().color(QPalette::WindowText);
    // Only the time counter has its own blue text and no tool tip; the other three keep the
    // default colour.
    QTest::newRow("time") << "LblTime" << 0 << true << QColor(0, 0, 255) << "";
    QTest::newRow("money") << "LblMoney" << 1245 << true << standard << "Счетчик денежных затрат";
    QTest::newRow("balance") << "LblOstat" << 2490 << true << standard
                             << "Счетчик денежного остатка";
    QTest::newRow("clock") << "LblTsys" << 3735 << false << standard << "Системное время";
}

void TestFrmKalvine::counters()
{
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(bool, bold);
    QFETCH(QColor, textColor);
    QFETCH(QString, toolTip);
    auto *label = m_strip->findChild<QLabel *>(name);
    QVERIFY(label);
    // Each counter is 1245 twips wide and 250 high at its row's left; three counters of 1245 give
    // the clock's 3735.
    QCOMPARE(label->geometry(), QRect(Twips::toPixels(left), 0, Twips::toPixels(1245),
                                      Twips::toPixels(250)));
    // The light blue background shows only because autoFillBackground is on, which the next line
    // checks.
    QCOMPARE(label->palette().color(QPalette::Window), QColor(192, 192, 255));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->palette().color(QPalette::WindowText), textColor);
    QCOMPARE(label->font().bold(), bold);
    // pointSizeF returns −1 for a font sized in pixels, so 8.25 here means the font is set in
    // points.
    QCOMPARE(label->font().pointSizeF(), 8.25);
    QVERIFY(label->frameShape() != QFrame::NoFrame);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QCOMPARE(label->toolTip(), toolTip);
    // Blank at creation.
    QVERIFY(label->text().isEmpty());
}

void TestFrmKalvine::popUpMenuAtCreation()
{
    // actions() keeps the order in which entries were added, separators included, so this checks
    // the order as well as which entries are there.
    const QList<QAction *> entries = m_strip->mnuMenu->actions();
    // The statistics, its mobile page and the operator's balance stand above
    // the separator, before Exit.
    QCOMPARE(entries, (QList<QAction *>{m_strip->mnuOptions, m_strip->mnuOtkl, m_strip->mnuHelp,
                                        m_strip->mnuStat, m_strip->mnuMobile, m_strip->mnuUssd,
                                        m_strip->mnuSep1, m_strip->mnuExit}));
    QVERIFY(m_strip->mnuSep1->isSeparator());
    // Help opens a submenu of its own, which holds Index and About.
    QVERIFY(m_strip->mnuHelp->menu());
    QCOMPARE(m_strip->mnuHelp->menu()->actions(),
             (QList<QAction *>{m_strip->mnuIndex, m_strip->mnuAbout}));
    QCOMPARE(m_strip->mnuOptions->text(), QStringLiteral("&Опции"));
    QCOMPARE(m_strip->mnuOtkl->text(), QStringLiteral("О&тключиться"));
    QCOMPARE(m_strip->mnuHelp->text(), QStringLiteral("&Помощь"));
    QCOMPARE(m_strip->mnuIndex->text(), QStringLiteral("Справка"));
    QCOMPARE(m_strip->mnuAbout->text(), QStringLiteral("О программе"));
    // The Esc hint is part of the text itself, padded with spaces.
    QCOMPARE(m_strip->mnuExit->text(), QStringLiteral("&Выход         Esc"));
    QCOMPARE(m_strip->mnuStat->text(), QStringLiteral("Статистика"));
    QCOMPARE(m_strip->mnuMobile->text(), QStringLiteral("Мобильный тариф..."));
    QVERIFY(m_strip->mnuOptions->isEnabled());
}

void TestFrmKalvine::timers()
{
    // An interval of one second, and not running until something starts it.
    QCOMPARE(m_strip->Timer1->interval(), 1000);
    QVERIFY(!m_strip->Timer1->isActive());
    // Nothing else wakes an idle strip: the hot keys come as key events.
    QCOMPARE(m_strip->findChildren<QTimer *>(), QList<QTimer *>{m_strip->Timer1});
}

void TestFrmKalvine::waitingAndAdjustmentTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("adjustment");
    // Language 1 is Russian; 0 and any other value, such as −3, give English.
    QTest::newRow("Russian") << 1 << "Ожидание..." << "Настройка";
    QTest::newRow("English") << 0 << "Wait..." << "Adjustment";
    QTest::newRow("any other value is English") << -3 << "Wait..." << "Adjustment";
}

void TestFrmKalvine::waitingAndAdjustmentTexts()
{
    QFETCH(int, language);
    QFETCH(QString, waiting);
    QFETCH(QString, adjustment);
    // The default file with its Language line rewritten, saved where the strip's settings live
    // before Form_Load reads it; for the Russian row the replacement changes nothing.
    QVERIFY(writeBytes(Settings::settingsPath(m_dir->path()),
                       QByteArray(kDefaultFile).replace("Language=1", "Language=" + QByteArray::number(language))));
    m_strip->Form_Load();
    // Stopped at once, so no tick can overwrite the texts between the calls below.
    m_strip->Timer1->stop();
    const QColor before = m_strip->LblTime->palette().color(QPalette::Window);
    // RE1 sets the adjustment text and RE the waiting text; each is checked right after its call.
    m_strip->RE1();
    QCOMPARE(m_strip->LblTime->text(), adjustment);
    m_strip->RE();
    QCOMPARE(m_strip->LblTime->text(), waiting);
    // Neither touches the colour.
    QCOMPARE(m_strip->LblTime->palette().color(QPalette::Window), before);
}

QTEST_MAIN(TestFrmKalvine)
#include "TestFrmKalvine.moc"
