/*
 * Checks, from tables of rows, the conversions between hex text and integers and the search for a
 * number inside a text. Qt Test runs a slot once per row of the function with the same name plus
 * "_data", so column names and types must match the QFETCH lines. Rows with unusable input fix the
 * fallback: 0 from the hex readers, -1 from firstNumber when there is no digit.
 */
#include "core/dataconvert.h"
#include <QtTest>

class TstDataConvert : public QObject
{
    Q_OBJECT
private slots:
    void hexToUInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("expected");
        QTest::newRow("index with blank") << "0x60 41" << 0x6041u;
        QTest::newRow("od") << "2FFF00" << 0x2FFF00u;
        QTest::newRow("lower case") << "60fb01" << 0x60FB01u;
        QTest::newRow("upper 0X accepted by the reader") << "0XFF" << 0xFFu;
        QTest::newRow("surrounding white space") << "\t1A \n" << 0x1Au;
        QTest::newRow("max") << "FFFFFFFF" << 0xFFFFFFFFu;
        QTest::newRow("beyond 32 bits") << "100000000" << 0u;
        QTest::newRow("no hex digits") << "xyz" << 0u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("only prefix") << "0x" << 0u;
        QTest::newRow("negative") << "-1" << 0u;
    }
    void hexToUInt()
    {
        QFETCH(QString, text);
        QFETCH(uint, expected);
        // QString copies share data until one is written to, so this one keeps the old text even
        // if the call edits its argument in place.
        const QString before = text;
        QCOMPARE(DataConvert::hexToUInt(text), expected);
        QCOMPARE(text, before); // the caller's text is not changed
    }

    void hexToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("max") << "7FFFFFFF" << 2147483647;
        // 0x80000000 is 2147483648, one above the largest int: the result must be 0, not a wrap to
        // the smallest int.
        QTest::newRow("beyond signed range") << "80000000" << 0;
        QTest::newRow("all ones") << "FFFFFFFF" << 0;
        QTest::newRow("negative") << "-10" << -16;
        QTest::newRow("min") << "-80000000" << int(0x80000000u);
        QTest::newRow("prefix and blanks") << "0x00 10" << 16;
        QTest::newRow("garbage") << "1G" << 0;
    }
    void hexToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(DataConvert::hexToInt(text), expected);
    }

    void toHex_data()
    {
        // The conversion already runs while the table is built, which lets intToHex and uintToHex
        // share one comparing slot.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int 255") << DataConvert::intToHex(255) << "FF";
        QTest::newRow("int 0") << DataConvert::intToHex(0) << "0";
        // A negative int comes out sign-extended to 64 bits, so -1 gives sixteen digits, not
        // eight.
        QTest::newRow("int -1") << DataConvert::intToHex(-1) << QString(16, QLatin1Char('F'));
        QTest::newRow("int min") << DataConvert::intToHex(INT_MIN) << "FFFFFFFF80000000";
        QTest::newRow("uint max") << DataConvert::uintToHex(4294967295u) << "FFFFFFFF";
        QTest::newRow("uint od") << DataConvert::uintToHex(0x60fb01u) << "60FB01";
    }
    void toHex()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void firstNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("two numbers") << "a12b30" << 12;
        QTest::newRow("type name") << "Unsigned16" << 16;
        QTest::newRow("no digit") << "Visible String" << -1;
        QTest::newRow("empty") << "" << -1;
        // The minus is skipped, which leaves -1 free to mean that no digit was found.
        QTest::newRow("sign not read") << "-5" << 5;
        // Digits are found here but exceed 2147483647, hence 0 and not -1.
        QTest::newRow("too long for int") << "x99999999999" << 0;
        QTest::newRow("leading zeros") << "007" << 7;
    }
    void firstNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(DataConvert::firstNumber(text), expected);
    }
};

// No application object is created; these conversions need no event loop.
QTEST_APPLESS_MAIN(TstDataConvert)
#include "tst_dataconvert.moc"
