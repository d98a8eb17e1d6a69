// Time and frequency texts of the scope's read-outs and value tags.
#include "scope/scopeformat.h"

#include <QtTest>
#include <limits>

// Feeds a table of numbers to the two scope formatting functions and compares the returned text
// exactly. For each pair of slots, Qt Test runs the one ending in _data first to fill the table,
// then calls the other once per row, which fetches its columns by name. No state passes between
// rows, so their order is free.
class TstScopeFormat : public QObject
{
    Q_OBJECT
private slots:
    void time_data();
    void time();
    void frequency_data();
    void frequency();
};

// Two rules meet here. When the whole microseconds divide by 1000, the text is plain ms at any
// size. Otherwise it has one decimal and moves to a larger unit from 100000 on: 123456789 us is
// 123456.789 ms and then 123.5s.
void TstScopeFormat::time_data()
{
    QTest::addColumn<double>("us");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0ms";
    QTest::newRow("whole ms") << 2000.0 << "2ms";
    QTest::newRow("many whole ms") << 2000000.0 << "2000ms";
    QTest::newRow("below 1 us taken toward zero") << 0.4 << "0ms";
    QTest::newRow("sample period") << 62.5 << "62.5us";
    QTest::newRow("us with decimal") << 1500.5 << "1500.5us";
    QTest::newRow("just below the switch") << 99999.5 << "99999.5us";
    QTest::newRow("to ms") << 150500.0 << "150.5ms";
    // The whole part, 100000, divides by 1000, so the half microsecond is dropped. The next row
    // has 100500 and keeps its decimal.
    QTest::newRow("whole ms with a fraction") << 100000.5 << "100ms";
    QTest::newRow("ms with one decimal") << 100500.5 << "100.5ms";
    QTest::newRow("to s") << 123456789.0 << "123.5s";
    QTest::newRow("s stays the largest") << 5000000500.0 << "5000.0s";
    QTest::newRow("beyond int, whole ms") << 3e12 << "3000000000ms";
    // Computed in double, the sum 6442450942 exceeds an int without wrapping.
    QTest::newRow("beyond int, odd") << 2147483647.0 * 3 + 1 << "6442.5s";
    QTest::newRow("negative whole ms") << -2000.0 << "-2ms";
    QTest::newRow("negative us") << -1500.5 << "-1500.5us";
    QTest::newRow("negative to ms") << -150500.0 << "-150.5ms";
}

void TstScopeFormat::time()
{
    QFETCH(double, us);
    QFETCH(QString, text);
    QCOMPARE(ScopeFormat::formatTimeWithUnit(us), text);
}

void TstScopeFormat::frequency_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0.0Hz";
    QTest::newRow("Hz") << 500.0 << "500.0Hz";
    QTest::newRow("below the switch") << 99999.94 << "99999.9Hz";
    QTest::newRow("kHz") << 250000.0 << "250.0kHz";
    QTest::newRow("MHz") << 2.5e8 << "250.0MHz";
    QTest::newRow("GHz") << 2.5e11 << "250.0GHz";
    QTest::newRow("1e12 stays in GHz") << 1e12 << "1000.0GHz";
    QTest::newRow("far beyond") << 1e15 << "1000000.0GHz";
    // A negative value stays below the switch to kHz, however large its magnitude.
    QTest::newRow("negative never scaled") << -250000.0 << "-250000.0Hz";
    QTest::newRow("fraction") << 0.5 << "0.5Hz";
}

void TstScopeFormat::frequency()
{
    QFETCH(double, hz);
    QFETCH(QString, text);
    QCOMPARE(ScopeFormat::formatFrequencyWithUnit(hz), text);
}

// The functions under test return strings, so no application object is created.
QTEST_APPLESS_MAIN(TstScopeFormat)
#include "tst_scopeformat.moc"
