/*
 * Checks which unit formulas are accepted, what they give when a value is shown, written or
 * recorded, and how refused ones are reported. Cases with a formula of their own load it through
 * loadCase() under one fixed object; the others use the base objects, which every load in these
 * tests includes, so they are found whatever ran before. Accepted formulas in the big table are
 * measured against a new script engine, refused ones against the expected reason. Input objects
 * get their values through Global, which all cases share, so several cases clear what they set.
 */
#include "core/formula.h"
#include "core/global.h"
#include "tests/core/tst_global_fixture.h"
#include "tests/support/testworkdir.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QScriptEngine>
#include <QtTest>

namespace {

// The objects every case of this test finds: the core fixture's, and one whose formula
// reads a text object (2006 00, a string) as its input.
QList<TestObject> baseObjects()
{
    QList<TestObject> objects = testObjects();
    // The reference holds eight digits: index 2006, sub-index 00 and size 08. The object shows N
    // plus that input, so a text value there would end up inside the script if it were put in as
    // it is.
    objects.append({"200C", "00", "Integer32", "RW", "[DEC txt]N+[20060008]"});
    return objects;
}

// The object a case's formula is loaded under, shown as "DEC u" and written as "u DEC".
const uint kCaseOd = 0x201000;

// Loads the base objects and the case's object with formula in both directions.
bool loadCase(const QString &formula)
{
    QList<TestObject> objects = baseObjects();
    // Index and sub-index have to stay in step with kCaseOd. The same expression stands under both
    // keys, so one load covers showing (DEC u) and writing (u DEC).
    objects.append({"2010", "00", "Integer32", "RW", "[DEC u]" + formula + "\n[u DEC]" + formula});
    return loadTestDictionary(objects);
}

// What a fresh engine gives for formula with value in N's place, the input object's value
// in [20090010]'s and "sqrt" written out, as the formula's own program would read.
QString freshResult(QString formula, const QString &value, const QString &input)
{
    // The word boundaries leave NaN, Number and Math.LN2 alone. The parentheses matter for
    // negative values: with -7, "-N" becomes "-(-7)", where "--7" would be read as a decrement and
    // fail.
    formula.replace(QRegularExpression(QStringLiteral("\\bN\\b")), "(" + value + ")");
    // A formula that already says Math.sqrt turns into Math.Math.sqrt and throws a TypeError. This
    // is kept, because the conversions are expected to give that same text.
    formula.replace(QRegularExpression(QStringLiteral("\\bsqrt\\b")), QStringLiteral("Math.sqrt"));
    formula.replace(QStringLiteral("[20090010]"), "(" + input + ")");
    // A new engine for each call, so nothing an earlier formula left behind can change the result.
    QScriptEngine fresh;
    return fresh.evaluate(formula, QString(), 1).toString();
}

// The formulas of the table: name, formula, and for a refused one the words of the reason
// the user is told (empty: accepted, and equal to a fresh engine's result).
struct FormulaRow
{
    const char *name;
    QString formula;
    QString why;
};

QList<FormulaRow> formulaRows()
{
    // Positions in the message count from 1: in "N=5" the sign "=" is at character 2.
    const QString notPart = QStringLiteral("\"%1\" at character %2 is not part of a unit formula");
    // Fills the token first and the position second. The token is read as UTF-8 because some rows
    // hold letters outside ASCII.
    auto at = [&notPart](const char *token, int position) { return notPart.arg(QString::fromUtf8(token)).arg(position); };
    const QString incomplete = QStringLiteral("it ends before its expression is complete");
    // A script text that would build the letter a inside 20000 pairs of parentheses when run:
    // joining 20001 empty elements puts 20000 separators between them.
    const QString nested20000 = QStringLiteral("Array(20001).join('(')+'a'+Array(20001).join(')')");
    // A table of cases as a chain of conditionals: 40 cases, and as many as 1000 characters hold.
    QString chain40;
    // The test values take different ways through this chain: 125 % 50 is 25 and gives "case 25",
    // 40000 gives "case 0", 1 gives "case 1", and -7 matches no case and gives "none".
    for (int i = 0; i < 40; ++i)
        chain40 += QStringLiteral("N%50==%1?'case %1':").arg(i);
    chain40 += QStringLiteral("'none'");
    QString chainAtBound;
    // Adds cases as long as the next one and the two characters of the closing "-1" still fit into
    // 1000.
    for (int i = 0; chainAtBound.size() + QStringLiteral("N==%1?%1:").arg(i).size() + 2 <= 1000; ++i)
        chainAtBound += QStringLiteral("N==%1?%1:").arg(i);
    chainAtBound += QStringLiteral("-1");
    // Blanks fill the text up to exactly 1000 characters, the longest that is accepted, whatever
    // length the last case had.
    chainAtBound += QString(1000 - chainAtBound.size(), QLatin1Char(' '));
    // Every space separator ECMAScript reads as white space, between tokens.
    QString spaces = QStringLiteral("N");
    // Each of the 18 characters stands on both sides of a plus sign, so the formula adds 18 to N
    // and 125 gives 143. Vertical tab and form feed are in the list because ECMAScript counts them
    // as white space too.
    for (ushort u : {0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
                     0x200A, 0x202F, 0x205F, 0x3000, 0x000B, 0x000C})
        spaces += QChar(u) + QStringLiteral("+") + QChar(u) + QStringLiteral("1");
    // Builds one regular expression of 20000 nested groups, each opening with an escaped
    // parenthesis. At 80007 characters it is refused for its length; a short row of the same shape
    // in the table is refused at its first slash.
    QString escapedParens = QStringLiteral("/");
    for (int i = 0; i < 20000; ++i)
        escapedParens += QStringLiteral("(\\)");
    escapedParens += QStringLiteral("a") + QString(20000, QLatin1Char(')')) + QStringLiteral("/;N*2");
    // An empty third field means accepted. Each bound is tested from both sides: 32 levels, unary
    // operators or first branches pass and 33 do not, 1000 characters pass and 1001 do not. Later
    // branches of a conditional chain do not count as levels, or the 40 cases would be refused.
    // Names alone are not enough: a listed function has to be called, so "N.toFixed" is incomplete
    // and "String+N" is refused at the plus sign.
    return {
        // What unit formulas are written as.
        {"toFixed", "(N/10).toFixed(2)", ""},
        {"parseInt", "parseInt(N)/10", ""},
        {"signed 16 bits", "N>32767?N-65536:N", ""},
        {"Math.round", "Math.round(N*100/4096)/100", ""},
        {"bare sqrt", "sqrt(N)*2", ""},
        {"input reference", "N*[20090010]/100", ""},
        {"text result", "N==1?'On':'Off'", ""},
        {"shipped: parenthesised N", "(N)*100000/[20090010]", ""},
        {"shipped: sqrt with input", "(N)*[20090010]/100000/sqrt(2)", ""},
        // The rest of the grammar.
        {"toString radix", "N.toString(16)", ""},
        {"toPrecision", "(N/3).toPrecision(4)", ""},
        {"toExponential", "(N*1000).toExponential(2)", ""},
        {"methods chained", "(N/7).toFixed(3).toString()", ""},
        {"Math functions", "Math.max(N,100)+Math.min(N,-100)+Math.pow(N,2)+Math.abs(N)+Math.floor(N/7)+Math.ceil(N/7)", ""},
        {"Math trigonometry", "Math.atan2(N,1)+Math.sin(N)+Math.cos(N)+Math.tan(N)+Math.exp(N/100000)"
                              "+Math.log(Math.abs(N))+Math.asin(N/100000)+Math.acos(N/100000)+Math.atan(N)", ""},
        {"Math constants", "Math.E+Math.LN2+Math.LN10+Math.LOG2E+Math.LOG10E+Math.PI*N+Math.SQRT2+Math.SQRT1_2", ""},
        {"number words", "isNaN(N)?NaN:-Infinity*N", ""},
        {"number functions", "Number(N)+parseFloat('1.5')+isFinite(N/0)", ""},
        {"number literals", "0x1F+1e3*N+.5*N+2.5E-1+0XfF+1.", ""},
        {"bitwise and shifts", "N<<2|N>>1^N>>>1&N", ""},
        {"unary", "~N+!N- -N+ +N", ""},
        {"logical and equality", "N===125&&N!==5||N<=0||N>=1!=N<N==N>N", ""},
        {"booleans and strings", "N>=1?true:false+\"a\"+N+'b\\'c'", ""},
        {"nested conditionals", "N>0?N>100?'big':'small':'neg'", ""},
        {"point method on a number", "1..toString()+N", ""},
        {"blanks, tab and line end", " N /\t10 \r", ""},
        {"throws: Math.sqrt written out", "Math.sqrt(N)", ""},
        {"throws: toFixed out of range", "(N/10).toFixed(200)", ""},
        {"32 unary operators", QString("- ").repeated(32) + "N", ""},
        {"32 levels", QString(32, '(') + "N" + QString(32, ')'), ""},
        {"1000 characters", "N" + QString("+1").repeated(499) + " ", ""},
        // What dictionaries hold besides.
        {"chain of 40 cases", chain40, ""},
        {"chain at the length bound", chainAtBound, ""},
        {"shortest cases at the length bound", QString("N?1:").repeated(249) + "0   ", ""},
        {"chain after an operator", "N+1>5?N<0?'a':'b':N>2?'c':N>1?'d':'e'", ""},
        {"trailing semicolon", "N*2;", ""},
        {"trailing semicolon and blanks", "N*2 ; \n", ""},
        {"no-break and ideographic spaces", QStringLiteral("N\u00a0/\u300010\u3000"), ""},
        {"space separators", spaces, ""},
        {"tab in quotes", "N+'a\tb'", ""},
        {"hexadecimal upper case", "N.toString(16).toUpperCase()", ""},
        {"hexadecimal padded", "('0000'+N.toString(16)).slice(-4)", ""},
        {"String and lower case", "String(N).toLowerCase()+'AbC'.toLowerCase()", ""},
        {"substr and substring", "String(N).substr(1,2)+String(N).substring(3,1)+'x'", ""},
        {"charAt and charCodeAt", "String(N).charAt(0)+String(N).charCodeAt(1)", ""},
        {"indexOf and lastIndexOf", "String(N).indexOf('0')*100+String(N).lastIndexOf('0')", ""},
        {"String.fromCharCode", "String.fromCharCode(65+N%26,66,0x43)", ""},
        {"String of nothing", "String()+N", ""},
        {"32 first branches", QString("N?").repeated(32) + "1" + QString(":0").repeated(32), ""},
        // Found in hostile dictionaries.
        {"regexp literal of escaped parentheses", escapedParens, "it is longer than 1000 characters"},
        {"regexp literal, short", "/(\\)(\\)a))/;N*2", at("/", 1)},
        {"regexp constructor's original", "RegExp.original(" + nested20000 + ")", at("RegExp", 1)},
        {"code made at run time", "Function.original('return 7')()*1000+N*2", at("Function", 1)},
        {"length getter", "[].join.call({get length(){return 1e9}},'abc')+N", at("[", 1)},
        {"string doubled in a property", "var o={s:'x'+N};for(;;){o.s+=o.s;o.s<'y'}", at("var", 1)},
        {"long string through toString", "parseInt({toString:function(){var s='x';for(;;)s+=s}})", at("{", 10)},
        {"regexp built-in", "'a'.match('a')?N*2:N*2", at("match", 5)},
        {"new", "new RegExp('a').test('a')?N:N", at("new", 1)},
        {"33 levels", QString(33, '(') + "N" + QString(33, ')'), "it nests deeper than 32 levels"},
        {"33 unary operators", QString("!").repeated(33) + "N", "it nests deeper than 32 levels"},
        {"endless loop", "for(;;){}", at("for", 1)},
        {"loop on the value", "while(N>0){}", at("while", 1)},
        {"function", "(function f(){for(;;){}})()", at("function", 2)},
        {"growing string", "var s='x'+N;for(;;){s+=s;s.indexOf('y')}", at("var", 1)},
        {"eval", "eval('N*2')", at("eval", 1)},
        {"assignment", "N=5", at("=", 2)},
        {"compound assignment", "N+=1", at("+=", 2)},
        {"increment", "N++", at("++", 2)},
        {"decrement", "--N", at("--", 1)},
        {"statements", "N;N", at(";", 2)},
        {"two semicolons", "N;;", at(";", 2)},
        {"comment after a semicolon", "N;//x", at(";", 2)},
        {"semicolon alone", ";", at(";", 1)},
        {"byte order mark between tokens", QStringLiteral("N-\ufeff-1"), notPart.arg(QChar(0xFEFF) + QStringLiteral("-1")).arg(3)},
        {"33 first branches", QString("N?").repeated(33) + "1" + QString(":0").repeated(33),
         "it nests deeper than 32 levels"},
        {"string method outside the list", "'ab'.split('')", at("split", 6)},
        {"string method that repeats", "'x'.repeat(1e9)", at("repeat", 5)},
        {"string method with a pattern", "'a'.replace('a',N)", at("replace", 5)},
        {"String's property", "String.prototype", at("prototype", 8)},
        {"String's function outside the list", "String.raw('x')", at("raw", 8)},
        {"String function not called", "String.fromCharCode.apply(null,[65])", at(".", 20)},
        {"String not called", "String+N", at("+", 7)},
        {"method of String", "String.constructor('return 1')()", at("constructor", 8)},
        {"block", "{N}", at("{", 1)},
        {"comma", "(N,N)", at(",", 3)},
        {"block comment", "N/*x*/", at("/*", 2)},
        {"line comment", "N//x", at("//", 2)},
        {"HTML comment", "N<!--x", at("--", 4)},
        {"property outside the list", "N.constructor.constructor('return 1')()", at("constructor", 3)},
        {"Math member outside the list", "Math.constructor", at("constructor", 6)},
        {"bracket member", "Math['sqrt'](N)", at("[", 5)},
        {"method not called", "N.toFixed", incomplete},
        {"Math function not called", "Math.max.apply(null,[N])", at(".", 9)},
        {"Number's property", "Number.MAX_VALUE", at(".", 7)},
        {"call of a result", "parseInt(N)(1)", at("(", 12)},
        {"typeof", "typeof N", at("typeof", 1)},
        {"in", "'x' in Math", at("in", 5)},
        {"this", "this", at("this", 1)},
        {"undefined", "undefined", at("undefined", 1)},
        {"escaped identifier", "\\u0065val('N*2')", at("\\u0065val('N*2')", 1)},
        {"letter outside ASCII", "\u00e9*N", at("\u00e9*N", 1)},
        {"text in quotes not closed", "N+'abc", "the text in quotes at character 3 is not closed"},
        {"control character in quotes", "N+'a\u200bb'", "the text in quotes at character 3 is not closed"},
        {"letter after a number", "2N", at("2N", 1)},
        {"input of six digits", "[604100]*N", at("[", 1)},
        {"incomplete", "N*", incomplete},
        {"unclosed group", "(N/10", incomplete},
        {"two operands", "N N", at("N", 3)},
        {"blanks only", "  ", incomplete},
        {"1001 characters", "N" + QString("+1").repeated(500), "it is longer than 1000 characters"},
    };
}

} // namespace

// Three ways of converting are compared throughout: evaluate() with an exact key, toDisplay() with
// the unit a user picks, and toDisplayNumber() or DisplayConverter for the numbers of a recording.
class TstFormula : public QObject
{
    Q_OBJECT
private:
    // Owned by the test object; null until initTestCase() and deleted in cleanupTestCase().
    TestWorkDir *m_dir = nullptr;

private slots:
    void initTestCase()
    {
        m_dir = new TestWorkDir(false);
        QVERIFY(m_dir->isValid());
        // The path is relative, so the folder is made in the directory that is current at this
        // point. mkpath() also succeeds when the folder exists already.
        QVERIFY(QDir().mkpath(QStringLiteral("sys")));
        // Cases that load no dictionary of their own rely on this one.
        QVERIFY(loadTestDictionary(baseObjects()));
    }
    void cleanupTestCase() { delete m_dir; }

    // The raw value comes as 32 bits, is cut to the object's width and then read with or without
    // sign: 0x1234 in an Unsigned8 leaves 0x34, which is 52, and 0x17FFF in an Integer16 leaves
    // 0x7FFF, which is 32767. A string object takes its text from the byte array instead, one
    // Latin-1 character per byte.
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
        // The length is given because the constructor would otherwise stop at the zero byte itself
        // and leave nothing to test. The number 7 has to be ignored for a string.
        QTest::newRow("string to zero") << 0x200600u << 7u << QByteArray("AB\0CD", 5) << "AB";
        QTest::newRow("string whole") << 0x200600u << 0u << QByteArray("V3.0") << "V3.0";
        QTest::newRow("string latin1") << 0x200600u << 0u << QByteArray("\xE9") << QString(QChar(0xE9));
        QTest::newRow("string null") << 0x200600u << 0u << QByteArray() << "";
        // An object missing from the dictionary has no type to read the data by and gives empty
        // text.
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

    // The result is hexadecimal text as wide as the object. Values beyond a narrow type keep their
    // low bits: 300 is 0x12C and gives "2C" in an Unsigned8. Text that cannot be read as a number
    // gives zeros, while an object without a number type gives "ERROR".
    void stringToValue_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("U8") << 0x200000u << "10" << "0A";
        QTest::newRow("U8 low bits") << 0x200000u << "300" << "2C";
        QTest::newRow("U16") << 0x200100u << "255" << "00FF";
        QTest::newRow("U32 max") << 0x200200u << "4294967295" << "FFFFFFFF";
        // The type decides how the text is read: an unsigned object takes -1 and wraps it to
        // FFFFFFFF, but a signed one does not take 4294967295 and gives zeros, as two rows below
        // show.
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
        // Zero is answered before the unit is looked at: the text is "0", not "0000" as the width
        // of the object would give, and String gives "0" although it turns other text into
        // nothing.
        QTest::newRow("zero in Hex") << 0x200100u << "Hex" << "0" << "0";
        QTest::newRow("empty in a formula") << 0x200700u << "DEC rpm" << "" << "0";
        QTest::newRow("zero in String") << 0x200600u << "String" << "0" << "0";
        QTest::newRow("HEX width") << 0x200100u << "HEX" << "255" << "00FF";
        // DEC hands the text through unread, so even a word comes out as it went in.
        QTest::newRow("DEC passes text") << 0x200100u << "DEC" << "Invalid_Index" << "Invalid_Index";
        // The characters are the bytes of the number, lowest first: 4407873 is 0x434241, so 41,
        // 42, 43 give "ABC".
        QTest::newRow("ASCII") << 0x200200u << "ASCII" << "4407873" << "ABC";
        QTest::newRow("ASCII one char") << 0x200200u << "ASCII" << "65" << "A";
        // With 0xE9 as the top byte the same bits are 3913499201 unsigned and -381468095 signed.
        // Both spellings have to give the same four characters.
        QTest::newRow("ASCII top bit, unsigned") << 0x200200u << "ASCII" << "3913499201"
                                                 << QStringLiteral("ABC") + QChar(0xE9);
        QTest::newRow("ASCII top bit, signed") << 0x200500u << "ASCII" << "-381468095"
                                               << QStringLiteral("ABC") + QChar(0xE9);
        // Text that is no number counts as 0 here and gives one character with code 0, not an
        // empty string.
        QTest::newRow("ASCII not a number") << 0x200200u << "ASCII" << "abc" << QString(QChar(0));
        QTest::newRow("String") << 0x200600u << "String" << "abc" << "";
        QTest::newRow("no expression: N*1") << 0x200100u << "raw" << "12" << "12";
        QTest::newRow("display key") << 0x200700u << "DEC rpm" << "-125" << "-12.5";
        QTest::newRow("write key") << 0x200700u << "rpm DEC" << "1.5" << "15";
        // Without parentheses around the value, the minus of -5 could join an operator in front of
        // it and change or break the expression.
        QTest::newRow("negative value parenthesised") << 0x200B00u << "DEC neg" << "-5" << "15";
        QTest::newRow("bare sqrt") << 0x200B00u << "DEC root" << "16" << "4";
        // The engine formats the result, so a large number comes back in its spelling, with a plus
        // sign in the exponent.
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
        // A word in the value's place is not put in. The place stays empty, and the engine reports
        // a syntax error.
        QTest::newRow("abort name in a unit") << 0x200700u << "DEC rpm" << "Invalid_Index" << "SyntaxError";
        // Writing out the bare "sqrt" also hits the one in "Math.sqrt", and the doubled prefix
        // names nothing that could be called.
        QTest::newRow("Math.sqrt prefixed twice") << 0x200B00u << "DEC bad" << "16" << "TypeError";
        QTest::newRow("input never read") << 0x200800u << "DEC mA" << "5" << "SyntaxError";
    }
    void evaluateErrorsAreText()
    {
        QFETCH(uint, od);
        QFETCH(QString, unit);
        QFETCH(QString, value);
        QFETCH(QString, errorKind);
        // Cases may have given this input a value before; clearing it brings back the state of an
        // input not read yet.
        Global::instance()->setODValue(0x200900, QString());
        // Just the kind of error is compared, since the rest of the text is the engine's own
        // wording.
        QVERIFY2(Formula::evaluate(od, unit, value).startsWith(errorKind), qPrintable(Formula::evaluate(od, unit, value)));
    }

    // Each formula of the table is checked before it runs: an accepted one gives a fresh
    // engine's text for every value (shown, written, and as a recording's number); a refused
    // one is told once when its dictionary is loaded (which object, which units, why), and
    // every value it would convert is shown marked unconverted, none written.
    void formulas_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("why");
        for (const FormulaRow &row : formulaRows())
            QTest::newRow(row.name) << row.formula << row.why;
    }
    void formulas()
    {
        QFETCH(QString, formula);
        QFETCH(QString, why);
        Global *g = Global::instance();
        // The spy is set up before the load, so a signal sent by the load cannot be missed.
        QSignalSpy told(g, &Global::sigFormulaRefused);
        QVERIFY(loadCase(formula));
        // This has to follow the load, because loading a dictionary empties the values.
        g->setODValue(0x200900, QStringLiteral("3"));
        // Chosen to reach the branches of the formulas: 40000 lies above 32767 and is taken as
        // -25536 by the signed 16-bit row, -7 tests the sign, and 1 meets the rows that compare
        // with 1.
        const QStringList values = {"125", "-7", "40000", "1"};
        if (why.isEmpty()) {
            // Refusals are told through the event loop, so pending events are run first; otherwise
            // a count of 0 could just mean that the signal has not arrived yet.
            QCoreApplication::processEvents();
            QCOMPARE(told.size(), 0);
            // One converter is used for all values, as for a whole recording, which also shows
            // that a call leaves nothing behind that changes the next one.
            const Formula::DisplayConverter convert(kCaseOd, QStringLiteral("u"));
            for (const QString &value : values) {
                const QString expected = freshResult(formula, value, QStringLiteral("3"));
                QCOMPARE(Formula::evaluate(kCaseOd, QStringLiteral("DEC u"), value), expected);
                QCOMPARE(Formula::evaluate(kCaseOd, QStringLiteral("u DEC"), value), expected);
                QCOMPARE(Formula::toDisplay(kCaseOd, QStringLiteral("u"), value), expected);
                const double number = Formula::toDisplayNumber(kCaseOd, QStringLiteral("u"), value);
                // NaN is not equal to itself, so a result without a number needs its own
                // comparison: both sides have to be NaN.
                QVERIFY2(qIsNaN(number) ? qIsNaN(convert(value)) : convert(value) == number, qPrintable(value));
            }
            return;
        }
        // Waits in the event loop until the signal arrives or the time allowed by Qt Test runs
        // out.
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toUInt(), kCaseOd);
        // The signal carries one key although two were refused: the first in the cell. The text in
        // its third argument names both.
        QCOMPARE(told.first().at(1).toString(), QStringLiteral("DEC u"));
        const QString text = told.first().at(2).toString();
        QVERIFY2(text.contains(QStringLiteral("object 201000 under \"DEC u\" was refused: ") + why)
                     && text.contains(QStringLiteral("object 201000 under \"u DEC\" was refused: ") + why)
                     && text.contains(QStringLiteral("shown unconverted, marked DEC")),
                 qPrintable(text));
        const Formula::DisplayConverter convert(kCaseOd, QStringLiteral("u"));
        for (const QString &value : values) {
            // Showing and writing part here. A shown value is still of use with its mark, but a
            // value to be written must not go out unconverted, so evaluate() gives the refusal
            // text instead of a number.
            QCOMPARE(Formula::toDisplay(kCaseOd, QStringLiteral("u"), value), Formula::unconvertedText(value));
            QVERIFY(qIsNaN(Formula::toDisplayNumber(kCaseOd, QStringLiteral("u"), value)));
            QVERIFY(qIsNaN(convert(value)));
            QCOMPARE(Formula::evaluate(kCaseOd, QStringLiteral("u DEC"), value), Formula::refusedText());
        }
        // Told once: the conversions tell nothing more.
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 1);
    }

    // The value and the input objects go into a formula as numbers only: any other text
    // (a text object read as an input, a typed text, an abort name in place of a value)
    // takes the empty place and gives the engine's error text, never runs.
    void onlyNumbersPutIn_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("textInput"); // the value of the text object 2006 00
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // a result, or the kind of error
        // Two characters, 253 zeros and a 1 make 256, the longest text taken as a number; its
        // value is 1e-254.
        const QString longNumber = "0." + QString(253, '0') + "1";
        QTest::newRow("text object as input") << 0x200C00u << "DEC txt" << "7*6" << "5" << "SyntaxError";
        QTest::newRow("text object holding a call") << 0x200C00u << "DEC txt" << "Math.max(1,2)" << "5" << "SyntaxError";
        // The text object is not refused as such: its content decides, and 5 + 37 gives 42.
        QTest::newRow("text object holding a number") << 0x200C00u << "DEC txt" << "37" << "5" << "42";
        QTest::newRow("typed text") << 0x200700u << "rpm DEC" << "" << "7*6" << "SyntaxError";
        QTest::newRow("typed parenthesis") << 0x200700u << "rpm DEC" << "" << "1)+(2" << "SyntaxError";
        QTest::newRow("typed N") << 0x200700u << "rpm DEC" << "" << "N" << "SyntaxError";
        // A leading blank is enough to make the text no number, although many parsers would skip
        // it.
        QTest::newRow("typed blank") << 0x200700u << "rpm DEC" << "" << " 5" << "SyntaxError";
        QTest::newRow("typed decimal") << 0x200700u << "rpm DEC" << "" << "1.5" << "15";
        QTest::newRow("typed sign") << 0x200700u << "rpm DEC" << "" << "+3" << "30";
        QTest::newRow("typed point first") << 0x200700u << "rpm DEC" << "" << "-.5" << "-5";
        QTest::newRow("typed exponent") << 0x200700u << "rpm DEC" << "" << "1e21" << "1e+22";
        QTest::newRow("256 characters") << 0x200100u << "raw" << "" << longNumber << "1e-254";
        // One more leading zero leaves the value as it was, so the length alone is the reason for
        // the error.
        QTest::newRow("257 characters") << 0x200100u << "raw" << "" << "0" + longNumber << "SyntaxError";
        QTest::newRow("abort name shown") << 0x200700u << "DEC rpm" << "" << "Invalid_Index" << "SyntaxError";
        // A number goes in as the decimal it reads as: a leading zero makes no octal literal.
        QTest::newRow("typed -010") << 0x200700u << "rpm DEC" << "" << "-010" << "-100";
        QTest::newRow("typed +010") << 0x200700u << "rpm DEC" << "" << "+010" << "100";
        QTest::newRow("typed -0010") << 0x200700u << "rpm DEC" << "" << "-0010" << "-100";
        QTest::newRow("typed -011") << 0x200700u << "rpm DEC" << "" << "-011" << "-110";
        QTest::newRow("typed 00.5") << 0x200700u << "rpm DEC" << "" << "00.5" << "5";
        // The result is negative zero, which the engine writes as "0".
        QTest::newRow("typed -00") << 0x200700u << "rpm DEC" << "" << "-00" << "0";
        // Leading zero and exponent together: 010e1 is 100, times 10 gives 1000.
        QTest::newRow("typed 010e1") << 0x200700u << "rpm DEC" << "" << "010e1" << "1000";
        QTest::newRow("shown 010") << 0x200700u << "DEC rpm" << "" << "010" << "1";
        QTest::newRow("text object holding 010") << 0x200C00u << "DEC txt" << "010" << "5" << "15";

    }
    void onlyNumbersPutIn()
    {
        QFETCH(uint, od);
        QFETCH(QString, unit);
        QFETCH(QString, textInput);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // Set for each row, also to empty text, so no row sees the input of the one before.
        Global::instance()->setODValue(0x200600, textInput);
        const QString result = Formula::evaluate(od, unit, value);
        // Cleared before the check, because a failing check leaves the function at once.
        Global::instance()->setODValue(0x200600, QString());
        // An expected text ending in "Error" is the kind of error and compared with the start of
        // the result; anything else has to match as a whole.
        QVERIFY2(expected.endsWith(QLatin1String("Error")) ? result.startsWith(expected) : result == expected,
                 qPrintable(result));
    }

    // A number in a formula's text runs as the number the grammar read it as: a decimal with
    // leading zeros is that decimal, never an octal literal.
    void literalsAsChecked_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("expected"); // with N = 1
        QTest::newRow("010") << "N*010" << "10";
        QTest::newRow("-010") << "N*-010" << "-10";
        QTest::newRow("0x10") << "N*0x10" << "16";
        QTest::newRow("1e2") << "N*1e2" << "100";
        QTest::newRow("5*010, no N") << "5*010" << "50";
        QTest::newRow("010 as an argument") << "Math.max(N,010)" << "10";
        QTest::newRow("0010") << "N*0010" << "10";
        // The digit 8 does not exist in octal, so this row has one possible reading, the decimal
        // one.
        QTest::newRow("08") << "N*08" << "8";
        QTest::newRow("00.5") << "N*00.5" << "0.5";
        QTest::newRow("010e1") << "N*010e1" << "100";
        QTest::newRow("0.5") << "N*0.5" << "0.5";
        QTest::newRow("0") << "N+0" << "1";
        QTest::newRow("00") << "N+00" << "1";
    }
    void literalsAsChecked()
    {
        QFETCH(QString, formula);
        QFETCH(QString, expected);
        QVERIFY(loadCase(formula));
        // The same expression is checked on three ways, shown text, written text and recorded
        // number, since each has to use the rewritten literals.
        QCOMPARE(Formula::toDisplay(kCaseOd, QStringLiteral("u"), QStringLiteral("1")), expected);
        QCOMPARE(Formula::evaluate(kCaseOd, QStringLiteral("u DEC"), QStringLiteral("1")), expected);
        const Formula::DisplayConverter convert(kCaseOd, QStringLiteral("u"));
        QCOMPARE(convert(QStringLiteral("1")), expected.toDouble());
    }

    // A dictionary with many refused formulas is told in one message: the first ten named,
    // the rest counted. Each load tells its own; formulas under a format word never run
    // and are not told.
    void refusalsToldInOneMessage()
    {
        Global *g = Global::instance();
        QSignalSpy told(g, &Global::sigFormulaRefused);
        QList<TestObject> objects = baseObjects();
        // Twelve objects, indexes 2100 to 2111, give two more refusals than the message names.
        // Each cell also has a loop under HEX, a format word, which must not add to the count.
        for (int i = 0; i < 12; ++i)
            objects.append({QStringLiteral("21%1").arg(i, 2, 10, QLatin1Char('0')), "00", "Integer16", "RW",
                            "[DEC u]for(;;){}\n[HEX]while(1){}"});
        // Two loads follow each other without the event loop running in between, and together they
        // lead to a single signal.
        QVERIFY(loadTestDictionary(objects));
        QVERIFY(loadTestDictionary(objects));
        QTRY_COMPARE(told.size(), 1);
        const QString text = told.first().at(2).toString();
        // Ten are named and 12 - 10 = 2 are counted in the closing sentence.
        QCOMPARE(text.count(QStringLiteral("was refused")), 10);
        QVERIFY2(text.contains(QStringLiteral("object 210000 under \"DEC u\"")) && !text.contains(QStringLiteral("\"HEX\""))
                     && text.contains(QStringLiteral("2 more formulas were refused.")),
                 qPrintable(text));
        // The same dictionary is told again after the first message was delivered, so a load does
        // not stay quiet because its refusals are known.
        QVERIFY(loadTestDictionary(objects));
        QTRY_COMPARE(told.size(), 2);
        // A dictionary without refused formulas sends nothing; events are run first so that a late
        // signal would be seen.
        QVERIFY(loadTestDictionary(baseObjects()));
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 2);
    }

    // The unit mA multiplies by the input when shown and divides by it when written: with input 3,
    // 5 gives 15 and 1.6666666666666667. The inputs with a leading zero tell decimal from octal:
    // 010 gives 50 and 0.5, where 8 would give 40 and 0.625.
    void formulaInputs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("written");
        QTest::newRow("positive") << "3" << "5" << "15" << "1.6666666666666667";
        QTest::newRow("negative input") << "-2" << "5" << "-10" << "-2.5";
        QTest::newRow("input with a leading zero") << "010" << "5" << "50" << "0.5";
        QTest::newRow("negative input with a leading zero") << "-010" << "5" << "-50" << "-0.5";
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
        // The input is emptied again, since it stays in the shared dictionary until the next load.
        Global::instance()->setODValue(0x200900, QString());
    }

    // A formula's result that is no finite number (the engine's error text, Infinity, a
    // word) is shown as the engine's text and has no number for a recording: no point,
    // where 0 would be drawn. A finite result and the format words keep theirs.
    void resultsWithoutNumber_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("input"); // the value of 2009 00
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown"); // the start of the text shown
        QTest::addColumn<double>("number"); // NaN: none
        const double none = qQNaN();
        QTest::newRow("input never read") << "N*[20090010]" << "" << "5" << "SyntaxError" << none;
        // 300 digits still make a finite number as a double, but the text is longer than the 256
        // characters a number may have, so the place stays empty.
        QTest::newRow("input too long") << "N*[20090010]" << QString(300, '1') << "5" << "SyntaxError" << none;
        // Division by zero is no error in the engine: it gives Infinity with the sign of the
        // value, which is text that can be shown but no point that can be drawn.
        QTest::newRow("input 0") << "N/[20090010]" << "0" << "5" << "Infinity" << none;
        QTest::newRow("input 0, negative") << "N/[20090010]" << "0" << "-5" << "-Infinity" << none;
        QTest::newRow("throws") << "Math.sqrt(N)" << "" << "5" << "TypeError" << none;
        QTest::newRow("word") << "N>3?'On':'Off'" << "" << "5" << "On" << none;
        QTest::newRow("NaN") << "sqrt(N)" << "" << "-4" << "NaN" << none;
        QTest::newRow("number") << "N/[20090010]" << "4" << "5" << "1.25" << 1.25;
        // The recorded number is read from the result of the formula, so 1.25 rounded to "1.3" is
        // recorded as 1.3 as well.
        QTest::newRow("number text") << "(N/[20090010]).toFixed(1)" << "4" << "5" << "1.3" << 1.3;
        // N/5 is 1 for the value 5, so the result is the largest finite double. It has to keep its
        // number, one step before Infinity loses it.
        QTest::newRow("largest number") << "N/5*1.7976931348623157e308" << "" << "5" << "1.7976931348623157e+308"
                                        << 1.7976931348623157e308;
    }
    void resultsWithoutNumber()
    {
        QFETCH(QString, formula);
        QFETCH(QString, input);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(double, number);
        QVERIFY(loadCase(formula));
        Global::instance()->setODValue(0x200900, input);
        // All three results are taken while the input still has its value; it is cleared before
        // the first check can leave the function.
        const QString text = Formula::toDisplay(kCaseOd, QStringLiteral("u"), value);
        const double got = Formula::toDisplayNumber(kCaseOd, QStringLiteral("u"), value);
        const double converted = Formula::DisplayConverter(kCaseOd, QStringLiteral("u"))(value);
        Global::instance()->setODValue(0x200900, QString());
        // Compared by its start, since the error rows name just the kind of error.
        QVERIFY2(text.startsWith(shown), qPrintable(text));
        // NaN in the table stands for no number and cannot be compared with ==, so it is asked for
        // with qIsNaN().
        if (qIsNaN(number)) {
            QVERIFY2(qIsNaN(got), qPrintable(QString::number(got)));
            QVERIFY2(qIsNaN(converted), qPrintable(QString::number(converted)));
        } else {
            QCOMPARE(got, number);
            QCOMPARE(converted, number);
        }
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
        // Differs from evaluate(), which gives empty text under String: for showing, the text is
        // kept.
        QTest::newRow("String unchanged") << 0x200600u << "String" << "V3.0" << "V3.0";
        QTest::newRow("DEC unchanged") << 0x200700u << "DEC" << "125" << "125";
        QTest::newRow("DEC unit key") << 0x200700u << "rpm" << "125" << "12.5";
        QTest::newRow("Hex") << 0x200100u << "Hex" << "255" << "00FF";
        QTest::newRow("HEX without DEC HEX key") << 0x200100u << "HEX" << "255" << "00FF";
        QTest::newRow("ASCII") << 0x200200u << "ASCII" << "16961" << "AB";
        // Object 200A has an expression for either spelling of the key, and 5 for the value 10
        // shows which of them was used.
        QTest::newRow("DEC half preferred over half") << 0x200A00u << "half" << "10" << "5";
        QTest::newRow("unit without expression") << 0x200100u << "mm" << "12" << "12";
        // The width comes from the object: -1 in eight bits is FF, not FFFFFFFF.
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
        // Needed by the mA row, whose formula would give an error text without an input.
        Global::instance()->setODValue(0x200900, QStringLiteral("3"));
        const Formula::DisplayConverter convert(od, unit);
        // The values cover empty text, both signs, the limits of 16 and 32 bits and decimals with
        // leading zeros.
        for (const QString &value : {"0", "", "1", "125", "-7", "-32768", "65535", "2147483647", "4294967295", "33",
                                     "010", "-010", "+010"}) {
            const QString text = Formula::toDisplay(od, unit, value);
            // The two spellings differ for a recording. The value 33 is shown as "0021" under
            // both, but HEX reads this as hexadecimal and gives 33 again, while Hex reads the
            // digits as a decimal and gives 21.
            const double expected = unit == QLatin1String("HEX") ? double(text.toUInt(nullptr, 16)) : text.toDouble();
            QCOMPARE(convert(value), expected);
        }
        Global::instance()->setODValue(0x200900, QString());
    }

};

// The application object has to exist before the test runs, since the refusal signals are
// delivered through its event loop. The number of failed tests is returned, so 0 tells the caller
// that everything passed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstFormula test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_formula.moc"
