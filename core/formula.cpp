#include "core/formula.h"
#include "core/dataconvert.h"
#include "core/global.h"

#include <QDebug>
#include <QMutex>
#include <QScriptContext>
#include <QScriptEngine>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {

const QString kHex = QStringLiteral("HEX");
const QString kHexLower = QStringLiteral("Hex");
const QString kDec = QStringLiteral("DEC");
const QString kAscii = QStringLiteral("ASCII");
const QString kString = QStringLiteral("String");

// Reads a decimal text as a whole number in [minimum, maximum]; false when it does not.
bool readWhole(const QString &text, qint64 minimum, qint64 maximum, qint64 *out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok || v < minimum || v > maximum)
        return false;
    *out = v;
    return true;
}

qint32 readInt32(const QString &text)
{
    qint64 v = 0;
    return readWhole(text, INT32_MIN, INT32_MAX, &v) ? qint32(v) : 0;
}

// Identifiers an expression may use and still be evaluated on the thread's shared
// engine: the members of Math and the number words. None of them can change the
// engine's state.
const QSet<QString> &pureIdentifiers()
{
    static const QSet<QString> names = {
        QStringLiteral("Math"), QStringLiteral("abs"), QStringLiteral("acos"), QStringLiteral("asin"),
        QStringLiteral("atan"), QStringLiteral("atan2"), QStringLiteral("ceil"), QStringLiteral("cos"),
        QStringLiteral("exp"), QStringLiteral("floor"), QStringLiteral("log"), QStringLiteral("max"),
        QStringLiteral("min"), QStringLiteral("pow"), QStringLiteral("random"), QStringLiteral("round"),
        QStringLiteral("sin"), QStringLiteral("sqrt"), QStringLiteral("tan"), QStringLiteral("E"),
        QStringLiteral("LN10"), QStringLiteral("LN2"), QStringLiteral("LOG10E"), QStringLiteral("LOG2E"),
        QStringLiteral("PI"), QStringLiteral("SQRT1_2"), QStringLiteral("SQRT2"), QStringLiteral("NaN"),
        QStringLiteral("Infinity"),
    };
    return names;
}

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
bool isIdentPart(QChar c) { return isIdentStart(c) || c.isDigit(); }

// True when the program is a plain arithmetic expression: no assignment, increment,
// string, block, statement separator or identifier outside pureIdentifiers(). Such a
// program leaves no trace in the engine, so a shared engine gives a fresh engine's result.
bool isPureExpression(const QString &program)
{
    const int n = program.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = program.at(i);
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentPart(program.at(j)))
                ++j;
            const QChar before = i > 0 ? program.at(i - 1) : QChar();
            // Exponents and hex digits of a number literal ("1e5", "0x1F").
            const bool numberSuffix = before.isDigit();
            if (!numberSuffix && !pureIdentifiers().contains(program.mid(i, j - i)))
                return false;
            i = j - 1;
            continue;
        }
        if (c.isDigit() || c.isSpace())
            continue;
        switch (c.unicode()) {
        case '(': case ')': case '.': case ',': case '*': case '/': case '%':
        case '<': case '>': case '!': case '&': case '|': case '^': case '~':
        case '?': case ':':
            break;
        case '+': case '-':
            if (i + 1 < n && program.at(i + 1) == c)
                return false; // ++ or --
            break;
        case '=': {
            // Only as part of ==, !=, <=, >=, never as an assignment.
            const QChar prev = i > 0 ? program.at(i - 1) : QChar();
            const bool comparison = (i + 1 < n && program.at(i + 1) == QLatin1Char('='))
                                    || prev == QLatin1Char('=') || prev == QLatin1Char('!')
                                    || prev == QLatin1Char('<') || prev == QLatin1Char('>');
            if (!comparison)
                return false;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// The longest a formula may run. Real formulas take microseconds; one that runs this long
// loops or was written to, and is stopped.
constexpr int kFormulaTimeLimitMs = 500;
// How often a running formula looks at its clock (QScriptEngine's event interval).
constexpr int kFormulaCheckIntervalMs = 10;

// Runs a program that may hold statements (loops among them) on an engine of its own, in a
// thread of its own, so that it can be stopped: the engine handles that thread's events
// while it runs, and a timer there aborts it at the time limit. The caller waits; no event
// of the caller's thread is handled in the meantime.
QString evaluateBounded(const QString &program, bool *aborted)
{
    QString result;
    bool stopped = false;
    std::unique_ptr<QThread> thread(QThread::create([&program, &result, &stopped]() {
        QScriptEngine engine;
        engine.setProcessEventsInterval(kFormulaCheckIntervalMs);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&engine, &stopped]() {
            stopped = true;
            engine.abortEvaluation(QScriptValue(QStringLiteral("Error: formula stopped after %1 ms")
                                                    .arg(kFormulaTimeLimitMs)));
        });
        limit.start(kFormulaTimeLimitMs);
        result = engine.evaluate(program, QString(), 1).toString();
    }));
    thread->start();
    thread->wait();
    if (aborted)
        *aborted = stopped;
    return result;
}

// Formulas stopped at the time limit, by their text: each is stopped once, reported once,
// and fails at once from then on (a polled value would otherwise hold the caller up at
// every reply).
QMutex g_stoppedMutex;
QSet<QString> g_stoppedFormulas;

bool isStoppedFormula(const QString &expression)
{
    QMutexLocker lock(&g_stoppedMutex);
    return g_stoppedFormulas.contains(expression);
}

void markStoppedFormula(const QString &expression)
{
    QMutexLocker lock(&g_stoppedMutex);
    g_stoppedFormulas.insert(expression);
}

QScriptEngine &threadEngine()
{
    thread_local std::unique_ptr<QScriptEngine> engine;
    if (!engine)
        engine.reset(new QScriptEngine);
    return *engine;
}

} // namespace

QString Formula::evaluateScript(const QString &program)
{
    return evaluateScript(program, nullptr);
}

QString Formula::evaluateScript(const QString &program, bool *aborted)
{
    if (aborted)
        *aborted = false;
    if (!isPureExpression(program)) {
        // Anything that could leave state behind gets an engine of its own; anything that
        // could loop runs against the time limit.
        return evaluateBounded(program, aborted);
    }
    QScriptEngine &engine = threadEngine();
    engine.pushContext();
    const QString result = engine.evaluate(program, QString(), 1).toString();
    engine.popContext();
    engine.clearExceptions();
    return result;
}

QString Formula::valueToString(uint od, uint data, const QByteArray &ba)
{
    const QString type = Global::instance()->getODDataType(od);
    if (type == QLatin1String("Unsigned8"))
        return QString::number(data & 0xFFu);
    if (type == QLatin1String("Unsigned16"))
        return QString::number(data & 0xFFFFu);
    if (type == QLatin1String("Unsigned32"))
        return QString::number(data);
    if (type == QLatin1String("Integer8"))
        return QString::number(qint8(quint8(data & 0xFFu)));
    if (type == QLatin1String("Integer16"))
        return QString::number(qint16(quint16(data & 0xFFFFu)));
    if (type == QLatin1String("Integer32"))
        return QString::number(qint32(data));
    if (type == QLatin1String("Visible String")) {
        if (ba.isNull())
            return QString();
        const int end = ba.indexOf('\0');
        return QString::fromLatin1(ba.constData(), end < 0 ? ba.size() : end);
    }
    return QString();
}

QString Formula::stringToValue(uint od, const QString &text)
{
    const QString type = Global::instance()->getODDataType(od);
    int width = 0;
    quint32 bits = 0;
    if (type == QLatin1String("Unsigned8") || type == QLatin1String("Integer8")) {
        width = 2;
        bits = quint32(readInt32(text)) & 0xFFu;
    } else if (type == QLatin1String("Unsigned16") || type == QLatin1String("Integer16")) {
        width = 4;
        bits = quint32(readInt32(text)) & 0xFFFFu;
    } else if (type == QLatin1String("Integer32")) {
        width = 8;
        bits = quint32(readInt32(text));
    } else if (type == QLatin1String("Unsigned32")) {
        width = 8;
        qint64 v = 0;
        if (readWhole(text, INT32_MIN, UINT32_MAX, &v))
            bits = quint32(v);
    } else {
        return QStringLiteral("ERROR");
    }
    return QStringLiteral("%1").arg(bits, width, 16, QLatin1Char('0')).toUpper();
}

QString Formula::evaluate(uint od, const QString &unit, const QString &valueText)
{
    return evaluate(od, unit, valueText, nullptr);
}

QString Formula::evaluate(uint od, const QString &unit, const QString &valueText, bool *aborted)
{
    if (aborted)
        *aborted = false;
    if (valueText.isEmpty() || valueText == QLatin1String("0"))
        return QStringLiteral("0");
    if (unit == kHex || unit == kHexLower)
        return stringToValue(od, valueText);
    if (unit == kDec)
        return valueText;
    if (unit == kAscii) {
        // The 32 bits of the value, lowest byte first. A value with its top bit set (an
        // unsigned one above 2147483647, a negative signed one) shows its four characters.
        qint64 v = 0;
        const quint32 bits = readWhole(valueText, INT32_MIN, UINT32_MAX, &v) ? quint32(v) : 0;
        const QByteArray bytes = QByteArray::fromHex(DataConvert::uintToHex(bits).toLatin1());
        QString text;
        text.reserve(bytes.size());
        for (int i = bytes.size() - 1; i >= 0; --i)
            text.append(QChar::fromLatin1(bytes.at(i)));
        return text;
    }
    if (unit == kString)
        return QString();

    // A unit name or formula key: substitute the value and the input objects, each in
    // parentheses so that a negative number stays one operand ("10-N" with N = -5).
    Global *g = Global::instance();
    QString expression = g->getODUnitFormula(od, unit);
    if (expression.contains(QLatin1String("sqrt")))
        expression.replace(QLatin1String("sqrt"), QLatin1String("Math.sqrt"));
    if (isStoppedFormula(expression)) {
        if (aborted)
            *aborted = true;
        return QStringLiteral("Error: formula stopped after %1 ms").arg(kFormulaTimeLimitMs);
    }

    QString program;
    program.reserve(expression.size() + 4 * valueText.size() + 8);
    const int n = expression.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = expression.at(i);
        if (c == QLatin1Char('[')) {
            const int close = expression.indexOf(QLatin1Char(']'), i + 1);
            if (close > i) {
                const uint inputOd = DataConvert::hexToUInt(expression.mid(i + 1, qMin(6, close - i - 1)));
                program += QLatin1Char('(') + g->getODValue(inputOd) + QLatin1Char(')');
                i = close;
                continue;
            }
        } else if (c == QLatin1Char('N')) {
            program += QLatin1Char('(') + valueText + QLatin1Char(')');
            continue;
        }
        program += c;
    }
    bool stopped = false;
    const QString result = evaluateScript(program, &stopped);
    if (stopped) {
        markStoppedFormula(expression);
        qWarning().noquote() << QStringLiteral("formula of %1 under \"%2\" ran longer than %3 ms and was stopped; "
                                               "the value is shown unconverted: %4")
                                    .arg(QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper(), unit)
                                    .arg(kFormulaTimeLimitMs)
                                    .arg(expression);
        if (aborted)
            *aborted = true;
    }
    return result;
}

QString Formula::toDisplay(uint od, const QString &unit, const QString &valueText)
{
    if (valueText.isEmpty() || valueText == QLatin1String("0"))
        return QStringLiteral("0");
    if (unit == kString)
        return valueText;
    QString key = unit;
    if (unit != kDec && unit != kHexLower) {
        const QString displayKey = QStringLiteral("DEC ") + unit;
        if (Global::instance()->getODFormulaKeys(od).contains(displayKey))
            key = displayKey;
    }
    // A formula stopped at the time limit converts nothing: the value is shown as it came.
    bool stopped = false;
    const QString text = evaluate(od, key, valueText, &stopped);
    return stopped ? valueText : text;
}

// ---- whole recordings -----------------------------------------------------------------------

Formula::DisplayConverter::DisplayConverter(uint od, const QString &unit)
    : m_od(od), m_unit(unit), m_readHex(unit == kHex)
{
    // The key toDisplay evaluates under.
    if (unit == kString)
        return; // the text as it is, per value
    QString key = unit;
    if (unit != kDec && unit != kHexLower) {
        const QString displayKey = QStringLiteral("DEC ") + unit;
        if (Global::instance()->getODFormulaKeys(od).contains(displayKey))
            key = displayKey;
    }
    if (key == kDec) {
        m_kind = Decimal;
        return;
    }
    if (key == kHex || key == kHexLower) {
        m_kind = Hexadecimal;
        return;
    }
    if (key == kAscii)
        return;

    // The expression as evaluate() builds it, with N left as the parameter of a function.
    Global *g = Global::instance();
    QString expression = g->getODUnitFormula(od, key);
    if (expression.contains(QLatin1String("sqrt")))
        expression.replace(QLatin1String("sqrt"), QLatin1String("Math.sqrt"));
    QString body, probe;
    for (int i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c == QLatin1Char('[')) {
            const int close = expression.indexOf(QLatin1Char(']'), i + 1);
            if (close > i) {
                const uint inputOd = DataConvert::hexToUInt(expression.mid(i + 1, qMin(6, close - i - 1)));
                const QString input = QLatin1Char('(') + g->getODValue(inputOd) + QLatin1Char(')');
                body += input;
                probe += input;
                i = close;
                continue;
            }
        } else if (c == QLatin1Char('N')) {
            body += QLatin1String("(N)");
            probe += QLatin1String("(1)");
            continue;
        }
        body += c;
        probe += c;
    }
    // Only a plain expression runs in the shared engine; anything else goes per value.
    if (!isPureExpression(probe))
        return;
    QScriptEngine &engine = threadEngine();
    const QScriptValue function =
        engine.evaluate(QStringLiteral("(function(N) { return (") + body + QStringLiteral("); })"));
    engine.clearExceptions();
    if (!function.isFunction())
        return;
    m_function = function;
    m_kind = Compiled;
}

double Formula::DisplayConverter::operator()(const QString &valueText) const
{
    QString text;
    if (valueText.isEmpty() || valueText == QLatin1String("0")) {
        text = QStringLiteral("0");
    } else {
        switch (m_kind) {
        case Decimal:
            text = valueText;
            break;
        case Hexadecimal:
            text = stringToValue(m_od, valueText);
            break;
        case Compiled: {
            bool ok = false;
            const double n = valueText.toDouble(&ok);
            if (!ok) {
                text = toDisplay(m_od, m_unit, valueText);
                break;
            }
            QScriptValue f = m_function;
            QScriptValue result = f.call(QScriptValue(), QScriptValueList() << QScriptValue(n));
            if (f.engine() && f.engine()->hasUncaughtException()) {
                f.engine()->clearExceptions();
                text = toDisplay(m_od, m_unit, valueText);
                break;
            }
            // A finite number reads back from its text unchanged (the shortest round trip).
            if (!m_readHex && result.isNumber() && std::isfinite(result.toNumber()))
                return result.toNumber();
            text = result.toString();
            break;
        }
        case PerValue:
            text = toDisplay(m_od, m_unit, valueText);
            break;
        }
    }
    return m_readHex ? double(text.toUInt(nullptr, 16)) : text.toDouble();
}
