/*
 * Drives one Global instance through typed writes, poll starts, re-reads, resends and settings
 * files, with two fake engines in place of the serial and the CAN link. Before each test and each
 * data row, init() puts back an open RS232 link in normal mode, short poll lists, an empty write
 * queue and empty engine records. A test then sets further state straight in the members of g,
 * calls the method under test and compares the queue, the recorded requests or the members. The
 * dictionary, the locale and the language outlive a test, so tests that change them put them back
 * themselves. The settings tests write ini files under ./sys and then call the loader.
 */
#include "core/global.h"
#include "tests/core/tst_global_fixture.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testworkdir.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

using Request = FakeEngine::Request;
// Test data columns pass through Qt's meta-type system, which has to know the column type; the
// listA columns below are of this one.
Q_DECLARE_METATYPE(QList<uint>)

namespace {
// A read is recorded under the kind Write, with 0x40 in the third field and 0 in the last, so the
// kind alone does not show that it is a read.
Request read(uint od) { return Request{Request::Write, od, 0x40, 0}; }
Request selectA() { return Request{Request::SelectListA, 0, 0, 0}; }
// The start number travels in the last field, so comparing requests also checks which start they
// belong to.
Request readFormulaInputs(quint32 start) { return Request{Request::ReadFormulaInputs, 0, 0, start}; }
// The fill constructor of QVector makes n equal requests. For n = 0 the list is empty, which lets
// a row state that an engine got nothing.
QList<Request> resends(int n) { return QList<Request>() << QVector<Request>(n, Request{Request::Resend, 0, 0, 0}).toList(); }

// Replaces the file at path. The bytes go out unchanged because Text mode is not set, so "\r\n"
// and UTF-8 sequences reach the loader as written. The file is closed when f goes out of scope,
// before the caller loads it. A failed QVERIFY leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The core dictionary with units that scale by ten, as the torque and current objects'
// do, and one that turns the sign.
QList<TestObject> objectsWithRanges()
{
    QList<TestObject> objects = testObjects();
    // The first formula turns the raw value into the shown one, the second the typed value into
    // the raw one: 3276.7 % becomes 32767.
    objects.append({"2010", "00", "Integer16", "RW", "[DEC %](N)/10\n[% DEC](N)*10"});
    objects.append({"2011", "00", "Unsigned16", "RW", "[DEC %](N)/10\n[% DEC](N)*10"});
    // Both directions negate, so the raw bounds -32768 and 32767 show as 32768 and -32767, with
    // the smaller one last.
    objects.append({"2012", "00", "Integer16", "RW", "[DEC neg](0-N)\n[neg DEC](0-N)"});
    return objects;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row. The tests use Global's m_
// members directly, so renaming one of them or changing its type has to be followed here.
class TstGlobal : public QObject
{
    Q_OBJECT
private:
    // Owned here: created in initTestCase() and deleted in cleanupTestCase().
    TestWorkDir *m_dir = nullptr;
    // Global holds pointers to these two members from initTestCase() until cleanupTestCase() takes
    // them back, so they must live that long.
    FakeEngine m_serial;
    FakeEngine m_can;
    // Comes from Global::instance() and is not deleted here.
    Global *g = nullptr;

    // Each successful takeWrite() removes one entry, so the loop ends with an empty queue. The
    // null arguments drop the object and its value.
    void clearQueue()
    {
        while (g->takeWrite(nullptr, nullptr)) {
        }
    }

private slots:
    void initTestCase()
    {
        m_dir = new TestWorkDir(false);
        QVERIFY(m_dir->isValid());
        // QFile does not create missing directories, so writeFile() would fail on ./sys/...
        // without this one.
        QVERIFY(QDir().mkpath(QStringLiteral("sys")));
        // The overrides come before the call of instance() below, so whatever the construction
        // takes from them already has the test's values. The short delay also keeps reRead()
        // quick, as that test waits four times reReadDelayMs().
        Global::setLocaleNameOverride(QStringLiteral("en_US"));
        Global::setReReadDelayOverride(5);
        g = Global::instance();
        // The extended dictionary is needed by the % and neg rows of writeRange, which use objects
        // 0x201000 to 0x201200.
        QVERIFY(loadTestDictionary(objectsWithRanges()));
        g->setSerialEngine(&m_serial);
        g->setCanEngine(&m_can);
    }
    void cleanupTestCase()
    {
        // The timer is stopped before the engines are taken away. The engines are members of this
        // test object, so g must not keep pointers to them after it is gone.
        g->stopConnectCheck();
        g->setSerialEngine(nullptr);
        g->setCanEngine(nullptr);
        delete m_dir;
    }
    // Qt Test calls this before each test function and before each data row, so rows do not see
    // each other's queue, requests or link state.
    void init()
    {
        // updateFormulaODValue() leaves the connect timer running, while initialState() and
        // reRead() check that it is stopped.
        g->stopConnectCheck();
        // insertWriteOD() refuses any value while the link is not open, so the write tests depend
        // on this state.
        g->m_connectionState = Opened;
        g->m_connectionType = RS232;
        g->m_protocolMode = NormalMode;
        {
            // The poll lists are changed under the spin lock. The inner block releases it before
            // clearQueue() calls back into g.
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListA = {0x200000, 0x200100};
            g->m_pollListB = {0x200200};
        }
        // A row that queued a value leaves it there, and the tests compare the whole queue, so a
        // leftover would fail the next row.
        clearQueue();
        m_serial.clear();
        m_can.clear();
    }

    // Declared first, so no other test has run before it. init() has, so the stopped timer below
    // is also the result of its stopConnectCheck().
    void initialState()
    {
        // Fields that the construction sets; the dictionary load ran since.
        QCOMPARE(g->m_scopeODList, QList<uint>({0, 0, 0, 0}));
        QCOMPARE(g->m_abortCodeNames.size(), 20);
        QVERIFY(g->m_connectTimer);
        QVERIFY(!g->m_connectTimer->isActive());
        // Atomic members are read with load() so that QCOMPARE gets a plain value of the expected
        // type.
        QCOMPARE(g->m_isScopeSingle.load(), true);
        QCOMPARE(g->m_errorWord1.load(), 0x0FFFFFFFu);
        QCOMPARE(g->m_maskWord2.load(), 0x10000u);
    }

    // Conversion of the typed text into the raw value to write, and the refusals.
    void insertWriteOD_data()
    {
        // The value column counts only in rows with queued true; refused rows carry 0 as a filler.
        // Negative numbers are expected as 32-bit two's complement, so -5 is 0x100000000 - 5 =
        // 0xFFFFFFFB.
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<uint>("value");
        QTest::newRow("DEC negative") << 0x200500u << "-5" << "DEC" << true << 0xFFFFFFFBu;
        QTest::newRow("DEC zero") << 0x200500u << "0" << "DEC" << true << 0u;
        QTest::newRow("DEC zeros") << 0x200500u << "000" << "DEC" << true << 0u;
        // An empty text counts as 0 in DEC and in HEX, while a text of blanks alone is refused in
        // both.
        QTest::newRow("DEC empty") << 0x200500u << "" << "DEC" << true << 0u;
        QTest::newRow("DEC leading zeros") << 0x200500u << "007" << "DEC" << true << 7u;
        QTest::newRow("DEC sign keeps zeros") << 0x200500u << "-007" << "DEC" << true << 0xFFFFFFF9u;
        // 0x200200 is unsigned and 0x200500 signed, both of 32 bits. The next rows take each
        // type's outer bound and the number just past it.
        QTest::newRow("DEC unsigned max") << 0x200200u << "4294967295" << "DEC" << true << 0xFFFFFFFFu;
        QTest::newRow("DEC signed min") << 0x200500u << "-2147483648" << "DEC" << true << 0x80000000u;
        QTest::newRow("DEC too big") << 0x200200u << "4294967296" << "DEC" << false << 0u;
        QTest::newRow("DEC too small") << 0x200500u << "-2147483649" << "DEC" << false << 0u;
        QTest::newRow("DEC letters") << 0x200500u << "12a" << "DEC" << false << 0u;
        QTest::newRow("DEC fraction") << 0x200500u << "0.5" << "DEC" << false << 0u;
        QTest::newRow("HEX") << 0x200100u << "00FF" << "HEX" << true << 0xFFu;
        QTest::newRow("HEX 0x prefix") << 0x200100u << "0x1F" << "HEX" << true << 0x1Fu;
        // HEX drops blanks between digits, so "1 00" is 0x100. DEC and the formula units refuse a
        // blank inside the number.
        QTest::newRow("HEX blanks") << 0x200100u << "1 00" << "HEX" << true << 0x100u;
        QTest::newRow("HEX 32 bits") << 0x200200u << "FFFFFFFF" << "HEX" << true << 0xFFFFFFFFu;
        QTest::newRow("HEX empty") << 0x200100u << "" << "HEX" << true << 0u;
        QTest::newRow("HEX 0X prefix") << 0x200100u << "0X1F" << "HEX" << true << 0x1Fu;
        QTest::newRow("HEX prefix alone") << 0x200100u << "0x" << "HEX" << false << 0u;
        QTest::newRow("HEX blanks alone") << 0x200100u << "   " << "HEX" << false << 0u;
        QTest::newRow("HEX prefix and blanks") << 0x200100u << "0x  " << "HEX" << false << 0u;
        QTest::newRow("HEX tab alone") << 0x200100u << "\t" << "HEX" << false << 0u;
        QTest::newRow("HEX letters") << 0x200100u << "GG" << "HEX" << false << 0u;
        QTest::newRow("HEX too long") << 0x200200u << "100000000" << "HEX" << false << 0u;
        // The first character goes into the lowest byte: 'A' is 0x41 and 'B' is 0x42, which gives
        // 0x4241.
        QTest::newRow("ASCII") << 0x200200u << "AB" << "ASCII" << true << 0x4241u;
        QTest::newRow("ASCII four") << 0x200200u << "ABCD" << "ASCII" << true << 0x44434241u;
        QTest::newRow("ASCII longer than the object") << 0x200200u << "ABCDE" << "ASCII" << false << 0u;
        // Zeros in front are characters here, not padding: '0' is 0x30 in the low byte and 'A' is
        // 0x41 above it, so 0x4130.
        QTest::newRow("ASCII keeps leading 0") << 0x200200u << "0A" << "ASCII" << true << 0x4130u;
        QTest::newRow("ASCII Latin-1") << 0x200200u << QString(QChar(0xE9)) << "ASCII" << true << 0xE9u;
        // Each character has one byte, and U+4E2D does not fit one, so the text is refused rather
        // than cut or replaced.
        QTest::newRow("ASCII beyond Latin-1") << 0x200200u << QString(QChar(0x4E2D)) << "ASCII" << false << 0u;
        QTest::newRow("unit DEC key") << 0x200700u << "0.7" << "rpm" << true << 7u;
        // Object 0x200700 multiplies rpm by ten, and the product is rounded with halves going up,
        // towards plus infinity. 1.25 gives 12.5 and then 13; -1.25 gives -12.5 and then -12
        // (0xFFFFFFF4); -1.26 gives -12.6 and then -13 (0xFFFFFFF3).
        QTest::newRow("unit half up") << 0x200700u << "1.25" << "rpm" << true << 13u;
        QTest::newRow("unit negative half") << 0x200700u << "-1.25" << "rpm" << true << 0xFFFFFFF4u;
        QTest::newRow("unit negative below half") << 0x200700u << "-1.26" << "rpm" << true << 0xFFFFFFF3u;
        // Rounding comes after the formula: 0.5 * 10 = 5. Rounding the typed value first would
        // give 0 or 10.
        QTest::newRow("unit .5 reaches the formula") << 0x200700u << "0.5" << "rpm" << true << 5u;
        QTest::newRow("unit zeros") << 0x200700u << "00" << "rpm" << true << 0u;
        QTest::newRow("unit key alone") << 0x200A00u << "7" << "half" << true << 14u;
        // Without an expression for the unit the number goes out unscaled, with the same rounding:
        // 12.5 becomes 13, -12.5 becomes -12 and -12.6 becomes -13.
        QTest::newRow("no expression 12.5") << 0x200100u << "12.5" << "mm" << true << 13u;
        QTest::newRow("no expression -12.5") << 0x200500u << "-12.5" << "mm" << true << 0xFFFFFFF4u;
        QTest::newRow("no expression -12.6") << 0x200500u << "-12.6" << "mm" << true << 0xFFFFFFF3u;
        // The exponent form is a number too: 1e2 is 100, times ten is 1000.
        QTest::newRow("unit exponent") << 0x200700u << "1e2" << "rpm" << true << 1000u;
        QTest::newRow("unit error text") << 0x200700u << "abc" << "rpm" << false << 0u;
        // The formula runs in a script engine, so the typed text has to be a plain number before
        // it gets there. Otherwise "2*3" would be worked out and written instead of refused.
        QTest::newRow("unit script, not a number") << 0x200700u << "x=5" << "rpm" << false << 0u;
        QTest::newRow("unit expression, not a number") << 0x200700u << "2*3" << "rpm" << false << 0u;
        QTest::newRow("unit syntax error") << 0x200700u << "12a" << "rpm" << false << 0u;
        // The text -4 is a valid number; what stops it is the result of the formula, so the result
        // needs its own check.
        QTest::newRow("unit NaN") << 0x200B00u << "-4" << "sq" << false << 0u;
        QTest::newRow("unit infinite") << 0x200700u << "1e400" << "rpm" << false << 0u;
        // 1e9 rpm is 10000000000 raw, beyond the 2147483647 that the signed 32-bit object holds.
        QTest::newRow("unit out of range") << 0x200700u << "1e9" << "rpm" << false << 0u;
        QTest::newRow("unit input never read") << 0x200800u << "5" << "mA" << false << 0u;
        // A typed value is the decimal number it reads as, in a formula unit as in DEC (the
        // script engine would read a leading zero as octal), and without the blanks beside it.
        QTest::newRow("unit -010") << 0x200700u << "-010" << "rpm" << true << quint32(-100);
        // Read as octal, 010 would be 8 and give 80; read as decimal it is 10 and gives 100.
        QTest::newRow("unit +010") << 0x200700u << "+010" << "rpm" << true << 100u;
        QTest::newRow("unit -0010") << 0x200700u << "-0010" << "rpm" << true << quint32(-100);
        QTest::newRow("unit 010") << 0x200700u << "010" << "rpm" << true << 100u;
        // 011 tells the two readings apart as well: decimal gives -110, octal would give -90.
        QTest::newRow("unit -011") << 0x200700u << "-011" << "rpm" << true << quint32(-110);
        QTest::newRow("unit -010.5") << 0x200700u << "-010.5" << "rpm" << true << quint32(-105);
        QTest::newRow("unit blank after") << 0x200700u << "12 " << "rpm" << true << 120u;
        QTest::newRow("unit blank before") << 0x200700u << " 12" << "rpm" << true << 120u;
        QTest::newRow("unit tab after") << 0x200700u << "12\t" << "rpm" << true << 120u;
        QTest::newRow("unit blank and -010") << 0x200700u << " -010 " << "rpm" << true << quint32(-100);
        // Blanks and tabs are ignored only at the ends of a number. Blanks alone leave no number,
        // and a blank between digits does not join them.
        QTest::newRow("unit blanks alone") << 0x200700u << "  " << "rpm" << false << 0u;
        QTest::newRow("unit blank inside") << 0x200700u << "1 2" << "rpm" << false << 0u;
        // The same spellings in DEC, where no factor applies: -010 is -10, not -100 as in rpm.
        QTest::newRow("DEC -010") << 0x200500u << "-010" << "DEC" << true << quint32(-10);
        QTest::newRow("DEC +010") << 0x200500u << "+010" << "DEC" << true << 10u;
        QTest::newRow("DEC -0010") << 0x200500u << "-0010" << "DEC" << true << quint32(-10);
        QTest::newRow("DEC 010") << 0x200500u << "010" << "DEC" << true << 10u;
        QTest::newRow("DEC blank after") << 0x200500u << "12 " << "DEC" << true << 12u;
        QTest::newRow("DEC blank before") << 0x200500u << " 12" << "DEC" << true << 12u;
        QTest::newRow("DEC tab after") << 0x200500u << "12\t" << "DEC" << true << 12u;
        QTest::newRow("DEC blanks alone") << 0x200500u << "  " << "DEC" << false << 0u;
        QTest::newRow("DEC blank inside") << 0x200500u << "1 2" << "DEC" << false << 0u;
        // The last two rows have a valid number and fail because of the object: one has no write
        // command, the other is not in the dictionary.
        QTest::newRow("string object") << 0x200600u << "5" << "DEC" << false << 0u;
        QTest::newRow("unknown object") << 0x7FFF00u << "5" << "DEC" << false << 0u;
    }
    void insertWriteOD()
    {
        QFETCH(uint, od);
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(bool, queued);
        QFETCH(uint, value);
        QCOMPARE(g->insertWriteOD(od, text, unit), queued);
        const QList<QPair<uint, quint32>> expected = queued ? QList<QPair<uint, quint32>>{{od, value}}
                                                            : QList<QPair<uint, quint32>>{};
        // Compares the whole queue, so a refused value must leave it empty and an accepted one
        // must add exactly one entry.
        QCOMPARE(g->pendingWrites(), expected);
    }

    // After the unit conversion a value is written only when it fits the object's data
    // type; otherwise nothing is queued and the user is told why: the object, the value
    // typed and the object's range in the unit typed.
    void writeRange_data()
    {
        // The value column has a meaning only where refusal is empty; the other rows hold 0 there.
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("refusal"); // empty: queued
        const auto object = [](uint od) {
            // Six hexadecimal digits padded with zeros, in upper case. The single argument below
            // fills both places, so 0x200000 gives "Object_200000 (200000)".
            const QString key = QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper();
            return QStringLiteral("Object_%1 (%1)").arg(key);
        };
        // The text typed appears in the message exactly as typed, and the bounds appear in the
        // unit typed, not as raw values.
        const auto range = [&object](uint od, const QString &typed, const QString &unit, const QString &low,
                                     const QString &high) {
            // The five texts go into one arg() call, which replaces the markers in a single pass.
            // Chained calls would scan inserted text again, and here the unit itself can be "%".
            return QStringLiteral("%1: %2 %3 is out of range. The object takes %4 to %5 %3.")
                .arg(object(od), typed, unit, low, high);
        };
        // Each type at its bounds and one past them.
        QTest::newRow("U8 min") << 0x200000u << "0" << "DEC" << 0u << "";
        QTest::newRow("U8 max") << 0x200000u << "255" << "DEC" << 255u << "";
        QTest::newRow("U8 max+1") << 0x200000u << "256" << "DEC" << 0u << range(0x200000, "256", "DEC", "0", "255");
        QTest::newRow("U8 -1") << 0x200000u << "-1" << "DEC" << 0u << range(0x200000, "-1", "DEC", "0", "255");
        QTest::newRow("U16 max") << 0x200100u << "65535" << "DEC" << 0xFFFFu << "";
        QTest::newRow("U16 max+1") << 0x200100u << "65536" << "DEC" << 0u
                                   << range(0x200100, "65536", "DEC", "0", "65535");
        QTest::newRow("U16 -1") << 0x200100u << "-1" << "DEC" << 0u << range(0x200100, "-1", "DEC", "0", "65535");
        // With all 32 bits set this value would be -1 if it were taken as signed.
        QTest::newRow("U32 max, not read as signed") << 0x200200u << "4294967295" << "DEC" << 0xFFFFFFFFu << "";
        QTest::newRow("U32 max+1") << 0x200200u << "4294967296" << "DEC" << 0u
                                   << range(0x200200, "4294967296", "DEC", "0", "4294967295");
        QTest::newRow("U32 -5") << 0x200200u << "-5" << "DEC" << 0u
                                << range(0x200200, "-5", "DEC", "0", "4294967295");
        // Negative values of narrow types are queued sign-extended to 32 bits: -128 is 0xFFFFFF80
        // and not 0x80. The same holds for -32768 below, 0xFFFF8000.
        QTest::newRow("I8 min") << 0x200300u << "-128" << "DEC" << 0xFFFFFF80u << "";
        QTest::newRow("I8 max") << 0x200300u << "127" << "DEC" << 127u << "";
        QTest::newRow("I8 min-1") << 0x200300u << "-129" << "DEC" << 0u
                                  << range(0x200300, "-129", "DEC", "-128", "127");
        QTest::newRow("I8 max+1") << 0x200300u << "128" << "DEC" << 0u << range(0x200300, "128", "DEC", "-128", "127");
        QTest::newRow("I16 min") << 0x200400u << "-32768" << "DEC" << 0xFFFF8000u << "";
        QTest::newRow("I16 max") << 0x200400u << "32767" << "DEC" << 32767u << "";
        QTest::newRow("I16 min-1") << 0x200400u << "-32769" << "DEC" << 0u
                                   << range(0x200400, "-32769", "DEC", "-32768", "32767");
        QTest::newRow("I16 max+1") << 0x200400u << "32768" << "DEC" << 0u
                                   << range(0x200400, "32768", "DEC", "-32768", "32767");
        QTest::newRow("I32 min") << 0x200500u << "-2147483648" << "DEC" << 0x80000000u << "";
        QTest::newRow("I32 max") << 0x200500u << "2147483647" << "DEC" << 0x7FFFFFFFu << "";
        QTest::newRow("I32 min-1") << 0x200500u << "-2147483649" << "DEC" << 0u
                                   << range(0x200500, "-2147483649", "DEC", "-2147483648", "2147483647");
        QTest::newRow("I32 max+1") << 0x200500u << "2147483648" << "DEC" << 0u
                                   << range(0x200500, "2147483648", "DEC", "-2147483648", "2147483647");
        // Beyond 32 bits, and beyond 64: refused in words, not dropped silently.
        QTest::newRow("DEC beyond 32 bits") << 0x200200u << "99999999999" << "DEC" << 0u
                                            << range(0x200200, "99999999999", "DEC", "0", "4294967295");
        // The text is too long for a 64-bit integer, yet it is still reported as a whole number
        // out of range, with its digits unchanged.
        QTest::newRow("DEC beyond 64 bits") << 0x200500u << "99999999999999999999999" << "DEC" << 0u
                                            << range(0x200500, "99999999999999999999999", "DEC", "-2147483648",
                                                     "2147483647");
        QTest::newRow("DEC words") << 0x200500u << "12a" << "DEC" << 0u
                                   << object(0x200500) + ": \"12a\" is not a whole number.";
        // HEX fits the object's width (a signed object takes its bit pattern).
        QTest::newRow("HEX U8 max") << 0x200000u << "FF" << "HEX" << 0xFFu << "";
        // HEX bounds are padded to the object's width, two digits per byte: 00 to FF for one byte,
        // 0000 to FFFF for two.
        QTest::newRow("HEX U8 too wide") << 0x200000u << "100" << "HEX" << 0u
                                         << range(0x200000, "100", "HEX", "00", "FF");
        QTest::newRow("HEX U16 too wide") << 0x200100u << "0x1FFFF" << "HEX" << 0u
                                          << range(0x200100, "0x1FFFF", "HEX", "0000", "FFFF");
        // A bit pattern is not sign-extended: FFFF stays 0x0000FFFF, although the object is
        // signed.
        QTest::newRow("HEX I16 pattern") << 0x200400u << "FFFF" << "HEX" << 0xFFFFu << "";
        QTest::newRow("HEX U32 max") << 0x200200u << "FFFFFFFF" << "HEX" << 0xFFFFFFFFu << "";
        QTest::newRow("HEX U32 too wide") << 0x200200u << "1FFFFFFFF" << "HEX" << 0u
                                          << range(0x200200, "1FFFFFFFF", "HEX", "00000000", "FFFFFFFF");
        // The width check goes by the value and not by the number of digits, so eight digits can
        // fit a one-byte object.
        QTest::newRow("HEX zeros in front fit") << 0x200000u << "000000FF" << "HEX" << 0xFFu << "";
        QTest::newRow("HEX words") << 0x200100u << "GG" << "HEX" << 0u
                                   << object(0x200100) + ": \"GG\" is not a hexadecimal number.";
        // A text without a digit is not 0: it is refused like any other text.
        QTest::newRow("HEX prefix alone") << 0x200100u << "0x" << "HEX" << 0u
                                          << object(0x200100) + ": \"0x\" is not a hexadecimal number.";
        // The blanks are quoted as typed, so the message must be built from the untrimmed text.
        QTest::newRow("HEX blanks alone") << 0x200100u << "  " << "HEX" << 0u
                                          << object(0x200100) + ": \"  \" is not a hexadecimal number.";
        // ASCII fits the object's width.
        QTest::newRow("ASCII U16 two") << 0x200100u << "AB" << "ASCII" << 0x4241u << "";
        QTest::newRow("ASCII U16 three")
            << 0x200100u << "ABC" << "ASCII" << 0u
            << object(0x200100) + ": \"ABC\" is longer than the 2 characters the object takes.";
        QTest::newRow("ASCII U32 five")
            << 0x200200u << "ABCDE" << "ASCII" << 0u
            << object(0x200200) + ": \"ABCDE\" is longer than the 4 characters the object takes.";
        // A unit formula that scales into and out of range; the range in the unit typed.
        QTest::newRow("% I16 max") << 0x201000u << "3276.7" << "%" << 32767u << "";
        QTest::newRow("% I16 min") << 0x201000u << "-3276.8" << "%" << 0xFFFF8000u << "";
        // The range check follows the rounding. 3276.74 gives 32767.4, which rounds to 32767 and
        // fits; 3276.75 gives 32767.5, which rounds to 32768 and does not.
        QTest::newRow("% I16 rounds into range") << 0x201000u << "3276.74" << "%" << 32767u << "";
        QTest::newRow("% I16 rounds out of range") << 0x201000u << "3276.75" << "%" << 0u
                                                   << range(0x201000, "3276.75", "%", "-3276.8", "3276.7");
        QTest::newRow("% I16 4000") << 0x201000u << "4000" << "%" << 0u
                                    << range(0x201000, "4000", "%", "-3276.8", "3276.7");
        QTest::newRow("% U16 max") << 0x201100u << "6553.5" << "%" << 0xFFFFu << "";
        // -0.04 gives -0.4, which rounds to 0 and fits an unsigned object. -0.1 in the next row
        // gives -1 and is refused.
        QTest::newRow("% U16 rounds to 0") << 0x201100u << "-0.04" << "%" << 0u << "";
        QTest::newRow("% U16 negative") << 0x201100u << "-0.1" << "%" << 0u
                                        << range(0x201100, "-0.1", "%", "0", "6553.5");
        QTest::newRow("% U16 7000") << 0x201100u << "7000" << "%" << 0u << range(0x201100, "7000", "%", "0", "6553.5");
        QTest::newRow("negative factor in range") << 0x201200u << "-32767" << "neg" << 32767u << "";
        // -32768 negated is 32768, one past the type. Converting the raw bounds swaps them, so
        // they have to be put in order again before the message reads -32767 to 32768.
        QTest::newRow("negative factor, bounds turned") << 0x201200u << "-32768" << "neg" << 0u
                                                        << range(0x201200, "-32768", "neg", "-32767", "32768");
        // Times ten this is exactly 2147483647. The next row, a tenth higher, gives 2147483648 and
        // is refused.
        QTest::newRow("rpm I32 max") << 0x200700u << "214748364.7" << "rpm" << 0x7FFFFFFFu << "";
        QTest::newRow("rpm I32 max+1") << 0x200700u << "214748364.8" << "rpm" << 0u
                                       << range(0x200700, "214748364.8", "rpm", "-214748364.8", "214748364.7");
        QTest::newRow("object without a write command") << 0x200600u << "5" << "DEC" << 0u
                                                        << object(0x200600) + " cannot be written.";
    }
    void writeRange()
    {
        QFETCH(uint, od);
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(uint, value);
        QFETCH(QString, refusal);
        // writeRefusal() only judges the value and queues nothing. It must give the same answer as
        // insertWriteOD() below, or a check made in advance would disagree with the write itself.
        QCOMPARE(g->writeRefusal(od, text, unit), refusal);
        // The marker shows that the message is set in both cases: to the reason on a refusal and
        // to an empty text when the value is queued.
        QString told = QStringLiteral("untouched");
        QCOMPARE(g->insertWriteOD(od, text, unit, &told), refusal.isEmpty());
        QCOMPARE(told, refusal);
        const QList<QPair<uint, quint32>> expected = refusal.isEmpty() ? QList<QPair<uint, quint32>>{{od, value}}
                                                                       : QList<QPair<uint, quint32>>{};
        QCOMPARE(g->pendingWrites(), expected);
    }

    // A value typed in the units of another object (a trigger level in its source's
    // units): that object's formula converts it, the written object's type bounds it,
    // and a refusal gives the written object's range in the unit typed.
    void writeInUnitsOfAnother_data()
    {
        // od is the object written and unitOd the one whose formula converts the text. The pair
        // used here is a signed 16-bit object with the rpm unit of the signed 32-bit 0x200700.
        QTest::addColumn<uint>("od");
        QTest::addColumn<uint>("unitOd");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("refusal"); // empty: queued
        const QString i16 = QStringLiteral("Object_200400 (200400)");
        // 12.56 * 10 = 125.6, rounded to 126.
        QTest::newRow("rpm into I16") << 0x200400u << 0x200700u << "12.56" << "rpm" << 126u << "";
        QTest::newRow("rpm I16 max") << 0x200400u << 0x200700u << "3276.7" << "rpm" << 32767u << "";
        QTest::newRow("rpm beyond I16") << 0x200400u << 0x200700u << "3276.8" << "rpm" << 0u
                                        << i16 + ": 3276.8 rpm is out of range. The object takes -3276.8 to 3276.7 rpm.";
        // The product lies far beyond any integer type used here, so it has to be compared with
        // the range before it is turned into an integer.
        QTest::newRow("rpm far beyond") << 0x200400u << 0x200700u << "1e30" << "rpm" << 0u
                                        << i16 + ": 1e30 rpm is out of range. The object takes -3276.8 to 3276.7 rpm.";
        QTest::newRow("rpm not a number") << 0x200400u << 0x200700u << "fast" << "rpm" << 0u
                                          << i16 + ": \"fast\" is not a number.";
        // 32768 would fit the 32-bit object that lends the unit. It is refused because only the
        // written object's type sets the bounds.
        QTest::newRow("DEC bounded by the written object") << 0x200400u << 0x200700u << "32768" << "DEC" << 0u
                                          << i16 + ": 32768 DEC is out of range. The object takes -32768 to 32767 DEC.";
        QTest::newRow("HEX no digit") << 0x200400u << 0x200700u << "0x" << "HEX" << 0u
                                      << i16 + ": \"0x\" is not a hexadecimal number.";
        QTest::newRow("HEX too wide") << 0x200400u << 0x200700u << "10000" << "HEX" << 0u
                                      << i16 + ": 10000 HEX is out of range. The object takes 0000 to FFFF HEX.";
    }
    void writeInUnitsOfAnother()
    {
        QFETCH(uint, od);
        QFETCH(uint, unitOd);
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(uint, value);
        QFETCH(QString, refusal);
        QString told = QStringLiteral("untouched");
        QCOMPARE(g->insertWriteODInUnitsOf(od, unitOd, text, unit, &told), refusal.isEmpty());
        QCOMPARE(told, refusal);
        const QList<QPair<uint, quint32>> expected = refusal.isEmpty() ? QList<QPair<uint, quint32>>{{od, value}}
                                                                       : QList<QPair<uint, quint32>>{};
        // The entry carries the written object od; the unit's object must not show up in the
        // queue.
        QCOMPARE(g->pendingWrites(), expected);
    }

    // Without an open link the user is told that nothing was written, whatever the value;
    // the range check itself needs no link.
    void writeRefusalNeedsNoLink()
    {
        g->m_connectionState = Closed;
        QString told = QStringLiteral("untouched");
        // 256 does not fit the unsigned 8-bit object, yet the message is about the link: the link
        // is checked before the value. The valid 1 below gets the same text.
        QVERIFY(!g->insertWriteOD(0x200000, QStringLiteral("256"), QStringLiteral("DEC"), &told));
        QCOMPARE(told, QStringLiteral("No link to the drive is open: nothing was written."));
        QVERIFY(!g->insertWriteOD(0x200000, QStringLiteral("1"), QStringLiteral("DEC"), &told));
        QCOMPARE(told, QStringLiteral("No link to the drive is open: nothing was written."));
        // The link is still closed here, and 256 is reported as a refusal all the same.
        QVERIFY(!g->writeRefusal(0x200000, QStringLiteral("256"), QStringLiteral("DEC")).isEmpty());
        QCOMPARE(g->writeQueueSize(), 0);
    }

    void insertWriteODNeedsOpenLink_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("Closed") << int(Closed);
        QTest::newRow("Offline") << int(Offline);
        QTest::newRow("Error") << 3;
    }
    void insertWriteODNeedsOpenLink()
    {
        QFETCH(int, state);
        // Replaces the open state from init(), which sets it again before the next row. The value
        // 5 is valid for this object, so only the state can cause the refusal.
        g->m_connectionState = state;
        QVERIFY(!g->insertWriteOD(0x200500, QStringLiteral("5"), QStringLiteral("DEC")));
        QCOMPARE(g->writeQueueSize(), 0);
    }

    // A newer value for a queued object replaces it and moves to the back.
    void writeQueueOrder()
    {
        QVERIFY(g->insertWriteOD(0x200000, QStringLiteral("1"), QStringLiteral("DEC")));
        QVERIFY(g->insertWriteOD(0x200100, QStringLiteral("2"), QStringLiteral("DEC")));
        QVERIFY(g->insertWriteOD(0x200500, QStringLiteral("3"), QStringLiteral("DEC")));
        QVERIFY(g->insertWriteOD(0x200000, QStringLiteral("4"), QStringLiteral("DEC")));
        using Queue = QList<QPair<uint, quint32>>;
        // The second value for 0x200000 removes its first entry from the front and goes in at the
        // end, so three entries remain, not four.
        QCOMPARE(g->pendingWrites(), Queue({{0x200100, 2}, {0x200500, 3}, {0x200000, 4}}));
        uint od = 0;
        quint32 value = 0;
        // takeWrite() hands out the oldest entry and removes it, so two are left.
        QVERIFY(g->takeWrite(&od, &value));
        QCOMPARE(od, 0x200100u);
        QCOMPARE(value, 2u);
        QCOMPARE(g->writeQueueSize(), 2);
    }

    // Start of reading after a link opens: the formula inputs, read by the link's engine.
    void updateFormulaODValue_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("can");
        QTest::newRow("RS232") << int(RS232) << true << false;
        QTest::newRow("RS485") << int(RS485) << true << false;
        QTest::newRow("PeakCAN") << int(PeakCAN) << false << true;
        QTest::newRow("ZlgCAN") << int(ZlgCAN) << false << true;
        // A type that belongs to neither engine sends no request, but the mode, the start number
        // and the timer must still change as in the other rows.
        QTest::newRow("no engine") << 5 << false << false;
    }
    void updateFormulaODValue()
    {
        QFETCH(int, type);
        QFETCH(bool, serial);
        QFETCH(bool, can);
        g->m_connectionType = type;
        // Set to true first, so that the check below proves the reset.
        g->m_versionChecked = true;
        const quint32 before = g->m_formulaStart;
        g->updateFormulaODValue();
        QCOMPARE(g->m_protocolMode.load(), int(FormulaMode));
        QVERIFY(!g->m_versionChecked);
        QVERIFY(g->m_connectTimer->isActive());
        // Each start is a new one: the engine drops a start of before when it comes late.
        QCOMPARE(g->m_formulaStart.load(), before + 1);
        const QList<Request> expected{readFormulaInputs(before + 1)};
        // Both engines are compared in each row, so a request sent over the wrong link fails the
        // test as well.
        QCOMPARE(m_serial.requests(), serial ? expected : QList<Request>());
        QCOMPARE(m_can.requests(), can ? expected : QList<Request>());
    }

    // With no formula inputs, normal polling starts at once from the head of list A.
    void updateFormulaODValueWithoutInputs_data()
    {
        QTest::addColumn<QList<uint>>("listA");
        QTest::addColumn<bool>("sends");
        QTest::newRow("list A") << QList<uint>{0x200000, 0x200100} << true;
        QTest::newRow("empty list A") << QList<uint>{} << false;
    }
    void updateFormulaODValueWithoutInputs()
    {
        QFETCH(QList<uint>, listA);
        QFETCH(bool, sends);
        QList<TestObject> objects = testObjects();
        // The index depends on the order of testObjects(). The check of m_formulaODList below
        // shows whether the right object was removed.
        objects.removeAt(8); // the only object whose formula reads an input
        QVERIFY(loadTestDictionary(objects));
        QVERIFY(g->m_formulaODList.isEmpty());
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListA = listA;
        }
        // Any index but 0 will do; it lets the test see that polling goes back to the head of the
        // list.
        g->m_pollIndexA = 1;
        g->updateFormulaODValue();
        QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
        QCOMPARE(g->m_pollIndexA.load(), 0);
        QVERIFY(g->m_connectTimer->isActive());
        // List A is selected first, then its first object is read. An empty list leaves out the
        // selection too, although the timer runs.
        QCOMPARE(m_serial.requests(), sends ? QList<Request>({selectA(), read(0x200000)}) : QList<Request>());
        // init() does not load the dictionary, so the full one has to be put back here for the
        // tests that follow.
        QVERIFY(loadTestDictionary(objectsWithRanges()));
    }

    void reRead_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<uint>>("listA");
        // The larger number comes first on purpose: the re-read starts with the first entry of the
        // list, not with the lowest object.
        QTest::newRow("serial") << int(RS232) << QList<uint>{0x200100, 0x200000};
        QTest::newRow("CAN") << int(ChuangxinCAN) << QList<uint>{0x200100};
        QTest::newRow("empty list A") << int(RS232) << QList<uint>{};
    }
    void reRead()
    {
        QFETCH(int, type);
        QFETCH(QList<uint>, listA);
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListA = listA;
        }
        g->m_connectionType = type;
        // The mode and both indexes start away from their expected values, so the checks after
        // reRead() prove that it resets them at once, before the delay is over.
        g->m_protocolMode = FormulaMode;
        g->m_pollIndexA = 2;
        g->m_formulaIndex = 1;
        g->reRead();
        QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
        QCOMPARE(g->m_pollIndexA.load(), 0);
        QCOMPARE(g->m_formulaIndex.load(), 0);
        FakeEngine &engine = type == RS232 ? m_serial : m_can;
        QVERIFY(engine.requests().isEmpty()); // only after the delay
        // With an empty list the comparison below would pass at once, before the delay had run
        // out. This wait gives an unwanted request time to appear.
        QTest::qWait(Global::reReadDelayMs() * 4);
        QTRY_COMPARE(engine.requests(),
                     listA.isEmpty() ? QList<Request>() : QList<Request>({selectA(), read(listA.first())}));
        // Unlike updateFormulaODValue(), a re-read does not start the connect timer.
        QVERIFY(!g->m_connectTimer->isActive());
    }

    void resend_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("serialResends");
        QTest::addColumn<int>("canResends");
        QTest::newRow("serial") << int(RS485) << int(NormalMode) << 1 << 0;
        QTest::newRow("CAN") << int(PeakCAN) << int(FormulaMode) << 0 << 1;
        // Type 7 is neither RS232 nor RS485, and its resend goes to the CAN engine.
        // updateFormulaODValue() differs here: its unknown type reaches no engine.
        QTest::newRow("other types go to CAN") << 7 << int(NormalMode) << 0 << 1;
        // In download mode the resend is dropped on both links.
        QTest::newRow("download") << int(RS232) << int(DownloadMode) << 0 << 0;
    }
    void resend()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, serialResends);
        QFETCH(int, canResends);
        g->m_connectionType = type;
        g->m_protocolMode = mode;
        g->resend();
        QCOMPARE(m_serial.requests(), resends(serialResends));
        QCOMPARE(m_can.requests(), resends(canResends));
    }

    void abortCodeName_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 0x05040001u << "Invalid_Command";
        QTest::newRow("index") << 0x06020000u << "Invalid_Index";
        QTest::newRow("mapping") << 0x06040041u << "Cannot_Mapped";
        QTest::newRow("last") << 0x08000023u << "No_Object_Dictionary";
        // Reads this program ends itself are named; a code without a name is shown with it,
        // in eight hexadecimal digits.
        QTest::newRow("no answer in time") << 0x05040000u << "Timeout";
        QTest::newRow("toggle") << 0x05030000u << "Toggle_Bit_Error";
        QTest::newRow("text differs at each read") << 0x08000020u << "Transfer_Error";
        // Names need an exact match: this code is one above the first row's and still counts as
        // unknown.
        QTest::newRow("near miss") << 0x05040002u << "Unknown_Error (0x05040002)";
        QTest::newRow("mapping too long") << 0x06040042u << "Unknown_Error (0x06040042)";
        QTest::newRow("zero") << 0u << "Unknown_Error (0x00000000)";
        QTest::newRow("highest") << 0xFFFFFFFFu << "Unknown_Error (0xFFFFFFFF)";
    }
    void abortCodeName()
    {
        QFETCH(uint, code);
        QFETCH(QString, name);
        QCOMPARE(g->abortCodeName(code), name);
    }

    void languageSetting_data()
    {
        QTest::addColumn<QString>("locale");
        // "-" stands for a missing key, since an empty text would be a stored value.
        QTest::addColumn<QString>("stored"); // "-" = no key
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("storedAfter");
        // With en_US the result is 1 whatever is stored, and the 1 is also written back to the
        // file.
        QTest::newRow("en_US forces English") << "en_US" << "0" << 1 << "1";
        QTest::newRow("en_US without key") << "en_US" << "-" << 1 << "1";
        QTest::newRow("zh_CN English") << "zh_CN" << "1" << 1 << "1";
        QTest::newRow("zh_CN Chinese") << "zh_CN" << "0" << 0 << "0";
        // Without a key zh_CN gives 0 and writes nothing, so the key is still absent afterwards
        // and reads as an empty text.
        QTest::newRow("zh_CN no key") << "zh_CN" << "-" << 0 << "";
        // Text that is not a number counts as 0 but stays in the file as it is. A number other
        // than 0 or 1, as in the next row, leaves the language alone.
        QTest::newRow("zh_CN not a number") << "zh_CN" << "x" << 0 << "x";
        QTest::newRow("zh_CN other value keeps") << "zh_CN" << "7" << -1 << "7";
    }
    void languageSetting()
    {
        QFETCH(QString, locale);
        QFETCH(QString, stored);
        QFETCH(int, language);
        QFETCH(QString, storedAfter);
        {
            // The block ends the life of this QSettings, which writes its changes to the file
            // before the loader reads it. clear() removes what an earlier row stored.
            QSettings ini(QStringLiteral("./sys/sys.ini"), QSettings::IniFormat);
            ini.clear();
            if (stored != QLatin1String("-"))
                ini.setValue(QStringLiteral("sys/language"), stored);
        }
        Global::setLocaleNameOverride(locale);
        g->m_language = -1; // marks "left as it was"
        g->loadLanguageSetting();
        QCOMPARE(g->m_localeName, locale);
        QCOMPARE(g->m_language.load(), language);
        QSettings ini(QStringLiteral("./sys/sys.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("sys/language")).toString(), storedAfter);
        // init() does not set the locale, so the override from initTestCase() is put back here.
        Global::setLocaleNameOverride(QStringLiteral("en_US"));
    }

    void posActualOD_data()
    {
        QTest::addColumn<QStringList>("channels"); // empty: no file
        QTest::addColumn<uint>("expected");
        QTest::newRow("606400 first") << QStringList{"604100", "606400", "606300"} << 0x606400u;
        QTest::newRow("606300") << QStringList{"604100", "606300"} << 0x606300u;
        // 0x123456 is the marker set before the load; getting it back means the loader left the
        // member unchanged.
        QTest::newRow("neither") << QStringList{"604100", "606C00"} << 0x123456u;
        QTest::newRow("no file") << QStringList{} << 0x123456u;
    }
    void posActualOD()
    {
        QFETCH(QStringList, channels);
        QFETCH(uint, expected);
        // The file of the row before would still be there, and the last row needs it to be absent.
        QFile::remove(QStringLiteral("./sys/Oscilloscope.ini"));
        if (!channels.isEmpty()) {
            QSettings ini(QStringLiteral("./sys/Oscilloscope.ini"), QSettings::IniFormat);
            // The channel keys count from 1, the list from 0.
            for (int i = 0; i < channels.size(); ++i)
                ini.setValue(QStringLiteral("channel/%1").arg(i + 1), channels.at(i));
        }
        g->m_posActualOD = 0x123456;
        g->loadPosActualOD();
        QCOMPARE(g->m_posActualOD.load(), expected);
        // init() does not reset this member, so the marker must not stay behind for later tests.
        g->m_posActualOD = 0x606300;
    }

    void digitIOSettings()
    {
        // Each line tests one rule. A name before any header counts as an input, codes are
        // hexadecimal with or without 0x, and a line without a slash is skipped, as is a third
        // field. "\r\n" endings are accepted. A second [DigitIN] after [DigitOUT] does not switch
        // back, so Brake is an output.
        writeFile(QStringLiteral("./sys/DigitIOSettings_EN.ini"),
                  "Early/1\n"
                  "[DigitIN]\n"
                  "Enable/0x10\n"
                  "\n"
                  "no code here\n"
                  "Enable/20\n"
                  "Three/3/ignored\n"
                  "[DigitOUT]\r\n"
                  "Ready/2\r\n"
                  "[DigitIN]\n"
                  "Brake/A\n");
        // The name is given as UTF-8 bytes. A \x escape takes in the hexadecimal digits that
        // follow it, and the slash ends the last one before the 4.
        writeFile(QStringLiteral("./sys/DigitIOSettings_CN.ini"), "[DigitIN]\n\xE4\xBD\xBF\xE8\x83\xBD/4\n");

        // Language 1 loads the _EN file and 0 the _CN file.
        g->m_language = 1;
        g->loadDigitIOSettings();
        // The list keeps both Enable lines, while the hash has one entry with the later code, 0x20
        // instead of 0x10. That makes four names in the list and three in the hash.
        QCOMPARE(g->m_digitInList, QStringList({"Early", "Enable", "Enable", "Three"}));
        QCOMPARE(g->m_digitInHash.value("Enable"), 0x20);
        QCOMPARE(g->m_digitInHash.value("Early"), 1);
        QCOMPARE(g->m_digitInHash.value("Three"), 3);
        QCOMPARE(g->m_digitInHash.size(), 3);
        QCOMPARE(g->m_digitOutList, QStringList({"Ready", "Brake"}));
        QCOMPARE(g->m_digitOutHash.value("Brake"), 0xA);

        g->m_language = 0;
        // A load replaces the earlier contents: the English names are gone, and the outputs are
        // empty because this file has no [DigitOUT].
        g->loadDigitIOSettings();
        QCOMPARE(g->m_digitInList, QStringList({QString::fromUtf8("\xE4\xBD\xBF\xE8\x83\xBD")}));
        QVERIFY(g->m_digitOutList.isEmpty());

        // With the file missing the loader still empties the lists, so no names of an earlier
        // language stay behind.
        QFile::remove(QStringLiteral("./sys/DigitIOSettings_CN.ini"));
        g->loadDigitIOSettings();
        QVERIFY(g->m_digitInList.isEmpty() && g->m_digitInHash.isEmpty());
        // init() does not set the language, so it goes back to English here.
        g->m_language = 1;
    }
};

// The generated main creates the application object that the timers and qWait() need. The moc file
// is included after it because a Q_OBJECT class defined in a .cpp file needs its meta-object code
// compiled in that same file, below the class.
QTEST_MAIN(TstGlobal)
#include "tst_global.moc"
