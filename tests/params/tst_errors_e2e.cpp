// The error windows opened from the main window against the simulated drive on a
// pseudo-terminal: lamps from the drive's words, a mask box that writes the drive's mask
// word, an abort that leaves the table alone, and the history read, sorted and no longer
// polled once its window is hidden.
#include "comm/commdialog.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "params/errordisplaywidget.h"
#include "params/errorhistoryspecialisttableview.h"
#include "sim/simdrivehost.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/seriale2elink.h"
#include "tests/support/settle.h"
#include "tests/support/testworkdir.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TstErrorsE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void errorDisplay();
    void errorHistory();

private:
    void connectWindow(MainWindow &window);
    void disconnectWindow(MainWindow &window);
    QString sim(const QString &line)
    {
        const QString answer = m_link.sim()->command(line);
        [&] { QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(line + " -> " + answer)); }();
        return answer;
    }
    // Read requests of the drive's log for objects of these indexes (serial frames:
    // node, command, index low, index high, subindex, data, checksum).
    int readsOf(uint firstIndex, uint lastIndex, int sub = -1)
    {
        int count = 0;
        for (const SimDrive::LogEntry &e : m_link.sim()->requestLog()) {
            if (e.link != QLatin1String("serial") || e.bytes.size() < 10 || quint8(e.bytes.at(1)) != 0x40)
                continue;
            const uint index = quint8(e.bytes.at(2)) | (uint(quint8(e.bytes.at(3))) << 8);
            if (index >= firstIndex && index <= lastIndex && (sub < 0 || quint8(e.bytes.at(4)) == sub))
                ++count;
        }
        return count;
    }
    bool logHasPayload(const QByteArray &payload)
    {
        for (const SimDrive::LogEntry &e : m_link.sim()->requestLog()) {
            if (e.link == QLatin1String("serial") && e.bytes.mid(1, 8) == payload)
                return true;
        }
        return false;
    }

    SerialE2ELink m_link;
};

void TstErrorsE2E::initTestCase()
{
    QString error;
    QVERIFY2(m_link.start(&error), qPrintable(error));
    QVERIFY(Global::instance()->hasOD(0x260100));
}

void TstErrorsE2E::cleanupTestCase()
{
    m_link.stop();
}

void TstErrorsE2E::connectWindow(MainWindow &window)
{
    window.connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_connectionState.load(), int(Opened), 10000);
}

void TstErrorsE2E::disconnectWindow(MainWindow &window)
{
    window.connectButton()->click();
    QTRY_COMPARE(Global::instance()->m_connectionState.load(), int(Closed));
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
}

void TstErrorsE2E::errorDisplay()
{
    PromptRecorder prompt;
    ErrorDisplayWidget::resetLastValues();
    sim(QStringLiteral("set 260100 3"));
    sim(QStringLiteral("set 260501 0xFFFF"));
    sim(QStringLiteral("set 260200 1"));
    sim(QStringLiteral("set 260504 0x0003"));

    MainWindow window;
    connectWindow(window);
    window.form()->actionError_Display->trigger();
    auto *page = window.findChild<ErrorDisplayWidget *>();
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    auto *table1 = page->findChild<QTableView *>(QStringLiteral("tableViewError_State1"));
    auto *table2 = page->findChild<QTableView *>(QStringLiteral("tableViewError_State2"));
    auto lamp = [](QTableView *t, int bit) {
        return t->model()->index(bit, 1).data(ErrorDisplayWidget::kLampRole).toString();
    };
    auto box = [](QTableView *t, int bit) {
        return qobject_cast<QCheckBox *>(t->indexWidget(t->model()->index(bit, 0)));
    };

    // Bits 0 and 1 set and watched: red; every other watched bit green.
    QTRY_COMPARE_WITH_TIMEOUT(lamp(table1, 0), QStringLiteral("red"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lamp(table1, 15), QStringLiteral("green"), 10000);
    QCOMPARE(lamp(table1, 1), QStringLiteral("red"));
    for (int bit = 2; bit < 16; ++bit) {
        QCOMPARE(lamp(table1, bit), QStringLiteral("green"));
        QVERIFY(box(table1, bit)->isChecked());
    }
    QTRY_COMPARE_WITH_TIMEOUT(lamp(table2, 0), QStringLiteral("red"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lamp(table2, 1), QStringLiteral("green"), 10000);
    QCOMPARE(lamp(table2, 2), QStringLiteral("gray"));

    // Clearing bit 2's box writes the drive's mask word without that bit.
    m_link.sim()->call([](SimDrive &d) { d.clearLog(); });
    box(table1, 2)->click();
    QCOMPARE(lamp(table1, 2), QStringLiteral("gray"));
    const QByteArray write = QByteArray::fromHex("2B052601FBFF0000");
    QTRY_VERIFY_WITH_TIMEOUT(logHasPayload(write), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_link.sim()->numericValue(0x260501), quint32(0xFFFB), 5000);
    QVERIFY(sim(QStringLiteral("get 260501")).contains(QLatin1String("FFFB"), Qt::CaseInsensitive));
    QTRY_VERIFY_WITH_TIMEOUT(!box(table1, 2)->isChecked(), 5000);
    QVERIFY(box(table1, 3)->isChecked());

    // The drive refuses word 2 from now on: the table stays as it was, even though the
    // drive's word changed meanwhile.
    sim(QStringLiteral("abort 260200 06060000"));
    sim(QStringLiteral("set 260200 0"));
    const int before = readsOf(0x2602, 0x2602, 0);
    QTRY_VERIFY_WITH_TIMEOUT(readsOf(0x2602, 0x2602, 0) >= before + 3, 10000);
    QCOMPARE(lamp(table2, 0), QStringLiteral("red"));
    QCOMPARE(lamp(table2, 1), QStringLiteral("green"));
    QVERIFY(box(table2, 0)->isChecked());
    QVERIFY(box(table2, 1)->isChecked());
    // Once the drive answers again, the lamp follows its word.
    sim(QStringLiteral("abort 260200 off"));
    QTRY_COMPARE_WITH_TIMEOUT(lamp(table2, 0), QStringLiteral("green"), 10000);

    // Closed and opened again: the same page comes back and still follows the drive.
    QMdiSubWindow *sub = window.findChild<QMdiSubWindow *>();
    for (QMdiSubWindow *w : window.form()->mdiArea->subWindowList())
        if (w->widget() == page)
            sub = w;
    sub->close();
    QTRY_VERIFY(!page->isVisible());
    window.form()->actionError_Display->trigger();
    QTRY_VERIFY(page->isVisible());
    QCOMPARE(window.findChildren<ErrorDisplayWidget *>().size(), 1);
    sim(QStringLiteral("set 260100 0x8000"));
    QTRY_COMPARE_WITH_TIMEOUT(lamp(table1, 15), QStringLiteral("red"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lamp(table1, 0), QStringLiteral("green"), 10000);
    QVERIFY2(prompt.messages.isEmpty(), qPrintable(prompt.messages.value(0).text));

    disconnectWindow(window);
    QTest::qWait(300);
}

void TstErrorsE2E::errorHistory()
{
    PromptRecorder prompt;
    // Eight records with shuffled times; record 2613 ran in mode -1 (0xFF), 2615 in -128.
    const int times[8] = {300, 700, 100, 800, 500, 200, 600, 400};
    for (int r = 0; r < 8; ++r) {
        const int values[9] = {0, 0x100 + r, 3000 + r * 10, -100 * r, 125 * r, 350 + r,
                               r == 3 ? 255 : r == 5 ? 128 : r, times[r], r};
        for (int sub = 1; sub <= 8; ++sub)
            sim(QStringLiteral("set %1%2 %3").arg(0x2610 + r, 4, 16).arg(sub, 2, 10, QLatin1Char('0')).arg(values[sub]));
    }

    MainWindow window;
    connectWindow(window);
    QTRY_VERIFY_WITH_TIMEOUT(Global::instance()->m_versionChecked.load(), 10000);
    window.form()->actionError_History->trigger();
    auto *view = window.findChild<ErrorHistorySpecialistTableView *>();
    QVERIFY(view);
    auto cell = [view](int row, int column) { return view->model()->index(row, column).data().toString(); };

    // Newest first: 800 (2613), 700 (2611), 600 (2616), 500 (2614), 400 (2617), 300 (2610),
    // 200 (2615), 100 (2612).
    const int records[8] = {3, 1, 6, 4, 7, 0, 5, 2};
    QTRY_COMPARE_WITH_TIMEOUT(cell(7, 7), QStringLiteral("100"), 20000);
    for (int row = 0; row < 8; ++row) {
        const int r = records[row];
        QCOMPARE(cell(row, 7), QString::number(times[r]));
        QCOMPARE(cell(row, 1), QString::number(300 + r));
        QCOMPARE(cell(row, 3), (125 * r) % 100 == 0 ? QString::number(125 * r / 100)
                                                    : QString::number(125 * r / 100.0, 'f', 2));
        QCOMPARE(cell(row, 4), r == 0 ? QStringLiteral("35") : QString::number(35 + r / 10.0, 'f', 2));
        QCOMPARE(cell(row, 2), QString::number(-100 * r));
        QCOMPARE(cell(row, 5), QString::number(r == 3 ? -1 : r == 5 ? -128 : r));
    }
    QCOMPARE(view->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("OperationMode"));

    // Hidden: the history is no longer polled (one frame may be on its way).
    QMdiSubWindow *sub = nullptr;
    for (QMdiSubWindow *w : window.form()->mdiArea->subWindowList())
        if (w->widget() == view)
            sub = w;
    QVERIFY(sub);
    sub->close();
    QTRY_VERIFY(!view->isVisible());
    const int settled = settledCount([this] { return readsOf(0x2610, 0x2617); });
    QTest::qWait(1000);
    QCOMPARE(readsOf(0x2610, 0x2617), settled);
    QVERIFY(readsOf(0x2601, 0x2601) > 0); // the main window's objects are still read

    // Opened again: its run is polled once more, once.
    window.form()->actionError_History->trigger();
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(Global::instance()->pollList(Global::ListB).count(0x261007), 1);
    const int reopened = readsOf(0x2610, 0x2617);
    QTRY_VERIFY_WITH_TIMEOUT(readsOf(0x2610, 0x2617) >= reopened + 64, 20000);
    sub->close();
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(Global::instance()->pollList(Global::ListB).count(0x261007), 0);
    QVERIFY2(prompt.messages.isEmpty(), qPrintable(prompt.messages.value(0).text));

    disconnectWindow(window);
    QTest::qWait(300);
}

QTEST_MAIN(TstErrorsE2E)
#include "tst_errors_e2e.moc"
