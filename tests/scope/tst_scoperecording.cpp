// Scope recordings as text: what a record is written as, what a file reads as, and which
// files are refused.
#include "scope/scoperecording.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace ScopeRecording;

// Checks the scope recording code from both sides: records built in memory are written as text and
// compared byte for byte, and texts built by hand are parsed and compared field by field. The
// write test joins the two, parsing what was written and writing the result again. Small builders
// supply the records and the files, so a case spells out just the part it is about. Bounds on file
// size, sample rows and formula items come from the recording header's constants or from an
// argument. The three metatype declarations let records, kinds and faults travel through the
// QVariant-based columns of the data tables.
Q_DECLARE_METATYPE(ScopeRecording::Record)
Q_DECLARE_METATYPE(ScopeRecording::Kind)
Q_DECLARE_METATYPE(ScopeRecording::Fault)

namespace {

using Samples = std::array<QVector<double>, kChannels>;

// Covers the uneven cases in one record: a formula input without a value, channels of 3 and 5
// samples, and two channels with no samples at all. The fractions -2.7 and 13.9 show in the text
// as -2 and 13.
Record computerRecord()
{
    Record r;
    r.computer = true;
    r.formula = {{0x641003, "1000", true}, {0x60f613, "", false}};
    r.channels = {ChannelLine{"Position_Actual", 0x606400}, ChannelLine{"Velocity_Actual", 0x606c00},
                  ChannelLine{"NULL", 0x607700}, ChannelLine{"NULL", 0}};
    r.samples = {QVector<double>{1, 2, 3}, QVector<double>{-2.7, 10, 11, 12, 13.9}, {}, {}};
    return r;
}

// The mask argument sets the mask fields just when source is true, since they sit inside that
// branch; with source false it still changes the control value. The tables call it with mask true
// together with source true.
Record driverRecord(bool source, bool mask)
{
    Record r;
    r.trigger.control = mask ? "5" : "1";
    r.trigger.sampleTime = "4";
    r.trigger.samples = "1000";
    r.trigger.sourceOn = source;
    if (source) {
        r.trigger.sourceOD = 0x606c00;
        r.trigger.levelUnit = "rpm";
        r.trigger.level = "12.50";
        r.trigger.offset = "100";
        r.trigger.maskOn = mask;
        if (mask)
            r.trigger.mask = "FF";
    }
    r.formula = {{0x641003, "1000", true}, {0x651003, "-3", true}};
    r.channels = {ChannelLine{"Position_Actual", 6317056}, ChannelLine{"NULL", 6319104},
                  ChannelLine{"NULL", 0}, ChannelLine{"Torque_Actual", 6321152}};
    r.samples = {QVector<double>{7, 8}, {}, {}, QVector<double>{-1, 0}};
    return r;
}

// The record holds objects as hexadecimal literals while the channel lines carry them in decimal:
// 0x606400 is 6317056. In the driver's first line the source object is hexadecimal text instead,
// 606c00.
const char *kChannelLinesComputer = "Position_Actual,6317056\nVelocity_Actual,6319104\nNULL,6321920\nNULL,0\n";
// Two kinds of missing sample look different here. Channel 1 ends after three samples, so its
// fields in rows 4 and 5 are empty, while channels 3 and 4 have no samples and are written as 0 in
// all five rows.
const char *kRowsComputer = "1,-2,0,0\n2,10,0,0\n3,11,0,0\n,12,0,0\n,13,0,0\n";
const char *kTailDriver = "641003(1000),651003(-3)\n"
                          "Position_Actual,6317056\nNULL,6319104\nNULL,0\nTorque_Actual,6321152\n"
                          "7,0,0,-1\n8,0,0,0\n";

QByteArray minimalFile(const QByteArray &head, const QByteArray &rows = "1,2,3,4\n")
{
    return head + "\n\nA,1\nB,2\nC,3\nD,4\n" + rows;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name without it. The class is defined in a .cpp file with
// Q_OBJECT, so the moc output has to be included at the end.
class TstScopeRecording : public QObject
{
    Q_OBJECT
private slots:
    void write_data();
    void write();
    void clipboard();
    void gaps();
    void sampleTruncation_data();
    void sampleTruncation();
    void readFiles_data();
    void readFiles();
    void refusedFiles_data();
    void refusedFiles();
    void rowBound_data();
    void rowBound();
    void inputsLineAtBound_data();
    void inputsLineAtBound();
    void legacyFile();
    void fileSizeBound();
    void kindBySuffix();
    void refusalTexts();
};

// An empty "again" column stands for the usual case, where writing the parsed record gives the
// same text as before. It is filled for the first row alone, whose valueless input is lost in
// reading, so the second text has "641003(1000)" without ",0".
void TstScopeRecording::write_data()
{
    QTest::addColumn<Record>("record");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("again"); // written from what was read

    // An input without a value is written "0", which names no key: it is not read back.
    QTest::newRow("Computer, channels of 3 and 5 samples, empty ones")
        << computerRecord() << QByteArray("Computer\n641003(1000),0\n") + kChannelLinesComputer + kRowsComputer
        << QByteArray("Computer\n641003(1000)\n") + kChannelLinesComputer + kRowsComputer;
    QTest::newRow("Driver without source")
        << driverRecord(false, false) << QByteArray("1,4,1000,0\n") + kTailDriver << QByteArray();
    QTest::newRow("Driver with source, mask off")
        << driverRecord(true, false) << QByteArray("1,4,1000,1,606c00,rpm,12.50,100,0\n") + kTailDriver
        << QByteArray();
    QTest::newRow("Driver with source, mask on")
        << driverRecord(true, true) << QByteArray("5,4,1000,1,606c00,rpm,12.50,100,1,FF\n") + kTailDriver
        << QByteArray();

    // Samples beyond the 64-bit range are written as its ends, and read back.
    Record extreme = computerRecord();
    extreme.formula.clear();
    // The literal 9223372036854775807.0 is not representable as a double and becomes 2^63, one
    // above the largest qint64. It therefore has to be limited just as 1e19 is, because converting
    // it directly would be undefined behaviour.
    extreme.samples = {QVector<double>{1e19, -1e19, 9223372036854775807.0}, {}, {}, {}};
    QTest::newRow("samples at the ends of the 64-bit range")
        << extreme
        << QByteArray("Computer\n\n") + kChannelLinesComputer
               + "9223372036854775807,0,0,0\n-9223372036854775808,0,0,0\n9223372036854775807,0,0,0\n"
        << QByteArray();

    Record named = computerRecord();
    named.formula.clear();
    named.channels[0].label = "Speed, filtered";
    // Adding 24 to the pointer skips the first channel line, "Position_Actual,6317056" with its
    // line break (15 + 1 + 7 + 1 characters), which the renamed line replaces. A change to that
    // first line needs a new offset.
    QTest::newRow("label with a comma, no formula inputs")
        << named << QByteArray("Computer\n\nSpeed, filtered,6317056\n") + (kChannelLinesComputer + 24) + kRowsComputer
        << QByteArray();
}

// The written text is byte-exact, and reading it gives the record back (an empty channel
// comes back as zeros, which write the same text again).
void TstScopeRecording::write()
{
    QFETCH(Record, record);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, again);
    QCOMPARE(toScope3(record), text);

    const ParseResult back = parse(text, Kind::Scope3);
    QVERIFY2(back.ok(), qPrintable(back.detail));
    QCOMPARE(back.record.computer, record.computer);
    QVERIFY(back.record.trigger == record.trigger);
    QCOMPARE(back.record.channels, record.channels);
    // Builds the list expected from reading by dropping inputs without a value, in the same order.
    // For the computer record 0x641003 stays and 0x60f613 goes.
    QList<FormulaInput> withValues;
    for (const FormulaInput &f : record.formula)
        if (f.hasValue)
            withValues << f;
    QCOMPARE(back.record.formula, withValues);
    const int rows = record.rowCount();
    // Works out what each channel must read as: its samples cut to integers, or as many zeros as
    // the record has rows when it was empty. In the computer record channel 2 becomes -2, 10, 11,
    // 12, 13 and channel 3 becomes five zeros.
    for (int ch = 0; ch < kChannels; ++ch) {
        const QVector<double> &s = record.samples[ch];
        QVector<double> expected;
        for (int i = 0; i < (s.isEmpty() ? rows : s.size()); ++i)
            expected << (s.isEmpty() ? 0.0 : double(sampleToInteger(s.at(i))));
        QCOMPARE(back.record.samples[ch], expected);
    }
    // Writing the parsed record shows that the text is stable after one round, although the
    // samples have lost their fractions and empty channels have become zeros.
    QCOMPARE(toScope3(back.record), again.isEmpty() ? text : again);
}

void TstScopeRecording::clipboard()
{
    // The samples are those of the computer record, so the rows match its file text with tabs in
    // place of commas. The last row has no line break, and four empty channels give an empty
    // string rather than a row of zeros.
    const Samples samples{QVector<double>{1, 2, 3}, QVector<double>{-2.7, 10, 11, 12, 13.9}, {}, {}};
    QCOMPARE(toClipboardText(samples), QString("1\t-2\t0\t0\n2\t10\t0\t0\n3\t11\t0\t0\n\t12\t0\t0\n\t13\t0\t0"));
    QCOMPARE(toClipboardText(Samples{QVector<double>{5}, {}, {}, {}}), QString("5\t0\t0\t0"));
    QCOMPARE(toClipboardText(Samples{}), QString());
}

// A sample that is not finite is a gap (a read that failed): an empty field in its row,
// which reads back as a gap, so the samples after it keep their rows. A gap at the end of a
// channel is where the channel ends. In ".scope" files an empty field still ends a channel.
void TstScopeRecording::gaps()
{
    const double gap = std::numeric_limits<double>::quiet_NaN();
    Record r;
    r.computer = true;
    r.channels = {ChannelLine{"A", 1}, ChannelLine{"B", 2}, ChannelLine{"NULL", 3}, ChannelLine{"D", 4}};
    // Channel 1 has its gap in the middle, channel 4 at the end. In row 3 channel 4 is empty
    // because of the gap and in row 4 because the channel is over; the text cannot tell these
    // apart, so channel 4 reads back as 20, 21.
    r.samples = {QVector<double>{1, gap, gap, 4}, QVector<double>{10, 11, 12, 13}, {}, QVector<double>{20, 21, gap}};
    const QByteArray text = toScope3(r);
    QCOMPARE(text, QByteArray("Computer\n\nA,1\nB,2\nNULL,3\nD,4\n1,10,0,20\n,11,0,21\n,12,0,\n4,13,0,\n"));
    QCOMPARE(toClipboardText(r.samples), QString("1\t10\t0\t20\n\t11\t0\t21\n\t12\t0\t\n4\t13\t0\t"));

    const ParseResult back = parse(text, Kind::Scope3);
    QVERIFY2(back.ok(), qPrintable(back.detail));
    const QVector<double> &ch1 = back.record.samples[0];
    QCOMPARE(ch1.size(), 4);
    QCOMPARE(ch1.at(0), 1.0);
    // NaN is not equal to itself, so comparing the whole vector with an expected one would fail.
    // Channel 1 is checked element by element for that reason.
    QVERIFY(std::isnan(ch1.at(1)) && std::isnan(ch1.at(2)));
    QCOMPARE(ch1.at(3), 4.0);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    QCOMPARE(back.record.samples[1], (QVector<double>{10, 11, 12, 13}));
    QCOMPARE(back.record.samples[3], (QVector<double>{20, 21}));
    QCOMPARE(toScope3(back.record), text);

    // The same kind of hole that a .scope3 file takes as a gap is refused in a .scope file once
    // the channel goes on: channel 2 has 2, then nothing, then 10.
    QCOMPARE(int(parse(minimalFile("4,1000", "1,2,3,4\n5,,7,8\n9,10,11,12\n"), Kind::Scope).fault), int(Fault::BadSample));
}

void TstScopeRecording::sampleTruncation_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("written");
    QTest::newRow("negative toward zero") << -2.7 << qint64(-2);
    QTest::newRow("positive toward zero") << 2.7 << qint64(2);
    QTest::newRow("beyond 32 bits") << 5e12 << qint64(5000000000000);
    // The lower end is -2^63, which a double holds exactly, so this value converts without being
    // limited. The upper end has no such exact double.
    QTest::newRow("lowest") << -9223372036854775808.0 << std::numeric_limits<qint64>::min();
    QTest::newRow("above the range") << 1e19 << std::numeric_limits<qint64>::max();
    // Values that are not finite convert to 0 instead of reaching the cast, which would be
    // undefined for them. Negative infinity also gives 0, not the lower end of the range. In a
    // written row such a sample appears as an empty field, not as this 0.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << qint64(0);
}

void TstScopeRecording::sampleTruncation()
{
    QFETCH(double, value);
    QFETCH(qint64, written);
    QCOMPARE(sampleToInteger(value), written);
}

// Files that are taken: what comes out of them.
void TstScopeRecording::readFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<uint>("od1");
    QTest::addColumn<QVector<double>>("samples1");
    QTest::addColumn<int>("formulaInputs");
    QTest::addColumn<int>("notes");

    // The carriage return must not stay in the last field of a line, or "D,4" would fail as an
    // object number. The empty fields in the last row end channels 2 to 4 after one sample.
    QTest::newRow("CRLF lines")
        << QByteArray("Computer\r\n641003(5)\r\nA,1\r\nB,2\r\nC,3\r\nD,4\r\n1,2,3,4\r\n-5,,,\r\n") << "A" << 1u
        << QVector<double>{1, -5} << 1 << 0;
    QTest::newRow("no line break after the last row")
        << QByteArray("Computer\n\nA,1\nB,2\nC,3\nD,4\n1,2,3,4") << "A" << 1u << QVector<double>{1} << 0 << 0;
    QTest::newRow("name with a comma: the object is the last field")
        << QByteArray("Computer\n\nSpeed, filtered,6317056\nB,2\nC,3\nD,4\n1,2,3,4\n") << "Speed, filtered"
        << 0x606400u << QVector<double>{1} << 0 << 0;
    // The line is split at commas, so the first item is "641003(1);while(1){}". It has text after
    // the closing bracket and is dropped whole, not cut down to its valid start; "651003(2)" is
    // the one input taken.
    QTest::newRow("script in a formula input is skipped")
        << QByteArray("Computer\n641003(1);while(1){},651003(2)\nA,1\nB,2\nC,3\nD,4\n1,2,3,4\n") << "A" << 1u
        << QVector<double>{1} << 1 << 1;
    // Seven hex digits are one too many for a key, "abc" is no number and "0" names no key, which
    // leaves the last item. Several skipped items still give a single note.
    QTest::newRow("formula inputs: key too long, value not a number, \"0\"")
        << QByteArray("Computer\n1234567(1),641003(abc),0,641003(-1.5)\nA,1\nB,2\nC,3\nD,4\n1,2,3,4\n") << "A" << 1u
        << QVector<double>{1} << 1 << 1;
    QTest::newRow("no sample rows") << minimalFile("Computer", "") << "A" << 1u << QVector<double>{} << 0 << 0;
    // The fourth field says a source is on, yet the fields describing it may be absent. Four
    // fields are enough for a driver line, while the refused table shows two are not.
    QTest::newRow("driver line with few fields reads empty for the rest")
        << minimalFile("1,2,3,1") << "A" << 1u << QVector<double>{1} << 0 << 0;
    QTest::newRow("fractions and exponents")
        << minimalFile("Computer", "1.5e3,2,3,4\n-0.25,,,\n") << "A" << 1u << QVector<double>{1500, -0.25} << 0 << 0;
    QTest::newRow("fields past the fourth are not read")
        << minimalFile("Computer", "1,2,3,4,x,y\n") << "A" << 1u << QVector<double>{1} << 0 << 0;
}

void TstScopeRecording::readFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, label1);
    QFETCH(uint, od1);
    QFETCH(QVector<double>, samples1);
    QFETCH(int, formulaInputs);
    QFETCH(int, notes);

    const ParseResult r = parse(file, Kind::Scope3);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(r.record.channels[0].label, label1);
    QCOMPARE(r.record.channels[0].od, od1);
    QCOMPARE(r.record.samples[0], samples1);
    QCOMPARE(r.record.formula.size(), formulaInputs);
    for (const FormulaInput &f : r.record.formula) {
        // Whatever inputs are taken, the object fits in six hex digits and the value consists of
        // digits and dots after an optional sign. This keeps script text out of the values even if
        // a new row in the table gets past the item check.
        QVERIFY(f.od <= 0xFFFFFF);
        QVERIFY(QRegularExpression("^[-+]?[0-9.]+$").match(f.value).hasMatch());
    }
    QCOMPARE(r.notes.size(), notes);
}

void TstScopeRecording::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("line");

    QTest::newRow("empty file") << QByteArray() << Kind::Scope3 << Fault::Empty << 1;
    QTest::newRow("one empty line") << QByteArray("\n") << Kind::Scope << Fault::Empty << 1;
    QTest::newRow(".scope line 1 with 3 fields") << minimalFile("4,1000,7") << Kind::Scope << Fault::BadHeader << 1;
    QTest::newRow(".scope line 1 with 1 field") << minimalFile("4") << Kind::Scope << Fault::BadHeader << 1;
    QTest::newRow(".scope3 line 1 with 2 fields") << minimalFile("1,4") << Kind::Scope3 << Fault::BadHeader << 1;
    // The file stops after two of the four channel lines, so the line named is the first absent
    // one, 5.
    QTest::newRow("4 lines only") << QByteArray("Computer\n\nA,1\nB,2\n") << Kind::Scope3 << Fault::MissingLines
                                  << 5;
    QTest::newRow("object field abc") << QByteArray("Computer\n\nA,1\nB,abc\nC,3\nD,4\n") << Kind::Scope3
                                      << Fault::BadChannelLine << 4;
    QTest::newRow("object field missing") << QByteArray("Computer\n\nA,1\nB,2\nNULL\nD,4\n") << Kind::Scope3
                                          << Fault::BadChannelLine << 5;
    QTest::newRow("object field beyond 32 bits") << QByteArray("Computer\n\nA,1\nB,2\nC,4294967296\nD,4\n")
                                                 << Kind::Scope3 << Fault::BadChannelLine << 5;
    QTest::newRow("object field negative") << QByteArray("Computer\n\nA,-1\nB,2\nC,3\nD,4\n") << Kind::Scope3
                                           << Fault::BadChannelLine << 3;
    QTest::newRow("sample x") << minimalFile("Computer", "1,2,3,4\n5,x,7,8\n") << Kind::Scope3 << Fault::BadSample
                              << 8;
    QTest::newRow("sample 1e999") << minimalFile("Computer", "1e999,2,3,4\n") << Kind::Scope3 << Fault::BadSample
                                  << 7;
    QTest::newRow("sample inf") << minimalFile("Computer", "1,2,3,inf\n") << Kind::Scope3 << Fault::BadSample << 7;
    QTest::newRow("sample nan") << minimalFile("Computer", "1,nan,3,4\n") << Kind::Scope3 << Fault::BadSample << 7;
    // As doubles this text and 9223372036854775807 are the same number, 2^63, yet the smaller one
    // has to be read back in the write test. The range check therefore cannot rest on the
    // converted double alone.
    QTest::newRow("sample beyond 64 bits") << minimalFile("Computer", "1,2,9223372036854775808,4\n")
                                           << Kind::Scope3 << Fault::BadSample << 7;
    // An absent field is not the same as an empty one, even in a .scope3 file: "5,6" has no third
    // and fourth field although channels 3 and 4 go on in the next row. The line named is that of
    // the short row, 8, not the one where the samples resume.
    QTest::newRow("missing fields in the middle of a channel")
        << minimalFile("Computer", "1,2,3,4\n5,6\n9,10,11,12\n") << Kind::Scope3 << Fault::BadSample << 8;
    QTest::newRow(".scope empty field in the middle of a channel")
        << minimalFile("4,1000", ",2,,\n1,3,,\n") << Kind::Scope << Fault::BadSample << 7;
    QTest::newRow(".scope sample x") << minimalFile("4,1000", "x,,,\n") << Kind::Scope << Fault::BadSample << 7;

    QByteArray junk;
    // The factor 7919 is odd, so the sequence runs through all 256 byte values before repeating,
    // 16 times in 4096 bytes. NULs, commas and both line break characters are thus among them, and
    // the junk is the same in each run.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919 + 13) % 256));
    // Fault::Ok here: refused, whichever check finds it first.
    QTest::newRow("binary junk") << junk << Kind::Scope3 << Fault::Ok << 0;
    QTest::newRow("binary junk as .scope") << junk << Kind::Scope << Fault::Ok << 0;
    QTest::newRow("a line of NULs") << QByteArray(300, '\0') << Kind::Scope3 << Fault::Ok << 0;
    // A NUL byte refuses the whole file naming its line: the text is never cut there.
    const QByteArray nul(1, '\0');
    QTest::newRow("NUL in a field of the last row")
        << minimalFile("Computer", "1,2,3,4\n5,6,7,8\n9,1" + nul + "0,11,12\n") << Kind::Scope3 << Fault::NulByte << 9;
    QTest::newRow("NUL in a channel label, CR LF")
        << QByteArray("Computer\r\n\r\nA") + nul + "B,1\r\nB,2\r\nC,3\r\nD,4\r\n1,2,3,4\r\n" << Kind::Scope3
        << Fault::NulByte << 3;
    QTest::newRow("NUL after the last line break") << minimalFile("4,1000") + nul << Kind::Scope << Fault::NulByte << 8;
}

// A refused file gives its fault and the line, and nothing of the file.
void TstScopeRecording::refusedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(Kind, kind);
    QFETCH(Fault, fault);
    QFETCH(int, line);

    const ParseResult r = parse(file, kind);
    QVERIFY(!r.ok());
    if (fault != Fault::Ok) {
        QCOMPARE(int(r.fault), int(fault));
        QCOMPARE(r.line, line);
    }
    // A refusal must carry a text for the user and leave no partial data: samples and formula
    // inputs stay empty even when the fault lies in a late row, after valid lines.
    QVERIFY(!r.detail.isEmpty());
    QVERIFY(!r.record.hasSamples());
    QVERIFY(r.record.formula.isEmpty());
}

// A file at the size bound whose formula-input line takes all of it but the other lines:
// the items of block over and over (the last one cut where the bound falls).
QByteArray inputsLineFile(const QByteArray &block)
{
    const QByteArray head = "Computer\n";
    const QByteArray channels = "\nA,1\nB,2\nC,3\nD,4\n";
    // The space left for the formula line is the size bound less the 9 bytes of the head and the
    // 17 of the channel lines, so the file comes out at exactly the bound. There are no sample
    // rows, which a file may lack.
    const int lineBytes = int(kMaxFileBytes) - head.size() - channels.size();
    // Rounding the count up by one makes the repeated text at least as long as needed before it is
    // cut. A block longer than the line, such as the one item of x characters, is taken once and
    // cut, leaving no comma in it.
    QByteArray line = (block + ',').repeated(lineBytes / (block.size() + 1) + 1);
    line.truncate(lineBytes);
    return head + line + channels;
}

void TstScopeRecording::inputsLineAtBound_data()
{
    QTest::addColumn<QByteArray>("block"); // the items the line repeats
    QTest::addColumn<int>("inputs");       // the inputs taken, of the first 531 items
    QTest::addColumn<uint>("lastOD");      // the object of the last input taken
    QByteArray valid;
    // Item i has object i in hex and value i % 7, so the last object tells how far the reading
    // went: item 531 is "213(6)". A thousand items exceed the bound of 531, so no object repeats
    // among those read.
    for (int i = 1; i <= 1000; ++i)
        valid += (i > 1 ? "," : "") + QByteArray::number(i, 16) + '(' + QByteArray::number(i % 7) + ')';
    QTest::newRow("items that are no input") << QByteArray("x1(1),641003(abc),1234567(2)") << 0 << 0u;
    QTest::newRow("\"0\" items") << QByteArray("0") << 0 << 0u;
    QTest::newRow("valid items") << valid << 531 << 531u;
    // The bound counts items read, not inputs taken: of 531 items every third is valid, which
    // gives 177. All 177 name the same object, so repeated objects are kept as separate entries.
    QTest::newRow("no input, \"0\" and valid by turns") << QByteArray("x(1),0,641003(5)") << 177 << 0x641003u;
    QTest::newRow("one item filling the line") << QByteArray(int(kMaxFileBytes), 'x') << 0 << 0u;
}

// A formula-input line that fills a file at the size bound: no more items read than the
// bound given (the objects the dictionary names), and what is left out told in one short
// note, whatever its kind and amount.
void TstScopeRecording::inputsLineAtBound()
{
    QFETCH(QByteArray, block);
    QFETCH(int, inputs);
    QFETCH(uint, lastOD);
    const QByteArray file = inputsLineFile(block);
    QCOMPARE(file.size(), int(kMaxFileBytes));
    const ParseResult r = parse(file, Kind::Scope3, 531);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(r.record.formula.size(), inputs);
    // The list is empty in the cases that yield no input, and constLast() must not be called on an
    // empty list.
    if (inputs > 0)
        QCOMPARE(r.record.formula.constLast().od, lastOD);
    QCOMPARE(r.notes.size(), 1);
    QVERIFY2(r.notes.at(0).size() < 300, qPrintable(r.notes.at(0).left(300)));
    // The last channel line follows the huge formula line, so its label shows that stopping early
    // at the item bound does not lose the place in the file.
    QCOMPARE(r.record.channels[3].label, QString("D"));
}

// A file past the size bound is refused before it is read; one at the bound is read.
void TstScopeRecording::fileSizeBound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("big.scope3");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(minimalFile("Computer")) > 0);
    file.close();
    // The small file has to be read successfully first; otherwise the later refusal could come
    // from its content instead of its size.
    QVERIFY(parseFile(path).ok());
    // Sparse: the size without the bytes.
    QVERIFY(QFile::resize(path, kMaxFileBytes + 1));
    const ParseResult r = parseFile(path);
    QCOMPARE(int(r.fault), int(Fault::TooLarge));
    QVERIFY(!r.record.hasSamples());
    QCOMPARE(int(parseFile(dir.filePath("missing.scope3")).fault), int(Fault::Unreadable));
}

void TstScopeRecording::rowBound_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("lastLineBreak");
    QTest::newRow("at the bound") << QByteArray("7") << kMaxRows << true;
    QTest::newRow("at the bound, no last line break") << QByteArray("7") << kMaxRows << false;
    // With the line feed added by the test each row is ",7" and CR LF. Channel 1 then has an empty
    // field in all rows while channel 2 is full.
    QTest::newRow("at the bound, CR LF, gaps") << QByteArray(",7\r") << kMaxRows << true;
    QTest::newRow("a row past the bound") << QByteArray("7") << kMaxRows + 1 << true;
    QTest::newRow("a row past the bound, no last line break") << QByteArray("7") << kMaxRows + 1 << false;
}

// As many sample rows as the scope opens are read, each where it stands; one more refuses
// the file naming the first row past the bound.
void TstScopeRecording::rowBound()
{
    QFETCH(QByteArray, row);
    QFETCH(int, rows);
    QFETCH(bool, lastLineBreak);
    QByteArray file = minimalFile("Computer", "");
    // Reserving the final size up front avoids growing the array again and again while the rows
    // are appended.
    file.reserve(file.size() + rows * (row.size() + 1));
    for (int i = 0; i < rows; ++i)
        file += row + '\n';
    // Removes the final line feed but not the row, so the row count must be the same with or
    // without a last line break, both at the bound and one past it.
    if (!lastLineBreak)
        file.chop(1);
    const ParseResult r = parse(file, Kind::Scope3);
    if (rows > kMaxRows) {
        QCOMPARE(int(r.fault), int(Fault::TooManyRows));
        QCOMPARE(r.line, 6 + kMaxRows + 1);
        QVERIFY(!r.record.hasSamples());
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.detail));
    const int channel = row.startsWith(',') ? 1 : 0;
    QCOMPARE(r.record.samples[channel].size(), rows);
    QCOMPARE(r.record.samples[channel].constLast(), 7.0);
    if (channel == 1)
        QVERIFY(r.record.samples[0].isEmpty()); // empty fields to the end: no sample
}

// ".scope": two fields in line 1, the values of the five fixed inputs in line 2 (a sixth is
// not read, one that is not a number lists its key without a value).
void TstScopeRecording::legacyFile()
{
    const ParseResult r =
        parse("4,1000\n100,200,x,-4,5.5,6\nA,1\nNULL,2\nC,3\nD,4\n1.9,2,3,4\n", Kind::Scope);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(r.record.kind, Kind::Scope);
    QCOMPARE(r.record.trigger.sampleTime, QString("4"));
    QCOMPARE(r.record.trigger.samples, QString("1000"));
    const QList<FormulaInput> expected{{0x641003, "100", true},
                                       {0x651003, "200", true},
                                       {0x304007, "", false},
                                       {0x60F613, "-4", true},
                                       {0x60F611, "5.5", true}};
    QCOMPARE(r.record.formula, expected);
    QCOMPARE(r.notes.size(), 1);
    // None of the five a number: told once.
    const ParseResult noNumbers = parse("4,1000\nx,y,,(1),z\nA,1\nB,2\nC,3\nD,4\n", Kind::Scope);
    QVERIFY(noNumbers.ok());
    QCOMPARE(noNumbers.record.formula.size(), 5);
    QCOMPARE(noNumbers.notes.size(), 1);
    // A channel labelled NULL counts as off even though its line names object 2; the label
    // decides, not the object number.
    QVERIFY(!r.record.channels[1].isOn());
    QVERIFY(r.record.channels[2].isOn());
    // Reading keeps the fraction; cutting to an integer happens when a record is written.
    QCOMPARE(r.record.samples[0], QVector<double>{1.9});

    // Fewer than five values: the keys are all listed.
    const ParseResult shortLine = parse("4,1000\n100\nA,1\nB,2\nC,3\nD,4\n", Kind::Scope);
    QVERIFY(shortLine.ok());
    QCOMPARE(shortLine.record.formula.size(), 5);
    QVERIFY(shortLine.record.formula.at(0).hasValue);
    QVERIFY(!shortLine.record.formula.at(4).hasValue);
}

void TstScopeRecording::kindBySuffix()
{
    // The suffix is compared without regard to case, and just the last one counts. Whatever is not
    // .scope is treated as .scope3, as "a.scope.bak" shows.
    QCOMPARE(kindForPath("/tmp/a.scope"), Kind::Scope);
    QCOMPARE(kindForPath("/tmp/a.SCOPE"), Kind::Scope);
    QCOMPARE(kindForPath("/tmp/a.scope3"), Kind::Scope3);
    QCOMPARE(kindForPath("/tmp/a.scope.bak"), Kind::Scope3);
}

void TstScopeRecording::refusalTexts()
{
    // The text depends on the kind alone, whatever fault was found, and is compared in full, so a
    // change of wording has to be made here as well.
    QCOMPARE(refusalText(Kind::Scope), QString("The scope file is not compatible. Please check!"));
    QCOMPARE(refusalText(Kind::Scope3),
             QString("The scope3 file is not compatible. Please use version 1.0.4 beta or earlier to open it!"));
}

// Runs the tests with a QCoreApplication, so no display or GUI platform plugin is needed.
QTEST_GUILESS_MAIN(TstScopeRecording)
#include "tst_scoperecording.moc"
