/*
 * Checks how MyIniFile reads, writes and counts entries in ini files, and how MyList finds and
 * removes a run of numbers inside a list. Qt Test calls a slot ending in _data first, then runs
 * the slot of the same name once for each row, which picks up its values with QFETCH. The ini
 * tests build their own TestWorkDir and pass full paths from it, so no row depends on a file left
 * by another. The list rows work in memory only.
 */
#include "core/myinifile.h"
#include "core/mylist.h"
#include "tests/support/testworkdir.h"
#include <QtTest>

using UIntList = QList<uint>;

class TstIniList : public QObject
{
    Q_OBJECT
private:
    // Returns void because QVERIFY leaves the function with a plain return when the check fails.
    // The local QFile closes as the helper ends, so the bytes are flushed before the caller reads
    // the path.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void readValue_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The same value a,b stands here twice: bare, it is expected to read as empty; in quotes,
        // it comes back whole.
        const QByteArray ini = "[sys]\nlanguage=1\n[RS232]\nserial=ttyUSB0\nlist=a,b\nquoted=\"a,b\"\n"
                               "[channel]\n1=606300\n";
        QTest::newRow("leading slash") << ini << "/sys/language" << "1";
        QTest::newRow("without slash") << ini << "RS232/serial" << "ttyUSB0";
        QTest::newRow("group/number") << ini << "channel/1" << "606300";
        QTest::newRow("missing key") << ini << "/sys/nothing" << "";
        QTest::newRow("missing group") << ini << "/none/language" << "";
        QTest::newRow("unquoted list") << ini << "/RS232/list" << "";
        QTest::newRow("quoted comma") << ini << "/RS232/quoted" << "a,b";
        QTest::newRow("group names are case-sensitive") << ini << "/SYS/language" << "";
    }
    void readValue()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestWorkDir dir(false);
        writeFile(dir.filePath("sys.ini"), content);
        QCOMPARE(MyIniFile::readValue(dir.filePath("sys.ini"), key), expected);
    }

    void missingFileReadsEmptyAndStaysMissing()
    {
        TestWorkDir dir(false);
        const QString path = dir.filePath("absent.ini");
        // QCOMPARE treats a null and an empty QString as equal, so this holds for either.
        QCOMPARE(MyIniFile::readValue(path, "/sys/language"), QString());
        QCOMPARE(MyIniFile::childKeyCount(path, "sys"), 0);
        QCOMPARE(MyIniFile::lineCount(path), 0);
        // Stands last so that it covers all three calls above: none of them may create the file.
        QVERIFY(!QFile::exists(path));
    }

    void writeValueRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "115200";
        // A bare comma in a file reads as empty (see readValue_data), so writeValue has to store
        // this text in a form that survives.
        QTest::newRow("comma") << "606000,DEC";
        QTest::newRow("chinese") << QString::fromUtf8("速度环");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << " a b ";
    }
    void writeValueRoundTrip()
    {
        QFETCH(QString, value);
        TestWorkDir dir(false);
        const QString path = dir.filePath("sub.ini");
        MyIniFile::writeValue(path, "/group/key", value);
        QVERIFY(QFile::exists(path)); // written when the call returns
        // Written with a leading slash and read without one: both spellings must reach the same
        // key.
        QCOMPARE(MyIniFile::readValue(path, "group/key"), value);
    }

    void childKeyCount()
    {
        TestWorkDir dir(false);
        // The key in the second group must not be counted, so the result is 3, not 4.
        writeFile(dir.filePath("t.ini"), "[BasicOperation]\n1=606000\n2=607A00\n3=604000\n[Other]\nx=1\n");
        QCOMPARE(MyIniFile::childKeyCount(dir.filePath("t.ini"), "BasicOperation"), 3);
        QCOMPARE(MyIniFile::childKeyCount(dir.filePath("t.ini"), "Missing"), 0);
    }

    void lineCount_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expected");
        // The expected number is the line feeds plus one: no bytes give 0 + 1 = 1, while a missing
        // file gives 0.
        QTest::newRow("empty") << QByteArray() << 1;
        QTest::newRow("no final line feed") << QByteArray("[A]\n1=606000") << 2;
        QTest::newRow("final line feed") << QByteArray("[A]\n1=606000\n") << 3;
        // Two line feeds give 3; the carriage returns add nothing.
        QTest::newRow("crlf") << QByteArray("[A]\r\n1=606000\r\n") << 3;
    }
    void lineCount()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        TestWorkDir dir(false);
        writeFile(dir.filePath("t.ini"), content);
        QCOMPARE(MyIniFile::lineCount(dir.filePath("t.ini")), expected);
    }

    void lists_data()
    {
        QTest::addColumn<UIntList>("list");
        QTest::addColumn<UIntList>("sub");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<UIntList>("after");
        QTest::newRow("first run only") << UIntList{1, 2, 3, 2, 3} << UIntList{2, 3} << 1 << true << UIntList{1, 2, 3};
        QTest::newRow("empty list") << UIntList{} << UIntList{1} << -1 << false << UIntList{};
        QTest::newRow("empty list, empty run") << UIntList{} << UIntList{} << -1 << false << UIntList{};
        // An empty run is found at 0 in a filled list and its removal reports true without a
        // change; in an empty list the answer is -1 and false.
        QTest::newRow("empty run") << UIntList{4, 5} << UIntList{} << 0 << true << UIntList{4, 5};
        QTest::newRow("no run") << UIntList{1, 2, 3} << UIntList{3, 2} << -1 << false << UIntList{1, 2, 3};
        QTest::newRow("run at the end") << UIntList{1, 2, 3} << UIntList{2, 3} << 1 << true << UIntList{1};
        QTest::newRow("run longer than list") << UIntList{1, 2} << UIntList{1, 2, 3} << -1 << false << UIntList{1, 2};
        QTest::newRow("whole list") << UIntList{7, 8} << UIntList{7, 8} << 0 << true << UIntList{};
        // The match begun at 0 fails on its second number, so the search must start again at 1 and
        // not skip past what it has compared.
        QTest::newRow("overlapping start") << UIntList{1, 1, 2} << UIntList{1, 2} << 1 << true << UIntList{1};
    }
    void lists()
    {
        QFETCH(UIntList, list);
        QFETCH(UIntList, sub);
        QFETCH(int, index);
        QFETCH(bool, removed);
        QFETCH(UIntList, after);
        // Has to come before removeList, which changes the list in place: {1,2,3,2,3} gives index
        // 1 here and is {1,2,3} afterwards.
        QCOMPARE(MyList::indexOfList(list, sub), index);
        QCOMPARE(MyList::removeList(list, sub), removed);
        QCOMPARE(list, after);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TstIniList)
#include "tst_inilist.moc"
