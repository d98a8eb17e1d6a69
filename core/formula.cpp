#include "core/formula.h"
#include "core/dataconvert.h"
#include "core/global.h"

#include <QDebug>
#include <QFile>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptEngineAgent>
#include <QScriptValueIterator>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>
#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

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

// The longest one run of a formula may take. Real formulas take microseconds; one that runs
// this long loops or was written to, and is stopped.
constexpr int kFormulaTimeLimitMs = 500;
// What a formula may cost the program over time, whatever each run takes: its runs may take
// together kFormulaBudgetMs more than one kFormulaBudgetShare-th of the time that passes plus
// kFormulaRunAllowanceUs for each run (a bucket that leaks at that share and by that much a
// run). A formula of 95 ms per value polled every reply is stopped after six values; one of
// microseconds never comes near, not even when a long recording is converted in one go.
constexpr qint64 kFormulaBudgetMs = 500;
constexpr qint64 kFormulaBudgetShare = 10;
constexpr qint64 kFormulaRunAllowanceUs = 1000;
// The most the process may grow while a formula runs before the caller stops it.
constexpr qint64 kFormulaMemoryLimitMb = 256;
// How often a running formula looks at its stop flag between statements that hold none
// (QScriptEngine's event interval).
constexpr int kFormulaCheckIntervalMs = 10;
// How often the caller looks at the clock and at the process's memory while a formula runs.
constexpr int kFormulaWatchIntervalMs = 5;
// How long the caller waits for a formula's engine to be set up (its built-ins guarded) before
// the formula begins; the time limit counts from that beginning, so a busy machine that is
// slow to set an engine up does not stop a formula that has not run yet.
constexpr int kFormulaSetupLimitMs = 5000;
// How long the caller waits for a stopped formula's engine to end before it leaves it behind.
constexpr int kFormulaGraceMs = 200;
// How long the program's exit waits for all formula threads left behind, together.
constexpr int kFormulaExitWaitMs = 1000;
// Built-ins run in one piece: no statement boundary inside lets the engine stop them, and a
// built-in that turns arrays into text walks nested arrays as well. A formula's built-ins
// therefore refuse strings and arrays no formula needs: the characters their object and
// arguments stand for together (an array: its elements' characters, each element at least
// one), the places of arrays walked to count them, and the characters a call may produce
// (roughly: its object's characters times its string arguments' characters).
constexpr double kFormulaMaxChars = double(1u << 20);
constexpr double kFormulaMaxPlaces = double(1u << 16);
constexpr double kFormulaMaxResultChars = double(1u << 22);
// Regular expressions are refused altogether (their built-ins and constructor): the script
// engine compiles a pattern recursively, once per group (a few thousand nested groups
// overflow a thread's stack), and matching can take time that grows as a high power of the
// text's length. No unit formula needs one. A literal one is compiled before anything runs,
// so the formula's text is refused first when its brackets, parentheses and braces nest
// deeper than this.
constexpr int kFormulaMaxNesting = 32;

QString stopText()
{
    return QStringLiteral("Error: formula stopped after %1 ms").arg(kFormulaTimeLimitMs);
}

// Why a formula was stopped.
enum class Stop { None, Time, Memory, Refused, Budget };

// The deepest nesting of (), [] and {} in a text (a regular expression's groups among them).
int nestingDepth(const QString &text)
{
    int depth = 0, deepest = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '(': case '[': case '{':
            deepest = qMax(deepest, ++depth);
            break;
        case ')': case ']': case '}':
            depth = qMax(0, depth - 1);
            break;
        default:
            break;
        }
    }
    return deepest;
}

// The user's words for what a refused formula did.
QString nestingRefusal()
{
    return Formula::tr("brackets nested deeper than %1 levels").arg(kFormulaMaxNesting);
}

// One bounded evaluation, shared by the caller and the thread that runs it (which may
// outlive the caller's wait when a built-in holds it).
struct BoundedRun
{
    QString program;
    QString result;
    std::atomic<bool> stop{false}; // raised by the caller at a limit
    std::atomic<bool> begun{false}; // the engine is set up and evaluates the program
    qint64 runNs = 0;
    QString refusal; // what a guard refused, set on the formula's thread
};

// The run a formula thread evaluates, and its engine's String.prototype (for the guards of
// its built-ins).
thread_local BoundedRun *t_run = nullptr;
thread_local const QScriptValue *t_stringPrototype = nullptr;

// The user's words for a string or array no formula needs.
QString tooLongRefusal()
{
    return Formula::tr("a string or array of more than %1 characters").arg(qint64(kFormulaMaxChars));
}

// Before every statement: stops the evaluation once the caller set the stop flag, and
// refuses a string grown past what a built-in may take (doubling it with + costs nothing,
// but the next statement could copy it out in one piece that nothing interrupts) where the
// statement can reach it by name.
class StopAgent : public QScriptEngineAgent
{
public:
    StopAgent(QScriptEngine *engine, BoundedRun *run) : QScriptEngineAgent(engine), m_run(run) {}
    void positionChange(qint64, int, int) override
    {
        if (!m_run->stop.load(std::memory_order_relaxed) && holdsLongString()) {
            if (m_run->refusal.isEmpty())
                m_run->refusal = tooLongRefusal();
            m_run->stop.store(true, std::memory_order_relaxed);
        }
        if (m_run->stop.load(std::memory_order_relaxed))
            engine()->abortEvaluation(QScriptValue(stopText()));
    }

private:
    bool holdsLongString() const
    {
        const QScriptValueList scopes = engine()->currentContext()->scopeChain();
        for (const QScriptValue &scope : scopes) {
            QScriptValueIterator it(scope);
            while (it.hasNext()) {
                it.next();
                if (it.flags() & QScriptValue::SkipInEnumeration)
                    continue; // the built-ins
                const QScriptValue value = it.value();
                if (value.isString()
                    && engine()->toObject(value).property(QStringLiteral("length")).toNumber() > kFormulaMaxChars)
                    return true;
            }
        }
        return false;
    }

    BoundedRun *m_run;
};

// What a guarded built-in is: one that may run within the limits below, or one that compiles
// what no unit formula needs (a regular expression, or code while the formula runs) and is
// refused whatever its arguments.
enum GuardKind { PlainBuiltin = 0, RegExpBuiltin = 1, CodeBuiltin = 2 };

// The characters value stands for when a built-in turns it into text, counted without
// building any: a string's length; an array's (or array-like object's) elements', each at
// least one; 1 for anything else. *places counts the array places walked; past
// kFormulaMaxPlaces, or nested deeper than kFormulaMaxNesting, the count is infinite.
double charsOf(QScriptEngine *engine, const QScriptValue &value, int depth, double *places)
{
    if (value.isString())
        return engine->toObject(value).property(QStringLiteral("length")).toNumber();
    if (!value.isObject() || value.isFunction() || value.isRegExp())
        return 1;
    const double length = value.property(QStringLiteral("length")).toNumber();
    if (!std::isfinite(length) || length < 1)
        return 1;
    if (t_stringPrototype && value.prototype().strictlyEquals(*t_stringPrototype))
        return length; // a string's object (a built-in's "this")
    *places += length;
    if (*places > kFormulaMaxPlaces || depth > kFormulaMaxNesting)
        return qInf();
    double total = 0;
    for (quint32 i = 0; i < quint32(length); ++i)
        total += qMax(1.0, charsOf(engine, value.property(i), depth + 1, places));
    return total;
}

// Refuses the call: the formula is stopped (the caller reads the refusal) and the script
// gets an exception, so that nothing after it runs on a value it did not get.
QScriptValue refuse(QScriptContext *context, const QString &what)
{
    if (t_run && t_run->refusal.isEmpty())
        t_run->refusal = what;
    if (t_run)
        t_run->stop.store(true, std::memory_order_relaxed);
    return context->throwError(QScriptContext::RangeError, QStringLiteral("refused in a formula: ") + what);
}

// Checks a call of a built-in of the kind in data(): its object and arguments. A null value
// when the call may go ahead; else the exception it throws.
QScriptValue checkCall(QScriptContext *context, QScriptEngine *engine, const QScriptValue &self,
                       const QScriptValue &arguments)
{
    switch (context->callee().data().toInt32()) {
    case RegExpBuiltin:
        return refuse(context, Formula::tr("a regular expression"));
    case CodeBuiltin:
        return refuse(context, Formula::tr("code compiled while it runs"));
    default:
        break;
    }
    bool regExp = self.isRegExp();
    double places = 0;
    const double selfChars = charsOf(engine, self, 0, &places);
    double chars = selfChars;
    double argumentChars = 0;
    const int count = arguments.property(QStringLiteral("length")).toInt32();
    for (int i = 0; i < count; ++i) {
        const QScriptValue argument = arguments.property(quint32(i));
        regExp = regExp || argument.isRegExp();
        const double n = charsOf(engine, argument, 0, &places);
        chars += n;
        if (argument.isString())
            argumentChars += n;
    }
    if (regExp)
        return refuse(context, Formula::tr("a regular expression"));
    if (!(chars <= kFormulaMaxChars) || !(selfChars * qMax(1.0, argumentChars) <= kFormulaMaxResultChars))
        return refuse(context, tooLongRefusal());
    return QScriptValue(QScriptValue::NullValue);
}

// Called by the script wrapper of a guarded function as check(original, this, arguments):
// the wrapper, a script function, has its object as a script sees it (a string's or
// number's object, not the global one).
QScriptValue guardedCall(QScriptContext *context, QScriptEngine *engine)
{
    QScriptValue original = context->argument(0);
    const QScriptValue self = context->argument(1);
    const QScriptValue arguments = context->argument(2);
    const QScriptValue refused = checkCall(context, engine, self, arguments);
    if (!refused.isNull())
        return refused;
    return original.call(self, arguments);
}

// Put in place of a constructor: checks the call as guardedCall does, then constructs or
// calls the original (in the property "original").
QScriptValue guardedConstructor(QScriptContext *context, QScriptEngine *engine)
{
    QScriptValue original = context->callee().property(QStringLiteral("original"));
    const QScriptValue refused = checkCall(context, engine, context->thisObject(), context->argumentsObject());
    if (!refused.isNull())
        return refused;
    if (context->isCalledAsConstructor())
        return original.construct(context->argumentsObject());
    return original.call(context->thisObject(), context->argumentsObject());
}

// Makes the guards of one engine.
class Guards
{
public:
    explicit Guards(QScriptEngine &engine)
        : m_engine(engine),
          m_wrap(engine.evaluate(QStringLiteral(
              "(function(original, check) { return function() { return check(original, this, arguments); }; })")))
    {
        for (int kind : {PlainBuiltin, RegExpBuiltin, CodeBuiltin}) {
            m_checks.append(engine.newFunction(guardedCall, 3));
            m_checks.last().setData(kind);
        }
    }

    // Puts a guard in place of every function that holder has of its own, constructors
    // excepted when skipConstructors (they are guarded as constructors).
    void guardFunctionsOf(QScriptValue holder, bool skipConstructors)
    {
        QStringList names;
        QScriptValueIterator it(holder);
        while (it.hasNext()) {
            it.next();
            names.append(it.name());
        }
        for (const QString &name : qAsConst(names)) {
            if (name == QLatin1String("constructor"))
                continue;
            const QScriptValue original = holder.property(name);
            if (!original.isFunction() || m_guards.contains(original.objectId()))
                continue;
            if (skipConstructors && original.property(QStringLiteral("prototype")).isObject())
                continue;
            holder.setProperty(name, wrapped(original, kindOf(name)), holder.propertyFlags(name));
        }
    }

    // A guarded constructor in place of a global one: the same prototype (and the
    // prototype's constructor the guard), and the original's own properties, its functions
    // guarded.
    void guardConstructor(const QString &name)
    {
        QScriptValue global = m_engine.globalObject();
        const QScriptValue original = global.property(name);
        QScriptValue prototype = original.property(QStringLiteral("prototype"));
        guardFunctionsOf(original, false);
        guardFunctionsOf(prototype, false);
        QScriptValue guard = m_engine.newFunction(guardedConstructor, prototype,
                                                  original.property(QStringLiteral("length")).toInt32());
        guard.setData(kindOf(name));
        guard.setProperty(QStringLiteral("original"), original, QScriptValue::SkipInEnumeration);
        QScriptValueIterator it(original);
        while (it.hasNext()) {
            it.next();
            if (it.name() != QLatin1String("length") && it.name() != QLatin1String("name")
                && it.name() != QLatin1String("prototype"))
                guard.setProperty(it.name(), it.value(), it.flags());
        }
        m_guards.insert(guard.objectId());
        global.setProperty(name, guard, global.propertyFlags(name));
    }

private:
    static GuardKind kindOf(const QString &name)
    {
        // The functions that compile a string argument into a regular expression or code.
        if (name == QLatin1String("RegExp") || name == QLatin1String("match") || name == QLatin1String("search")
            || name == QLatin1String("compile"))
            return RegExpBuiltin;
        if (name == QLatin1String("Function") || name == QLatin1String("eval"))
            return CodeBuiltin;
        return PlainBuiltin;
    }
    QScriptValue wrapped(const QScriptValue &original, GuardKind kind)
    {
        QScriptValue guard = m_wrap.call(QScriptValue(), QScriptValueList() << original << m_checks.at(kind));
        m_guards.insert(guard.objectId());
        return guard;
    }

    QScriptEngine &m_engine;
    QScriptValue m_wrap;
    QList<QScriptValue> m_checks;
    QSet<qint64> m_guards;
};

// Every built-in function a formula can reach through the global object, the built-in
// constructors, their own functions and their prototypes' is guarded (the constructors
// themselves too). JSON goes: no unit formula needs it, and it walks nested objects in
// one piece.
void guardBuiltins(QScriptEngine &engine)
{
    QScriptValue global = engine.globalObject();
    global.setProperty(QStringLiteral("JSON"), QScriptValue());
    Guards guards(engine);
    QStringList constructors;
    QScriptValueIterator it(global);
    while (it.hasNext()) {
        it.next();
        if (it.value().isFunction() && it.value().property(QStringLiteral("prototype")).isObject())
            constructors.append(it.name());
    }
    for (const QString &name : qAsConst(constructors))
        guards.guardConstructor(name);
    guards.guardFunctionsOf(global, true);
}

// Resident size of the process in bytes; -1 where it cannot be read.
qint64 residentBytes()
{
#ifdef Q_OS_LINUX
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    static const long page = sysconf(_SC_PAGESIZE);
    bool ok = false;
    const qint64 pages = fields.value(1).toLongLong(&ok);
    return ok ? pages * page : -1;
#else
    return -1;
#endif
}

// Evaluation threads whose formula was stopped inside one built-in call: the caller did not
// wait for them; each ends at its engine's next check. Deleted once finished.
class LeftThreads
{
public:
    void add(std::unique_ptr<QThread> thread)
    {
        QMutexLocker lock(&m_mutex);
        reapLocked();
        m_threads.push_back(std::move(thread));
    }
    ~LeftThreads()
    {
        // At exit: all of them together get one short wait; one still running then is left
        // to the process's end (kept where it can be found, not destroyed while it runs).
        static auto *stillRunning = new std::vector<QThread *>;
        const QDeadlineTimer deadline(kFormulaExitWaitMs);
        for (auto &thread : m_threads) {
            if (!thread->wait(deadline))
                stillRunning->push_back(thread.release());
        }
    }

private:
    void reapLocked()
    {
        m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(),
                                       [](const std::unique_ptr<QThread> &t) { return t->isFinished(); }),
                        m_threads.end());
    }
    QMutex m_mutex;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

LeftThreads &leftThreads()
{
    static LeftThreads threads;
    return threads;
}

// Runs a program that may hold statements (loops among them) on an engine of its own, in a
// thread of its own at low priority, so that it can be stopped from outside: the caller
// watches the clock and the process's memory and raises the stop flag at a limit; the engine
// looks at the flag at every statement and, through its event interval, inside loops
// without one. A built-in call that holds the engine past a short grace is left to end by
// itself: the caller returns at the limit either way. No event of the caller's thread is
// handled. *refusal: what a guard refused (the formula is then stopped).
QString evaluateBounded(const QString &program, Stop *stopped, qint64 *runNs, QString *refusal)
{
    auto run = std::make_shared<BoundedRun>();
    run->program = program;
    std::unique_ptr<QThread> thread(QThread::create([run]() {
        t_run = run.get();
        QScriptEngine engine;
        const QScriptValue stringPrototype =
            engine.globalObject().property(QStringLiteral("String")).property(QStringLiteral("prototype"));
        t_stringPrototype = &stringPrototype;
        guardBuiltins(engine);
        engine.setAgent(new StopAgent(&engine, run.get()));
        engine.setProcessEventsInterval(kFormulaCheckIntervalMs);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&engine, &run]() {
            if (run->stop.load(std::memory_order_relaxed))
                engine.abortEvaluation(QScriptValue(stopText()));
        });
        check.start(kFormulaCheckIntervalMs);
        QElapsedTimer clock;
        clock.start();
        run->begun.store(true);
        const QString result = engine.evaluate(run->program, QString(), 1).toString();
        run->runNs = clock.nsecsElapsed();
        run->result = result;
        t_run = nullptr;
        t_stringPrototype = nullptr;
    }));
    thread->setObjectName(QStringLiteral("formula"));
    const qint64 baseMemory = residentBytes();
    QElapsedTimer clock;
    clock.start();
    thread->start(QThread::LowPriority);
    *stopped = Stop::None;
    // The time limit counts from the program's beginning, found by the first look after it.
    QElapsedTimer running;
    while (!thread->wait(QDeadlineTimer(kFormulaWatchIntervalMs))) {
        if (!running.isValid() && run->begun.load())
            running.start();
        if (running.isValid() ? running.elapsed() >= kFormulaTimeLimitMs : clock.elapsed() >= kFormulaSetupLimitMs) {
            *stopped = Stop::Time;
        } else if (baseMemory >= 0) {
            const qint64 memory = residentBytes();
            if (memory >= 0 && memory - baseMemory > (kFormulaMemoryLimitMb << 20))
                *stopped = Stop::Memory;
        }
        if (*stopped != Stop::None) {
            run->stop.store(true, std::memory_order_relaxed);
            break;
        }
    }
    if (*stopped == Stop::None) {
        *runNs = run->runNs;
        if (!run->refusal.isEmpty()) {
            *stopped = Stop::Refused;
            *refusal = run->refusal;
            return stopText();
        }
        return run->result;
    }
    *runNs = clock.nsecsElapsed();
    if (!thread->wait(QDeadlineTimer(kFormulaGraceMs)))
        leftThreads().add(std::move(thread));
    return stopText();
}

// What the program knows of each formula, by its text: whether its text was checked, whether
// it was stopped (then it fails at once from then on: a polled value would otherwise hold
// the caller up at every reply), and the time its runs owe the budget.
struct FormulaRecord
{
    bool checked = false;
    bool stopped = false;
    qint64 oweNs = 0;   // run time beyond the budget's share, leaking away
    qint64 lastNs = 0;  // when oweNs was last brought up to date
};

QMutex g_formulasMutex;
QHash<QString, FormulaRecord> g_formulas;

qint64 nowNs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.nsecsElapsed();
}

// Looks the formula up before a run: true when it is stopped. A formula seen for the first
// time has its text checked; *refusal is set when the check stops it (reported by the caller).
bool stoppedBeforeRun(const QString &expression, QString *refusal)
{
    QMutexLocker lock(&g_formulasMutex);
    FormulaRecord &record = g_formulas[expression];
    if (!record.checked) {
        record.checked = true;
        if (nestingDepth(expression) > kFormulaMaxNesting) {
            record.stopped = true;
            *refusal = nestingRefusal();
        }
    }
    return record.stopped;
}

// Counts a run of runNs ending now; marks the formula stopped when stop is set or when the
// run brings it over its budget. True when the formula became stopped by this call (to be
// reported; *stop then says why).
bool countRun(const QString &expression, qint64 runNs, Stop *stop)
{
    const qint64 now = nowNs();
    QMutexLocker lock(&g_formulasMutex);
    FormulaRecord &record = g_formulas[expression];
    if (record.stopped)
        return false;
    const qint64 leak = (now - record.lastNs) / kFormulaBudgetShare + kFormulaRunAllowanceUs * 1000;
    record.oweNs = qMax<qint64>(0, record.oweNs + runNs - leak);
    record.lastNs = now;
    if (*stop == Stop::None && record.oweNs > kFormulaBudgetMs * 1000000)
        *stop = Stop::Budget;
    record.stopped = *stop != Stop::None;
    return record.stopped;
}

bool isStoppedFormula(const QString &expression)
{
    QMutexLocker lock(&g_formulasMutex);
    return g_formulas.value(expression).stopped;
}

// Tells that a formula was stopped: on the debug stream and, through Global, to the user.
void reportStop(uint od, const QString &unit, const QString &expression, Stop stop, const QString &refusal)
{
    QString why;
    switch (stop) {
    case Stop::Time:
        why = Formula::tr("it ran longer than %1 ms").arg(kFormulaTimeLimitMs);
        break;
    case Stop::Budget:
        why = Formula::tr("its runs held the program up for more than %1 ms").arg(kFormulaBudgetMs);
        break;
    case Stop::Memory:
        why = Formula::tr("it made the program grow by more than %1 MB").arg(kFormulaMemoryLimitMb);
        break;
    case Stop::Refused:
        why = Formula::tr("it used %1, which no unit formula needs").arg(refusal);
        break;
    case Stop::None:
        return;
    }
    const QString object = QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper();
    qWarning().noquote() << QStringLiteral("formula of %1 under \"%2\" was stopped (%3); its values are shown "
                                           "unconverted: %4")
                                .arg(object, unit, why, expression);
    emit Global::instance()->sigFormulaStopped(
        od, unit,
        Formula::tr("The formula of object %1 under \"%2\" was stopped: %3. Its values are shown unconverted, "
                    "marked DEC.")
            .arg(object, unit, why));
}

QScriptEngine &threadEngine()
{
    thread_local std::unique_ptr<QScriptEngine> engine;
    if (!engine)
        engine.reset(new QScriptEngine);
    return *engine;
}

// A plain arithmetic expression on the thread's shared engine (it can neither loop nor
// allocate beyond its own text); anything else bounded. *runNs: how long it ran.
QString evaluateProgram(const QString &program, Stop *stopped, qint64 *runNs, QString *refusal)
{
    *stopped = Stop::None;
    if (!isPureExpression(program)) {
        // Anything that could leave state behind gets an engine of its own; anything that
        // could loop or grow runs against the limits.
        return evaluateBounded(program, stopped, runNs, refusal);
    }
    const qint64 start = nowNs();
    QScriptEngine &engine = threadEngine();
    engine.pushContext();
    const QString result = engine.evaluate(program, QString(), 1).toString();
    engine.popContext();
    engine.clearExceptions();
    *runNs = nowNs() - start;
    return result;
}

// The key toDisplay evaluates a unit under.
QString displayKey(uint od, const QString &unit)
{
    if (unit == kDec || unit == kHexLower)
        return unit;
    const QString key = QStringLiteral("DEC ") + unit;
    return Global::instance()->getODFormulaKeys(od).contains(key) ? key : unit;
}

} // namespace

QString Formula::evaluateScript(const QString &program)
{
    return evaluateScript(program, nullptr);
}

QString Formula::evaluateScript(const QString &program, bool *aborted)
{
    Stop stopped = Stop::None;
    qint64 runNs = 0;
    QString refusal;
    const QString result = evaluateProgram(program, &stopped, &runNs, &refusal);
    if (aborted)
        *aborted = stopped != Stop::None;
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
    QString refusal;
    if (stoppedBeforeRun(expression, &refusal)) {
        if (!refusal.isEmpty())
            reportStop(od, unit, expression, Stop::Refused, refusal);
        if (aborted)
            *aborted = true;
        return stopText();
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
    Stop stopped = Stop::None;
    qint64 runNs = 0;
    const QString result = evaluateProgram(program, &stopped, &runNs, &refusal);
    // Every run counts toward the formula's budget; a stop is reported once.
    if (countRun(expression, runNs, &stopped))
        reportStop(od, unit, expression, stopped, refusal);
    if (stopped == Stop::None)
        return result;
    if (aborted)
        *aborted = true;
    return stopText();
}

QString Formula::unconvertedText(const QString &valueText)
{
    return tr("%1 (DEC)").arg(valueText);
}

QString Formula::toDisplay(uint od, const QString &unit, const QString &valueText)
{
    bool unconverted = false;
    const QString text = displayText(od, unit, valueText, &unconverted);
    return unconverted ? unconvertedText(valueText) : text;
}

QString Formula::displayText(uint od, const QString &unit, const QString &valueText, bool *unconverted)
{
    *unconverted = false;
    if (valueText.isEmpty() || valueText == QLatin1String("0"))
        return QStringLiteral("0");
    if (unit == kString)
        return valueText;
    // A stopped formula converts nothing: the value as it came, said to be unconverted.
    return evaluate(od, displayKey(od, unit), valueText, unconverted);
}

double Formula::toDisplayNumber(uint od, const QString &unit, const QString &valueText)
{
    bool unconverted = false;
    const QString text = displayText(od, unit, valueText, &unconverted);
    if (unconverted)
        return qQNaN();
    return unit == kHex ? double(text.toUInt(nullptr, 16)) : text.toDouble();
}

QString Formula::lastReadDisplay(uint od, const QString &unit)
{
    const QString value = Global::instance()->getODValue(od);
    return value.isEmpty() ? QString() : toDisplay(od, unit, value);
}

// ---- whole recordings -----------------------------------------------------------------------

Formula::DisplayConverter::DisplayConverter(uint od, const QString &unit)
    : m_od(od), m_unit(unit), m_readHex(unit == kHex)
{
    if (unit == kString)
        return; // the text as it is, per value
    m_key = displayKey(od, unit);
    if (m_key == kDec) {
        m_kind = Decimal;
        return;
    }
    if (m_key == kHex || m_key == kHexLower) {
        m_kind = Hexadecimal;
        return;
    }
    if (m_key == kAscii)
        return;

    // The expression as evaluate() builds it, with N left as the parameter of a function.
    Global *g = Global::instance();
    QString expression = g->getODUnitFormula(od, m_key);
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
    // Only a plain expression runs in the shared engine; anything else goes per value (and a
    // refused or stopped formula converts nothing there).
    QString refusal;
    if (!isPureExpression(probe) || stoppedBeforeRun(expression, &refusal)) {
        if (!refusal.isEmpty())
            reportStop(od, m_key, expression, Stop::Refused, refusal);
        return;
    }
    QScriptEngine &engine = threadEngine();
    const QScriptValue function =
        engine.evaluate(QStringLiteral("(function(N) { return (") + body + QStringLiteral("); })"));
    engine.clearExceptions();
    if (!function.isFunction())
        return;
    m_function = function;
    m_expression = expression;
    m_kind = Compiled;
}

double Formula::DisplayConverter::operator()(const QString &valueText) const
{
    if (valueText.isEmpty() || valueText == QLatin1String("0"))
        return 0;
    switch (m_kind) {
    case Decimal:
        return valueText.toDouble();
    case Hexadecimal:
        return m_readHex ? double(stringToValue(m_od, valueText).toUInt(nullptr, 16))
                         : stringToValue(m_od, valueText).toDouble();
    case Compiled: {
        bool ok = false;
        const double n = valueText.toDouble(&ok);
        if (!ok || isStoppedFormula(m_expression))
            break;
        // Each call counts toward the formula's budget, as a run of toDisplay does.
        const qint64 start = nowNs();
        QScriptValue f = m_function;
        const QScriptValue result = f.call(QScriptValue(), QScriptValueList() << QScriptValue(n));
        Stop stop = Stop::None;
        if (countRun(m_expression, nowNs() - start, &stop)) {
            reportStop(m_od, m_key, m_expression, stop, QString());
            return qQNaN();
        }
        if (f.engine() && f.engine()->hasUncaughtException()) {
            f.engine()->clearExceptions();
            break;
        }
        // A finite number reads back from its text unchanged (the shortest round trip).
        if (!m_readHex && result.isNumber() && std::isfinite(result.toNumber()))
            return result.toNumber();
        return m_readHex ? double(result.toString().toUInt(nullptr, 16)) : result.toString().toDouble();
    }
    case PerValue:
        break;
    }
    return toDisplayNumber(m_od, m_unit, valueText);
}
