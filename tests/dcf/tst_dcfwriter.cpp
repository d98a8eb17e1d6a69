// The DCF writer: golden files byte for byte, every file the writer makes passes the
// strict reader, and the strict reader itself catches each rule it stands for.
#include "dcf/dcfobjects.h"
#include "dcf/dcfwriter.h"
#include "tests/dcf/dcffixture.h"
#include "tests/dcf/strictdcfreader.h"
#include "tests/support/simdrivefixture.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Runs object lists through DcfObjects::parse, turns the sets into groups with the generator or
// converter function of DcfWriter, and checks the resulting text against golden files, expected
// fragments and StrictDcfReader. The dictionary, the language and the clock are shared state
// behind these calls: tests that need another dictionary load it into Global before they parse a
// list. The last test turns the check around, damaging a good text in one place and expecting the
// strict reader to name the damage. The list below is out of index order on purpose of no test's
// result: the sets come out sorted, 1400, 1A00, 6040, 6060 in the optional group and 2010 in the
// manufacturer group.
const QByteArray kList = "60400010\n1A000120\n20100310\n60600008\n14000120\n";

// With generator true the set is completed from the dictionary, with false it is read the way the
// converter reads it. A refused list is only logged and the set is returned as it stands, so the
// caller's own comparisons have to notice it.
DcfObjectSet loadList(const QByteArray &list, bool generator = true)
{
    DcfObjectSet set;
    QString message;
    if (!DcfObjects::parse(list, &set, &message, generator))
        qWarning() << message;
    return set;
}

// Every object of the set read: numbers as the drive reports them, 6060h (listed) and
// 1A00h sub 03 (added from the dictionary) refused.
QHash<uint, DcfReading> readingsFor(const DcfObjectSet &set)
{
    QHash<uint, DcfReading> out;
    int n = 0;
    for (const QString &line : set.rows) {
        // The last two digits are the size and are cut off: 60400010 becomes 0x604000, the key the
        // writer looks a reading up by.
        const uint od = line.left(6).toUInt(nullptr, 16);
        // The modulo keeps the numbers between 0 and 199, small enough for an unsigned byte. The
        // counter moves on for refused objects too, so refusing another one does not shift the
        // values of the rest and spoil the golden file.
        DcfReading r{QString::number(++n % 200), QStringLiteral("TRUE")};
        // A refused reading carries the error text in the value field and FALSE beside it. The
        // writer has to go by the flag, or the error text would end up as a parameter value.
        if (od == 0x606000 || od == 0x1A0003)
            r = {QStringLiteral("Object does not exist"), QStringLiteral("FALSE")};
        // These three objects answer with text instead of a number.
        if (od == 0x100800 || od == 0x100900 || od == 0x100A00)
            r.value = QStringLiteral("RX8 v%1").arg(n);
        out.insert(od, r);
    }
    return out;
}

// Writes name.DCF into the golden folder instead of comparing when VT_WRITE_GOLDEN is set
// (to renew them after a deliberate change of the format; review the difference).
void compareGolden(const QByteArray &text, const QString &name)
{
    // With the variable set, the function returns before the comparison, so such a run says
    // nothing about whether the format still matches.
    if (qEnvironmentVariableIsSet("VT_WRITE_GOLDEN")) {
        QFile f(TestWorkDir::sourceDir() + QStringLiteral("/tests/dcf/data/") + name);
        // Opened without the Text flag so that the CR LF pairs reach the disk unchanged on every
        // platform.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        return;
    }
    // Both sides are decoded first so that a mismatch is printed as readable text.
    QCOMPARE(QString::fromUtf8(text), QString::fromUtf8(DcfFixture::golden(name)));
}

} // namespace

class TestDcfWriter : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DcfFixture> m_fx;

private slots:
    void init() { m_fx = std::make_unique<DcfFixture>(); }
    // The language lives in the Global singleton, which outlasts the test object. goldenFiles sets
    // it to 0 for the Chinese row, and without this reset the tests that follow would write
    // Chinese texts.
    void cleanup()
    {
        Global::instance()->m_language = 1;
        m_fx.reset();
    }

    void goldenFiles_data()
    {
        QTest::addColumn<QString>("golden");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("read");
        QTest::newRow("generator, no pass, English") << "generator_noread_en.DCF" << 1 << false;
        QTest::newRow("generator, read with a failure, Chinese") << "generator_read_zh.DCF" << 0 << true;
        QTest::newRow("converter") << "converter_en.DCF" << 1 << false;
    }
    void goldenFiles()
    {
        QFETCH(QString, golden);
        QFETCH(int, language);
        QFETCH(bool, read);
        Global::instance()->m_language = language;
        QList<IniGroup> groups;
        // The file name also selects the path through the test: a golden file whose name does not
        // begin with "converter" is built by the generator function.
        if (golden.startsWith(QLatin1String("converter"))) {
            groups = DcfWriter::converterFile(loadList(kList, false), QStringLiteral("C:/lists/my.list.cdo"),
                                              QStringLiteral("my-09-05-07.DCF"), DcfWriter::now());
        } else {
            const DcfObjectSet set = loadList(kList);
            DcfHeader header;
            // A header is filled in together with the readings. In the row without a reading pass
            // it stays empty, and the readings handed over are an empty hash.
            if (read)
                header = {QStringLiteral("RX8"), QStringLiteral("H2"), QStringLiteral("3.1"), QStringLiteral("21069"),
                          QStringLiteral("3"), QStringLiteral("500"), QStringLiteral("2")};
            // The golden name goes into the call as the file name, so renaming a golden file can
            // change its expected content. The comparison also depends on now() giving the same
            // moment in every run.
            groups = DcfWriter::generatorFile(set, header, read ? readingsFor(set) : QHash<uint, DcfReading>(), golden,
                                              DcfWriter::now());
        }
        const QByteArray text = DcfWriter::toText(groups);
        // Comes before compareGolden because a failed QCOMPARE leaves the function: a text that
        // breaks a rule is then not stored as a new golden file.
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
        compareGolden(text, golden);
    }

    void fileFormatDetails()
    {
        const DcfObjectSet set = loadList(kList);
        const QByteArray text = DcfWriter::toText(DcfWriter::generatorFile(set, DcfHeader(), {}, QStringLiteral("x.DCF"),
                                                                           DcfWriter::now()));
        // The text starts directly with the first group, with no byte order mark and no blank line
        // ahead of it.
        QVERIFY(text.startsWith("[FileInfo]\r\nCreatedBy="));
        // Two line feeds in a row would mean a blank line without its carriage return; groups are
        // separated by a blank line in CR LF form.
        QVERIFY(!text.contains("\n\n") && text.contains("\r\n\r\n[DeviceInfo]\r\n"));
        QVERIFY(!text.contains('"'));
        QVERIFY(text.contains("CreationTime=09:05:07\r\nCreationDate=03-04-2026\r\n"));
        QVERIFY(text.contains("ProductName=  \r\n"));          // two blanks: nothing received
        QVERIFY(!text.contains("ProductNumber="));             // no value: no key
        // An object without a value has no ParameterValue key at all, rather than an empty one.
        QVERIFY(!text.contains("ParameterValue=\r\n"));
        // The group is empty, and a blank line after it is optional here. The one-m spelling of
        // the name is part of the text the writer must produce.
        QVERIFY(text.contains("[DeviceComissioning]\r\n[Tools]") || text.contains("[DeviceComissioning]\r\n\r\n[Tools]"));
        // 1018 with subs 0..4: a record of five entries, sub 00 named as the number of entries.
        QVERIFY(text.contains("[1018]\r\nParameterName=Identity Object Entries\r\nObjectType=8\r\nSubNumber=5\r\n"));
        QVERIFY(text.contains("[1018sub00]\r\nParameterName=Identity Object Entries_number_of_entries\r\n"));
        // 6040 alone: one variable, no entry group.
        QVERIFY(text.contains("[6040]\r\nParameterName=Controlword\r\nObjectType=7\r\nDataType=0x0006\r\nAccessType=ro\r\nPDOMapping=1\r\n"));
        // The variable's data type and access stand in the object's own group, so a separate sub
        // 00 group would describe it twice.
        QVERIFY(!text.contains("[6040sub00]"));
    }

    // Access becomes rw when three things hold: the object was listed, the dictionary allows
    // writing, and the drive returned a value. The expected values are taken from the same hash
    // the writer got, so the test does not depend on an object's position in the rows.
    void readingsDecideValueAndAccess()
    {
        const DcfObjectSet set = loadList(kList);
        QHash<uint, DcfReading> readings = readingsFor(set);
        const QByteArray text = DcfWriter::toText(DcfWriter::generatorFile(set, DcfHeader(), readings,
                                                                           QStringLiteral("x.DCF"), DcfWriter::now()));
        // Listed, writable and read: rw with its value; refused: ro without a value; added
        // by the dictionary: ro, with the drive's value when read and none when refused.
        QVERIFY(text.contains("[6040]\r\nParameterName=Controlword\r\nObjectType=7\r\nDataType=0x0006\r\nAccessType=rw\r\nPDOMapping=1\r\nParameterValue="
                              + readings.value(0x604000).value.toUtf8() + "\r\n"));
        // The fragment ends with the blank line after PDOMapping, which proves that neither a
        // value nor the error text of the refused reading follows.
        QVERIFY(text.contains("[6060]\r\nParameterName=Modes of Operation\r\nObjectType=7\r\nDataType=0x0002\r\nAccessType=ro\r\nPDOMapping=1\r\n\r\n"));
        QVERIFY(text.contains("[1A00sub01]\r\nParameterName=TPDO1 Mapped Object 1\r\nObjectType=7\r\nDataType=0x0007\r\nAccessType=rw\r\n"));
        // Sub 02 was read without trouble but came from the dictionary and not from the list, so
        // it keeps its value and stays ro, unlike the listed sub 01 above.
        QVERIFY(text.contains("[1A00sub02]\r\nParameterName=TPDO1 Mapped Object 2\r\nObjectType=7\r\nDataType=0x0007\r\nAccessType=ro\r\nPDOMapping=0\r\nObjFlags=0\r\nParameterValue="
                              + readings.value(0x1A0002).value.toUtf8() + "\r\n"));
        QVERIFY(text.contains("[1A00sub03]\r\nParameterName=TPDO1 Mapped Object 3\r\nObjectType=7\r\nDataType=0x0007\r\nAccessType=ro\r\nPDOMapping=0\r\nObjFlags=0\r\n\r\n"));
    }

    void objectsTheDictionaryLacksAreLeftOut()
    {
        // A line of an object the dictionary lacks passes the size check with "FF".
        const DcfObjectSet set = loadList("6FFF00FF\n60400010\n");
        // The object is still in the set at this point, so its absence from the text below is the
        // writer's doing and not the parser's.
        QVERIFY(set.optional.objectList.contains(QStringLiteral("6FFF00FF")));
        const QByteArray text = DcfWriter::toText(DcfWriter::generatorFile(set, DcfHeader(), {}, QStringLiteral("x.DCF"),
                                                                           DcfWriter::now()));
        QVERIFY(!text.contains("6FFF"));
        // The count and the numbering are made from the objects actually written: two lines were
        // listed, one object remains, and it gets key 1.
        QVERIFY(text.contains("[OptionalObjects]\r\nSupportedObjects=1\r\n1=0x6040\r\n"));
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
    }

    void missingSubindex00IsWrittenAsNumberOfEntries()
    {
        // A dictionary whose 1A00h has subs 01 and 02 but no sub 00.
        const QString dat = m_fx->filePath(QStringLiteral("nosub00.dat3"));
        // Each row gives index, subindex, data type, access and size, the size in hexadecimal
        // bits: 20 is 32 bits.
        QVERIFY(SimDriveFixture::writeDat3(dat, {{"1000", "00", "Unsigned32", "RO", "20"},
                                                 {"1001", "00", "Unsigned8", "RO", "08"},
                                                 {"1A00", "01", "Unsigned32", "RW", "20"},
                                                 {"1A00", "02", "Unsigned32", "RWM", "20"}}));
        Global *g = Global::instance();
        // parse and the writer both use the dictionary loaded in Global, so the new path must be
        // set and loaded before loadList is called.
        g->m_datFilePath = dat;
        QVERIFY(g->loadDatabase());
        const DcfObjectSet set = loadList("1A000120\n");
        // Whatever a reading says, the count of entries is the highest subindex.
        const QHash<uint, DcfReading> readings{{0x1A0000, {QStringLiteral("5"), QStringLiteral("TRUE")}},
                                               {0x1A0001, {QStringLiteral("9"), QStringLiteral("TRUE")}}};
        const QByteArray text = DcfWriter::toText(DcfWriter::generatorFile(set, DcfHeader(), readings,
                                                                           QStringLiteral("x.DCF"), DcfWriter::now()));
        // The reading for sub 00 says 5, but the value written is 2, the highest subindex.
        // SubNumber is 3 because it counts subs 00, 01 and 02. With no dictionary entry for sub
        // 00, the object's name is the one of sub 01.
        QVERIFY2(text.contains("[1A00]\r\nParameterName=obj_1A0001\r\nObjectType=8\r\nSubNumber=3\r\n"
                               "\r\n[1A00sub00]\r\nParameterName=Number of entries\r\nObjectType=7\r\nDataType=0x0005\r\n"
                               "AccessType=ro\r\nPDOMapping=0\r\nObjFlags=0\r\nParameterValue=2\r\n"),
                 text.constData());
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
    }

    // A dictionary a user may choose: data types without a DCF code (Unsigned64, Boolean,
    // none at all) and one holding a line break that would start a group of its own.
    void objectsWithoutADataTypeCodeAreLeftOut_data()
    {
        QTest::addColumn<bool>("converter");
        QTest::newRow("generator") << false;
        QTest::newRow("converter") << true;
    }
    void objectsWithoutADataTypeCodeAreLeftOut()
    {
        QFETCH(bool, converter);
        const QString dat = m_fx->filePath(QStringLiteral("hostiletypes.dat3"));
        QVERIFY(SimDriveFixture::writeDat3(dat, {{"1000", "00", "Unsigned32", "RO", "20"},
                                                 {"1001", "00", "Unsigned8", "RO", "08"},
                                                 {"1A00", "00", "Unsigned8", "RW", "08"},
                                                 {"1A00", "01", "Unsigned32", "RW", "20"},
                                                 {"1A00", "02", "Boolean", "RW", "01"},
                                                 {"6040", "00", "Unsigned16", "RWM", "10"},
                                                 {"6081", "00", "Unsigned64", "RW", "40"},
                                                 {"6082", "00", "Boolean", "RW", "01"},
                                                 {"6083", "00", "", "RW", "08"},
                                                 {"6084", "00", "Unsigned8\r\n[Injected]\r\nEvil=1", "RW", "08"}}));
        Global *g = Global::instance();
        g->m_datFilePath = dat;
        QVERIFY(g->loadDatabase());
        // Every size agrees with the dictionary, for example 40 for the 64 bits of 6081h, so the
        // parser accepts all lines and leaves the decision about data types to the writer.
        const QByteArray list = "1A000120\n1A000201\n60400010\n60810040\n60820001\n60830008\n60840008\n";
        const DcfObjectSet set = loadList(list, !converter);
        QVERIFY(set.optional.objectList.contains(QStringLiteral("60840008")));
        // ignoreMessage does more than silence the log: Qt Test fails the test when an announced
        // message does not arrive. The five patterns must therefore be registered before the
        // groups are built, and each object left out has to be reported.
        for (const char *left : {"1A0002", "608100", "608200", "608300", "608400"})
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("data type without a DCF code.*%1")
                                                                    .arg(QLatin1String(left))));
        // Texts from the drive and the file system with line breaks of their own.
        const QString injected = QStringLiteral("x\r\n[Injected]\r\nEvil=1");
        DcfHeader header;
        header.deviceName = injected;
        header.hardwareVersion = injected;
        const QHash<uint, DcfReading> readings;
        // The text with line breaks enters where each function takes outside text: as the list's
        // path in the converter, as device name and hardware version in the generator.
        const QList<IniGroup> groups =
            converter ? DcfWriter::converterFile(set, injected, QStringLiteral("x.DCF"), DcfWriter::now())
                      : DcfWriter::generatorFile(set, header, readings, QStringLiteral("x.DCF"), DcfWriter::now());
        QString error;
        const QString path = m_fx->filePath(QStringLiteral("x.DCF"));
        // Goes through the real file instead of toText, so what is checked is what ends up on the
        // disk.
        QVERIFY2(DcfWriter::write(path, groups, &error), qPrintable(error));
        const QByteArray text = DcfFixture::readFile(path);
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
        QVERIFY2(text.contains("[OptionalObjects]\r\nSupportedObjects=2\r\n1=0x1A00\r\n2=0x6040\r\n"), text.constData());
        // 1A00h keeps subs 00 and 01. The Boolean sub 02 is dropped and must not be counted, or
        // SubNumber would promise an entry that has no group.
        QVERIFY(text.contains("ObjectType=8\r\nSubNumber=2\r\n"));
        QVERIFY(text.contains("[1A00sub01]") && !text.contains("[1A00sub02]"));
        // "608" covers 6081h to 6084h at once. The other two patterns begin with a line feed
        // because the words themselves may remain inside a value, just not at the start of a line.
        for (const char *absent : {"608", "\n[Injected]", "\nEvil=", "Boolean", "Unsigned"})
            QVERIFY2(!text.contains(absent), absent);
    }

    // A dictionary whose size text is not hexadecimal (a typo, "2O" for "20"): a list whose
    // lines or completion would take it is refused with the reason, by both windows; every
    // file still written has one group per object and a true SubNumber.
    void sizeTypoInTheDictionaryRefusesTheList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("converter");
        QTest::addColumn<QString>("message"); // empty: read
        const QString typo = QStringLiteral("The size 2O of 100301 in the dictionary is not a hexadecimal number!");
        // Sub 01 is not in this list; the completion of 1003h from the dictionary meets its bad
        // size and refuses the list.
        QTest::newRow("generator, another subindex listed") << QByteArray("10030220\n") << false << typo;
        QTest::newRow("generator, subindex 00 listed") << QByteArray("60400010\n10030008\n") << false << typo;
        QTest::newRow("generator, the object listed") << QByteArray("10030120\n") << false << typo;
        // Reading without expansion does not help here, because the listed line itself has to be
        // compared with the size 2O.
        QTest::newRow("converter, the object listed") << QByteArray("10030120\n") << true << typo;
        // 1003h is not listed, so its subindexes are never asked for and the typo does no harm.
        QTest::newRow("generator, another index") << QByteArray("60400010\n") << false << QString();
        // Without expansion sub 01 is not pulled in, and the sizes of subs 00 and 02 are good, so
        // the list is read.
        QTest::newRow("converter, another subindex") << QByteArray("10030008\n10030220\n") << true << QString();
    }
    void sizeTypoInTheDictionaryRefusesTheList()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, converter);
        QFETCH(QString, message);
        QVector<SimDriveFixture::Row> rows{{"1000", "00", "Unsigned32", "RO", "20"},
                                           {"1001", "00", "Unsigned8", "RO", "08"},
                                           {"1003", "00", "Unsigned8", "RW", "08"},
                                           {"6040", "00", "Unsigned16", "RWM", "10"}};
        // Adds subs 01 to 08 and gives the first of them the letter O in place of the zero.
        // qstrcmp compares the characters, where == would compare two pointers.
        for (const char *sub : {"01", "02", "03", "04", "05", "06", "07", "08"})
            rows.append({"1003", sub, "Unsigned32", "RO", qstrcmp(sub, "01") == 0 ? "2O" : "20"});
        const QString dat = m_fx->filePath(QStringLiteral("sizetypo.dat3"));
        QVERIFY(SimDriveFixture::writeDat3(dat, rows));
        Global *g = Global::instance();
        g->m_datFilePath = dat;
        QVERIFY(g->loadDatabase());

        DcfObjectSet set;
        QString said;
        const bool read = DcfObjects::parse(list, &set, &said, !converter);
        QCOMPARE(said, message);
        QCOMPARE(read, message.isEmpty());
        // A refused list ends here with its message already checked; the set is not handed to the
        // writer.
        if (!read)
            return;
        const QList<IniGroup> groups =
            converter ? DcfWriter::converterFile(set, QStringLiteral("x.cdo"), QStringLiteral("x.DCF"), DcfWriter::now())
                      : DcfWriter::generatorFile(set, DcfHeader(), {}, QStringLiteral("x.DCF"), DcfWriter::now());
        const QByteArray text = DcfWriter::toText(groups);
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
        // The bound is 1 and not exactly 1 because the row that lists 6040h alone has no 1003h in
        // its file.
        QVERIFY(text.count("[1003sub00]") <= 1);
    }

    void controlCharactersBecomeBlanks()
    {
        // Every control character turns into a blank of its own and runs are not shortened: the CR
        // and the tab leave two blanks between b and c.
        QCOMPARE(DcfWriter::oneLine(QStringLiteral("a\nb\r\tc")), QStringLiteral("a b  c"));
    }

    void failedWriteIsReportedAndClobbersNothing()
    {
        // The target name is taken by a folder: the write fails and the folder stays whole.
        const QString path = m_fx->filePath(QStringLiteral("old.DCF"));
        // Creates a folder under the very name the file should get, which makes the write fail
        // without depending on access rights.
        QVERIFY(QDir().mkpath(path));
        QFile inside(path + QStringLiteral("/keep.txt"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
        // Closing flushes the bytes, so the comparison at the end reads finished content.
        inside.close();
        QString error;
        QVERIFY(!DcfWriter::write(path, DcfWriter::generatorFile(loadList(kList), DcfHeader(), {},
                                                                 QStringLiteral("old.DCF"), DcfWriter::now()),
                                  &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(DcfFixture::readFile(path + QStringLiteral("/keep.txt")), QByteArray("kept"));
    }

    // Each row names a piece of a good text, its replacement, and part of the message expected.
    // Longer pieces serve to reach one particular place: ObjectType=7 occurs in many groups, so
    // the row that changes it carries the name Controlword along.
    void strictReaderCatchesEachRule_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("problem");
        QTest::newRow("quoted value") << QByteArray("Description=DCF for Vorin Servo Drive")
                                      << QByteArray("Description=\"DCF for Vorin Servo Drive\"") << "quoted value";
        // The replacement is in lower case while the existing group is not, so the row also shows
        // that group names are compared without regard to case.
        QTest::newRow("group twice") << QByteArray("[Tools]") << QByteArray("[comments]") << "group comments twice";
        QTest::newRow("key twice") << QByteArray("FileVersion=1") << QByteArray("fileversion=1\r\nFileVersion=1")
                                   << "key FileVersion twice";
        QTest::newRow("section missing") << QByteArray("[DummyUsage]") << QByteArray("[Dummy]") << "group dummyusage missing";
        // The three are the mandatory objects 1000h, 1001h and 1018h; the header now claims a
        // fourth that has no key.
        QTest::newRow("count off") << QByteArray("SupportedObjects=3") << QByteArray("SupportedObjects=4")
                                   << "SupportedObjects 4 but 3 keys";
        // 4096 is the same number as 0x1000, yet it is a problem: the lists must hold indexes in
        // 0x notation.
        QTest::newRow("bad list value") << QByteArray("1=0x1000") << QByteArray("1=4096") << "key 1 is \"4096\"";
        // 1A00h is the second optional object after 1400h. Putting 1000 in its place repeats an
        // index of the mandatory list.
        QTest::newRow("index in two lists") << QByteArray("2=0x1A00") << QByteArray("2=0x1000") << "index 1000 in two lists";
        QTest::newRow("listed without group") << QByteArray("[6040]") << QByteArray("[6049]") << "index 6040 listed without its group";
        QTest::newRow("empty name") << QByteArray("ParameterName=Controlword") << QByteArray("ParameterName=")
                                    << "6040: ParameterName empty";
        QTest::newRow("object type") << QByteArray("ParameterName=Controlword\r\nObjectType=7")
                                     << QByteArray("ParameterName=Controlword\r\nObjectType=6") << "6040: ObjectType 6";
        // The five entries are subs 00 to 04, so a count that forgets sub 00 is caught.
        QTest::newRow("sub number") << QByteArray("SubNumber=5") << QByteArray("SubNumber=4") << "SubNumber 4 but 5 entries";
        QTest::newRow("data type") << QByteArray("DataType=0x0006") << QByteArray("DataType=Unsigned16")
                                   << "DataType \"Unsigned16\"";
        QTest::newRow("access type") << QByteArray("AccessType=ro\r\nPDOMapping=1") << QByteArray("AccessType=wo\r\nPDOMapping=1")
                                     << "AccessType \"wo\"";
        QTest::newRow("pdo mapping") << QByteArray("PDOMapping=1") << QByteArray("PDOMapping=yes") << "PDOMapping \"yes\"";
        // The value is checked against the data type: 0x0006 is a 16-bit unsigned number, which
        // ends at 65535. The text made without readings has no ParameterValue here, so the row
        // adds one.
        QTest::newRow("value out of range") << QByteArray("[6040]\r\nParameterName=Controlword\r\nObjectType=7\r\nDataType=0x0006\r\nAccessType=ro\r\nPDOMapping=1")
                                            << QByteArray("[6040]\r\nParameterName=Controlword\r\nObjectType=7\r\nDataType=0x0006\r\nAccessType=ro\r\nPDOMapping=1\r\nParameterValue=70000")
                                            << "ParameterValue \"70000\" does not fit";
        // Renaming the object's group leaves its sub entries behind without a parent.
        QTest::newRow("entry without object") << QByteArray("[1018]\r\n") << QByteArray("[1019]\r\n") << "entry 1018sub00 without its object";
        // FF and FE cannot occur anywhere in valid UTF-8. They are placed in a key of their own so
        // that the line is otherwise well formed.
        QTest::newRow("not UTF-8") << QByteArray("Comments]") << QByteArray("Comments]\r\nX=\xFF\xFE") << "not UTF-8";
    }
    void strictReaderCatchesEachRule()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, problem);
        QByteArray text = DcfWriter::toText(DcfWriter::generatorFile(loadList(kList), DcfHeader(), {},
                                                                     QStringLiteral("x.DCF"), DcfWriter::now()));
        // The untouched text must be free of problems, otherwise a message found below could have
        // been there before the damage.
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
        // Guards the table itself: if the writer's format changes and the piece is gone, the row
        // fails here and shows which piece it was, instead of calling replace with position -1.
        QVERIFY2(text.contains(from), from.constData());
        // Changes the first occurrence and no other, which keeps the damage to one place.
        text.replace(text.indexOf(from), from.size(), to);
        const QStringList found = StrictDcfReader::problems(text);
        // One change can break several rules at once, so the expected message has to be among
        // those found and need not be the only one.
        QVERIFY2(found.join(QLatin1Char('\n')).contains(problem), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestDcfWriter)
#include "tst_dcfwriter.moc"
