// The shipped dictionaries loaded by the program's own loader: every object converts a
// value in each of its units without a script error, has its default unit among its
// units, and is found again by each of its names.
#include "core/formula.h"
#include "core/global.h"
#include "tests/support/testworkdir.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <cmath>

namespace {

bool isNumber(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v);
}

} // namespace

// Runs the same checks once per dictionary file. The rows share one Global: each points it at its
// own file, loads that, and sets the objects the formulas read before any conversion is evaluated.
class TstShippedDictionary : public QObject
{
    Q_OBJECT
private:
    TestWorkDir *m_dir = nullptr;

private slots:
    void initTestCase()
    {
        m_dir = new TestWorkDir;
        QVERIFY(m_dir->isValid());
    }
    void cleanupTestCase() { delete m_dir; }

    void dictionary_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("RX8") << "vorin.dat3";
        QTest::newRow("RX1Y8") << "vorin_RX1Y8.dat3";
    }
    void dictionary()
    {
        QFETCH(QString, file);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./") + file;
        g->loadDatabase();

        const QList<uint> ods = g->m_odList;
        // Without a lower bound, a load that yields nothing would let the loops below pass with no
        // object checked.
        QVERIFY(ods.size() > 400);

        // The unit conversions read these objects; give them believable values.
        const QList<QPair<uint, QString>> inputs = {{0x641003, "131072"}, {0x651003, "3000"},
                                                    {0x304007, "10000"},  {0x60F613, "6000"},
                                                    {0x60F611, "2048"}};
        QSet<uint> expectedInputs;
        for (const auto &input : inputs) {
            expectedInputs.insert(input.first);
            g->setODValue(input.first, input.second);
        }
        const QList<uint> formulaInputs = g->m_formulaODList;
        // Compared as sets, so order and repeats do not matter. A formula input without a value
        // above fails here, as does a value that no formula uses.
        QCOMPARE(QSet<uint>(formulaInputs.begin(), formulaInputs.end()), expectedInputs);

        // Capital digits and no sign: -25 has to appear as a bit pattern, for instance FFE7 in 16
        // bits, not as "-19".
        static const QRegularExpression hex(QStringLiteral("^[0-9A-F]+$"));
        const QStringList formatWords = {"DEC", "HEX", "Hex", "ASCII", "String"};
        for (uint od : ods) {
            const QString what = g->getODText(od) + QLatin1Char(' ');
            const QStringList units = g->getODUnitList(od);
            const QString defaultUnit = g->getODDefaultUnit(od);
            // Text objects have "String" as their sole unit and nothing to calculate, so the
            // numeric checks are skipped for them.
            if (g->getODDataType(od) == QLatin1String("Visible String")) {
                QCOMPARE(units, QStringList{"String"});
                continue;
            }
            QVERIFY2(units.contains(defaultUnit), qPrintable(what + "default unit " + defaultUnit));
            QVERIFY2(units.contains(QLatin1String("DEC")) || units.contains(QLatin1String("HEX")),
                     qPrintable(what + "has neither DEC nor HEX"));
            for (const QString &unit : units) {
                // A negative input also exercises the sign handling of each unit.
                const QString shown = Formula::toDisplay(od, unit, QStringLiteral("-25"));
                if (unit == QLatin1String("HEX"))
                    QVERIFY2(hex.match(shown).hasMatch(), qPrintable(what + unit + " shows " + shown));
                else if (unit == QLatin1String("ASCII"))
                    QVERIFY2(!shown.isEmpty(), qPrintable(what + unit));
                else
                    QVERIFY2(isNumber(shown), qPrintable(what + unit + " shows " + shown));

                // These words name a way of writing the value, not a physical unit, so no write
                // formula is tried for them.
                if (formatWords.contains(unit))
                    continue;
                // A unit may have a separate formula for writing, kept under its name plus " DEC":
                // for a unit "rpm" the key "rpm DEC" is used if present, otherwise "rpm" itself.
                const QString writeKey = g->getODFormulaKeys(od).contains(unit + QLatin1String(" DEC"))
                                             ? unit + QLatin1String(" DEC")
                                             : unit;
                // A fraction, as a user may type one. The result only has to be a finite number;
                // its value is not compared.
                const QString raw = Formula::evaluate(od, writeKey, QStringLiteral("1.5"));
                QVERIFY2(isNumber(raw), qPrintable(what + unit + " writes " + raw));
            }
        }

        // Each name leads back to its object, in both languages.
        for (uint od : ods) {
            // The lookup returns a single object, so two objects sharing a name in one language
            // would fail here for at least one of them.
            QCOMPARE(g->getODByName(g->getODNameCh(od)), od);
            QCOMPARE(g->getODByName(g->getODNameEn(od)), od);
        }
    }
};

QTEST_MAIN(TstShippedDictionary)
#include "tst_shipped_dictionary.moc"
