#include "core/formula.h"
#include "core/global.h"
#include "tests/core/tst_global_fixture.h"
#include "tests/support/testworkdir.h"

#include <QElapsedTimer>
#include <QScriptEngine>
#include <QtTest>

namespace {

// Peak resident size of the process so far, in kB (0 where it cannot be read).
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Threads of the process now.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings.append(text);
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
        // Formulas that grow what they hold, call one long built-in, or run slowly every time.
        objects.append({"200D", "00", "Integer32", "RW",
                        "[DEC grow]var s=\"x\"+N;for(;;){s+=s;s.indexOf(\"y\")}\n"
                        "[DEC regex]var s=\"ab\"+N;for(var i=0;i<11;i++){s+=s}/(a|b|7)*y/.test(s)\n"
                        "[DEC sparse]new Array(4294967294).join(\"abc\").length+N\n"
                        "[DEC replace]var s=\"ab\"+N;for(var i=0;i<22;i++){s+=s}s.replace(/a/g,\"aaaaaaaaaaaaaaaa\").length\n"
                        "[DEC slow]var t=Date.now();while(Date.now()-t<150){}N*2"});
        QVERIFY(loadTestDictionary(objects));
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
    // a write in that unit is refused, one diagnostic is printed, and from then on the
    // formula fails at once.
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
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        for (int run = 0; run < 3; ++run) {
            if (write) {
                const QString result = Formula::evaluate(0x200C00, unit, value);
                bool isNumber = false;
                result.toDouble(&isNumber);
                QVERIFY2(!isNumber && !result.isEmpty(), qPrintable(result));
            } else {
                QCOMPARE(Formula::toDisplay(0x200C00, unit, value), value);
                const Formula::DisplayConverter convert(0x200C00, unit);
                QCOMPARE(convert(value), value.toDouble());
            }
        }
        qInstallMessageHandler(previous);
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.first().contains(QStringLiteral("200C00")) && g_warnings.first().contains(QStringLiteral("stopped")),
                 qPrintable(g_warnings.first()));
        // A plain formula of another object still converts.
        QCOMPARE(Formula::toDisplay(0x200700, QStringLiteral("rpm"), QStringLiteral("-125")), QStringLiteral("-12.5"));
    }

    // Formulas that would hold the caller for seconds or grow the process by gigabytes end
    // within the limit, whatever they do inside one statement or one built-in call, and the
    // process stays small. A stopped formula is reported once and its values are then shown
    // as they came, without running it again. Bounds are generous (sanitizers, a busy machine);
    // without the bound these take tens of seconds, a gigabyte, or minutes.
    void boundedFormulas_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QString>("shown"); // when not stopped: the start of the text shown
        QTest::newRow("string doubled every pass") << "grow" << true << "";
        QTest::newRow("one long built-in call (regular expression)") << "regex" << true << "";
        QTest::newRow("join over 4e9 places") << "sparse" << false << "RangeError";
        QTest::newRow("replace over 8e6 characters") << "replace" << false << "RangeError";
    }
    void boundedFormulas()
    {
        QFETCH(QString, unit);
        QFETCH(bool, stopped);
        QFETCH(QString, shown);
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        Formula::evaluateScript(QStringLiteral("var warm = 1")); // threads started once, on first use
        const int threadsBefore = threadCount();
        const qint64 peakBefore = peakResidentKb();
        QElapsedTimer clock;
        clock.start();
        const QString first = Formula::toDisplay(0x200D00, unit, QStringLiteral("7"));
        const qint64 firstMs = clock.elapsed();
        QStringList later;
        clock.restart();
        for (int run = 0; run < 20; ++run)
            later.append(Formula::toDisplay(0x200D00, unit, QString::number(run + 1)));
        const qint64 laterMs = clock.elapsed();
        qInstallMessageHandler(previous);
        // Whatever the stopped formula left running ends too; the memory counted is the most
        // the process held until then.
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= threadsBefore, 60000);
        const qint64 grownKb = peakResidentKb() - peakBefore;
        qDebug("first value %lld ms, peak resident size grew %lld kB", firstMs, grownKb);

        QVERIFY2(firstMs < 10000, qPrintable(QStringLiteral("%1 ms").arg(firstMs)));
        QVERIFY2(grownKb < 512 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grownKb)));
        if (stopped) {
            QCOMPARE(first, QStringLiteral("7"));
            for (int run = 0; run < 20; ++run)
                QCOMPARE(later.at(run), QString::number(run + 1));
            // Not run again: twenty values take less than one run to the limit.
            QVERIFY2(laterMs < 500, qPrintable(QStringLiteral("%1 ms").arg(laterMs)));
            QCOMPARE(g_warnings.size(), 1);
            QVERIFY2(g_warnings.first().contains(QStringLiteral("200D00")) && g_warnings.first().contains(unit)
                         && g_warnings.first().contains(QStringLiteral("stopped")),
                     qPrintable(g_warnings.first()));
            // A write in that unit is refused as not a number.
            bool isNumber = true;
            Formula::evaluate(0x200D00, QStringLiteral("DEC ") + unit, QStringLiteral("5")).toDouble(&isNumber);
            QVERIFY(!isNumber);
        } else {
            QVERIFY2(first.startsWith(shown), qPrintable(first));
            QVERIFY2(later.last().startsWith(shown), qPrintable(later.last()));
            QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
        }
    }

    // A formula that ends within the limit but slowly is reported once; one that stays slow is
    // stopped once its slow runs have taken the limit together, and its values are then shown
    // as they came.
    void slowFormulaIsReportedAndStopped()
    {
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        QStringList shown;
        for (int run = 0; run < 8; ++run)
            shown.append(Formula::toDisplay(0x200D00, QStringLiteral("slow"), QString::number(run + 1)));
        qInstallMessageHandler(previous);

        QCOMPARE(shown.first(), QStringLiteral("2"));
        QCOMPARE(g_warnings.size(), 2);
        QVERIFY2(g_warnings.at(0).contains(QStringLiteral("200D00")) && g_warnings.at(0).contains(QStringLiteral("slow")),
                 qPrintable(g_warnings.at(0)));
        QVERIFY2(g_warnings.at(1).contains(QStringLiteral("stopped")), qPrintable(g_warnings.at(1)));
        // Four runs of 150 ms or more reach the limit; every value after the stop is as it came.
        int firstRaw = 0;
        while (firstRaw < shown.size() && shown.at(firstRaw) != QString::number(firstRaw + 1))
            ++firstRaw;
        QVERIFY2(firstRaw >= 2 && firstRaw <= 4, qPrintable(shown.join(QLatin1Char(' '))));
        for (int run = 0; run < 8; ++run)
            QCOMPARE(shown.at(run), QString::number((run + 1) * (run < firstRaw ? 2 : 1)));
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

QTEST_MAIN(TstFormula)
#include "tst_formula.moc"
