// Scope recordings opened in the scope window of the main window while the link to the
// simulated drive (pseudo-terminal) is open: an accepted file closes the link and the link
// cannot be opened while the file is shown; the link of the import view returns to capture
// and the next open of the link reads as before; a refused file leaves the link reading.
#include "comm/commdialog.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "mainwindow/mainwindow.h"
#include "scope/scopewidget.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/seriale2elink.h"
#include "tests/support/settle.h"
#include "ui_mainwindow.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// A drive recording: 1234 samples set, the peak current input at 2500 and an input the
// dictionary does not read, current and velocity shown.
const QByteArray kRecording = "5,16,1234,0\n"
                              "651003(2500),641005(9)\n"
                              "Current Actual Value,6322176\n"
                              "Velocity Actual Value,6319104\n"
                              "NULL,6316800\n"
                              "NULL,6316800\n"
                              "100,10,0,0\n"
                              "200,20,0,0\n"
                              "300,30,0,0\n";
const uint kPeakCurrent = 0x651003;
const uint kFileOnlyInput = 0x641005;
const QString kPeakCurrentOnDrive = QStringLiteral("3000");

} // namespace

class TstScopeFilesE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void acceptedFileClosesTheLink();
    void leavingTheImportViewReadsAsBefore();
    void refusedFileKeepsTheLink_data();
    void refusedFileKeepsTheLink();

private:
    QString sim(const QString &line)
    {
        const QString answer = m_link.sim()->command(line);
        [&] { QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(line + " -> " + answer)); }();
        return answer;
    }
    void clearDriveLog()
    {
        m_link.sim()->call([](SimDrive &d) { d.clearLog(); });
    }
    // Read requests the drive received for od since its log was cleared (serial frame:
    // node, command 0x40, index low, index high, subindex, ...).
    int readsOf(uint od)
    {
        int count = 0;
        for (const QByteArray &f : m_link.serialFrames()) {
            const uint frameOd = (uint(quint8(f.at(3))) << 16) | (uint(quint8(f.at(2))) << 8) | quint8(f.at(4));
            if (quint8(f.at(1)) == 0x40 && frameOd == od)
                ++count;
        }
        return count;
    }
    int requestCount() { return m_link.serialFrames().size(); }
    QList<uint> formulaInputs() const
    {
        Global *g = Global::instance();
        MySpinLockGuard guard(&g->m_spinLock);
        return g->m_formulaODList;
    }
    template<typename T> T *child(const QString &name) { return m_scope->findChild<T *>(name); }
    QLabel *switchLabel() { return child<QLabel>(QStringLiteral("labelSwitch")); }
    QPushButton *startButton() { return child<QPushButton>(QStringLiteral("pushButtonStart")); }
    QLineEdit *samplesEdit() { return child<QLineEdit>(QStringLiteral("lineEditSamples")); }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_link.path()).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(bytes);
        return path;
    }
    // Opens a file through the window's Open button and its dialog.
    void openThroughDialog(const QString &path)
    {
        m_prompts->files << path;
        child<QPushButton>(QStringLiteral("pushButtonOpenFile"))->click();
    }
    void connectLink()
    {
        m_window->connectButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_connectionState.load(), int(Opened), 10000);
    }
    // Clicks the "here" of the import view's text as a user would.
    void clickSwitchLink()
    {
        QLabel *label = switchLabel();
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        doc.size(); // lays it out
        const QTextCursor anchor = doc.find(QStringLiteral("here"));
        QVERIFY(!anchor.isNull());
        const QTextBlock block = anchor.block();
        const QTextLine line = block.layout()->lineForTextPosition(anchor.selectionStart() - block.position());
        QVERIFY(line.isValid());
        const qreal x = line.cursorToX(anchor.selectionStart() - block.position() + 1);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier,
                          QPoint(label->contentsRect().left() + int(x), label->height() / 2));
    }
    // Every object of the poll lists and every formula input of the dictionary read again
    // since the drive's log was cleared, the lists themselves as they were.
    void verifyReadingAsBefore()
    {
        Global *g = Global::instance();
        QCOMPARE(g->pollList(Global::ListA), m_listA);
        QCOMPARE(g->pollList(Global::ListB), m_listB);
        QCOMPARE(formulaInputs(), g->m_formulaReadList);
        for (uint od : qAsConst(g->m_formulaReadList))
            QTRY_VERIFY2_WITH_TIMEOUT(readsOf(od) >= 1, qPrintable(QString::number(od, 16)), 10000);
        for (uint od : m_listA + m_listB)
            QTRY_VERIFY2_WITH_TIMEOUT(readsOf(od) >= 2, qPrintable(QString::number(od, 16)), 20000);
    }

    SerialE2ELink m_link;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;
    ScopeWidget *m_scope = nullptr;
    QList<uint> m_listA, m_listB;
};

void TstScopeFilesE2E::initTestCase()
{
    QString error;
    QVERIFY2(m_link.start(&error), qPrintable(error));
    Global *g = Global::instance();
    QVERIFY(g->m_formulaReadList.contains(kPeakCurrent));
    QVERIFY(!g->m_formulaReadList.contains(kFileOnlyInput));
    sim(QStringLiteral("set 651003 ") + kPeakCurrentOnDrive);
    sim(QStringLiteral("set 23000A 500"));
}

void TstScopeFilesE2E::cleanupTestCase()
{
    m_link.stop();
}

void TstScopeFilesE2E::init()
{
    m_prompts.reset(new PromptRecorder);
    m_window.reset(new MainWindow);
    m_window->show();
    connectLink();
    m_window->form()->actionScope->trigger();
    for (QMdiSubWindow *w : m_window->form()->mdiArea->subWindowList()) {
        if (auto *scope = qobject_cast<ScopeWidget *>(w->widget()))
            m_scope = scope;
    }
    QVERIFY(m_scope);
    QTRY_VERIFY(m_scope->isVisible());
    // The link reads: the drive's sample count and peak current arrive.
    QTRY_COMPARE_WITH_TIMEOUT(samplesEdit()->text(), QStringLiteral("500"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->getODValue(kPeakCurrent), kPeakCurrentOnDrive, 10000);
    QCOMPARE(m_window->connectButton()->toolTip(), QStringLiteral("Connected"));
    m_listA = Global::instance()->pollList(Global::ListA);
    m_listB = Global::instance()->pollList(Global::ListB);
    QVERIFY(m_listB.contains(ScopeWidget::kSamplesOD));
}

void TstScopeFilesE2E::cleanup()
{
    // A recording still shown would keep the link refused for the next test.
    if (m_scope && m_scope->isImportView())
        emit switchLabel()->linkActivated(QStringLiteral("here"));
    CommDialog::instance()->dealScopeFileOpen(false);
    if (m_window && Global::instance()->m_connectionState.load() == Opened) {
        m_window->connectButton()->click();
        QTRY_COMPARE(Global::instance()->m_connectionState.load(), int(Closed));
    }
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    m_window.reset();
    m_scope = nullptr;
    m_prompts.reset();
    sim(QStringLiteral("set 23000A 500"));
}

void TstScopeFilesE2E::acceptedFileClosesTheLink()
{
    Global *g = Global::instance();
    QSignalSpy fileOpen(m_scope, &ScopeWidget::sigScopeFileOpen);
    openThroughDialog(writeFile(QStringLiteral("drive.scope3"), kRecording));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
    QCOMPARE(fileOpen.size(), 1);
    QCOMPARE(fileOpen.at(0).at(0).toBool(), true);

    // The link is closed and the recording is shown in the import view.
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    QCOMPARE(m_window->connectButton()->toolTip(), QStringLiteral("Disconnected"));
    QVERIFY(m_scope->isImportView());
    QVERIFY(switchLabel()->isVisible());
    QVERIFY(!startButton()->isEnabled());
    QCOMPARE(samplesEdit()->text(), QStringLiteral("1234"));
    QCOMPARE(m_scope->rawValues(1), (QVector<double>{100, 200, 300}));
    QCOMPARE(g->getODValue(kPeakCurrent), QStringLiteral("2500"));
    QCOMPARE(formulaInputs(), (QList<uint>{kPeakCurrent, kFileOnlyInput}));
    const int sent = settledCount([this] { return requestCount(); });

    // Opening the link is refused while the recording is shown; nothing goes out.
    m_window->connectButton()->click();
    QCOMPARE(m_prompts->messages.size(), 1);
    QCOMPARE(m_prompts->messages.at(0).title, QStringLiteral("Tips"));
    QCOMPARE(m_prompts->messages.at(0).text, QStringLiteral("Please switch the scope mode to normal!"));
    QCOMPARE(g->m_connectionState.load(), int(Closed));
    QVERIFY(!RS232Protocol::instance()->isOpen());
    QCOMPARE(m_window->connectButton()->toolTip(), QStringLiteral("Disconnected"));
    QCOMPARE(settledCount([this] { return requestCount(); }), sent);
    // The recording stays as it was.
    QVERIFY(m_scope->isImportView());
    QCOMPARE(m_scope->rawValues(1), (QVector<double>{100, 200, 300}));
    QCOMPARE(g->getODValue(kPeakCurrent), QStringLiteral("2500"));
    QCOMPARE(fileOpen.size(), 1);
}

void TstScopeFilesE2E::leavingTheImportViewReadsAsBefore()
{
    Global *g = Global::instance();
    openThroughDialog(writeFile(QStringLiteral("drive.scope3"), kRecording));
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    QVERIFY(m_scope->isImportView());
    QCOMPARE(samplesEdit()->text(), QStringLiteral("1234"));

    // The link of the import view: capture again, the main window told, formulas re-read.
    QSignalSpy fileOpen(m_scope, &ScopeWidget::sigScopeFileOpen);
    g->m_protocolMode = NormalMode;
    clickSwitchLink();
    QCOMPARE(fileOpen.size(), 1);
    QCOMPARE(fileOpen.at(0).at(0).toBool(), false);
    QVERIFY(!m_scope->isImportView());
    QVERIFY(!switchLabel()->isVisible());
    QVERIFY(startButton()->isEnabled());
    QCOMPARE(g->m_protocolMode.load(), int(FormulaMode));

    // The next open of the link is taken and reads as before the recording: the
    // dictionary's formula inputs (live values replace the file's), every polled object.
    sim(QStringLiteral("set 23000A 77"));
    clearDriveLog();
    connectLink();
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
    QCOMPARE(m_window->connectButton()->toolTip(), QStringLiteral("Connected"));
    verifyReadingAsBefore();
    QTRY_COMPARE_WITH_TIMEOUT(g->getODValue(kPeakCurrent), kPeakCurrentOnDrive, 10000);
    QCOMPARE(readsOf(kFileOnlyInput), 0);
    QTRY_COMPARE_WITH_TIMEOUT(samplesEdit()->text(), QStringLiteral("77"), 10000);
    QCOMPARE(fileOpen.size(), 1);
}

void TstScopeFilesE2E::refusedFileKeepsTheLink_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("samples");
    const QString scope3 =
        QStringLiteral("The scope3 file is not compatible. Please use version 1.0.4 beta or earlier to open it!");
    const QString scope = QStringLiteral("The scope file is not compatible. Please check!");
    QByteArray badSample = kRecording;
    badSample.append("1e999,40,0,0\n");
    QByteArray badObject = kRecording;
    badObject.replace("Velocity Actual Value,6319104", "Velocity Actual Value,abc");
    // One row for each way a file is refused.
    QTest::newRow(".scope3 sample 1e999") << "bad.scope3" << badSample << scope3 << "61";
    QTest::newRow(".scope line 1 with 3 fields")
        << "bad.scope" << QByteArray("4,1000,1\n1,2,3,4,5\nNULL,0\nNULL,0\nNULL,0\nNULL,0\n1,2,3,4\n") << scope << "62";
    QTest::newRow(".scope3 object abc") << "bad.scope3" << badObject << scope3 << "63";
    QTest::newRow(".scope3 4 lines only") << "bad.scope3" << kRecording.left(kRecording.indexOf("NULL")) << scope3
                                          << "64";
    QTest::newRow("empty .scope") << "bad.scope" << QByteArray() << scope << "65";
}

// A refused file changes nothing: the link stays open and reading, no file was told.
void TstScopeFilesE2E::refusedFileKeepsTheLink()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QString, samples);
    Global *g = Global::instance();
    QSignalSpy fileOpen(m_scope, &ScopeWidget::sigScopeFileOpen);
    openThroughDialog(writeFile(name, file));
    QCOMPARE(m_prompts->messages.size(), 1);
    QCOMPARE(m_prompts->messages.at(0).title, QStringLiteral("Warning"));
    QCOMPARE(m_prompts->messages.at(0).text, message);
    QCOMPARE(fileOpen.size(), 0);
    QVERIFY(!m_scope->isImportView());
    QVERIFY(!switchLabel()->isVisible());
    QVERIFY(startButton()->isEnabled());

    // Still open and reading: every polled object again, a new value of the drive shown.
    clearDriveLog();
    sim(QStringLiteral("set 23000A ") + samples);
    QTRY_COMPARE_WITH_TIMEOUT(samplesEdit()->text(), samples, 10000);
    for (uint od : m_listA + m_listB)
        QTRY_VERIFY2_WITH_TIMEOUT(readsOf(od) >= 2, qPrintable(QString::number(od, 16)), 20000);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QVERIFY(RS232Protocol::instance()->isOpen());
    QCOMPARE(m_window->connectButton()->toolTip(), QStringLiteral("Connected"));
    QCOMPARE(g->getODValue(kPeakCurrent), kPeakCurrentOnDrive);
    QCOMPARE(formulaInputs(), g->m_formulaReadList);
    QCOMPARE(fileOpen.size(), 0);
}

QTEST_MAIN(TstScopeFilesE2E)
#include "tst_scopefiles_e2e.moc"
