// The transfer window and the command page in the real program against the simulated
// drive on a pseudo-terminal: a parameter set read, saved, written back and checked;
// an object the drive refuses; a link that falls silent in mid-read or mid-write; the bytes of the
// reboot, save and restore commands on the wire.
#include "comm/commdialog.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/myprogressbar.h"
#include "params/initsaverebootwidget.h"
#include "params/readsettingswidget.h"
#include "params/supervisionpause.h"
#include "params/transfersettingswidget.h"
#include "params/writesettingswidget.h"
#include "sim/simdrivehost.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Number of objects in the test list. Values below are derived from the row number as i % 120 plus
// a small offset, so they run through 1 to 122 and fit even an 8-bit signed object.
const int kRows = 300;
// Timeout in milliseconds for a transfer of the whole list; the QTRY macros return as soon as
// their condition holds, so a fast run does not wait this long.
const int kLong = 60000;

QByteArray frameOf(const QByteArray &hex) { return QByteArray::fromHex(hex); }

// Both transfer pages hold a label with this object name, so the lookup must start from the page
// and not from the window around them.
QString resultText(QWidget *page) { return page->findChild<QLabel *>("labelResult")->text(); }
} // namespace

// The simulated drive, the work directory and the object list live for the whole run; the main
// window and the prompt recorder are made anew for each test by init(). Tests change the drive
// through text commands, press the real buttons, let the event loop run in a QTRY macro, and then
// compare the page, the drive's values and its request log. Whatever a test sets on the drive
// stays there for the next one unless the test or cleanup() takes it back.
class TstTransferE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void readSaveAndWriteBack();
    void refusedObject();
    void commandFrames_data();
    void commandFrames();
    void rebootFromWritePage();
    void silenceEndsRead();
    void silenceEndsWrite();
    void outOfRangeRowsNotWritten();

private:
    // For commands where only success matters. Callers that need the value in the reply, such as
    // "get", call m_sim->command() themselves.
    bool sim(const QString &line) { return m_sim->command(line).startsWith(QLatin1String("ok")); }
    // Payloads (8 bytes) of the serial requests in the drive's log since the last clear.
    QList<QByteArray> requestPayloads();
    // The objects of the test list: numeric, writable, without side effects on the drive.
    QList<uint> m_ods;
    // Runs parallel to m_ods: m_keys[i] is the file key of m_ods[i]. The tests index both with the
    // same row number, so they must be filled together.
    QStringList m_keys;
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveHost> m_sim;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;
};

// Works on what the log holds at the moment of the call, so a test sends "log clear" just before
// the click it wants to observe and may poll this function while the frames arrive.
QList<QByteArray> TstTransferE2E::requestPayloads()
{
    QList<QByteArray> out;
    for (const SimDrive::LogEntry &e : m_sim->requestLog()) {
        // A serial request is 10 bytes here: one leading byte, the 8 payload bytes and one
        // trailing byte. Entries of another link or length are skipped, and mid(1, 8) drops the
        // outer two bytes.
        if (e.link == QLatin1String("serial") && e.bytes.size() == 10)
            out << e.bytes.mid(1, 8);
    }
    return out;
}

void TstTransferE2E::initTestCase()
{
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    // Must come before the database is loaded and the ini file written, since both are named by
    // relative paths and belong in the temporary directory.
    AppPaths::setProgramDirOverride(m_work->path());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    MySubject::instance();
    RS232Protocol::instance();

    // Left out of the list because the tests write arbitrary small numbers to its objects. Indexes
    // are compared as upper-case hex, so entries added here must be upper case too.
    const QStringList sideEffects{"1F50", "1F51", "1F56", "2300", "2FF0", "2FFF", "1010", "1011", "6040"};
    QList<uint> all;
    {
        // The list is copied under the lock and filtered after its release, so the many lookups
        // below do not run while the lock is held.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        all = g->m_odList;
    }
    for (uint od : all) {
        const QString type = g->getODDataType(od);
        // Once kRows objects are found, the size test skips the rest. Before that, read-only
        // objects, strings, objects with no bit length and repeats are passed over, which leaves
        // distinct objects that can take a number.
        if (m_ods.size() == kRows || sideEffects.contains(g->getODIndex(od).toUpper()) || g->isODReadOnly(od)
            || type.startsWith(QLatin1String("Visible")) || g->getODBitLength(od) == 0 || m_ods.contains(od))
            continue;
        m_ods << od;
        // The key is the object's text followed by its bit length as two hex digits: a 16-bit
        // object ends in "10" and a 32-bit one in "20", as in 60710010 for object 607100.
        m_keys << g->getODText(od)
                      + QStringLiteral("%1").arg(g->getODBitLength(od), 2, 16, QLatin1Char('0')).toUpper();
    }
    // The tests loop to kRows over both lists without checking their size, so a database with too
    // few usable objects has to stop the run here.
    QCOMPARE(m_ods.size(), kRows);

    m_sim.reset(new SimDriveHost);
    QString error;
    QVERIFY2(m_sim->start(QStringLiteral("vorin.dat3"), &error), qPrintable(error));
    QVERIFY2(m_sim->openPty(QString(), &error), qPrintable(error));
    // The pseudo-terminal's path is known only after openPty(), and it must be announced to the
    // port code and written to the ini file before init() makes a window and connects.
    qputenv(MySerialPort::kExtraPortsVariable, m_sim->ptyPath().toLocal8Bit());
    const QString ini = QStringLiteral("./sys/sys.ini");
    MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("1"));
    MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QStringLiteral("0"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/serial"), m_sim->ptyPath());
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/baudrate"), QStringLiteral("115200"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/driverID"), QStringLiteral("1"));
}

// The program's side of the link is shut down first and the simulator after it, so the port is not
// left open on a pseudo-terminal whose owner is gone. The directory override is removed before the
// directory itself.
void TstTransferE2E::cleanupTestCase()
{
    CommDialog::resetInstance();
    RS232Protocol::instance()->close();
    Global::instance()->stopConnectCheck();
    Global::instance()->m_connectionState = Closed;
    m_sim.reset();
    qunsetenv(MySerialPort::kExtraPortsVariable);
    AppPaths::setProgramDirOverride(QString());
    m_work.reset();
}

// Runs before each test and each data row. The recorder exists before the window, so prompts from
// the window's start are caught as well. A test body begins only when the link is open and the
// protocol is in NormalMode.
void TstTransferE2E::init()
{
    m_prompts.reset(new PromptRecorder);
    m_window.reset(new MainWindow);
    Global *g = Global::instance();
    m_window->connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Opened), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(g->m_protocolMode.load(), int(NormalMode), 10000);
}

void TstTransferE2E::cleanup()
{
    Global *g = Global::instance();
    // The same button connects and disconnects, so clicking it when the link is already down would
    // open it again.
    if (g->m_connectionState.load() == Opened)
        m_window->connectButton()->click();
    // The window is destroyed only after both the connection state and the port itself report the
    // end of the link; the two are polled because the disconnect need not be complete when click()
    // returns.
    QTRY_VERIFY(g->m_connectionState.load() != Opened);
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    m_window.reset();
    m_prompts.reset();
    // Takes back what single tests changed: the pause set by commandFrames(), which
    // rebootFromWritePage() needs at its default, and a silence that may still be running on the
    // drive.
    SupervisionPause::setPauseOverride(0);
    sim(QStringLiteral("silence 0"));
}

// A full round trip. The drive gets known values, the read page fetches and saves them, the drive
// is then changed, and the write page must bring the first values back from the saved file.
void TstTransferE2E::readSaveAndWriteBack()
{
    Global *g = Global::instance();
    QByteArray expected;
    for (int i = 0; i < kRows; ++i) {
        // Rows 0 to 119 hold 1 to 120 and row 120 starts at 1 again, so neighbouring rows differ
        // and a value put in the wrong row shows up.
        const int value = i % 120 + 1;
        QVERIFY(sim(QStringLiteral("set %1 %2").arg(m_ods.at(i), 6, 16, QLatin1Char('0')).arg(value)));
        expected += QStringLiteral("%1,%2,True\r\n").arg(m_keys.at(i)).arg(value).toLatin1();
    }
    // Taken before the window opens and compared after the read, which must leave the poll list
    // with the entries it had.
    const QList<uint> listBefore = g->pollList(Global::ListA);
    m_window->findChild<QAction *>("actionR_W_Driver_Configuration")->trigger();
    TransferSettingsWidget *window = TransferSettingsWidget::instance();
    ReadSettingsWidget *reader = window->readPage();
    QFile list(m_work->filePath("e2e.cdo"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write((m_keys.join("\r\n") + "\r\n").toLatin1());
    // Closing flushes the buffered text, so the page finds the whole list when it opens the file
    // by name.
    list.close();

    // The file name is queued before the call because the page asks for a file inside the slot,
    // and the recorder answers from this list.
    m_prompts->files << list.fileName();
    reader->on_pushButtonOpenFile_clicked();
    QCOMPARE(reader->model()->rowCount(), kRows);
    reader->findChild<QPushButton *>("pushButtonReadFromDriver")->click();
    QTRY_COMPARE_WITH_TIMEOUT(reader->readState(), int(ReadSettingsWidget::Finished), kLong);
    QCOMPARE(resultText(reader), QStringLiteral("Finished! Fail: 0"));
    QCOMPARE(g->pollList(Global::ListA), listBefore);

    const QString saved = m_work->filePath("e2e.cdi");
    m_prompts->files << saved;
    reader->on_pushButtonSave_clicked();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, which pins the row order, the CRLF line ends and the
    // "key,value,True" form.
    QCOMPARE(file.readAll(), expected);
    file.close();

    // The drive's values change; the saved set is written back.
    for (int i = 0; i < kRows; ++i)
        QVERIFY(sim(QStringLiteral("set %1 %2").arg(m_ods.at(i), 6, 16, QLatin1Char('0')).arg(i % 120 + 3)));
    // By now the drive holds i % 120 + 3 while the file holds i % 120 + 1. The two differ by 2 in
    // every row, so a row that was not written cannot pass the check at the end.
    WriteSettingsWidget *writer = window->writePage();
    m_prompts->files << saved;
    writer->on_pushButtonOpenFile_clicked();
    QCOMPARE(writer->model()->rowCount(), kRows);
    writer->findChild<QPushButton *>("pushButtonWrite2Driver")->click();
    QTRY_COMPARE_WITH_TIMEOUT(writer->writeState(), int(WriteSettingsWidget::Finished), kLong);
    QCOMPARE(resultText(writer), QStringLiteral("Finished! Fail: 0"));
    for (int r = 0; r < kRows; ++r)
        QCOMPARE(writer->model()->item(r, 4)->text(), QStringLiteral("True"));
    for (int i = 0; i < kRows; ++i) {
        const QString odText = QStringLiteral("%1").arg(m_ods.at(i), 6, 16, QLatin1Char('0')).toUpper();
        // The page's own verdict is not enough here; the value is asked from the drive over the
        // simulator's command channel, past the program.
        const QString got = m_sim->command(QStringLiteral("get %1").arg(odText));
        // The " (" after the value ends the number: without it an expected 1 would also match 10
        // or 120.
        QVERIFY2(got.startsWith(QStringLiteral("ok get %1 %2 (").arg(odText).arg(i % 120 + 1)), qPrintable(got));
    }
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->texts().value(0)));
}

// One object in a list of ten is refused: the read must mark that row, go on to the end and count
// one failure.
void TstTransferE2E::refusedObject()
{
    const QString od = QStringLiteral("%1").arg(m_ods.at(5), 6, 16, QLatin1Char('0')).toUpper();
    QVERIFY(sim(QStringLiteral("abort %1 0x06020000").arg(od)));
    m_window->findChild<QAction *>("actionR_W_Driver_Configuration")->trigger();
    ReadSettingsWidget *reader = TransferSettingsWidget::instance()->readPage();
    QFile list(m_work->filePath("ten.cdo"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write((m_keys.mid(0, 10).join("\n") + "\n").toLatin1());
    list.close();
    m_prompts->files << list.fileName();
    reader->on_pushButtonOpenFile_clicked();
    reader->findChild<QPushButton *>("pushButtonReadFromDriver")->click();
    QTRY_COMPARE_WITH_TIMEOUT(reader->readState(), int(ReadSettingsWidget::Finished), kLong);
    // Lifted before the comparisons, since a failed one returns from the function at once and
    // would leave the object refused for the tests that follow.
    QVERIFY(sim(QStringLiteral("abort %1 off").arg(od)));
    QCOMPARE(resultText(reader), QStringLiteral("Finished! Fail: 1"));
    QCOMPARE(reader->model()->item(5, 3)->text(), QStringLiteral("False"));
    // In the read page's model, column 2 holds the value, or the abort's name if the read failed,
    // and column 3 the result.
    QCOMPARE(reader->model()->item(5, 2)->text(), QStringLiteral("Invalid_Index"));
    QCOMPARE(reader->model()->item(4, 3)->text(), QStringLiteral("True"));
    QCOMPARE(reader->progressBar()->progress(), 100);
    // The failed share is a percentage of the rows: 1 of 10 gives 10, while the overall progress
    // still reaches 100.
    QCOMPARE(reader->progressBar()->failedProgress(), 10);

    // Closed and opened again: the same pages with what they held.
    auto *sub = qobject_cast<QMdiSubWindow *>(TransferSettingsWidget::instance()->parentWidget());
    QVERIFY(sub);
    // Closing only hides the sub-window. The pointer comparison below shows that the page was kept
    // and not built again with an empty model.
    sub->close();
    QTRY_VERIFY(!sub->isVisible());
    m_window->findChild<QAction *>("actionR_W_Driver_Configuration")->trigger();
    QTRY_VERIFY(sub->isVisible());
    QCOMPARE(TransferSettingsWidget::instance()->readPage(), reader);
    QCOMPARE(reader->model()->rowCount(), 10);
    QCOMPARE(resultText(reader), QStringLiteral("Finished! Fail: 1"));
}

// Each payload is a command byte, the object's index with the low byte first, the sub-index and
// four data bytes, also low byte first. 2FF02F0101000000 thus writes 1 to index 2FF0, sub-index
// 01.
void TstTransferE2E::commandFrames_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("abort"); // the drive aborts the write with this code (none: it carries it out)
    QTest::addColumn<QString>("said");  // the message the refusal shows
    QTest::newRow("save control") << "pushButtonSaveControl" << frameOf("2FF02F0101000000") << QString() << QString();
    QTest::newRow("save motor") << "pushButtonSaveMotor" << frameOf("2FF02F0301000000") << QString() << QString();
    QTest::newRow("init control") << "pushButtonInitControl" << frameOf("2FF02F010A000000") << QString() << QString();
    QTest::newRow("reboot") << "pushButtonReboot" << frameOf("2BFF2F0055AA0000") << QString() << QString();
    QTest::newRow("save in EEPROM") << "pushButtonSaveEEPROM" << frameOf("2310100173617665") << QString() << QString();
    QTest::newRow("save control refused") << "pushButtonSaveControl" << frameOf("2FF02F0101000000") << "0x08000022"
                                          << "Save Control Parameters was refused by the drive: Fail_Device_State";
    QTest::newRow("save in EEPROM refused")
        << "pushButtonSaveEEPROM" << frameOf("2310100173617665") << "0x08000021"
        << "Saving the parameters to EEPROM was refused by the drive: Fail_Device_Control";
}

void TstTransferE2E::commandFrames()
{
    QFETCH(QString, buttonName);
    QFETCH(QByteArray, payload);
    QFETCH(QString, abort);
    QFETCH(QString, said);
    const QString od = QString::fromLatin1(payload.mid(1, 3).toHex().toUpper());
    // Turns the wire order into the form the simulator's commands take: payload bytes F0 2F 01
    // give "F02F01", and swapping the first two pairs gives "2FF001".
    const QString object = od.mid(2, 2) + od.mid(0, 2) + od.mid(4, 2);
    if (!abort.isEmpty())
        QVERIFY(sim(QStringLiteral("abort %1 %2").arg(object, abort)));
    // Set before the click that starts the command; cleanup() puts it back after each data row.
    SupervisionPause::setPauseOverride(500);
    QWidget *page = nullptr;
    // The EEPROM button sits on the write page of the transfer window, the other buttons on the
    // command page, so the action to trigger depends on the row.
    if (buttonName == QLatin1String("pushButtonSaveEEPROM")) {
        m_window->findChild<QAction *>("actionR_W_Driver_Configuration")->trigger();
        page = TransferSettingsWidget::instance()->writePage();
    } else {
        m_window->findChild<QAction *>("actionInit_Save_Reboot")->trigger();
        page = m_window->findChild<InitSaveRebootWidget *>();
    }
    QVERIFY(page);
    QVERIFY(sim(QStringLiteral("log clear")));
    auto *button = page->findChild<QPushButton *>(buttonName);
    button->click();
    // Checked directly after click(), with no event loop between: the button must be locked within
    // the click itself, so that a second press cannot send the command twice.
    QVERIFY(!button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(requestPayloads().contains(payload), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
    // Counted only after the button is enabled again, when the command has run its course, so a
    // repeated frame would be in the log by now.
    QCOMPARE(requestPayloads().count(payload), 1);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    // A save the drive carried out says nothing; a refused one says so, with the abort's name.
    if (!abort.isEmpty())
        QVERIFY(sim(QStringLiteral("abort %1 off").arg(object)));
    // The EEPROM save first asks for confirmation and the recorder logs that question too. It is
    // removed so that only messages about the outcome remain. Being a lambda, it reads the
    // messages afresh on each poll of the QTRY below.
    auto told = [this] {
        QStringList messages = m_prompts->texts();
        messages.removeAll(QStringLiteral("Are you sure about saving parameters to EEPROM?"));
        return messages;
    };
    QTRY_COMPARE(told(), said.isEmpty() ? QStringList() : QStringList{said});
}

// After a reboot command the program must stay connected through the drive's silence, return to
// NormalMode and read the formula objects again.
void TstTransferE2E::rebootFromWritePage()
{
    Global *g = Global::instance();
    QVERIFY(sim(QStringLiteral("option reboot 500")));
    m_window->findChild<QAction *>("actionR_W_Driver_Configuration")->trigger();
    WriteSettingsWidget *writer = TransferSettingsWidget::instance()->writePage();
    QVERIFY(sim(QStringLiteral("log clear")));
    uint firstFormula = 0;
    {
        // The formula list is shared state under this lock; only the first object number is copied
        // out, and it serves as the sign that the list is being read again.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        QVERIFY(!g->m_formulaODList.isEmpty());
        firstFormula = g->m_formulaODList.first();
    }
    const QByteArray reboot = frameOf("2BFF2F0055AA0000");
    // Builds the read request from the object number, which holds the index in bits 8 to 23 and
    // the sub-index in bits 0 to 7. Object 0x607100 would give 40 71 60 00 and four zero bytes.
    const QByteArray formulaRead =
        QByteArray::fromHex("40") + QByteArray(1, char((firstFormula >> 8) & 0xFF))
        + QByteArray(1, char((firstFormula >> 16) & 0xFF)) + QByteArray(1, char(firstFormula & 0xFF))
        + QByteArray(4, '\0');
    writer->findChild<QPushButton *>("pushButtonReboot")->click();
    QCOMPARE(m_prompts->texts().last(), QStringLiteral("Are you sure about rebooting?"));
    // The default pause: the drive is silent for 500 ms of it.
    QTRY_VERIFY_WITH_TIMEOUT(writer->findChild<QPushButton *>("pushButtonReboot")->isEnabled(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(requestPayloads().contains(formulaRead), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(g->m_protocolMode.load(), int(NormalMode), 5000);
    const QList<QByteArray> sent = requestPayloads();
    QCOMPARE(sent.count(reboot), 1);
    // The log was cleared before the click and indexOf() finds the first match, so this also
    // proves that the formula object was not read between the clearing and the reboot.
    QVERIFY(sent.indexOf(formulaRead) > sent.indexOf(reboot));
    // Half a second more of normal running, to catch a connection that drops only after the pause
    // is over.
    QTest::qWait(500);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    // cleanup() does not reset this option, so the test does it itself.
    QVERIFY(sim(QStringLiteral("option reboot 0")));
}

// The drive stops answering while a read is under way. The page must end the read by itself, count
// what is missing, free its button and warn before saving an incomplete set.
void TstTransferE2E::silenceEndsRead()
{
    m_window->findChild<QAction *>("actionR_W_Driver_Configuration")->trigger();
    ReadSettingsWidget *reader = TransferSettingsWidget::instance()->readPage();
    QFile list(m_work->filePath("all.cdo"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write((m_keys.join("\n") + "\n").toLatin1());
    list.close();
    m_prompts->files << list.fileName();
    reader->on_pushButtonOpenFile_clicked();
    reader->findChild<QPushButton *>("pushButtonReadFromDriver")->click();
    // Progress is a percentage, so 5 means about 15 of the 300 rows are done. Silence from the
    // very start would leave no rows read, and the check for a partial read would fail.
    QTRY_VERIFY_WITH_TIMEOUT(reader->progressBar()->progress() >= 5, kLong);
    QVERIFY(sim(QStringLiteral("silence 4000")));
    QTRY_COMPARE_WITH_TIMEOUT(reader->readState(), int(ReadSettingsWidget::Finished), 10000);
    // The rows not read are counted beside the failed ones.
    int notRead = 0;
    // A row not reached has an empty result, unlike a failed one, which says "False". Adding the
    // bool counts 1 for each empty row.
    for (int r = 0; r < kRows; ++r)
        notRead += reader->model()->item(r, 3)->text().isEmpty();
    QVERIFY(notRead > 0 && notRead < kRows);
    QCOMPARE(resultText(reader), QStringLiteral("Stopped! Fail: 0, not read: %1").arg(notRead));
    QVERIFY(reader->progressBar()->progress() < 100);
    QVERIFY(reader->findChild<QPushButton *>("pushButtonReadFromDriver")->isEnabled());
    QVERIFY(!Global::instance()->pollList(Global::ListA).contains(reader->currentOD()) || reader->currentOD() == 0);
    // After the stop no object may remain current; one left in the poll list would go on being
    // requested after the read has ended.
    QCOMPARE(reader->currentOD(), 0u);

    // Save says how many rows have no value before it writes them as a key alone.
    const QString saved = m_work->filePath("cut.cdi");
    QFile::remove(saved);
    // Earlier messages are dropped so that the comparison below sees the save question alone.
    m_prompts->messages.clear();
    // The answer and the file name are both queued before the slot runs, because it asks for them
    // before it returns.
    m_prompts->answers << QMessageBox::Yes;
    m_prompts->files << saved;
    reader->on_pushButtonSave_clicked();
    QCOMPARE(m_prompts->texts(),
             QStringList{QStringLiteral("The read was stopped: %1 of %2 rows have no value and are saved without one. "
                                        "Save anyway?")
                             .arg(notRead)
                             .arg(kRows)});
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The file ends with a line break, so split() yields one empty element after the last row,
    // hence kRows + 1.
    QCOMPARE(lines.size(), kRows + 1);
    int keyOnly = 0;
    // A row without a value is saved as its key and two commas. The "\r" remains because the split
    // was made at "\n" only.
    for (const QByteArray &line : lines)
        keyOnly += line.endsWith(",,\r");
    QCOMPARE(keyOnly, notRead);
}

// The drive falls silent in the middle of a write: the end message counts the rows not
// written, so the stop does not read as a clean run.
void TstTransferE2E::silenceEndsWrite()
{
    m_window->findChild<QAction *>("actionR_W_Driver_Configuration")->trigger();
    WriteSettingsWidget *writer = TransferSettingsWidget::instance()->writePage();
    QByteArray set;
    // The third value pattern, offset 2: it differs from the values that readSaveAndWriteBack()
    // writes and sets, which use offsets 1 and 3.
    for (int i = 0; i < kRows; ++i)
        set += QStringLiteral("%1,%2,True\r\n").arg(m_keys.at(i)).arg(i % 120 + 2).toLatin1();
    QFile file(m_work->filePath("all.cdi"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(set);
    file.close();
    m_prompts->files << file.fileName();
    writer->on_pushButtonOpenFile_clicked();
    QCOMPARE(writer->model()->rowCount(), kRows);
    writer->findChild<QPushButton *>("pushButtonWrite2Driver")->click();
    QTRY_VERIFY_WITH_TIMEOUT(writer->progressBar()->progress() >= 5, kLong);
    QVERIFY(sim(QStringLiteral("silence 4000")));
    QTRY_COMPARE_WITH_TIMEOUT(writer->writeState(), int(WriteSettingsWidget::Finished), 10000);
    int notWritten = 0;
    // On the write page the result is in column 4, one further right than on the read page; empty
    // again means the row was not reached.
    for (int r = 0; r < kRows; ++r)
        notWritten += writer->model()->item(r, 4)->text().isEmpty();
    QVERIFY(notWritten > 0 && notWritten < kRows);
    // The number of failed rows is not fixed by this test, so only the text before it and the
    // count of unwritten rows after it are compared.
    QVERIFY2(resultText(writer).startsWith(QStringLiteral("Stopped! Fail: ")), qPrintable(resultText(writer)));
    QVERIFY2(resultText(writer).endsWith(QStringLiteral(", not written: %1").arg(notWritten)),
             qPrintable(resultText(writer)));
    QVERIFY(writer->progressBar()->progress() < 100);
    QVERIFY(writer->findChild<QPushButton *>("pushButtonWrite2Driver")->isEnabled());
}

// Supplies main() with the application object and runs the private slots in the order of their
// declaration, with initTestCase() first and cleanupTestCase() last. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstTransferE2E)
#include "tst_transfer_e2e.moc"

// Rows whose values the objects do not take are not written: the drive's log holds no
// write of them, each fails with its reason, and the rows that fit arrive. A value written
// in another form than the drive's answer shows it ("007" and "7") is a row written.
void TstTransferE2E::outOfRangeRowsNotWritten()
{
    // A known start value that no row of the file writes, so the reads at the end can tell an
    // untouched object from a written one.
    for (const char *od : {"607100", "607300", "606700"})
        QVERIFY(sim(QStringLiteral("set %1 100").arg(QLatin1String(od))));
    m_window->findChild<QAction *>("actionR_W_Driver_Configuration")->trigger();
    WriteSettingsWidget *writer = TransferSettingsWidget::instance()->writePage();
    QFile set(m_work->filePath("range.cdi"));
    QVERIFY(set.open(QIODevice::WriteOnly));
    // The same object appears in several rows on purpose: each row is judged alone, so 60730010
    // fails with 70000 and -1 and then succeeds with 1500. The key's last two digits give the
    // width, 10 for 16 bits and 20 for 32 bits.
    set.write("60710010,40000,True\r\n60730010,70000,True\r\n60730010,-1,True\r\n60670020,-5,True\r\n"
              "60670020,4294967295,True\r\n60730010,1500,True\r\n"
              // Values a hand-edited or spreadsheet-saved file holds: written as 5, 7, 5 and 0.
              "60810020,05,True\r\n60830020,007,True\r\n607A0020,+5,True\r\n60FF0020,-0,True\r\n");
    set.close();
    for (const char *od : {"608100", "608300", "607A00", "60FF00"})
        QVERIFY(sim(QStringLiteral("set %1 100").arg(QLatin1String(od))));
    m_prompts->files << set.fileName();
    writer->on_pushButtonOpenFile_clicked();
    QCOMPARE(writer->model()->rowCount(), 10);
    QVERIFY(sim(QStringLiteral("log clear")));
    writer->findChild<QPushButton *>("pushButtonWrite2Driver")->click();
    QTRY_COMPARE_WITH_TIMEOUT(writer->writeState(), int(WriteSettingsWidget::Finished), kLong);

    QCOMPARE(resultText(writer), QStringLiteral("Finished! Fail: 4"));
    const QStringList reasons{
        "Target Torque (607100): 40000 DEC is out of range. The object takes -32768 to 32767 DEC.",
        "Max Current (607300): 70000 DEC is out of range. The object takes 0 to 65535 DEC.",
        "Max Current (607300): -1 DEC is out of range. The object takes 0 to 65535 DEC.",
        "Position Window (606700): -5 DEC is out of range. The object takes 0 to 4294967295 DEC."};
    // For a row that was turned down, column 3 holds the reason in place of the drive's answer.
    for (int r = 0; r < reasons.size(); ++r) {
        QCOMPARE(writer->model()->item(r, 4)->text(), QStringLiteral("False"));
        QCOMPARE(writer->model()->item(r, 3)->text(), reasons[r]);
    }
    const QStringList answers{"4294967295", "1500", "5", "7", "5", "0"};
    // Rows 4 to 9 are the ones that fit, and r - 4 maps them to the answers. The text is the
    // drive's number and not the file's, so "05" appears as "5" and "-0" as "0".
    for (int r = 4; r < 10; ++r) {
        QCOMPARE(writer->model()->item(r, 4)->text(), QStringLiteral("True"));
        QCOMPARE(writer->model()->item(r, 3)->text(), answers.at(r - 4));
    }
    QCOMPARE(writer->failModel()->rowCount(), 4);

    // On the wire: only the two writes that fit.
    QList<QByteArray> writes;
    for (const QByteArray &payload : requestPayloads()) {
        const quint8 cmd = quint8(payload[0]);
        // These command bytes write 1, 2 and 4 data bytes. Other requests, such as the reads that
        // fetch the answers or the usual polling, are left out of the comparison.
        if (cmd == 0x2F || cmd == 0x2B || cmd == 0x23)
            writes << payload.toHex().toUpper();
    }
    // The order is that of the file and the data is low byte first: 1500 is 0x05DC and travels as
    // DC 05. No frame carries 40000, 70000, -1 or -5.
    QCOMPARE(writes, (QList<QByteArray>{"23676000FFFFFFFF", "2B736000DC050000", "2381600005000000",
                                        "2383600007000000", "237A600005000000", "23FF600000000000"}));
    // Still the 100 set at the start, because the only row for this object was out of range.
    QVERIFY(m_sim->command(QStringLiteral("get 607100")).startsWith(QLatin1String("ok get 607100 100 (")));
    QVERIFY(m_sim->command(QStringLiteral("get 606700")).startsWith(QLatin1String("ok get 606700 4294967295 (")));
    QVERIFY(m_sim->command(QStringLiteral("get 607300")).startsWith(QLatin1String("ok get 607300 1500 (")));
    // Each string serves twice: its first six characters name the object to ask for, and the whole
    // is the start of the expected reply.
    for (const char *got : {"608100 5 (", "608300 7 (", "607A00 5 (", "60FF00 0 ("})
        QVERIFY(m_sim->command(QStringLiteral("get ") + QLatin1String(got).left(6))
                    .startsWith(QStringLiteral("ok get ") + QLatin1String(got)));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->texts().value(0)));
}
