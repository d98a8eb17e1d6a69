// The object-list (".cdo") and parameter-set (".cdi") codecs: what each file loads as,
// what it is refused for, and the bytes a parameter set is written as.
#include "params/paramsetcodec.h"

#include <QtTest>

using namespace ParamSetCodec;

// Each _data method fills the rows for the test of the same name, which runs once per row. The
// codec works on byte arrays and strings, so no files are written.
class TstParamSetFiles : public QObject
{
    Q_OBJECT
private slots:
    void objectList_data();
    void objectList();
    void odFromKey_data();
    void odFromKey();
    void parameterSet_data();
    void parameterSet();
    void writerBytes();
    void roundTrip();
    void commaValues();
    void cdiSuffix_data();
    void cdiSuffix();
    void messageLine();
};

// An accepted list has badLine 0 and an empty badText. A refused one returns no keys, even when
// the lines before the bad one were good, and gives the line's number, counted from 1, with its
// text.
void TstParamSetFiles::objectList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("badLine");
    QTest::addColumn<QString>("badText");
    QTest::newRow("LF") << QByteArray("60400010\n60410010\n") << true << QStringList{"60400010", "60410010"} << 0
                        << QString();
    QTest::newRow("CR LF") << QByteArray("60400010\r\n60410010\r\n") << true
                           << QStringList{"60400010", "60410010"} << 0 << QString();
    QTest::newRow("no final line end") << QByteArray("60400010\n60410010") << true
                                       << QStringList{"60400010", "60410010"} << 0 << QString();
    QTest::newRow("empty lines skipped") << QByteArray("\n60400010\n\r\n\n60410010\n") << true
                                         << QStringList{"60400010", "60410010"} << 0 << QString();
    QTest::newRow("lower case") << QByteArray("607a0020\n") << true << QStringList{"607a0020"} << 0 << QString();
    QTest::newRow("bad line counts empty lines") << QByteArray("60400010\n\n\n6041001\n") << false << QStringList()
                                                 << 4 << QString("6041001");
    // Only the line end is taken off. The blank stays, makes the line nine characters long and is
    // kept in the reported text.
    QTest::newRow("trailing blank") << QByteArray("60400010 \r\n") << false << QStringList() << 1
                                    << QString("60400010 ");
    QTest::newRow("too long") << QByteArray("60400010\n604100100\n") << false << QStringList() << 2
                              << QString("604100100");
    QTest::newRow("CR only") << QByteArray("60400010\r60410010\r") << true << QStringList{"60400010", "60410010"}
                             << 0 << QString();
    QTest::newRow("CR only, bad line counted") << QByteArray("60400010\r\r6041001\r") << false << QStringList() << 3
                                               << QString("6041001");
    QTest::newRow("line ends mixed") << QByteArray("60400010\r\n60410010\r6060000\n") << false << QStringList()
                                     << 3 << QString("6060000");
    // No lines means nothing to refuse: an empty file is a valid list without keys.
    QTest::newRow("empty file") << QByteArray() << true << QStringList() << 0 << QString();
    // A NUL byte refuses the list at its line, counted as the lines are (CR, LF, CR LF).
    QTest::newRow("NUL, line ends mixed") << QByteArray("60400010\r\n\r6041\x00" "010\n", 20) << false << QStringList()
                                          << 3 << QString();
}

void TstParamSetFiles::objectList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QStringList, keys);
    QFETCH(int, badLine);
    QFETCH(QString, badText);
    const ObjectList list = parseObjectList(bytes);
    QCOMPARE(list.ok, ok);
    QCOMPARE(list.keys, keys);
    QCOMPARE(list.badLine, badLine);
    QCOMPARE(list.badText, badText);
}

// A key is eight hex digits, of which the first six are the object and the last two are dropped:
// 607A0020 gives 0x607A00. A shorter key is read as it stands, so 6040 gives 0x6040. Whatever is
// not plain hex digits gives 0, including a "0x" prefix or a sign that a general number parser
// could accept.
void TstParamSetFiles::odFromKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("od");
    QTest::newRow("upper") << "607A0020" << 0x607A00u;
    QTest::newRow("lower") << "607a0020" << 0x607A00u;
    QTest::newRow("not hex") << "60G00010" << 0u;
    QTest::newRow("0x prefix") << "0x604000" << 0u;
    QTest::newRow("sign") << "+6040010" << 0u;
    QTest::newRow("short") << "6040" << 0x6040u;
    QTest::newRow("empty") << "" << 0u;
}

void TstParamSetFiles::odFromKey()
{
    QFETCH(QString, key);
    QFETCH(uint, od);
    // The qualifier is needed: inside this class the plain name finds the test method, which takes
    // no arguments.
    QCOMPARE(ParamSetCodec::odFromKey(key), od);
}

void TstParamSetFiles::parameterSet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("flat"); // key|value|result per row
    QTest::addColumn<int>("badLine");
    QTest::newRow("CR LF") << QByteArray("60400010,6,True\r\n60600008,-1,False\r\n") << true
                           << QStringList{"60400010|6|True", "60600008|-1|False"} << 0;
    QTest::newRow("LF") << QByteArray("60400010,6,True\n60600008,-1,False\n") << true
                        << QStringList{"60400010|6|True", "60600008|-1|False"} << 0;
    // The result is plain text to the parser; it is neither checked against True and False nor
    // changed in case.
    QTest::newRow("capital FALSE kept as text") << QByteArray("60400010,6,FALSE\r\n") << true
                                                << QStringList{"60400010|6|FALSE"} << 0;
    // Two commas are enough for a row: value and result may both be empty, as for an object that
    // was not read.
    QTest::newRow("row not read") << QByteArray("60400010,,\r\n") << true << QStringList{"60400010||"} << 0;
    // There is no quoting, so the line is split at every comma. The value becomes "a", the result
    // "b", and the fourth field, "True", is dropped.
    QTest::newRow("comma in value shifts") << QByteArray("10080008,a,b,True\r\n") << true
                                           << QStringList{"10080008|a|b"} << 0;
    QTest::newRow("empty lines skipped") << QByteArray("\r\n60400010,6,True\r\n\r\n") << true
                                         << QStringList{"60400010|6|True"} << 0;
    QTest::newRow("two fields") << QByteArray("60400010,6,True\r\n\r\n60410010,7\r\n") << false << QStringList()
                                << 3;
    QTest::newRow("one field") << QByteArray("60400010\n") << false << QStringList() << 1;
    QTest::newRow("CR only") << QByteArray("60400010,6,True\r60600008,-1,False\r") << true
                             << QStringList{"60400010|6|True", "60600008|-1|False"} << 0;
    QTest::newRow("key too short") << QByteArray("60400010,6,True\r\n6060,5,True\r\n") << false << QStringList() << 2;
    // The whole first field has to be a key; its first eight characters being valid is not enough.
    QTest::newRow("key too long") << QByteArray("60600008junk,5,True\r\n") << false << QStringList() << 1;
    QTest::newRow("key empty") << QByteArray(",5,True\r\n") << false << QStringList() << 1;
    // The length is given because the bytes hold a NUL, at which a plain C string would end.
    QTest::newRow("binary") << QByteArray("\x01\x02\xff\x00\x7f\n", 6) << false << QStringList() << 1;
    // The literal is split after \x00, or the "1" would be read as part of the hex escape. The
    // first row takes 16 bytes and the second 19, which makes the 35 given as length.
    QTest::newRow("NUL in a value, CR only") << QByteArray("60400010,6,True\r60600008,-\x00" "1,False\r", 35) << false
                                             << QStringList() << 2;
}

// Rows are joined into one text each so that a failed comparison shows them whole. For refused
// input the expected list is empty, so rows returned beside ok = false fail as well.
void TstParamSetFiles::parameterSet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QStringList, flat);
    QFETCH(int, badLine);
    const ParamSet set = parseParameterSet(bytes);
    QCOMPARE(set.ok, ok);
    QStringList got;
    for (const ParamRow &r : set.rows)
        got << r.key + "|" + r.value + "|" + r.result;
    QCOMPARE(got, flat);
    QCOMPARE(set.badLine, badLine);
}

// Every row ends in CR LF, the last one too, and there is no header, so no rows give no bytes.
// Empty fields keep their commas, which the parser needs to find three fields.
void TstParamSetFiles::writerBytes()
{
    const QList<ParamRow> rows{{"60400010", "6", "True"}, {"60600008", "Invalid_Index", "False"}, {"607A0020", "", ""}};
    QCOMPARE(writeParameterSet(rows),
             QByteArray("60400010,6,True\r\n60600008,Invalid_Index,False\r\n607A0020,,\r\n"));
    QCOMPARE(writeParameterSet({}), QByteArray());
}

// What the writer puts out, the parser must take back in the same order, with empty fields and a
// negative value intact. Values with commas are left out, since they do not survive the split.
void TstParamSetFiles::roundTrip()
{
    const QList<ParamRow> rows{{"60400010", "6", "True"}, {"607A0020", "", ""}, {"60600008", "-3", "False"}};
    const ParamSet set = parseParameterSet(writeParameterSet(rows));
    QVERIFY(set.ok);
    // Checked before the loop, as a failure returns here and at(i) below needs all three rows.
    QCOMPARE(set.rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(set.rows.at(i).key, rows.at(i).key);
        QCOMPARE(set.rows.at(i).value, rows.at(i).value);
        QCOMPARE(set.rows.at(i).result, rows.at(i).result);
    }
}

// Finds the keys, in row order, whose values would not read back: "RX8,A" is written as
// 10080008,RX8,A,True and comes back as value "RX8" with result "A". A value that is just a comma
// counts too.
void TstParamSetFiles::commaValues()
{
    const QList<ParamRow> rows{{"10080008", "RX8,A", "True"}, {"60400010", "6", "True"}, {"10090008", ",", "True"}};
    QCOMPARE(keysWithCommaValues(rows), (QStringList{"10080008", "10090008"}));
}

// The suffix is compared with its case and only at the end of the path. Another suffix is kept and
// .cdi added after it, and a folder named a.cdi does not count as the file's suffix.
void TstParamSetFiles::cdiSuffix_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");
    QTest::newRow("cdi") << "/tmp/x.cdi" << "/tmp/x.cdi";
    QTest::newRow("upper case") << "/tmp/x.CDI" << "/tmp/x.CDI.cdi";
    QTest::newRow("none") << "/tmp/x" << "/tmp/x.cdi";
    QTest::newRow("other") << "/tmp/x.txt" << "/tmp/x.txt.cdi";
    QTest::newRow("dot in folder") << "/tmp/a.cdi/x" << "/tmp/a.cdi/x.cdi";
}

void TstParamSetFiles::cdiSuffix()
{
    QFETCH(QString, chosen);
    QFETCH(QString, saved);
    QCOMPARE(cdiFileName(chosen), saved);
}

void TstParamSetFiles::messageLine()
{
    QCOMPARE(lineForMessage(QStringLiteral("6041001")), QStringLiteral("6041001"));
    // A long line is cut to 40 characters plus an ellipsis, 41 in all, so that a file without line
    // ends cannot fill a message with its contents.
    const QString shown = lineForMessage(QString(1000000, QLatin1Char('A')));
    QCOMPARE(shown.size(), 41);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // Each control character becomes one "?", so the length stays the same. The literal is split
    // because "\x01c" would be read as a single hex escape.
    QCOMPARE(lineForMessage(QString::fromLatin1("ab\x01" "c", 4)), QStringLiteral("ab?c"));
    QCOMPARE(lineForMessage(QString(QChar(0)) + "x"), QStringLiteral("?x"));
}

// No application object is created, so the functions tested here have to work without one.
QTEST_APPLESS_MAIN(TstParamSetFiles)
#include "tst_paramsetfiles.moc"
