// The scope window's recordings: open into the import view and save again byte for byte,
// refused files that change nothing, Save's refusals and failures, Copy, leaving the view.
#include "core/apppaths.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "scope/scopeplotwidget.h"
#include "scope/scoperecording.h"
#include "scope/scopewidget.h"
#include "tests/support/fakeengine.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "tests/scope/scopewindowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

const uint kPos = 0x606300;     // 6316800, "Pos_Actual"
const uint kVel = 0x606C00;     // 6319104, "Velocity Actual Value", unit rpm = N/10
const uint kCurrent = 0x607800; // 6322176, "Current Actual Value", unit A = N*[651003]/100000

const QByteArray kChannels = "Current Actual Value,6322176\nVelocity Actual Value,6319104\nNULL,6316800\n"
                             "Pos_Actual,6316800\n";
// Channels of 3 and 5 samples, an empty one ("0" in every row).
const QByteArray kRows = "500,10,0,1\n-1000,20,0,2\n7,30,0,3\n,40,0,4\n,-50,0,5\n";

// The plotted points of a channel.
QVector<double> plotted(ScopePlotWidget *plot, int channel)
{
    QVector<double> values;
    for (auto it = plot->graph(channel - 1)->data()->constBegin(); it != plot->graph(channel - 1)->data()->constEnd();
         ++it)
        values << it->value;
    return values;
}

// The debug lines written while one is alive.
QStringList g_debugLines;
struct DebugCatcher
{
    QtMessageHandler previous;
    DebugCatcher()
    {
        g_debugLines.clear();
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &line) { g_debugLines.append(line); });
    }
    ~DebugCatcher() { qInstallMessageHandler(previous); }
};

} // namespace

class TstScopeFiles : public ScopeWindowTest
{
    Q_OBJECT
private:
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QByteArray readFile(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QList<uint> formulaList() const
    {
        MySpinLockGuard guard(&g->m_spinLock);
        return g->m_formulaODList;
    }
    // What a refused file must leave as it was.
    QStringList snapshot() const
    {
        QStringList s;
        for (int n = 1; n <= 4; ++n)
            s << QString::number(check(n)->isChecked()) << combo(n)->currentText()
              << QString::number(plotted(w->plot(), n).size());
        s << QString::number(w->isImportView()) << QString::number(child<QLabel>("labelSwitch")->isVisible())
          << child<QComboBox>("comboBoxSampleMode")->currentText() << child<QLineEdit>("lineEditSampleTime")->text()
          << g->getODValue(0x651003) << g->getODValue(0x23000B);
        for (uint od : formulaList())
            s << QString::number(od, 16);
        return s;
    }

private slots:
    void initTestCase() { QVERIFY(setUpOnce(kCurrent)); }
    void cleanupTestCase() { tearDownOnce(); }
    void init()
    {
        resetLink(Closed);
        {
            MySpinLockGuard guard(&g->m_spinLock);
            g->m_formulaODList = g->m_formulaReadList;
        }
        g->setODValue(0x651003, "1000");
        g->setODValue(0x23000B, "0");
        QVERIFY(openWindow());
    }
    void cleanup()
    {
        closeWindow();
        g->m_language = 1;
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("language"); // 1 English, 0 Chinese
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved"); // empty: the file itself
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("source");
        QTest::addColumn<bool>("mask");

        const QByteArray formula = "651003(2000),641003(10000)\n";
        const QList<QPair<const char *, int>> languages{{"English", 1}, {"Chinese", 0}};
        for (const auto &lang : languages) {
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QString("%1, %2").arg(lang.first, name))); };
            row("Computer") << lang.second << "Computer\n" + formula + kChannels + kRows << QByteArray() << 1 << false
                            << false;
            row("Driver without source") << lang.second << "1,4,1000,0\n" + formula + kChannels + kRows << QByteArray()
                                         << 0 << false << false;
            row("Driver, source, mask off") << lang.second
                                            << "1,4,1000,1,606c00,rpm,12.50,100,0\n" + formula + kChannels + kRows
                                            << QByteArray() << 0 << true << false;
            row("Driver, source, mask on") << lang.second
                                           << "5,4,1000,1,606c00,rpm,12.50,100,1,FF\n" + formula + kChannels + kRows
                                           << QByteArray() << 0 << true << true;
            row("-2.7 written -2") << lang.second << "Computer\n" + formula + kChannels + "-2.7,1,0,1\n"
                                   << "Computer\n" + formula + kChannels + "-2,1,0,1\n" << 1 << false << false;
        }
    }

    // A recording opened shows its settings, channels and samples; Save writes the same bytes.
    void roundTrip()
    {
        QFETCH(int, language);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        QFETCH(int, mode);
        QFETCH(bool, source);
        QFETCH(bool, mask);
        g->m_language = language;
        w->changeLanguage();

        QSignalSpy opened(w.get(), &ScopeWidget::sigScopeFileOpen);
        const QString path = writeFile("in.scope3", file);
        m_prompts->files << path;
        child<QPushButton>("pushButtonOpenFile")->click();
        QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toBool(), true);
        QCOMPARE(m_prompts->fileDialogs.at(0).caption, QString("Open File"));

        // The import view.
        QVERIFY(w->isImportView());
        QVERIFY(child<QLabel>("labelSwitch")->isVisible());
        QVERIFY(!child<QPushButton>("pushButtonStart")->isEnabled());
        QCOMPARE(child<QComboBox>("comboBoxSampleMode")->currentIndex(), mode);
        // Panels.
        const QList<bool> on{true, true, false, true};
        const QList<uint> ods{kCurrent, kVel, kPos, kPos};
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(check(n)->isChecked(), on[n - 1]);
            QCOMPARE(combo(n)->currentText(), g->getODName(ods[n - 1]));
        }
        // Formula inputs and the samples in the panels' units.
        QCOMPARE(formulaList(), (QList<uint>{0x651003, 0x641003}));
        QCOMPARE(g->getODValue(0x651003), QString("2000"));
        if (file.contains("-2.7")) {
            QCOMPARE(plotted(w->plot(), 2), QVector<double>{0.1});
        } else {
            const QString unit1 = child<QComboBox>("comboBoxUnit1")->currentText();
            QCOMPARE(unit1, QString("A"));
            QCOMPARE(plotted(w->plot(), 1), (QVector<double>{10, -20, 0.14})); // N * 2000 / 100000
            QCOMPARE(plotted(w->plot(), 2), (QVector<double>{1, 2, 3, 4, -5}));   // rpm: N / 10
            QCOMPARE(plotted(w->plot(), 3).size(), 5);
        }
        // Trigger widgets.
        if (mode == 0) {
            QCOMPARE(child<QLineEdit>("lineEditSampleTime")->text(), QString("4"));
            QCOMPARE(child<QLabel>("labelSampleTime")->text(), QString("250.0us"));
            QCOMPARE(child<QLineEdit>("lineEditSamples")->text(), QString("1000"));
            QCOMPARE(child<QCheckBox>("checkBoxTriggerSource")->isChecked(), source);
            QCOMPARE(child<QCheckBox>("checkBoxMask")->isChecked(), mask);
            if (source) {
                QCOMPARE(child<QComboBox>("comboBoxTriggerSource")->currentText(), g->getODName(kVel));
                QCOMPARE(child<QComboBox>("comboBoxTrigLevelUnit")->currentText(), QString("rpm"));
                QCOMPARE(child<QLineEdit>("lineEditTrigLevel")->text(), QString("12.50"));
                QCOMPARE(child<QLineEdit>("lineEditTrigOffset")->text(), QString("100"));
            }
            if (mask)
                QCOMPARE(child<QLineEdit>("lineEditMask")->text(), QString("FF"));
        }

        // Save writes the same bytes.
        const QString out = m_dir->filePath("out.scope3");
        QFile::remove(out);
        m_prompts->files << out;
        child<QPushButton>("pushButtonSave")->click();
        QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
        QCOMPARE(m_prompts->fileDialogs.at(1).caption, QString("Save Data"));
        QCOMPARE(m_prompts->fileDialogs.at(1).filter, QString("scope3 (*.scope3)"));
        QCOMPARE(m_prompts->fileDialogs.at(1).dir, path); // the last file opened
        QCOMPARE(readFile(out), saved.isEmpty() ? file : saved);
    }

    // A unit change while a recording is shown converts its samples with the recording's own
    // channel objects, not with those of the capture before it.
    void unitChangeAfterCapture()
    {
        resetLink(Opened);
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        combo(1)->setCurrentIndex(combo(1)->findData(kVel));
        check(1)->click();
        child<QPushButton>("pushButtonStart")->click();
        QTRY_COMPARE(g->m_protocolMode.load(), int(PcScopeMode));
        m_engine.reply(kVel, 100);
        QTRY_COMPARE(w->rawValues(1).size(), 1);
        child<QPushButton>("pushButtonStart")->click();
        QTRY_COMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        resetLink(Closed);

        QVERIFY(w->openRecording(writeFile("u.scope3", "Computer\n651003(2000)\n" + kChannels + kRows)));
        auto *unit = child<QComboBox>("comboBoxUnit1");
        QCOMPARE(unit->currentText(), QString("A"));
        QCOMPARE(plotted(w->plot(), 1), (QVector<double>{10, -20, 0.14}));
        unit->setCurrentText("DEC");
        QCOMPARE(plotted(w->plot(), 1), (QVector<double>{500, -1000, 7}));
        unit->setCurrentText("A");
        QCOMPARE(plotted(w->plot(), 1), (QVector<double>{10, -20, 0.14}));
        QCOMPARE(plotted(w->plot(), 2), (QVector<double>{1, 2, 3, 4, -5}));
    }

    // Large recordings, at sizes a test can afford (the benchmark opens the largest the
    // scope takes): every row plotted in its channel's unit, a unit change converts that
    // channel alone, and Save writes the file's bytes again.
    void largeRecording_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("300,000 rows") << 300000;
    }
    void largeRecording()
    {
        QFETCH(int, rows);
        QByteArray file = "Computer\n651003(2000)\n" + kChannels;
        file.reserve(file.size() + rows * 24);
        for (int i = 0; i < rows; ++i)
            file += QByteArray::number(i % 1000 - 500) + ',' + QByteArray::number(i % 3000) + ",0,"
                    + QByteArray::number(qint64(i) * 4096) + '\n';
        QVERIFY(w->openRecording(writeFile("large.scope3", file)));
        QVERIFY(m_prompts->messages.isEmpty());
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(w->plot()->graph(n - 1)->dataCount(), rows);
        const int last = rows - 1;
        // Channel 1 in A (N * 2000 / 100000), channel 2 in rpm (N / 10).
        QCOMPARE(w->plot()->graph(0)->data()->at(last)->value, (last % 1000 - 500) * 2000 / 100000.0);
        QCOMPARE(w->plot()->graph(1)->data()->at(last)->value, (last % 3000) / 10.0);
        auto *unit = child<QComboBox>("comboBoxUnit1");
        unit->setCurrentText("DEC");
        QCOMPARE(w->plot()->graph(0)->data()->at(last)->value, double(last % 1000 - 500));
        QCOMPARE(w->plot()->graph(1)->data()->at(last)->value, (last % 3000) / 10.0);
        QCOMPARE(w->plot()->graph(0)->dataCount(), rows);

        const QString out = m_dir->filePath("large-out.scope3");
        m_prompts->files << out;
        child<QPushButton>("pushButtonSave")->click();
        QVERIFY(m_prompts->messages.isEmpty());
        QVERIFY(readFile(out) == file);
    }

    void resaveKeepsWhatTheDictionaryLacks_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("formula input") << "Computer\n651003(2000),2fff01(77)\n" + kChannels + kRows;
        QTest::newRow("channel object") << QByteArray("Computer\n651003(2000)\nCurrent Actual Value,6322176\n"
                                                      "Foreign Speed,3145473\nNULL,0\nNULL,0\n500,10,0,0\n-1000,20,0,0\n7,30,0,0\n");
    }
    // A recording naming objects the dictionary lacks opens without an item without a name in
    // the channels' object lists, and is saved again as it was.
    void resaveKeepsWhatTheDictionaryLacks()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!g->hasOD(0x2FFF01));
        QList<int> counts;
        for (int n = 1; n <= 4; ++n)
            counts << combo(n)->count();
        QVERIFY(w->openRecording(writeFile("x.scope3", file)));
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(combo(n)->count(), counts.at(n - 1));
            for (int i = 0; i < combo(n)->count(); ++i)
                QVERIFY(!combo(n)->itemText(i).isEmpty());
        }
        QCOMPARE(plotted(w->plot(), 1), (QVector<double>{10, -20, 0.14}));
        const QString out = m_dir->filePath("x2.scope3");
        m_prompts->files << out;
        child<QPushButton>("pushButtonSave")->click();
        QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
        QCOMPARE(readFile(out), file);
    }

    // ".scope": sample time and samples, the five fixed formula inputs, samples as they stand.
    void legacyFile()
    {
        const QString path = writeFile("old.scope", "4,1000\n2000,30,7,8,9,99\n" + kChannels + kRows);
        QVERIFY(w->openRecording(path));
        QCOMPARE(formulaList(), (QList<uint>{0x641003, 0x651003, 0x304007, 0x60F613, 0x60F611}));
        QCOMPARE(g->getODValue(0x641003), QString("2000"));
        QCOMPARE(g->getODValue(0x651003), QString("30"));
        QCOMPARE(child<QLabel>("labelSampleTime")->text(), QString("250.0us"));
        QCOMPARE(child<QLineEdit>("lineEditSamples")->text(), QString("1000"));
        QCOMPARE(plotted(w->plot(), 1), (QVector<double>{500, -1000, 7}));
        QCOMPARE(plotted(w->plot(), 2), (QVector<double>{10, 20, 30, 40, -50}));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        const QByteArray scope3 = "The scope3 file is not compatible. Please use version 1.0.4 beta or earlier to open it!";
        const QByteArray scope = "The scope file is not compatible. Please check!";
        QTest::addColumn<QString>("message");
        QTest::newRow(".scope line 1 with 3 fields") << "a.scope" << "4,1000,1\n1,2,3,4,5\n" + kChannels + kRows
                                                     << QString(scope);
        QTest::newRow(".scope3 line 1 with 2 fields") << "a.scope3" << "1,4\n\n" + kChannels + kRows << QString(scope3);
        QTest::newRow("4 lines only") << "a.scope3" << QByteArray("Computer\n\nA,1\nB,2\n") << QString(scope3);
        QTest::newRow("object abc") << "a.scope3" << QByteArray("Computer\n\nA,1\nB,abc\nC,3\nD,4\n1,2,3,4\n")
                                    << QString(scope3);
        QTest::newRow("sample x") << "a.scope3" << "Computer\n651003(5)\n" + kChannels + "1,x,3,4\n" << QString(scope3);
        QTest::newRow("sample 1e999") << "a.scope" << "4,1000\n1,2,3,4,5\n" + kChannels + "1e999,,,\n"
                                      << QString(scope);
        QTest::newRow("empty file") << "a.scope3" << QByteArray() << QString(scope3);
        QByteArray junk;
        for (int i = 0; i < 2048; ++i)
            junk.append(char((i * 131 + 7) % 256));
        const QString nulInLine = QStringLiteral("\nLine %1 holds a NUL byte, which no text file holds: the file is not read.");
        QTest::newRow("binary junk") << "a.scope3" << junk << QString(scope3) + nulInLine.arg(3);
        // A NUL byte in a field of the last row: refused naming the line, not opened without it.
        QTest::newRow("NUL in the last row") << "a.scope3"
                                             << "Computer\n651003(5)\n" + kChannels + "1,2,3,4\n5,6" + QByteArray(1, '\0')
                                                    + "0,7,8\n"
                                             << QString(scope3) + nulInLine.arg(8);
        QTest::newRow("NUL in line 1, .scope") << "a.scope" << "4,10" + QByteArray(1, '\0') + "00\n1,2,3,4,5\n" + kChannels + kRows
                                               << QString(scope) + nulInLine.arg(1);
        // Made past the size bound below (sparse). The user is told the bound.
        const QString tooLarge = QStringLiteral("\nThe file is larger than 64 MB, the most the scope opens.");
        QTest::newRow("too large") << "huge.scope3" << "Computer\n\n" + kChannels + kRows << scope3 + tooLarge;
        QTest::newRow("too large, .scope") << "huge.scope" << "4,1000\n1,2,3,4,5\n" + kChannels + kRows
                                           << scope + tooLarge;
        // One sample row more than the scope opens, within the size bound.
        const QString tooManyRows =
            QStringLiteral("\nThe file holds more than 4,000,000 sample rows, the most the scope opens.");
        QByteArray rows;
        rows.reserve(2 * (ScopeRecording::kMaxRows + 1));
        for (int i = 0; i <= ScopeRecording::kMaxRows; ++i)
            rows += "1\n";
        QTest::newRow("a row more than the bound") << "rows.scope3" << "Computer\n\n" + kChannels + rows
                                                   << scope3 + tooManyRows;
        QTest::newRow("a row more than the bound, .scope")
            << "rows.scope" << "4,1000\n1,2,3,4,5\n" + kChannels + rows << scope + tooManyRows;
    }

    // A refused file shows its kind's message and changes nothing.
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QSignalSpy opened(w.get(), &ScopeWidget::sigScopeFileOpen);
        const QStringList before = snapshot();
        const QString path = writeFile(name, file);
        if (name.startsWith("huge"))
            QVERIFY(QFile::resize(path, ScopeRecording::kMaxFileBytes + 1));
        m_prompts->files << path;
        child<QPushButton>("pushButtonOpenFile")->click();
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.at(0).title, QString("Warning"));
        QCOMPARE(m_prompts->messages.at(0).text, message);
        QCOMPARE(opened.size(), 0);
        QCOMPARE(snapshot(), before);
    }

    // A file at the size bound whose formula-input line takes all of it but the other lines
    // opens: no more inputs taken than the dictionary names objects, and what is left out
    // told in one debug line.
    void inputsLineAtBound_data()
    {
        QTest::addColumn<QByteArray>("block"); // the items the line repeats
        QTest::addColumn<bool>("taken");       // valid items: as many inputs as objects named
        QTest::newRow("items that are no input") << QByteArray("x(1),651003(abc),1234567(2)") << false;
        QTest::newRow("\"0\" items") << QByteArray("0") << false;
        QTest::newRow("valid items") << QByteArray("651003(7),641003(5)") << true;
    }
    void inputsLineAtBound()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, taken);
        const QByteArray head = "Computer\n";
        const QByteArray tail = "\n" + kChannels + kRows;
        const int lineBytes = int(ScopeRecording::kMaxFileBytes) - head.size() - tail.size();
        QByteArray line = (block + ',').repeated(lineBytes / (block.size() + 1) + 1);
        line.truncate(lineBytes);
        const QString path = writeFile("inputs.scope3", head + line + tail);
        line.clear();
        QCOMPARE(QFileInfo(path).size(), ScopeRecording::kMaxFileBytes);
        int named = 0;
        {
            MySpinLockGuard guard(&g->m_spinLock);
            named = QSet<uint>(g->m_odList.cbegin(), g->m_odList.cend()).size();
        }
        QVERIFY(named > 2);
        bool opened = false;
        {
            const DebugCatcher catcher;
            opened = w->openRecording(path);
        }
        QFile::remove(path);
        QVERIFY(opened);
        QVERIFY(w->isImportView());
        QCOMPARE(plotted(w->plot(), 2).size(), 5);
        const QList<uint> inputs = formulaList();
        QCOMPARE(inputs.size(), taken ? named : 0);
        if (taken) {
            QCOMPARE(inputs.mid(0, 2), (QList<uint>{0x651003, 0x641003}));
            QCOMPARE(g->getODValue(0x651003), QString("7"));
        }
        const QStringList notes = g_debugLines.filter("formula input");
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.at(0).size() < 400, qPrintable(notes.at(0).left(400)));
    }

    // Accepted with care: script in a formula input is skipped, a name with "," keeps its object.
    void hostileButTaken()
    {
        const QString path = writeFile("h.scope3", "Computer\n641003(1);while(1){},651003(3)\n"
                                                   "Speed, filtered,6319104\nNULL,0\r\nNULL,0\nNULL,0\r\n1,,,\r\n");
        QVERIFY(w->openRecording(path));
        QCOMPARE(formulaList(), QList<uint>{0x651003});
        QCOMPARE(g->getODValue(0x641003).contains("while"), false);
        QVERIFY(check(1)->isChecked());
        QCOMPARE(w->channelOD(1), kVel);
        QCOMPARE(plotted(w->plot(), 1), QVector<double>{0.1});
    }

    // The dialogs start at the recording last opened or saved, the desktop before any.
    void dialogsStartAtTheLastRecording()
    {
        const QString ini = QStringLiteral("./sys/sys.ini");
        MyIniFile::writeValue(ini, QStringLiteral("/scope/filepath"), QString());
        // Before any recording: the desktop, the home folder when there is no desktop.
        const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
        const QString fakeHome = m_dir->filePath("home");
        QDir().mkpath(fakeHome);
        qputenv("HOME", fakeHome.toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        child<QPushButton>("pushButtonOpenFile")->click(); // cancelled
        QDir().mkpath(fakeHome + "/Desktop");
        child<QPushButton>("pushButtonOpenFile")->click();
        qputenv("HOME", home);
        if (!config.isNull())
            qputenv("XDG_CONFIG_HOME", config);
        QCOMPARE(m_prompts->fileDialogs.size(), 2);
        QCOMPARE(m_prompts->fileDialogs.at(0).dir, fakeHome);
        QCOMPARE(m_prompts->fileDialogs.at(1).dir, fakeHome + "/Desktop");

        const QString opened = writeFile("first.scope3", "Computer\n\n" + kChannels + kRows);
        m_prompts->files << opened;
        child<QPushButton>("pushButtonOpenFile")->click();
        QVERIFY(w->isImportView());
        const QString saved = m_dir->filePath("second.scope3");
        m_prompts->files << saved;
        child<QPushButton>("pushButtonSave")->click();
        QCOMPARE(m_prompts->fileDialogs.last().dir, opened);
        QVERIFY(QFileInfo::exists(saved));
        for (int round = 0; round < 2; ++round) { // the same path again keeps it
            child<QPushButton>("pushButtonOpenFile")->click();
            QCOMPARE(m_prompts->fileDialogs.last().dir, saved);
        }
        m_prompts->files << opened;
        child<QPushButton>("pushButtonOpenFile")->click();
        child<QPushButton>("pushButtonSave")->click(); // cancelled
        QCOMPARE(m_prompts->fileDialogs.last().dir, opened);
        QCOMPARE(MyIniFile::readValue(ini, QStringLiteral("/scope/filepath")), opened);
        QVERIFY(m_prompts->messages.isEmpty());
    }

    // A name typed without a suffix is saved as a recording the open dialog lists.
    void saveNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no suffix") << "plain" << "plain.scope3";
        QTest::newRow("with the suffix") << "run.scope3" << "run.scope3";
        QTest::newRow("another suffix kept") << "run.txt" << "run.txt";
        QTest::newRow("dot in the folder name") << "my.runs/plain" << "my.runs/plain.scope3";
    }
    void saveNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QVERIFY(QDir(m_dir->path()).mkpath("my.runs"));
        const QByteArray bytes = "Computer\n\n" + kChannels + kRows;
        QVERIFY(w->openRecording(writeFile("n.scope3", bytes)));
        m_prompts->files << m_dir->filePath(chosen);
        child<QPushButton>("pushButtonSave")->click();
        QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
        QCOMPARE(readFile(m_dir->filePath(saved)), bytes);
        if (chosen != saved)
            QVERIFY(!QFileInfo::exists(m_dir->filePath(chosen)));
        QCOMPARE(MyIniFile::readValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/scope/filepath")),
                 m_dir->filePath(saved));
    }

    void saveWithoutData()
    {
        child<QPushButton>("pushButtonSave")->click();
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.at(0).title, QString("Information"));
        QCOMPARE(m_prompts->messages.at(0).text, QString("There is no data to save."));
        QVERIFY(m_prompts->fileDialogs.isEmpty());
    }

    void saveCancelledOrFailed()
    {
        QVERIFY(w->openRecording(writeFile("c.scope3", "Computer\n\n" + kChannels + kRows)));
        const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
        child<QPushButton>("pushButtonSave")->click(); // no file queued: cancelled
        QVERIFY(m_prompts->messages.isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);

        // A folder that cannot be made (its name is a file): the error, nothing written.
        const QString notAFolder = writeFile("plain", "x");
        m_prompts->files << notAFolder + "/x.scope3";
        child<QPushButton>("pushButtonSave")->click();
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.at(0).title, QString("Error"));
        QVERIFY(m_prompts->messages.at(0).text.startsWith("Could not save the file " + notAFolder + "/x.scope3"));
        QCOMPARE(readFile(notAFolder), QByteArray("x"));
        m_prompts->messages.clear();

        // A folder without write permission: the error, no file.
        const QString locked = m_dir->filePath("locked");
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (QFileInfo(locked).isWritable())
            QSKIP("running with rights that ignore folder permissions");
        const QString target = locked + "/x.scope3";
        m_prompts->files << target;
        child<QPushButton>("pushButtonSave")->click();
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.at(0).title, QString("Error"));
        QVERIFY(m_prompts->messages.at(0).text.startsWith("Could not save the file " + target));
        QVERIFY(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void copy()
    {
        QVERIFY(w->openRecording(writeFile("k.scope3", "Computer\n\n" + kChannels + "1,-2.7,,0\n2,3,,\n")));
        child<QPushButton>("pushButtonCopy")->click();
        QCOMPARE(QApplication::clipboard()->text(), QString("1\t-2\t0\t0\n2\t3\t0\t"));
    }

    // The link leaves the import view: capture allowed again, false told, formulas re-read.
    void leaveImportView()
    {
        QVERIFY(w->openRecording(writeFile("l.scope3", "Computer\n651003(5)\n" + kChannels + kRows)));
        QSignalSpy opened(w.get(), &ScopeWidget::sigScopeFileOpen);
        g->m_protocolMode = NormalMode;
        emit child<QLabel>("labelSwitch")->linkActivated("here");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toBool(), false);
        QVERIFY(!w->isImportView());
        QVERIFY(!child<QLabel>("labelSwitch")->isVisible());
        QVERIFY(child<QPushButton>("pushButtonStart")->isEnabled());
        QVERIFY(child<QComboBox>("comboBoxSampleMode")->isEnabled());
        QCOMPARE(g->m_protocolMode.load(), int(FormulaMode));
    }
};

QTEST_MAIN(TstScopeFiles)
#include "tst_scopefiles.moc"
