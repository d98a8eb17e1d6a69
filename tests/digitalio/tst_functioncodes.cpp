// The decode and compose rules of function codes against function tables.
#include "digitalio/functioncodes.h"

#include <QtTest>

using FunctionCodes::Table;

namespace {
// Builds a table from pairs. names keeps the order of the list, which decides the order of decoded
// names; codes gives the value for a name.
Table table(const QList<QPair<QString, int>> &entries)
{
    Table t;
    for (const auto &e : entries) {
        t.names.append(e.first);
        t.codes.insert(e.first, e.second);
    }
    return t;
}

Table example()
{
    // Q stands before R although its bit is higher, so table order and bit order give different
    // texts. X and Y belong to group A, Z to group B.
    return table({{"P", 0x0001}, {"Q", 0x0004}, {"R", 0x0002}, {"X", 0xA001}, {"Y", 0xA002}, {"Z", 0xB001}});
}
} // namespace

class TstFunctionCodes : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void compose_data();
    void compose();
    void composeIgnoresOrder_data();
    void composeIgnoresOrder();
    void decodeNegativeReplyText();
    void codeText_data();
    void codeText();
};

void TstFunctionCodes::decode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x0005: P + Q") << 0x0005 << "P + Q";
    // 6 is 4 + 2. The names follow the table, so Q comes first; going through the bits upwards
    // would give R + Q.
    QTest::newRow("0x0006: table order, not bit order") << 0x0006 << "Q + R";
    QTest::newRow("0xA003: X + Y") << 0xA003 << "X + Y";
    QTest::newRow("0xA004: no entry of group A holds bit 2") << 0xA004 << "";
    // Bit 1 has no entry in group B and is skipped. R has that bit too but is a plain function, so
    // it does not show.
    QTest::newRow("0xB003: Z") << 0xB003 << "Z";
    QTest::newRow("0xA001: X, not P") << 0xA001 << "X";
    QTest::newRow("0x0001: P, not X") << 0x0001 << "P";
    QTest::newRow("0x0009: the unnamed bit shows nothing") << 0x0009 << "P";
    QTest::newRow("0: no names") << 0 << "";
    // A top digit of 5 does not select a group when decoding: the code is tested bit by bit like a
    // plain one, and bit 0 is P.
    QTest::newRow("0x5001: plain test below 0x8000") << 0x5001 << "P";
    // 0x1A001 & 0xFFFF = 0xA001, so the higher bits are dropped before the group is determined.
    QTest::newRow("beyond 16 bits: masked") << 0x1A001 << "X";
}

void TstFunctionCodes::decode()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(FunctionCodes::displayText(FunctionCodes::decode(code, example())), text);
}

void TstFunctionCodes::compose_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<bool>("composes");
    QTest::addColumn<int>("code");
    QTest::newRow("nothing") << QList<int>{} << true << 0;
    QTest::newRow("P, R") << QList<int>{0x0001, 0x0002} << true << 0x0003;
    QTest::newRow("X, Y") << QList<int>{0xA001, 0xA002} << true << 0xA003;
    // For a clash the last column is a filler; compose reports failure and the code is not
    // compared.
    QTest::newRow("P, X: clash") << QList<int>{0x0001, 0xA001} << false << 0;
    QTest::newRow("X, P: clash") << QList<int>{0xA001, 0x0001} << false << 0;
    QTest::newRow("X, Z: clash") << QList<int>{0xA001, 0xB001} << false << 0;
    QTest::newRow("only a code 0") << QList<int>{0} << true << 0;
    // Duplicated and overlapping entries no longer carry into another function or group.
    QTest::newRow("0x0001 twice") << QList<int>{0x0001, 0x0001} << true << 0x0001;
    // Codes are joined by OR: 3 | 1 = 3, where a sum would give 4 and so another function.
    QTest::newRow("overlap 0x0003, 0x0001") << QList<int>{0x0003, 0x0001} << true << 0x0003;
    // A sum would be 0x15000, beyond 16 bits; OR stays at 0xAFFF within group A.
    QTest::newRow("group overlap 0xAFFF, 0xA001") << QList<int>{0xAFFF, 0xA001} << true << 0xAFFF;
    // Groups 5 to 7 are groups of their own; plain sums stay plain.
    QTest::newRow("plain sum reaching 0x5000") << QList<int>{0x1000, 0x4000, 0x0001} << true << 0x5001;
    // The entries themselves carry the group digit 5, unlike the plain sum above, which merely
    // reaches it. Composing treats them as a group although decoding does not.
    QTest::newRow("group 5 entries") << QList<int>{0x5001, 0x5002} << true << 0x5003;
    QTest::newRow("group 5 with plain: clash") << QList<int>{0x5001, 0x0001} << false << 0;
    QTest::newRow("plain with group 6: clash") << QList<int>{0x0001, 0x6001} << false << 0;
    QTest::newRow("group 7 with group 8: clash") << QList<int>{0x7001, 0x8001} << false << 0;
}

void TstFunctionCodes::compose()
{
    QFETCH(QList<int>, ticked);
    QFETCH(bool, composes);
    QFETCH(int, code);
    // No code is negative, so a -1 left after a failed compose shows that the result was not
    // written.
    int result = -1;
    QCOMPARE(FunctionCodes::compose(ticked, &result), composes);
    if (composes)
        QCOMPARE(result, code);
    else
        QCOMPARE(result, -1);
}

void TstFunctionCodes::composeIgnoresOrder_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::newRow("plain") << QList<int>{0x0001, 0x0004, 0x0002};
    QTest::newRow("plain with overlap") << QList<int>{0x0003, 0x0001, 0x0006};
    QTest::newRow("group") << QList<int>{0xA001, 0xA002, 0xA001};
    // Once 0x1000 and 0x4000 are joined, the value looks like group 5. Judging the group by the
    // value so far would make a following 0x0001 a clash in some orders and not in others.
    QTest::newRow("plain sums into 0x5000") << QList<int>{0x0001, 0x1000, 0x4000};
    QTest::newRow("group 5") << QList<int>{0x5001, 0x5004, 0x5002};
    QTest::newRow("mixed: clash") << QList<int>{0x0001, 0x5001, 0x0002};
    QTest::newRow("two groups: clash") << QList<int>{0x6001, 0x6002, 0x7001};
}

void TstFunctionCodes::composeIgnoresOrder()
{
    QFETCH(QList<int>, ticked);
    // next_permutation goes from the sorted order to the last one, so starting unsorted would
    // leave some orders untried.
    std::sort(ticked.begin(), ticked.end());
    int first = -1;
    const bool firstComposes = FunctionCodes::compose(ticked, &first);
    do {
        int result = -1;
        QCOMPARE(FunctionCodes::compose(ticked, &result), firstComposes);
        // Also meaningful for a clash: both values must then still be -1.
        QCOMPARE(result, first);
    } while (std::next_permutation(ticked.begin(), ticked.end()));
}

void TstFunctionCodes::decodeNegativeReplyText()
{
    // A signed object reports group code 0xA003 as -24573.
    const int fromDrive = QStringLiteral("-24573").toInt();
    // Masking -24573 to 16 bits gives 0xA003, so the negative number decodes like the positive
    // one.
    QCOMPARE(FunctionCodes::displayText(FunctionCodes::decode(fromDrive, example())), QStringLiteral("X + Y"));
    // Group entries of groups 5 to 7 never show: the plain test applies below 0x8000.
    const Table groups5 = table({{"A", 0x0001}, {"G", 0x5001}, {"H", 0x9001}});
    // G equals the code exactly and still stays out, since its entry carries a group digit; A
    // shows because its bit 0 is set.
    QCOMPARE(FunctionCodes::decode(0x5001, groups5), QStringList{"A"});
    // A name that stands twice shows twice, in table order.
    const Table twice = table({{"P", 0x0001}, {"Q", 0x0002}, {"P", 0x0001}});
    QCOMPARE(FunctionCodes::decode(0x0003, twice), (QStringList{"P", "Q", "P"}));
}

void TstFunctionCodes::codeText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x1003") << 0x1003 << "1003";
    QTest::newRow("0x8") << 0x8 << "0008";
    // Digits are upper case and filled with zeros to four places.
    QTest::newRow("0xa01") << 0xa01 << "0A01";
    // Four is a minimum width; a longer code is not cut.
    QTest::newRow("wider than four digits") << 0x12345 << "12345";
}

void TstFunctionCodes::codeText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(FunctionCodes::codeText(code), text);
}

// Runs without an application object, so the function code rules must not come to depend on one.
QTEST_APPLESS_MAIN(TstFunctionCodes)
#include "tst_functioncodes.moc"
