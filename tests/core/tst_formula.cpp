#include "core/formula.h"
#include "core/global.h"
#include "tests/core/tst_global_fixture.h"
#include "tests/support/formulaprobe.h"
#include "tests/support/testworkdir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QScriptEngine>
#include <QtTest>

#include <sys/mman.h>

namespace {

using namespace formulaprobe;

QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings.append(text);
}

// Formulas a dictionary may hold that no unit formula needs: unit name, formula. Each that
// ends gives N*2. whyStopped() gives the words of the reason the user is told.
QList<QPair<QString, QString>> hostileRows()
{
    const QString nested = QStringLiteral("Array(20001).join('(')+'a'+Array(20001).join(')')");
    QList<QPair<QString, QString>> rows = {
        {"regexp", "new RegExp(" + nested + ").test('a')?N*2:N*2"},
        {"regexpLiteral", "/" + QString(40, '(') + "a" + QString(40, ')') + "/.test('a')?N*2:N*2"},
        {"regexpEval", "eval('/'+" + nested + "+'/').test('a')?N*2:N*2"},
        {"regexpFunction", "Function('return /'+" + nested + "+'/')().test('a')?N*2:N*2"},
        {"patternMatch", "'a'.match('a')?N*2:N*2"},
        {"longMatch", "var s='ab'+N;for(var i=0;i<11;i++){s+=s}/(a|b|7)*y/.test(s);N*2"},
        {"sparseJoin", "new Array(4294967294).join('abc').length+N*2"},
        {"longReplace", "var s='ab'+N;for(var i=0;i<22;i++){s+=s}s.replace(/a/g,'aaaaaaaaaaaaaaaa').length+N*2"},
        {"joinedArrays", "var b=Array(65536).join('abcdefghijklmno');var a=Array();for(var i=0;i<512;i++){a.push(Array(b))}a.join().length*0+N*2"},
        {"slow", "var t=Date.now();while(Date.now()-t<95){}N*2"},
        {"doubledInArithmetic", "var s='x'+N;for(var i=0;i<28;i++){s+=s}s*1+N*2"},
    };
    // A string doubled every pass, copied out by one call of each.
    for (const char *call : {"s.indexOf('y')", "s.lastIndexOf('y')", "s.charAt(1)", "s.charCodeAt(1)", "s.substring(1)",
                             "s.slice(1)", "s.substr(1)", "s.toUpperCase()", "s.localeCompare('y')", "escape(s)",
                             "encodeURIComponent(s)", "parseFloat(s)", "String(s)", "Array(s).join()"})
        rows.append({QStringLiteral("grow-%1").arg(QString::fromLatin1(call).section(QLatin1Char('('), 0, 0).remove(QStringLiteral("s."))),
                     QStringLiteral("var s='x'+N;for(;;){s+=s;%1}").arg(QLatin1String(call))});
    return rows;
}

QString whyStopped(const QString &unit)
{
    if (unit.startsWith(QLatin1String("regexp")) && unit != QLatin1String("regexpLiteral"))
        return unit == QLatin1String("regexpEval") || unit == QLatin1String("regexpFunction")
                   ? QStringLiteral("code compiled while it runs")
                   : QStringLiteral("a regular expression");
    if (unit == QLatin1String("regexpLiteral"))
        return QStringLiteral("brackets nested deeper than 32 levels");
    if (unit == QLatin1String("patternMatch") || unit == QLatin1String("longMatch"))
        return QStringLiteral("a regular expression");
    if (unit == QLatin1String("slow"))
        return QStringLiteral("held the program up for more than 500 ms");
    return QStringLiteral("a string or array of more than 1048576 characters");
}

// In the exit helper: a message from a formula's thread holds that thread for good.
void holdFormulaThreads(QtMsgType, const QMessageLogContext &, const QString &)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        QThread::sleep(3600);
}

// A message from a formula's thread stands for a built-in that grows the process fast: it
// takes 320 MB and holds them for a second.
void growFromFormulaThreads(QtMsgType, const QMessageLogContext &, const QString &)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return;
    const size_t size = size_t(320) << 20;
    void *taken = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    QThread::msleep(1000);
    if (taken != MAP_FAILED)
        munmap(taken, size);
}

const char kExitHelperArg[] = "--exit-with-held-formulas";

// Leaves four formula threads behind, each held inside a built-in call, and returns from
// main: the process must end with exit code 0 within the exit wait.
int runExitHelper(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkpath(QStringLiteral("sys")))
        return 2;
    QList<TestObject> objects = testObjects();
    objects.append({"200E", "00", "Integer32", "RW", "[DEC a]print(1);N\n[DEC b]print(2);N\n[DEC c]print(3);N\n[DEC d]print(4);N"});
    if (!loadTestDictionary(objects))
        return 3;
    startScriptEngineHere();
    qInstallMessageHandler(holdFormulaThreads);
    for (const char *unit : {"a", "b", "c", "d"})
        Formula::toDisplay(0x200E00, QLatin1String(unit), QStringLiteral("5"));
    std::printf("returning, %d formula threads left\n", formulaThreadCount());
    std::fflush(stdout);
    return 0;
}

} // namespace

class TstFormula : public QObject
{
    Q_OBJECT
private:
    TestWorkDir *m_dir = nullptr;

private slots:
    void initTestCase()
    {
        m_dir = new TestWorkDir(false);
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(QStringLiteral("sys")));
        // Formulas from a dictionary a user chose: loops that never end, in both directions.
        QList<TestObject> objects = testObjects();
        objects.append({"200C", "00", "Integer32", "RW",
                        "[DEC loop]for(;;){}\n[DEC spin]while(N>0){}\n[DEC calls]"
                        "(function f(){for(var i=0;;i++){Math.abs(i)}})()\n[loop DEC]while(true){}"});
        // Hostile formulas, one unit each (see hostileFormulas()).
        QString hostile;
        for (const auto &row : hostileRows())
            hostile += QStringLiteral("[DEC %1]%2\n").arg(row.first, row.second);
        objects.append({"200D", "00", "Integer32", "RW", hostile});
        objects.append({"200F", "00", "Integer32", "RW", "[DEC grows]print(N);N*2"});
        QVERIFY(loadTestDictionary(objects));
        startScriptEngineHere();
    }
    void cleanupTestCase() { delete m_dir; }

    void valueToString_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<uint>("data");
        QTest::addColumn<QByteArray>("ba");
        QTest::addColumn<QString>("expected");
        QTest::newRow("U8 low byte") << 0x200000u << 0x1234u << QByteArray() << "52";
        QTest::newRow("U16") << 0x200100u << 0x1FFFFu << QByteArray() << "65535";
        QTest::newRow("U32") << 0x200200u << 0xFFFFFFFFu << QByteArray() << "4294967295";
        QTest::newRow("I8") << 0x200300u << 0xFFu << QByteArray() << "-1";
        QTest::newRow("I16") << 0x200400u << 65535u << QByteArray() << "-1";
        QTest::newRow("I16 positive") << 0x200400u << 0x17FFFu << QByteArray() << "32767";
        QTest::newRow("I32") << 0x200500u << 0xFFFFFFFBu << QByteArray() << "-5";
        QTest::newRow("string to zero") << 0x200600u << 7u << QByteArray("AB\0CD", 5) << "AB";
        QTest::newRow("string whole") << 0x200600u << 0u << QByteArray("V3.0") << "V3.0";
        QTest::newRow("string latin1") << 0x200600u << 0u << QByteArray("\xE9") << QString(QChar(0xE9));
        QTest::newRow("string null") << 0x200600u << 0u << QByteArray() << "";
        QTest::newRow("unknown object") << 0x7FFF00u << 5u << QByteArray() << "";
    }
    void valueToString()
    {
        QFETCH(uint, od);
        QFETCH(uint, data);
        QFETCH(QByteArray, ba);
        QFETCH(QString, expected);
        QCOMPARE(Formula::valueToString(od, data, ba), expected);
    }

    void stringToValue_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("U8") << 0x200000u << "10" << "0A";
        QTest::newRow("U8 low bits") << 0x200000u << "300" << "2C";
        QTest::newRow("U16") << 0x200100u << "255" << "00FF";
        QTest::newRow("U32 max") << 0x200200u << "4294967295" << "FFFFFFFF";
        QTest::newRow("U32 negative") << 0x200200u << "-1" << "FFFFFFFF";
        QTest::newRow("U32 too big") << 0x200200u << "4294967296" << "00000000";
        QTest::newRow("I8 -1") << 0x200300u << "-1" << "FF";
        QTest::newRow("I16 -2") << 0x200400u << "-2" << "FFFE";
        QTest::newRow("I32 -1") << 0x200500u << "-1" << "FFFFFFFF";
        QTest::newRow("I32 beyond signed") << 0x200500u << "4294967295" << "00000000";
        QTest::newRow("not a number") << 0x200100u << "abc" << "0000";
        QTest::newRow("string") << 0x200600u << "5" << "ERROR";
        QTest::newRow("unknown") << 0x7FFF00u << "5" << "ERROR";
    }
    void stringToValue()
    {
        QFETCH(uint, od);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Formula::stringToValue(od, text), expected);
    }

    // evaluate() with format words and formula keys; errors come back as text.
    void evaluate_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero in Hex") << 0x200100u << "Hex" << "0" << "0";
        QTest::newRow("empty in a formula") << 0x200700u << "DEC rpm" << "" << "0";
        QTest::newRow("zero in String") << 0x200600u << "String" << "0" << "0";
        QTest::newRow("HEX width") << 0x200100u << "HEX" << "255" << "00FF";
        QTest::newRow("DEC passes text") << 0x200100u << "DEC" << "Invalid_Index" << "Invalid_Index";
        QTest::newRow("ASCII") << 0x200200u << "ASCII" << "4407873" << "ABC";
        QTest::newRow("ASCII one char") << 0x200200u << "ASCII" << "65" << "A";
        QTest::newRow("ASCII top bit, unsigned") << 0x200200u << "ASCII" << "3913499201"
                                                 << QStringLiteral("ABC") + QChar(0xE9);
        QTest::newRow("ASCII top bit, signed") << 0x200500u << "ASCII" << "-381468095"
                                               << QStringLiteral("ABC") + QChar(0xE9);
        QTest::newRow("ASCII not a number") << 0x200200u << "ASCII" << "abc" << QString(QChar(0));
        QTest::newRow("String") << 0x200600u << "String" << "abc" << "";
        QTest::newRow("no expression: N*1") << 0x200100u << "raw" << "12" << "12";
        QTest::newRow("display key") << 0x200700u << "DEC rpm" << "-125" << "-12.5";
        QTest::newRow("write key") << 0x200700u << "rpm DEC" << "1.5" << "15";
        QTest::newRow("negative value parenthesised") << 0x200B00u << "DEC neg" << "-5" << "15";
        QTest::newRow("bare sqrt") << 0x200B00u << "DEC root" << "16" << "4";
        QTest::newRow("big number text") << 0x200100u << "raw" << "1e21" << "1e+21";
    }
    void evaluate()
    {
        QFETCH(uint, od);
        QFETCH(QString, unit);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Formula::evaluate(od, unit, value), expected);
    }

    void evaluateErrorsAreText_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("errorKind");
        QTest::newRow("abort name in a unit") << 0x200700u << "DEC rpm" << "Invalid_Index" << "ReferenceError";
        QTest::newRow("Math.sqrt prefixed twice") << 0x200B00u << "DEC bad" << "16" << "TypeError";
        QTest::newRow("input never read") << 0x200800u << "DEC mA" << "5" << "SyntaxError";
    }
    void evaluateErrorsAreText()
    {
        QFETCH(uint, od);
        QFETCH(QString, unit);
        QFETCH(QString, value);
        QFETCH(QString, errorKind);
        Global::instance()->setODValue(0x200900, QString());
        QVERIFY2(Formula::evaluate(od, unit, value).startsWith(errorKind), qPrintable(Formula::evaluate(od, unit, value)));
    }

    // A formula that never ends is stopped at the time limit: the value shows as it came,
    // marked unconverted, a write in that unit is refused, the user is told once, and from
    // then on the formula fails at once. Its thread ends too, also inside loops without a
    // statement, and no core stays busy.
    void loopingFormulaIsStopped_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("write");
        QTest::newRow("shown: endless loop") << "loop" << "7" << false;
        QTest::newRow("shown: loop on the value") << "spin" << "3" << false;
        QTest::newRow("shown: loop with calls") << "calls" << "-12" << false;
        QTest::newRow("written: endless loop") << "loop DEC" << "5" << true;
    }
    void loopingFormulaIsStopped()
    {
        QFETCH(QString, unit);
        QFETCH(QString, value);
        QFETCH(bool, write);
        QSignalSpy told(Global::instance(), &Global::sigFormulaStopped);
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        QElapsedTimer clock;
        clock.start();
        qint64 firstMs = -1;
        for (int run = 0; run < 3; ++run) {
            if (write) {
                const QString result = Formula::evaluate(0x200C00, unit, value);
                bool isNumber = false;
                result.toDouble(&isNumber);
                QVERIFY2(!isNumber && !result.isEmpty(), qPrintable(result));
            } else {
                QCOMPARE(Formula::toDisplay(0x200C00, unit, value), Formula::unconvertedText(value));
                QVERIFY(qIsNaN(Formula::toDisplayNumber(0x200C00, unit, value)));
                const Formula::DisplayConverter convert(0x200C00, unit);
                QVERIFY(qIsNaN(convert(value)));
            }
            if (firstMs < 0)
                firstMs = clock.elapsed();
        }
        qInstallMessageHandler(previous);
        QVERIFY2(firstMs < kFirstValueMs, qPrintable(QStringLiteral("%1 ms").arg(firstMs)));
        QVERIFY(formulaWorkEnds());
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.first().contains(QStringLiteral("200C00")) && g_warnings.first().contains(QStringLiteral("stopped")),
                 qPrintable(g_warnings.first()));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toUInt(), 0x200C00u);
        QVERIFY2(told.first().at(2).toString().contains(QStringLiteral("200C00"))
                     && told.first().at(2).toString().contains(QStringLiteral("longer than 500 ms")),
                 qPrintable(told.first().at(2).toString()));
        // A plain formula of another object still converts.
        QCOMPARE(Formula::toDisplay(0x200700, QStringLiteral("rpm"), QStringLiteral("-125")), QStringLiteral("-12.5"));
    }

    // Formulas that would end the process, grow it by gigabytes or hold the caller up are
    // stopped: the process lives, grows less than 512 MB, the caller is held no longer than
    // one run to the limit and the budget, every value from the stop on is marked unconverted
    // (in a read-out's text and in a recording's numbers), a write in that unit is refused,
    // the user is told once, and the formula's thread ends. Bounds are generous (sanitizers,
    // a busy machine); without the mends these crash, take a gigabyte, or are never stopped.
    void hostileFormulas_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("converted"); // values converted at most before the stop
        for (const auto &row : hostileRows())
            QTest::newRow(qPrintable(row.first)) << row.first << (row.first == QLatin1String("slow") ? 8 : 0);
    }
    void hostileFormulas()
    {
        QFETCH(QString, unit);
        QFETCH(int, converted);
        const qint64 peakBefore = peakResidentKb();
        QSignalSpy told(Global::instance(), &Global::sigFormulaStopped);
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        QStringList shown;
        QElapsedTimer clock;
        clock.start();
        qint64 firstMs = 0;
        for (int run = 1; run <= 40; ++run) {
            shown.append(Formula::toDisplay(0x200D00, unit, QString::number(run)));
            if (run == 1)
                firstMs = clock.elapsed();
        }
        const qint64 heldMs = clock.elapsed();
        const Formula::DisplayConverter convert(0x200D00, unit);
        const double recorded = convert(QStringLiteral("139"));
        bool isNumber = true;
        Formula::evaluate(0x200D00, QStringLiteral("DEC ") + unit, QStringLiteral("5")).toDouble(&isNumber);
        qInstallMessageHandler(previous);
        QVERIFY(formulaWorkEnds());
        const qint64 grownKb = peakResidentKb() - peakBefore;
        qDebug("first value %lld ms, 40 values %lld ms, peak resident size grew %lld kB", firstMs, heldMs, grownKb);

        QVERIFY2(firstMs < kFirstValueMs, qPrintable(QStringLiteral("%1 ms").arg(firstMs)));
        QVERIFY2(heldMs < kHeldMs, qPrintable(QStringLiteral("%1 ms").arg(heldMs)));
        QVERIFY2(grownKb < kGrowthKb, qPrintable(QStringLiteral("%1 kB").arg(grownKb)));
        // Converted values (N*2) first, if any; from the stop on, every value marked.
        int firstMarked = 0;
        while (firstMarked < shown.size() && shown.at(firstMarked) == QString::number(2 * (firstMarked + 1)))
            ++firstMarked;
        QVERIFY2(firstMarked <= converted, qPrintable(shown.join(QLatin1Char(' '))));
        for (int i = firstMarked; i < shown.size(); ++i)
            QCOMPARE(shown.at(i), Formula::unconvertedText(QString::number(i + 1)));
        QVERIFY(qIsNaN(recorded));
        QVERIFY(!isNumber);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toUInt(), 0x200D00u);
        QCOMPARE(told.first().at(1).toString(), QStringLiteral("DEC ") + unit);
        QVERIFY2(told.first().at(2).toString().contains(QStringLiteral("200D00"))
                     && told.first().at(2).toString().contains(whyStopped(unit)),
                 qPrintable(told.first().at(2).toString()));
    }

    // A formula that makes the process grow fast is stopped once it grew by 256 MB, before
    // its time limit, and the user is told why.
    void growingFormulaIsStopped()
    {
        QSignalSpy told(Global::instance(), &Global::sigFormulaStopped);
        const QtMessageHandler previous = qInstallMessageHandler(growFromFormulaThreads);
        const QString shown = Formula::toDisplay(0x200F00, QStringLiteral("grows"), QStringLiteral("7"));
        qInstallMessageHandler(previous);
        QCOMPARE(shown, Formula::unconvertedText(QStringLiteral("7")));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().at(2).toString().contains(QStringLiteral("grow by more than 256 MB")),
                 qPrintable(told.first().at(2).toString()));
    }

    // Every built-in stays what it was for the formulas that need it.
    void guardedBuiltinsAnswerAsBefore_data()
    {
        QTest::addColumn<QString>("program");
        const char *programs[] = {
            "var a=[3,1,2]; a.sort().join('-')", "[] instanceof Array", "new Array(3).length", "Array(3).join('x')",
            "'abc'.indexOf('c')+'abc'.charAt(1)+'abc'.slice(1)", "String.fromCharCode(65,66)", "(12.345).toFixed(1)",
            "Number.MAX_VALUE", "Math.max.apply(null,[1,5,3])", "'a-b'.split('-').length", "'aXbX'.replace('X','y')",
            "Object.keys({a:1,b:2}).length", "parseInt('42px')", "new Number(5)+1", "new String('ab').length",
            "escape('a b')", "[1,[2,[3]]].toString()", "var o={toString:function(){return 'o'}}; o+''",
            "(function(){return arguments.length})(1,2,3)", "[1,2,3].map(function(x){return x*2}).join()",
            "new Date(0).getTime()", "'x'.constructor===String", "[].constructor===Array", "typeof RegExp",
            "var e; try { null.x } catch (x) { e = x instanceof TypeError }; e", "Number('12')+String(12)+Boolean(1)",
            "var n=0; for (var k in [4,5]) n++; n", "new Error('m').message", "isNaN('x')",
        };
        for (const char *p : programs)
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void guardedBuiltinsAnswerAsBefore()
    {
        QFETCH(QString, program);
        QScriptEngine fresh;
        QCOMPARE(Formula::evaluateScript(program), fresh.evaluate(program, QString(), 1).toString());
    }

    // At exit, formula threads left behind (each held inside a built-in) are waited for once,
    // together, against one short deadline (1 s): the process ends with exit code 0 without
    // waiting for each in turn.
    void exitWithLeftBehindThreads()
    {
        QProcess helper;
        helper.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kExitHelperArg)});
        QVERIFY(helper.waitForStarted());
        QByteArray out;
        while (!out.contains("left\n") && helper.waitForReadyRead(60000))
            out += helper.readAllStandardOutput();
        const QRegularExpressionMatch left = QRegularExpression(QStringLiteral("returning, (\\d+) formula threads left\n"))
                                                  .match(QString::fromLatin1(out));
        QVERIFY2(left.hasMatch() && left.captured(1).toInt() >= 4, out.constData());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(helper.waitForFinished(60000));
        const qint64 exitMs = clock.elapsed();
        qDebug("exit took %lld ms after main returned", exitMs);
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        // One deadline of 1 s for all four; each waited in turn would take 4 s or more.
        QVERIFY2(exitMs < 1000 + 2000, qPrintable(QStringLiteral("%1 ms").arg(exitMs)));
    }

    void formulaInputs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("written");
        QTest::newRow("positive") << "3" << "5" << "15" << "1.6666666666666667";
        QTest::newRow("negative input") << "-2" << "5" << "-10" << "-2.5";
    }
    void formulaInputs()
    {
        QFETCH(QString, input);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(QString, written);
        Global::instance()->setODValue(0x200900, input);
        QCOMPARE(Formula::toDisplay(0x200800, QStringLiteral("mA"), value), shown);
        QCOMPARE(Formula::evaluate(0x200800, QStringLiteral("mA DEC"), value), written);
        Global::instance()->setODValue(0x200900, QString());
    }

    // Which key toDisplay chooses for the unit the user picked.
    void toDisplay_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0x200700u << "rpm" << "0" << "0";
        QTest::newRow("empty") << 0x200100u << "Hex" << "" << "0";
        QTest::newRow("String unchanged") << 0x200600u << "String" << "V3.0" << "V3.0";
        QTest::newRow("DEC unchanged") << 0x200700u << "DEC" << "125" << "125";
        QTest::newRow("DEC unit key") << 0x200700u << "rpm" << "125" << "12.5";
        QTest::newRow("Hex") << 0x200100u << "Hex" << "255" << "00FF";
        QTest::newRow("HEX without DEC HEX key") << 0x200100u << "HEX" << "255" << "00FF";
        QTest::newRow("ASCII") << 0x200200u << "ASCII" << "16961" << "AB";
        QTest::newRow("DEC half preferred over half") << 0x200A00u << "half" << "10" << "5";
        QTest::newRow("unit without expression") << 0x200100u << "mm" << "12" << "12";
        QTest::newRow("Integer8 -1 in Hex") << 0x200300u << "Hex" << "-1" << "FF";
        QTest::newRow("U32 max in Hex") << 0x200200u << "Hex" << "4294967295" << "FFFFFFFF";
    }
    void toDisplay()
    {
        QFETCH(uint, od);
        QFETCH(QString, unit);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Formula::toDisplay(od, unit, value), expected);
    }

    // A recording converted as a whole gives the numbers its texts from toDisplay read as.
    void displayConverter_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("unit");
        QTest::newRow("DEC") << 0x200700u << "DEC";
        QTest::newRow("DEC unit key") << 0x200700u << "rpm";
        QTest::newRow("DEC half preferred") << 0x200A00u << "half";
        QTest::newRow("with an input object") << 0x200800u << "mA";
        QTest::newRow("Hex") << 0x200100u << "Hex";
        QTest::newRow("HEX read as hexadecimal") << 0x200100u << "HEX";
        QTest::newRow("unit without expression") << 0x200100u << "mm";
        QTest::newRow("String") << 0x200600u << "String";
    }
    void displayConverter()
    {
        QFETCH(uint, od);
        QFETCH(QString, unit);
        Global::instance()->setODValue(0x200900, QStringLiteral("3"));
        const Formula::DisplayConverter convert(od, unit);
        for (const QString &value : {"0", "", "1", "125", "-7", "-32768", "65535", "2147483647", "4294967295", "33"}) {
            const QString text = Formula::toDisplay(od, unit, value);
            const double expected = unit == QLatin1String("HEX") ? double(text.toUInt(nullptr, 16)) : text.toDouble();
            QCOMPARE(convert(value), expected);
        }
        Global::instance()->setODValue(0x200900, QString());
    }

    // A formula of microseconds is never stopped for what its runs cost together, even when
    // a long recording is converted without a pause (well past the budget a slow formula
    // gets), value by value or as a whole.
    void cheapFormulaConvertedAtLengthIsNeverStopped()
    {
        const uint od = 0x200700;
        const QString unit = QStringLiteral("rpm");
        const Formula::DisplayConverter convert(od, unit);
        QElapsedTimer spent;
        spent.start();
        qint64 values = 0;
        while (spent.elapsed() < 1500) {
            for (int i = 0; i < 1000; ++i, ++values) {
                QCOMPARE(convert(QString::number(values % 1000 + 10)), (values % 1000 + 10) / 10.0);
                QCOMPARE(Formula::toDisplay(od, unit, QStringLiteral("125")), QStringLiteral("12.5"));
            }
        }
        QVERIFY(values > 0);
    }

    // The engine kept per thread must answer exactly as a new engine, run after run,
    // whatever earlier programs did.
    void sharedEngineEqualsFreshEngine_data()
    {
        QTest::addColumn<QString>("program");
        const char *programs[] = {
            "(125)/10", "0.1+0.2", "(1e21)*1", "1/0", "0/0", "(-5)*1", "10-(-5)", "Math.sqrt(2)",
            "Math.max(1,2)>=2?7:8", "(3)%(2)", "(1)+", "()", "x=5", "x", "var y = 3; y", "y",
            "Math.abs = function(){return 1}; 0", "Math.abs(-2)", "this.z = 4", "z", "'a'+1", "Math.PI*2",
            "0x1F*1", "1e-7*1", "(12a)*10", "Unknown_Error*1", "sqrt(4)", "E*1", "(5)==(5)", "Math.round(2.5)",
        };
        for (const char *p : programs)
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void sharedEngineEqualsFreshEngine()
    {
        QFETCH(QString, program);
        QScriptEngine fresh;
        QCOMPARE(Formula::evaluateScript(program), fresh.evaluate(program, QString(), 1).toString());
    }
};

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], kExitHelperArg) == 0)
        return runExitHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TstFormula test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_formula.moc"
