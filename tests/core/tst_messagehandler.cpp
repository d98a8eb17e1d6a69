// The log hook, observed from outside: the test program runs itself as a helper
// process that installs the hook, logs a case's messages and exits.
#include "core/messagehandler.h"
#include <QtTest>
#include <thread>
#include <vector>

namespace {

const char *const kHelperArg = "--log-helper";
// The pattern in linesOfThreadsDoNotInterleave spells this count out as one digit and the letters
// a to d, so a higher count needs a wider pattern there.
const int kThreads = 4;
const int kLinesPerThread = 300;

// Messages a case logs, and the lines expected on standard output.
struct LogCase
{
    // Names the test row and is also the helper's argument. runHelper looks for "threads" and
    // "flush" first, so a case with one of those names would not be reached.
    const char *name;
    QStringList messages;
    QStringList expected;
};

QList<LogCase> logCases()
{
    const QString srgb = QStringLiteral("iCCP: known incorrect sRGB profile");
    return {
        {"plain", {"one", "two"}, {"one", "two"}},
        {"sRGB warning dropped", {"before", "libpng warning: " + srgb, "after"}, {"before", "after"}},
        {"sRGB text in the middle dropped", {"x " + srgb + " y"}, {}},
        {"other case kept", {"icCP: known incorrect srgb profile"}, {"icCP: known incorrect srgb profile"}},
        {"empty message", {"a", "", "b"}, {"a", "", "b"}},
    };
}

// In the helper: emits the messages of a case through every message type.
int runHelper(const QString &caseName)
{
    qInstallMessageHandler(messageHandler);
    if (caseName == QLatin1String("threads")) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                // A line is an 8-character prefix such as T0-0000- and 200 equal letters, so a
                // piece of another thread's line inside it breaks the run of letters.
                for (int i = 0; i < kLinesPerThread; ++i)
                    qDebug("T%d-%04d-%s", t, i, QByteArray(200, char('a' + t)).constData());
            });
        }
        // Returning with a joinable std::thread would terminate the helper.
        for (auto &thread : threads)
            thread.join();
        return 0;
    }
    if (caseName == QLatin1String("flush")) {
        qWarning("first");
        // Waits for the parent, which must already have seen "first".
        char buffer[16];
        // fgets gives null when the pipe closes without a line; exit code 2 then fails the
        // parent's check.
        if (!std::fgets(buffer, sizeof buffer, stdin))
            return 2;
        qCritical("second");
        return 0;
    }
    for (const LogCase &c : logCases()) {
        if (caseName != QLatin1String(c.name))
            continue;
        int i = 0;
        // Even positions go through qDebug and odd ones through qWarning: of "a", "", "b" the
        // empty one is the warning. The "%s" format keeps a percent sign in a message from being
        // read as a conversion.
        for (const QString &message : c.messages) {
            const QByteArray bytes = message.toUtf8();
            if (i++ % 2)
                qWarning("%s", bytes.constData());
            else
                qDebug("%s", bytes.constData());
        }
        return 0;
    }
    return 3;
}

} // namespace

class TstMessageHandler : public QObject
{
    Q_OBJECT
private:
    // Standard output of the helper for a case.
    static QByteArray runCase(const QString &caseName)
    {
        QProcess helper;
        helper.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHelperArg), caseName});
        // Also false when the helper could not be started. The texts in angle brackets take the
        // place of the output, so QCOMPARE prints them as the reason.
        if (!helper.waitForFinished(20000))
            return "<helper hung>";
        if (helper.exitCode() != 0)
            return "<helper failed>";
        return helper.readAllStandardOutput();
    }

private slots:
    void messages_data()
    {
        QTest::addColumn<QString>("caseName");
        QTest::addColumn<QStringList>("expected");
        for (const LogCase &c : logCases())
            QTest::newRow(c.name) << QString::fromLatin1(c.name) << c.expected;
    }
    void messages()
    {
        QFETCH(QString, caseName);
        QFETCH(QStringList, expected);
        // An empty list has its own branch, since joining it and adding the newline would expect
        // one empty line.
        const QByteArray lines = expected.isEmpty() ? QByteArray() : (expected.join(QLatin1Char('\n')) + '\n').toLocal8Bit();
        QCOMPARE(runCase(caseName), lines);
    }

    void linesOfThreadsDoNotInterleave()
    {
        QByteArray out = runCase(QStringLiteral("threads"));
        QVERIFY(out.endsWith('\n'));
        // With the last newline left in, split would give an empty last element and 1201 lines
        // instead of 4 * 300 = 1200.
        out.chop(1);
        const QStringList lines = QString::fromLatin1(out).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), kThreads * kLinesPerThread);
        const QRegularExpression whole(QStringLiteral("^T(\\d)-(\\d{4})-([a-d])\\3{199}$"));
        // Next line number due from each thread; whole lines of different threads may alternate in
        // any way.
        QVector<int> next(kThreads, 0);
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = whole.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line.left(60)));
            const int t = m.captured(1).toInt();
            QCOMPARE(m.captured(3).at(0).toLatin1(), char('a' + t));
            QCOMPARE(m.captured(2).toInt(), next[t]++); // each thread's lines in order
        }
    }

    void eachLineIsFlushedAtOnce()
    {
        QProcess helper;
        helper.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHelperArg), QStringLiteral("flush")});
        QVERIFY(helper.waitForStarted());
        QByteArray seen;
        while (!seen.contains('\n') && helper.waitForReadyRead(10000))
            seen += helper.readAllStandardOutput();
        QCOMPARE(seen, QByteArray("first\n")); // before the helper goes on or exits
        helper.write("go\n");
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(helper.readAllStandardOutput(), QByteArray("second\n"));
    }
};

int main(int argc, char **argv)
{
    // The helper call is caught first, as QTest::qExec would try to read these arguments as its
    // own.
    if (argc == 3 && qstrcmp(argv[1], kHelperArg) == 0)
        return runHelper(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TstMessageHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagehandler.moc"
