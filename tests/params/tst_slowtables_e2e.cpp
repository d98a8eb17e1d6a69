// The Basic Operation table through the main window against a drive slower than
// supervision's tick (250 and 450 ms per answer; 0 ms as the healthy case): supervision
// repeats requests the drive is still answering, and the table goes on showing what the drive
// holds: a value the drive changes shows within two poll passes, in the same text as the
// status strip, drawn current; a refused write gives way to the drive's value. A value whose
// replies the table does not take turns grey with age. Built twice: on a pseudo-terminal
// (tst_slowtables_e2e) and on a virtual CAN bus (tst_slowtables_can_e2e, VT_TABLES_TEST_CAN).
#include "core/global.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mylineedit.h"
#include "mainwindow/myreadouts.h"
#include "mainwindow/unitcombobox.h"
#include "params/specialisttable.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/typing.h"
#include "ui_mainwindow.h"
#ifdef VT_TABLES_TEST_CAN
#include "tests/scope/scopecane2elink.h"
using TablesTestLink = ScopeCanE2ELink;
#else
#include "tests/support/seriale2elink.h"
using TablesTestLink = SerialE2ELink;
#endif

#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
constexpr uint kStatusWord = 0x604100;   // read-only: list A, beside the status strip's objects
constexpr uint kTargetTorque = 0x607100; // writable: list B, beside the version objects
constexpr uint kVersion = 0x100A00;
} // namespace

class TstSlowTablesE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void driveChangeShows_data();
    void driveChangeShows();
    void refusedWriteGivesWayToDriveValue();
    void valueNotTakenTurnsGrey();

private:
    void sim(const QString &line)
    {
        const QString answer = m_link.sim()->command(line);
        QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(line + " -> " + answer));
    }
    MyLineEdit *cell(uint od) const
    {
        for (int row = 0; row < m_table->model()->rowCount(); ++row) {
            if (m_table->rowOD(row) == od)
                return m_table->valueEditor(row);
        }
        return nullptr;
    }
    // The SDO payloads the drive received (serial frames and CAN frames alike).
    QList<QByteArray> payloads() const
    {
        QList<QByteArray> out;
        for (const SimDrive::LogEntry &e : m_link.sim()->requestLog()) {
            const QByteArray p = e.bytes.size() == 10 ? e.bytes.mid(1, 8) : e.bytes;
            if (p.size() == 8)
                out << p;
        }
        return out;
    }
    static uint payloadOD(const QByteArray &p)
    {
        return uint(quint8(p[2])) << 16 | uint(quint8(p[1])) << 8 | quint8(p[3]);
    }
    int readsOf(uint od) const
    {
        int n = 0;
        for (const QByteArray &p : payloads())
            n += quint8(p[0]) == 0x40 && payloadOD(p) == od;
        return n;
    }
    int writesOf(uint od, quint8 value) const
    {
        int n = 0;
        for (const QByteArray &p : payloads())
            n += (quint8(p[0]) & 0xE0) == 0x20 && payloadOD(p) == od && quint8(p[4]) == value;
        return n;
    }
    // Two passes of the poll lists at the drive's pace: each list moves one object every
    // second reply, and a request waits its turn behind the one before (a round trip of the
    // program's own of up to 100 ms, on a busy machine; 10 s at least).
    int twoPassesMs(int delayMs) const
    {
        Global *g = Global::instance();
        const int longest = qMax(g->pollList(Global::ListA).size(), g->pollList(Global::ListB).size());
        return qMax(10000, 2 * 2 * longest * (delayMs + 100));
    }
    // A value shown as current: black, not in the grey of a value no longer read.
    static bool drawnCurrent(const MyLineEdit *edit)
    {
        return edit->isEnabled() && !edit->isStale() && !edit->readFailed()
               && edit->palette().color(QPalette::Text) == QApplication::palette(edit).color(QPalette::Text);
    }

    TablesTestLink m_link;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;
    SpecialistTable *m_table = nullptr;
};

void TstSlowTablesE2E::initTestCase()
{
    QString error;
    QVERIFY2(m_link.start(&error), qPrintable(error));
}

void TstSlowTablesE2E::cleanupTestCase()
{
    m_window.reset();
    m_link.stop();
}

// The main window connected at the drive's full pace, the Basic Operation table open with
// the drive's values in its cells.
void TstSlowTablesE2E::init()
{
    sim(QStringLiteral("set 604100 0x0237"));
    sim(QStringLiteral("set 607100 100"));
    m_prompts.reset(new PromptRecorder);
    m_window.reset(new MainWindow);
    m_window->show();
    m_window->connectButton()->click();
    Global *g = Global::instance();
    QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Opened), 10000);
    QAction *action = m_window->form()->actionBasicOperationSpecialist;
    action->trigger();
    QMdiSubWindow *window = m_window->getSubWindowByActionName(action->objectName());
    m_table = window ? qobject_cast<SpecialistTable *>(window->widget()) : nullptr;
    QVERIFY(m_table);
    QVERIFY(cell(kStatusWord) && cell(kTargetTorque));
    for (int row = 0; row < m_table->model()->rowCount(); ++row) {
        if (m_table->rowOD(row) == kTargetTorque)
            m_table->unitChooser(row)->setCurrentText(QStringLiteral("DEC"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(cell(kStatusWord)->text(), QStringLiteral("0237"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(cell(kTargetTorque)->text(), QStringLiteral("100"), 20000);
}

void TstSlowTablesE2E::cleanup()
{
    MyReadOuts::setStaleOverride(0);
    m_link.sim()->command(QStringLiteral("delay 0"));
    m_link.sim()->command(QStringLiteral("abort 607100 off"));
    m_link.sim()->command(QStringLiteral("abort 100A00 off"));
    Global *g = Global::instance();
    if (m_window && g->m_connectionState.load() == Opened) {
        m_window->connectButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Closed), 10000);
    }
    m_table = nullptr;
    m_window.reset();
    m_prompts.reset();
    m_link.sim()->command(QStringLiteral("clear"));
}

void TstSlowTablesE2E::driveChangeShows_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("versionSegmentLost");
    for (int delay : {0, 250, 450})
        QTest::addRow("%d ms", delay) << delay << false;
    QTest::addRow("after one lost segment of 100A00") << 0 << true;
}

// The drive changes a value of each list while it answers slowly: the cells show the new
// values within two poll passes, current, and the table's Statusword reads as the status
// strip's.
void TstSlowTablesE2E::driveChangeShows()
{
    QFETCH(int, delayMs);
    QFETCH(bool, versionSegmentLost);
    if (versionSegmentLost) {
        // The link opened again, and the first segment of the version text it reads never
        // comes in time.
        m_window->connectButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_connectionState.load(), int(Closed), 10000);
        sim(QStringLiteral("late 5000 100A00 segment 1"));
    }
    sim(QStringLiteral("delay %1").arg(delayMs));
    sim(QStringLiteral("set 604100 0x0637"));
    sim(QStringLiteral("set 607100 330"));
    if (versionSegmentLost) {
        m_window->connectButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_connectionState.load(), int(Opened), 10000);
    }
    const int deadline = twoPassesMs(delayMs);
    QElapsedTimer clock;
    clock.start();
    MyLineEdit *status = cell(kStatusWord);
    MyLineEdit *torque = cell(kTargetTorque);
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("0637"), deadline);
    QVERIFY2(drawnCurrent(status), qPrintable(status->palette().color(QPalette::Text).name()));
    QTRY_COMPARE_WITH_TIMEOUT(torque->text(), QStringLiteral("330"), qMax(1, deadline - int(clock.elapsed())));
    QVERIFY2(drawnCurrent(torque), qPrintable(torque->palette().color(QPalette::Text).name()));
    qDebug("both cells followed after %lld ms (two passes: %d ms)", clock.elapsed(), deadline);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->form()->lineEditStatusWord->text(), status->text(), deadline);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

// A write the drive refuses while it answers 450 ms late: the cell leaves the typed value
// for the drive's own once the drive answers reads of the object again.
void TstSlowTablesE2E::refusedWriteGivesWayToDriveValue()
{
    constexpr int delayMs = 450;
    sim(QStringLiteral("set 607100 330"));
    MyLineEdit *torque = cell(kTargetTorque);
    QTRY_COMPARE_WITH_TIMEOUT(torque->text(), QStringLiteral("330"), 20000);
    sim(QStringLiteral("delay %1").arg(delayMs));
    sim(QStringLiteral("abort 607100 0x06090030"));
    sim(QStringLiteral("log clear"));
    QTest::mouseClick(torque, Qt::LeftButton, {}, torque->rect().center());
    QTRY_VERIFY(torque->hasFocus());
    typeOver(torque, QStringLiteral("99"));
    QTest::keyClick(torque, Qt::Key_Return);
    QCOMPARE(torque->text(), QStringLiteral("99"));
    // The drive refuses the write, and the reads of the object as well: the refusal shows
    // in place of the typed value.
    QTRY_VERIFY_WITH_TIMEOUT(writesOf(kTargetTorque, 99) >= 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(torque->text(), QStringLiteral("Invalid_Value"), twoPassesMs(delayMs));
    QVERIFY(torque->readFailed());
    QCOMPARE(torque->palette().color(QPalette::Text), QColor(Qt::red));
    // Reads answered again: the drive's own value.
    sim(QStringLiteral("abort 607100 off"));
    QTRY_COMPARE_WITH_TIMEOUT(torque->text(), QStringLiteral("330"), twoPassesMs(delayMs));
    QVERIFY2(drawnCurrent(torque), qPrintable(torque->palette().color(QPalette::Text).name()));
    QCOMPARE(m_link.sim()->command(QStringLiteral("get 607100")).section(QLatin1Char(' '), 3, 3),
             QStringLiteral("330"));
}

// Reading starts over (as after a reboot) and the drive refuses its version: the table takes
// none of the replies that go on coming for its objects, so what it shows gets old and turns
// grey, rather than staying black as if it were current.
void TstSlowTablesE2E::valueNotTakenTurnsGrey()
{
    constexpr int staleMs = 1500;
    MyReadOuts::setStaleOverride(staleMs);
    MyLineEdit *torque = cell(kTargetTorque);
    sim(QStringLiteral("set 607100 331"));
    QTRY_COMPARE_WITH_TIMEOUT(torque->text(), QStringLiteral("331"), 20000);
    QVERIFY(drawnCurrent(torque));
    sim(QStringLiteral("abort 100A00 0x06020000"));
    Global::instance()->updateFormulaODValue();
    sim(QStringLiteral("log clear"));
    sim(QStringLiteral("set 607100 332"));
    // The drive is read on and refuses its version; the table's objects are answered.
    QTRY_VERIFY_WITH_TIMEOUT(readsOf(kTargetTorque) >= 3 && readsOf(kVersion) >= 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(torque->isStale(), 4 * staleMs);
    QCOMPARE(torque->text(), QStringLiteral("331"));
    QCOMPARE(torque->palette().color(QPalette::Text), torque->palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(torque->palette().color(QPalette::Text) != QApplication::palette(torque).color(QPalette::Text));
    // The version answered again: the table takes replies, and the value is current.
    sim(QStringLiteral("abort 100A00 off"));
    QTRY_COMPARE_WITH_TIMEOUT(torque->text(), QStringLiteral("332"), 20000);
    QVERIFY(drawnCurrent(torque));
}

QTEST_MAIN(TstSlowTablesE2E)
#include "tst_slowtables_e2e.moc"
