// Data sizes as people read them, in two locales.
#include "values/DataSize.h"

#include <QLocale>
#include <QtTest>

class TestDataSize : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
};

// Sizes go by powers of 1000, not 1024: 1000 bytes is already 1.00 kB. The rows keep three
// significant figures (2.05 GB, 512 MB, 12,3 in Russian), and gigabytes are the largest unit,
// grouped by the locale once past a thousand.
void TestDataSize::text_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");

    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("nothing") << us << qint64(0) << "0 B";
    QTest::newRow("bytes") << us << qint64(999) << "999 B";
    QTest::newRow("a kilobyte") << us << qint64(1000) << "1.00 kB";
    QTest::newRow("megabytes, Russian") << ru << qint64(12'345'678) << "12,3 МБ";
    QTest::newRow("bytes, Russian") << ru << qint64(12) << "12 Б";
    QTest::newRow("hundreds of megabytes") << us << qint64(512'400'000) << "512 MB";
    QTest::newRow("gigabytes") << us << qint64(2'050'000'000) << "2.05 GB";
    QTest::newRow("no terabytes: thousands of GB") << us << qint64(3'200'000'000'000) << "3,200 GB";
}

void TestDataSize::text()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    // The call itself learns only whether the locale is Russian, so the default locale is switched
    // to the row's own first; the expected separators follow it.
    QLocale::setDefault(locale);
    QCOMPARE(DataSize::text(bytes, locale.language() == QLocale::Russian), shown);
}

QTEST_APPLESS_MAIN(TestDataSize)
#include "TestDataSize.moc"
