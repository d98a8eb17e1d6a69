// The read and the write page of the transfer window against a fake engine: loading,
// reading one object at a time through poll list A, writing row by row and judging the
// drive's answer to each write, progress with its failed share, saving, link loss and
// hostile files.
#include "params/readsettingswidget.h"
#include "params/transfersettingswidget.h"
#include "params/writesettingswidget.h"
#include "tests/params/transferfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <QTableView>
#include <QTimer>

namespace {
// A relative path, so it resolves against the working directory the test runs in. The tests read
// it back to see which file or folder a page remembered.
const QString kIni = QStringLiteral("./sys/sys.ini");

// Joins the keys with CR LF and ends the last one with it too: {"60400010", "60410010"} gives
// "60400010\r\n60410010\r\n". An empty list would give one lone line end.
QByteArray cdo(const QStringList &keys) { return (keys.join("\r\n") + "\r\n").toLatin1(); }

// Where a dialog starts with nothing remembered: the desktop or the home folder, never "/".
bool homeOrDesktop(const QString &dir)
{
    // Either folder passes, because which of the two a page picks is not pinned down here.
    return dir == QDir::homePath() || dir == QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}
} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, and
// again for each row of a test that has a _data slot. The helpers at the end are plain private
// methods, so they are not taken for tests.
class TstTransferSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // read page
    void readNeedsListAndLink();
    void readOneObject();
    void readFailedShare_data();
    void readFailedShare();
    void readSkipsNoneRows();
    void readIgnoresOtherReplies();
    void readCancelledDialog();
    void readSupervisionAroundDialogs();
    void readBadLineKeepsTable();
    void readSaveBytes();
    void readSaveRefusals();
    void readSaveWarnsOfCommas();
    void readStopsOnLinkLoss_data();
    void readStopsOnLinkLoss();
    void readFailOnly();

    // write page
    void writeNeedsFileAndLink();
    void writeJudgesReplyValue_data();
    void writeJudgesReplyValue();
    void writeSkipsInvalidRows_data();
    void writeSkipsInvalidRows();
    void writeRefusedFailsAtOnce();
    void writeOutOfRangeFailsWithReason();
    void writeManyRefusedRowsWindowResponsive();
    void writeIgnoresStalePoll();
    void writeMotorWarning_data();
    void writeMotorWarning();
    void writeCommands_data();
    void writeCommands();
    void writeStopsOnLinkLoss();
    void writeDroppedByNewLink();
    void writeShortLineRefused();
    void writeCancelledDialog();

    // both
    void unknownObjectFailsOnBothTabs_data();
    void unknownObjectFailsOnBothTabs();
    void hostileFiles_data();
    void hostileFiles();
    void transferWindow();
    void languageSwitch();

private:
    // Made anew by init() and dropped by cleanup(), so no test sees another's queued files,
    // answers or messages. Pages and windows are locals of the tests and are gone before it is.
    std::unique_ptr<TransferFixture> f;
    // Loads keys into a read page through its open button.
    void loadList(ReadSettingsWidget &page, const QStringList &keys);
    // Loads bytes into a write page through its open button, as set.cdi.
    void loadSet(WriteSettingsWidget &page, const QByteArray &bytes);
    // Answers the write now queued with value as the drive's echo; false when none is queued.
    bool answerWrite(quint32 value, uint *od = nullptr, bool ok = true);
};

// A check that fails here keeps the test function from running, so the tests use f without testing
// it.
void TstTransferSettings::init()
{
    // cleanup() has already emptied the pointer, so the old fixture is gone before the new one is
    // built. With reset() alone the new one would be built first and the two would overlap.
    f.reset(new TransferFixture);
    QVERIFY(f->isValid());
    // writeCommands() depends on this value: the pause must still be on when the click returns,
    // and must end within the wait of QTRY_VERIFY, five seconds by default.
    SupervisionPause::setPauseOverride(200);
}

// The override is static and would outlast the test, so it is set back to 0 here.
void TstTransferSettings::cleanup()
{
    f.reset();
    SupervisionPause::setPauseOverride(0);
}

// The path is queued before the button's slot is called, because the file dialog is answered from
// prompts.files while the slot runs. The name is the same on each call, so the remembered path is
// list.cdo however often a test loads.
void TstTransferSettings::loadList(ReadSettingsWidget &page, const QStringList &keys)
{
    f->prompts.files << f->writeFile(QStringLiteral("list.cdo"), cdo(keys));
    page.on_pushButtonOpenFile_clicked();
}

// Works as loadList() does, but takes raw bytes, so a test can spell out odd values, line ends and
// missing fields.
void TstTransferSettings::loadSet(WriteSettingsWidget &page, const QByteArray &bytes)
{
    f->prompts.files << f->writeFile(QStringLiteral("set.cdi"), bytes);
    page.on_pushButtonOpenFile_clicked();
}

// Takes the write from the queue and answers for the object found there, so a test cannot answer
// an object the page did not write. With ok false, value is the drive's error code instead of an
// echo. On a false return od is left as it was and no reply is sent.
bool TstTransferSettings::answerWrite(quint32 value, uint *od, bool ok)
{
    // Zero is only a start value: both are used after takeWrite() has returned true.
    uint writtenOD = 0;
    quint32 written = 0;
    if (!TransferFixture::takeWrite(&writtenOD, &written))
        return false;
    // Callers that know which object is due leave od out, so it may be null.
    if (od)
        *od = writtenOD;
    f->engine.writeReply(writtenOD, value, ok);
    return true;
}

// ---- read page ------------------------------------------------------------------------

void TstTransferSettings::readNeedsListAndLink()
{
    ReadSettingsWidget page;
    const QList<uint> before = TransferFixture::listA();
    // No list is loaded and the link has not been touched yet, so the list is what stops this
    // click.
    page.on_pushButtonReadFromDriver_clicked();
    QCOMPARE(f->prompts.texts(), QStringList{"You should load cdo file first!"});
    QCOMPARE(f->prompts.titles(), QStringList{"Warning"});

    loadList(page, {"60400010"});
    // The state is set straight on the singleton, with no signal sent, so the page has to look at
    // it when the button is pressed.
    Global::instance()->m_connectionState = Closed;
    page.on_pushButtonReadFromDriver_clicked();
    QCOMPARE(f->prompts.texts().last(), QStringLiteral("You should connect to driver first!"));
    // The refused click leaves the page as the load left it, so the user can connect and press
    // again without loading the list a second time.
    QCOMPARE(page.readState(), int(ReadSettingsWidget::Loaded));
    QVERIFY(button(&page, "pushButtonReadFromDriver")->isEnabled());
    QCOMPARE(TransferFixture::listA(), before);
}

void TstTransferSettings::readOneObject()
{
    ReadSettingsWidget page;
    // List A may hold entries of its own before the read. The tests compare with this copy instead
    // of assuming an empty list.
    const QList<uint> before = TransferFixture::listA();
    loadList(page, {"60400010"});
    QCOMPARE(TransferFixture::cell(page.model(), 0, 1), QStringLiteral("Controlword"));

    // The first six digits of a key are the object, here 0x604000. The last two, read as hex, go
    // with its width: 10 for a 16 bit value, 08 for 8 bits and 20 for 32 bits, as the ranges in
    // writeOutOfRangeFailsWithReason() show.
    page.on_pushButtonReadFromDriver_clicked();
    // The key is read next: at the front of list A, the cursor at the end.
    QCOMPARE(TransferFixture::listA(), QList<uint>{0x604000} + before);
    // With n entries before, the list now has n + 1, and index n is the last of them. For n = 3
    // the cursor stands on 3, so the step after it wraps to the key at index 0.
    QCOMPARE(Global::instance()->pollCursor(Global::ListA), before.size());
    for (const char *name : {"pushButtonOpenFile", "pushButtonSave", "pushButtonReadFromDriver"})
        QVERIFY(!button(&page, name)->isEnabled());

    // The page may take the reply later from the event loop. QTRY_COMPARE keeps that loop running
    // until the state is reached, where a plain QCOMPARE could look too early.
    f->engine.reply(0x604000, 6);
    QTRY_COMPARE(page.readState(), int(ReadSettingsWidget::Finished));
    QCOMPARE(TransferFixture::cell(page.model(), 0, 2), QStringLiteral("6"));
    QCOMPARE(TransferFixture::cell(page.model(), 0, 3), QStringLiteral("True"));
    QCOMPARE(page.model()->item(0, 3)->foreground().color(), QColor(Qt::green));
    QCOMPARE(page.progressBar()->progress(), 100);
    QCOMPARE(page.progressBar()->failedProgress(), 0);
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Finished! Fail: 0"));
    // isHidden() asks for the box's own flag. The page is not shown in this test, so isVisible()
    // would be false whatever the page did.
    QVERIFY(failOnlyBox(&page)->isHidden());
    for (const char *name : {"pushButtonOpenFile", "pushButtonSave", "pushButtonReadFromDriver"})
        QVERIFY(button(&page, name)->isEnabled());
    // Nothing of the page is left in list A.
    QCOMPARE(TransferFixture::listA(), before);
}

// The share is a whole percentage, rounded down but not to nothing: 3 of 200 is 1.5 and gives 1, 1
// of 300 is 0.33 and still gives 1, 5 of 10 gives 50. A failed row thus stays visible on the bar
// in a long list.
void TstTransferSettings::readFailedShare_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("failedRows");
    QTest::addColumn<int>("share");
    QTest::newRow("3 of 200") << 200 << QList<int>{0, 50, 199} << 1;
    QTest::newRow("1 of 300") << 300 << QList<int>{150} << 1;
    QTest::newRow("5 of 10") << 10 << QList<int>{1, 3, 5, 7, 9} << 50;
}

// Answers the rows one after another, refusing the chosen ones, then checks the bar, the label,
// the table and the list of failed rows against each other.
void TstTransferSettings::readFailedShare()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, failedRows);
    QFETCH(int, share);
    ReadSettingsWidget page;
    page.resize(700, 400);
    // Shown because the "Fail Only" box is checked with isVisible() below, which is true only when
    // the parents are on screen too.
    page.show();
    const QList<uint> before = TransferFixture::listA();
    loadList(page, TransferFixture::dictionaryKeys(rows));
    QCOMPARE(page.model()->rowCount(), rows);
    page.on_pushButtonReadFromDriver_clicked();
    // The r-th answer belongs to row r only while no row is skipped, so the list must hold objects
    // the dictionary knows.
    for (int r = 0; r < rows; ++r) {
        const uint od = page.currentOD();
        // The object being read stands at the front of list A for each row, not just for the
        // first.
        QCOMPARE(TransferFixture::listA().first(), od);
        if (failedRows.contains(r))
            f->engine.abort(od, 0x06020000);
        else
            f->engine.reply(od, uint(r));
        // Goes on when row r has its result and a next object is current, or when the run is over.
        // Without this wait the next turn could still see the old currentOD() and answer the same
        // object twice.
        QTRY_VERIFY(page.readState() == ReadSettingsWidget::Finished
                    || (TransferFixture::cell(page.model(), r, 3) != QString() && page.currentOD() != 0));
    }
    QCOMPARE(page.readState(), int(ReadSettingsWidget::Finished));
    QCOMPARE(page.progressBar()->progress(), 100);
    QCOMPARE(page.progressBar()->failedProgress(), share);
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Finished! Fail: %1").arg(failedRows.size()));
    QVERIFY(failOnlyBox(&page)->isVisible());
    QCOMPARE(page.failModel()->rowCount(), failedRows.size());
    const int r0 = failedRows.first();
    // The name shown in the value column for the abort code 0x06020000 sent above.
    QCOMPARE(TransferFixture::cell(page.model(), r0, 2), QStringLiteral("Invalid_Index"));
    QCOMPARE(TransferFixture::cell(page.model(), r0, 3), QStringLiteral("False"));
    // This shade marks a failed row on the read page. The write page marks its invalid rows with
    // lighter(150), so the two are not interchangeable in the checks.
    QCOMPARE(page.model()->item(r0, 0)->background().color(), QColor(Qt::red).lighter(180));
    // Failed rows keep the order of the table, so the first of them is the smallest row number in
    // failedRows.
    QCOMPARE(TransferFixture::cell(page.failModel(), 0, 0), TransferFixture::cell(page.model(), r0, 0));
    QCOMPARE(TransferFixture::listA(), before);
}

// Counted from 0, the unknown objects are in rows 0, 2 and 4, which covers the first row, one in
// the middle and the last. They behave differently: the first is asked for, the others are passed
// over.
void TstTransferSettings::readSkipsNoneRows()
{
    ReadSettingsWidget page;
    // Rows 1 and 3 name objects the dictionary lacks.
    loadList(page, {"EEEE0008", "60400010", "EEEF0008", "60410010", "EEEE0108"});
    QCOMPARE(TransferFixture::cell(page.model(), 0, 1), QStringLiteral("NONE"));
    // The red name tells the user right after loading that the object is unknown, before any read.
    QCOMPARE(page.model()->item(0, 1)->foreground().color(), QColor(Qt::red));
    page.on_pushButtonReadFromDriver_clicked();
    // The first row is read whatever its name.
    QCOMPARE(page.currentOD(), 0xEEEE00u);
    f->engine.abort(0xEEEE00, 0x06020000);
    // The refusal ends row 0 and the read goes on with row 1. Having 0x604100 come next after the
    // reply below proves that row 2, 0xEEEF00, was passed over.
    QTRY_COMPARE(page.currentOD(), 0x604000u);
    f->engine.reply(0x604000, 1);
    QTRY_COMPARE(page.currentOD(), 0x604100u);
    f->engine.reply(0x604100, 2);
    // The last row is "NONE" too: the read ends after row 3. The rows not read count
    // as failed besides the refused first one.
    QTRY_COMPARE(page.readState(), int(ReadSettingsWidget::Finished));
    QCOMPARE(TransferFixture::cell(page.model(), 2, 3), QString());
    QCOMPARE(TransferFixture::cell(page.model(), 4, 3), QString());
    // Row 0 was refused and rows 2 and 4 were not read, which makes 3. Out of 5 rows that is the
    // 60 percent checked on the bar below.
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Finished! Fail: 3"));
    QCOMPARE(page.progressBar()->progress(), 100);
    QCOMPARE(page.progressBar()->failedProgress(), 60);
}

// The page may see replies for objects it did not ask for. A reply counts only while a read runs
// and only for the current object.
void TstTransferSettings::readIgnoresOtherReplies()
{
    ReadSettingsWidget page;
    loadList(page, {"60400010", "60410010"});
    // Not reading yet: a reply of a listed object changes nothing.
    f->engine.reply(0x604000, 9);
    // That nothing happens cannot be waited for with QTRY, which would pass at once. The fixed
    // wait gives the event loop time in which a wrong reaction would show up.
    QTest::qWait(50);
    QCOMPARE(TransferFixture::cell(page.model(), 0, 2), QString());

    page.on_pushButtonReadFromDriver_clicked();
    f->engine.reply(0x604100, 5); // the next row's object, not the current one
    // An object that is not in the list at all.
    f->engine.reply(0x606C00, 5);
    QTest::qWait(50);
    QCOMPARE(TransferFixture::cell(page.model(), 0, 2), QString());
    QCOMPARE(TransferFixture::cell(page.model(), 1, 2), QString());
    QCOMPARE(page.currentOD(), 0x604000u);
    // The right reply still works after the stray ones, and row 0 gets its 3, not one of the
    // values sent before.
    f->engine.reply(0x604000, 3);
    QTRY_COMPARE(page.currentOD(), 0x604100u);
    QCOMPARE(TransferFixture::cell(page.model(), 0, 2), QStringLiteral("3"));
}

// Three dialogs open in this test: the one that loads the list, then two that are cancelled. Each
// is recorded with its start folder, caption and filter, and the indexes 0 to 2 below follow that
// order.
void TstTransferSettings::readCancelledDialog()
{
    ReadSettingsWidget page;
    loadList(page, {"60400010"});
    // The full path of the file is remembered, not just its folder, so the next dialog can point
    // at the file itself.
    QCOMPARE(MyIniFile::readValue(kIni, "/TransferSettings/cdoFilePath"), f->filePath("list.cdo"));
    page.on_pushButtonOpenFile_clicked(); // nothing queued: cancelled
    // Cancel forgets nothing: the next dialog starts at the last list again.
    QCOMPARE(MyIniFile::readValue(kIni, "/TransferSettings/cdoFilePath"), f->filePath("list.cdo"));
    QCOMPARE(page.model()->rowCount(), 1);
    QCOMPARE(TransferFixture::cell(page.model(), 0, 0), QStringLiteral("60400010"));
    // The second cancelled dialog shows that the first one did not spoil the start path: index 2
    // has to match index 1.
    page.on_pushButtonOpenFile_clicked();
    // The dialog starts where the last list was; with none remembered, in the user's folders.
    QVERIFY2(homeOrDesktop(f->prompts.fileDialogs.at(0).dir), qPrintable(f->prompts.fileDialogs.at(0).dir));
    QCOMPARE(f->prompts.fileDialogs.at(1).dir, f->filePath("list.cdo"));
    QCOMPARE(f->prompts.fileDialogs.at(2).dir, f->filePath("list.cdo"));
    QCOMPARE(f->prompts.fileDialogs.at(0).caption, QStringLiteral("Select CDO File"));
    QCOMPARE(f->prompts.fileDialogs.at(0).filter, QStringLiteral("cdo(*.cdo)"));
}

// Walks through each way a dialog of the page can end and checks that supervision is off while it
// is open and on again afterwards, also on the paths that end early with an error.
void TstTransferSettings::readSupervisionAroundDialogs()
{
    ReadSettingsWidget page;
    loadList(page, {"60400010"});                                         // loaded
    page.on_pushButtonOpenFile_clicked();                                 // cancelled
    f->prompts.files << f->writeFile("bad.cdo", "123\n");
    page.on_pushButtonOpenFile_clicked();                                 // refused
    // The file is not created, so opening it fails after the dialog has returned a name.
    f->prompts.files << f->filePath("missing.cdo");
    page.on_pushButtonOpenFile_clicked();                                 // cannot open
    loadList(page, {"60400010"});
    page.on_pushButtonReadFromDriver_clicked();
    f->engine.reply(0x604000, 1);
    QTRY_COMPARE(page.readState(), int(ReadSettingsWidget::Finished));
    page.on_pushButtonSave_clicked();                                     // cancelled
    f->prompts.files << f->filePath("out.cdi");
    page.on_pushButtonSave_clicked();                                     // saved
    // One entry for each dialog: four opens, the second loadList() and two saves make seven. False
    // means supervision was not running while the dialog was up; a dialog too many or too few
    // fails the compare as well.
    QCOMPARE(f->prompts.supervisionAtDialog, QVector<bool>(7, false).toList());
    QVERIFY(SupervisedPrompts::supervisionRunning());
}

// Loading is all or nothing. The first line of the bad file is a good key, yet the table keeps the
// two rows it had.
void TstTransferSettings::readBadLineKeepsTable()
{
    ReadSettingsWidget page;
    loadList(page, {"60400010", "60410010"});
    f->prompts.files << f->writeFile("bad.cdo", "60400010\r\n\r\n\r\n6041001\r\n");
    page.on_pushButtonOpenFile_clicked();
    QCOMPARE(f->prompts.texts(), QStringList{"The length of 6041001 in line 4 is not 8!"});
    QCOMPARE(page.model()->rowCount(), 2);
    QCOMPARE(TransferFixture::cell(page.model(), 1, 0), QStringLiteral("60410010"));
}

// Follows a set from the list to the saved bytes. One row is read, one is unknown, one is refused
// and one is read again, so the file shows how each kind of row is written.
void TstTransferSettings::readSaveBytes()
{
    ReadSettingsWidget page;
    loadList(page, {"60400010", "EEEE0008", "60600008", "60410010"});
    // The list is loaded but nothing is read yet.
    page.on_pushButtonSave_clicked();
    QCOMPARE(f->prompts.texts(), QStringList{"Please read data first!"});
    page.on_pushButtonReadFromDriver_clicked();
    f->engine.reply(0x604000, 15);
    // The current object is now that of row 2: the unknown object in row 1 is passed over without
    // a request.
    QTRY_COMPARE(page.currentOD(), 0x606000u);
    // Still reading: the values so far are not a set.
    QCOMPARE(page.readState(), int(ReadSettingsWidget::Reading));
    page.on_pushButtonSave_clicked();
    QCOMPARE(f->prompts.texts(), (QStringList{"Please read data first!", "Please read data first!"}));
    // The one dialog is that of loadList(). A refused save gives its message before it asks for a
    // file name.
    QCOMPARE(f->prompts.fileDialogs.size(), 1);
    // This code comes out as Write_Only in the saved value column.
    f->engine.abort(0x606000, 0x06010001);
    QTRY_COMPARE(page.currentOD(), 0x604100u);
    // Hex 237 is 2 * 256 + 3 * 16 + 7 = 567, the decimal number expected in the file.
    f->engine.reply(0x604100, 0x237);
    QTRY_COMPARE(page.readState(), int(ReadSettingsWidget::Finished));

    // The ending is compared with its case. "x.CDI" does not end in ".cdi", so that is added and
    // the file is named x.CDI.cdi.
    f->prompts.files << f->filePath("x.CDI");
    page.on_pushButtonSave_clicked();
    QVERIFY(!QFileInfo::exists(f->filePath("x.CDI")));
    // A row is the key, the value and the result, ended by CR LF. The row that was not read keeps
    // its two commas with nothing between them, so the line still has three fields and the write
    // page takes it as invalid instead of refusing the file.
    QCOMPARE(TransferFixture::readFile(f->filePath("x.CDI.cdi")),
             QByteArray("60400010,15,True\r\nEEEE0008,,\r\n60600008,Write_Only,False\r\n60410010,567,True\r\n"));
    // Saving remembers the folder, where opening remembers the whole file path.
    QCOMPARE(MyIniFile::readValue(kIni, "/TransferSettings/cdiFolderDir"), QFileInfo(f->filePath("x")).absolutePath());
    QCOMPARE(f->prompts.fileDialogs.last().caption, QStringLiteral("Save cdi File"));
    QCOMPARE(f->prompts.fileDialogs.last().filter, QStringLiteral("cdi Files (*.cdi)"));
    // Still the two refusals from above: a save that works shows no message.
    QCOMPARE(f->prompts.messages.size(), 2);

    // A new list: saving needs a new read.
    loadList(page, {"60400010"});
    page.on_pushButtonSave_clicked();
    QCOMPARE(f->prompts.texts().last(), QStringLiteral("Please read data first!"));
}

// Both failures are reported with the title "Error" and leave the old file's bytes alone. They
// differ in the step that fails: clearing a file that exists, or opening one that does not.
void TstTransferSettings::readSaveRefusals()
{
    ReadSettingsWidget page;
    loadList(page, {"60400010"});
    page.on_pushButtonReadFromDriver_clicked();
    f->engine.reply(0x604000, 15);
    QTRY_COMPARE(page.readState(), int(ReadSettingsWidget::Finished));

    // An existing file that may not be changed is left whole.
    const QString locked = f->writeFile("locked.cdi", "old\r\n");
    // Only reading is allowed from here on. The check needs a user who is bound by file
    // permissions; for one who is not, such as root on Unix, the file could be changed after all.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner));
    f->prompts.files << locked;
    page.on_pushButtonSave_clicked();
    QCOMPARE(f->prompts.messages.size(), 1);
    QCOMPARE(f->prompts.messages.last().title, QStringLiteral("Error"));
    QCOMPARE(f->prompts.messages.last().text, QStringLiteral("Failed to clear the existing file."));
    QCOMPARE(TransferFixture::readFile(locked), QByteArray("old\r\n"));

    // A place where no file can be made (its folder is a file): reported, nothing written.
    f->prompts.files << locked + "/x.cdi";
    page.on_pushButtonSave_clicked();
    QCOMPARE(f->prompts.messages.size(), 2);
    QCOMPARE(f->prompts.messages.last().title, QStringLiteral("Error"));
    QCOMPARE(f->prompts.messages.last().text, QStringLiteral("Failed to open the file for writing."));
    QCOMPARE(TransferFixture::readFile(locked), QByteArray("old\r\n"));
    // Supervision has to come back after a failed save too, not only after a good one.
    QVERIFY(SupervisedPrompts::supervisionRunning());
}

// Fields are parted by commas without quoting, so a value with a comma adds a field: "RX8,A" turns
// the line into 10080008,RX8,A,True with four fields in place of three. The file is still saved as
// it is, and a warning names the rows concerned.
void TstTransferSettings::readSaveWarnsOfCommas()
{
    ReadSettingsWidget page;
    loadList(page, {"10080008", "60400010"});
    page.on_pushButtonReadFromDriver_clicked();
    // The third argument gives the reply as text bytes. The number 0 beside it does not appear in
    // the saved row.
    f->engine.reply(0x100800, 0, QByteArray("RX8,A"));
    QTRY_COMPARE(page.currentOD(), 0x604000u);
    f->engine.reply(0x604000, 1);
    QTRY_COMPARE(page.readState(), int(ReadSettingsWidget::Finished));
    f->prompts.files << f->filePath("c.cdi");
    page.on_pushButtonSave_clicked();
    QCOMPARE(TransferFixture::readFile(f->filePath("c.cdi")), QByteArray("10080008,RX8,A,True\r\n60400010,1,True\r\n"));
    QCOMPARE(f->prompts.titles(), QStringList{"Warning"});
    // The warning names the key with the comma and leaves out the row that is fine, so the user
    // knows which line to look at.
    QVERIFY(f->prompts.texts().first().contains("10080008"));
    QVERIFY(!f->prompts.texts().first().contains("60400010"));
}

// The two ways a link ends reach the page by different routes: a signal from the global object, or
// a call to the window's dealConnect().
void TstTransferSettings::readStopsOnLinkLoss_data()
{
    QTest::addColumn<bool>("lost"); // lost (supervision) or closed (connection dialog)
    QTest::newRow("lost") << true;
    QTest::newRow("closed") << false;
}

// Uses the whole window, because dealConnect() belongs to the window and is handed on to the page
// from there.
void TstTransferSettings::readStopsOnLinkLoss()
{
    QFETCH(bool, lost);
    TransferSettingsWidget window;
    ReadSettingsWidget &page = *window.readPage();
    const QList<uint> before = TransferFixture::listA();
    // Only the first of the three rows gets an answer. That leaves two rows without a value, the 2
    // in "not read: 2" and in "2 of 3 rows" below.
    loadList(page, {"60400010", "60410010", "60600008"});
    page.on_pushButtonReadFromDriver_clicked();
    f->engine.reply(0x604000, 4);
    QTRY_COMPARE(page.currentOD(), 0x604100u);
    Global *g = Global::instance();
    if (lost) {
        // The state is changed before the signal goes out, so a handler that looks at it already
        // finds the link gone.
        g->m_connectionState = Offline;
        emit g->sigDisconnected();
    } else {
        // An open link does not stop the read; a closed one does.
        window.dealConnect();
        QCOMPARE(page.readState(), int(ReadSettingsWidget::Reading));
        g->m_connectionState = Closed;
        window.dealConnect();
    }
    // A plain compare, with no waiting: the stop is done by the time the signal or the call
    // returns.
    QCOMPARE(page.readState(), int(ReadSettingsWidget::Finished));
    // The rows not read are counted: a stop never reads as a clean run.
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Stopped! Fail: 0, not read: 2"));
    QVERIFY(button(&page, "pushButtonSave")->isEnabled());
    QCOMPARE(TransferFixture::listA(), before);
    // Save says how many rows have no value; No saves nothing and asks for no file.
    const QString question =
        QStringLiteral("The read was stopped: 2 of 3 rows have no value and are saved without one. Save anyway?");
    // The count is taken before the click, so the check after it proves that answering No opens no
    // further file dialog.
    const int dialogs = f->prompts.fileDialogs.size();
    f->prompts.answers << QMessageBox::No;
    page.on_pushButtonSave_clicked();
    QCOMPARE(f->prompts.texts(), QStringList{question});
    QCOMPARE(f->prompts.messages.first().kind, Prompt::Question);
    QCOMPARE(f->prompts.fileDialogs.size(), dialogs);
    QVERIFY(!QFileInfo::exists(f->filePath("part.cdi")));
    // The answer to the question and the file for the dialog are queued together, since both are
    // used up within one click, the question first.
    f->prompts.answers << QMessageBox::Yes;
    f->prompts.files << f->filePath("part.cdi");
    page.on_pushButtonSave_clicked();
    QCOMPARE(f->prompts.texts(), (QStringList{question, question}));
    // The two rows without a value are saved with empty fields, so the set keeps its full number
    // of rows.
    QCOMPARE(TransferFixture::readFile(f->filePath("part.cdi")),
             QByteArray("60400010,4,True\r\n60410010,,\r\n60600008,,\r\n"));
}

// One of two rows fails, so the switch changes the number of rows shown from 2 to 1 and back.
void TstTransferSettings::readFailOnly()
{
    ReadSettingsWidget page;
    page.show();
    loadList(page, {"60400010", "60410010"});
    page.on_pushButtonReadFromDriver_clicked();
    f->engine.abort(0x604000, 0x06020000);
    QTRY_COMPARE(page.currentOD(), 0x604100u);
    f->engine.reply(0x604100, 1);
    QTRY_COMPARE(page.readState(), int(ReadSettingsWidget::Finished));
    // The rows are counted through the view's own model, because the switch decides what the view
    // shows.
    auto *view = page.findChild<QTableView *>("tableView");
    QVERIFY(failOnlyBox(&page)->isVisible());
    failOnlyBox(&page)->click();
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("60400010"));
    failOnlyBox(&page)->click();
    QCOMPARE(view->model()->rowCount(), 2);
    // A new read starts with all rows shown and the switch hidden.
    failOnlyBox(&page)->click();
    page.on_pushButtonReadFromDriver_clicked();
    QCOMPARE(view->model()->rowCount(), 2);
    QVERIFY(!failOnlyBox(&page)->isVisible());
    QVERIFY(!failOnlyBox(&page)->isChecked());
    // The old result is cleared when the read starts. Row 0 failed before, and a leftover "False"
    // would look like a result of the new run.
    QCOMPARE(TransferFixture::cell(page.model(), 0, 3), QString());
}

// ---- write page -----------------------------------------------------------------------

void TstTransferSettings::writeNeedsFileAndLink()
{
    WriteSettingsWidget page;
    // No file is loaded, so the file is asked for first, as the list is on the read page.
    page.on_pushButtonWrite2Driver_clicked();
    QCOMPARE(f->prompts.texts(), QStringList{"You should load cdi file first!"});
    loadSet(page, "60400010,6,True\r\n");
    Global::instance()->m_connectionState = Closed;
    page.on_pushButtonWrite2Driver_clicked();
    QCOMPARE(f->prompts.texts().last(), QStringLiteral("You should connect to driver first!"));
    // A refused start leaves no trace: the state stays Idle and nothing waits in the queue to go
    // out once a link is open.
    QCOMPARE(page.writeState(), int(WriteSettingsWidget::Idle));
    QCOMPARE(Global::instance()->writeQueueSize(), 0);
}

// A row is judged by the value the drive's answer carries, compared as a number of the
// object's type with the value of the file: a hand-edited "007" or "+5" is the 7 or 5 written.
void TstTransferSettings::writeJudgesReplyValue_data()
{
    // Columns: the file to load, the value or error code in the drive's answer, whether the drive
    // accepted the write, and the texts expected under Check Value and in the result column.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<quint32>("echo");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("result");
    QTest::newRow("equal") << QByteArray("60400010,10,True\r\n") << 10u << true << "10" << "True";
    QTest::newRow("leading zero") << QByteArray("60400010,010,True\r\n") << 10u << true << "10" << "True";
    QTest::newRow("two leading zeros") << QByteArray("60400010,007,True\r\n") << 7u << true << "7" << "True";
    QTest::newRow("plus sign") << QByteArray("60400010,+5,True\r\n") << 5u << true << "5" << "True";
    // "-0" and the echo 0 are equal as numbers though their texts differ.
    QTest::newRow("minus zero") << QByteArray("60600008,-0,True\r\n") << 0u << true << "0" << "True";
    // The echo 5 must not match -5: a compare that drops the sign would wrongly pass it.
    QTest::newRow("other sign") << QByteArray("60600008,-5,True\r\n") << 5u << true << "5" << "False";
    QTest::newRow("other value") << QByteArray("60400010,10,True\r\n") << 11u << true << "11" << "False";
    // The echo is raw bits. Read as a signed 8 bit value, 0xFF is -1 and matches the file; read as
    // unsigned it would be 255 and the row would fail.
    QTest::newRow("negative") << QByteArray("60600008,-1,True\r\n") << 0xFFu << true << "-1" << "True";
    // With ok false the number is an error code. It is shown by name and the row fails without any
    // compare of values.
    QTest::newRow("refused by the drive") << QByteArray("60400010,10,True\r\n") << 0x06010002u << false
                                          << "Read_Only" << "False";
    // A code the table has no name for shows itself, so the user can look it up.
    QTest::newRow("refused, code without a name") << QByteArray("60400010,10,True\r\n") << 0x06040042u << false
                                                  << "Unknown_Error (0x06040042)" << "False";
}

// Each set has one row, so the numbers are simple: one failure is "Fail: 1" and a failed share of
// 100, none is 0 and 0.
void TstTransferSettings::writeJudgesReplyValue()
{
    QFETCH(QByteArray, file);
    QFETCH(quint32, echo);
    QFETCH(bool, ok);
    QFETCH(QString, check);
    QFETCH(QString, result);
    WriteSettingsWidget page;
    loadSet(page, file);
    page.on_pushButtonWrite2Driver_clicked();
    // The buttons stay off while the write waits for its answer, so no other file, command or
    // second run can start in between. They are checked again at the end, where they must be back.
    for (const char *name : {"pushButtonOpenFile", "pushButtonSaveEEPROM", "pushButtonReboot", "pushButtonWrite2Driver"})
        QVERIFY(!button(&page, name)->isEnabled());
    QVERIFY(answerWrite(echo, nullptr, ok));
    QTRY_COMPARE(page.writeState(), int(WriteSettingsWidget::Finished));
    QCOMPARE(TransferFixture::cell(page.model(), 0, 3), check);
    QCOMPARE(TransferFixture::cell(page.model(), 0, 4), result);
    const bool good = result == QLatin1String("True");
    QCOMPARE(page.model()->item(0, 4)->foreground().color(), good ? QColor(Qt::green) : QColor(Qt::red));
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Finished! Fail: %1").arg(good ? 0 : 1));
    QCOMPARE(page.progressBar()->progress(), 100);
    QCOMPARE(page.progressBar()->failedProgress(), good ? 0 : 100);
    QCOMPARE(failOnlyBox(&page)->isHidden(), good);
    for (const char *name : {"pushButtonOpenFile", "pushButtonSaveEEPROM", "pushButtonReboot", "pushButtonWrite2Driver"})
        QVERIFY(button(&page, name)->isEnabled());
}

// A row is invalid when its result is exactly "False" or its value is empty. An empty result with
// a value is written, as the middle row of "not read" shows, and "FALSE" in capitals is not taken
// for "False".
void TstTransferSettings::writeSkipsInvalidRows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<uint>>("written");
    QTest::addColumn<QList<int>>("invalidRows");
    QTest::newRow("first") << QByteArray("60400010,1,False\r\n60410010,2,True\r\n60600008,3,True\r\n")
                           << QList<uint>{0x604100, 0x606000} << QList<int>{0};
    QTest::newRow("last") << QByteArray("60400010,1,True\r\n60410010,2,True\r\n60600008,3,False\r\n")
                          << QList<uint>{0x604000, 0x604100} << QList<int>{2};
    // Nothing is left to write, and the run still has to finish instead of waiting for an answer.
    QTest::newRow("all") << QByteArray("60400010,1,False\r\n60410010,2,False\r\n") << QList<uint>{}
                         << QList<int>{0, 1};
    QTest::newRow("not read") << QByteArray("60400010,,\r\n60410010,2,\r\n60600008,,True\r\n")
                              << QList<uint>{0x604100} << QList<int>{0, 2};
    QTest::newRow("capital FALSE is valid") << QByteArray("60400010,1,FALSE\r\n") << QList<uint>{0x604000}
                                            << QList<int>{};
}

// Checks the marks right after loading, then answers each write in turn and compares the objects
// written, with their order, with the expected list.
void TstTransferSettings::writeSkipsInvalidRows()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<uint>, written);
    QFETCH(QList<int>, invalidRows);
    WriteSettingsWidget page;
    loadSet(page, file);
    // The rows are marked when the file is loaded, so the user sees them before pressing write.
    for (int r : invalidRows) {
        QCOMPARE(TransferFixture::cell(page.model(), r, 4), QStringLiteral("Invalid"));
        QCOMPARE(page.model()->item(r, 0)->background().color(), QColor(Qt::red).lighter(150));
    }
    page.on_pushButtonWrite2Driver_clicked();
    QList<uint> got;
    for (int i = 0; i < written.size(); ++i) {
        uint od = 0;
        quint32 value = 0;
        QVERIFY(TransferFixture::takeWrite(&od, &value));
        got << od;
        f->engine.writeReply(od, value);
        // Waits until the current object changes or the run ends. This works because the written
        // rows of a file name different objects; with the same object twice in a row the change
        // could not be seen.
        QTRY_VERIFY(page.writeState() == WriteSettingsWidget::Finished || page.currentOD() != od);
    }
    QCOMPARE(got, written);
    QTRY_COMPARE(page.writeState(), int(WriteSettingsWidget::Finished));
    QCOMPARE(Global::instance()->writeQueueSize(), 0);
    // The rows not written count as failed.
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Finished! Fail: %1").arg(invalidRows.size()));
    // Invalid rows are listed among the failed ones too, though no write was tried for them.
    QCOMPARE(page.failModel()->rowCount(), invalidRows.size());
    QCOMPARE(page.progressBar()->progress(), 100);
    // The run does not overwrite the mark: a row passed over reads "Invalid", not "False", which
    // is kept for rows that were tried.
    for (int r : invalidRows)
        QCOMPARE(TransferFixture::cell(page.model(), r, 4), QStringLiteral("Invalid"));
}

// A row the program cannot turn into a write gets its "False" without an answer from the drive,
// since none would come. The run then moves on to the next row.
void TstTransferSettings::writeRefusedFailsAtOnce()
{
    WriteSettingsWidget page;
    // Not a number, an object without a write command, then a good row.
    loadSet(page, "60400010,1.5,True\r\n10080008,7,True\r\n60600008,3,True\r\n");
    page.on_pushButtonWrite2Driver_clicked();
    // Checked straight after the click with no waiting: a few refused rows are dealt with before
    // the click returns.
    QCOMPARE(TransferFixture::cell(page.model(), 0, 4), QStringLiteral("False"));
    QCOMPARE(TransferFixture::cell(page.model(), 1, 4), QStringLiteral("False"));
    QCOMPARE(page.currentOD(), 0x606000u);
    QVERIFY(answerWrite(3));
    QTRY_COMPARE(page.writeState(), int(WriteSettingsWidget::Finished));
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Finished! Fail: 2"));
    QCOMPARE(page.failModel()->rowCount(), 2);
    // 2 of 3 is 66.67 percent, rounded down to 66.
    QCOMPARE(page.progressBar()->failedProgress(), 66);
}

// Values the objects do not take are not written: each such row fails at once and its
// Check Value says why, in the full table and among the failed rows.
void TstTransferSettings::writeOutOfRangeFailsWithReason()
{
    // The six rows lie on both sides of the limits: 70000 is above 65535, -1 is below 0,
    // 4294967295 is exactly the top of 32 bits, -5 is below 0, 99999999999 does not even fit 32
    // bits, and 1500 is in range.
    WriteSettingsWidget page;
    loadSet(page, "60730010,70000,True\r\n60730010,-1,True\r\n60670020,4294967295,True\r\n"
                  "60670020,-5,True\r\n60600008,99999999999,True\r\n60730010,1500,True\r\n");
    page.on_pushButtonWrite2Driver_clicked();
    const QString current = QStringLiteral("Max Current (607300): %1 DEC is out of range. The object takes 0 to 65535 DEC.");
    // One entry for each row of the file, in order. An empty one marks a row that must succeed,
    // here rows 2 and 5.
    const QStringList reasons{
        current.arg(70000), current.arg(-1), QString(),
        QStringLiteral("Position Window (606700): -5 DEC is out of range. The object takes 0 to 4294967295 DEC."),
        QStringLiteral("Modes of Operation (606000): 99999999999 DEC is out of range. The object takes -128 to 127 DEC."),
        QString()};
    // Rows 0 and 1 fail at once; the Unsigned32 at its top is written as it is.
    uint od = 0;
    quint32 value = 0;
    // The first write to be found is that of row 2, so rows 0 and 1 put nothing in the queue.
    QVERIFY(TransferFixture::takeWrite(&od, &value));
    QCOMPARE(od, 0x606700u);
    QCOMPARE(value, 0xFFFFFFFFu);
    // One write is queued at a time: the next row follows only after the answer to this one.
    QCOMPARE(Global::instance()->writeQueueSize(), 0);
    f->engine.writeReply(od, value);
    // Rows 3 and 4 fail at once; the last one fits.
    QTRY_COMPARE(page.currentOD(), 0x607300u);
    QVERIFY(TransferFixture::takeWrite(&od, &value));
    QCOMPARE(od, 0x607300u);
    QCOMPARE(value, 1500u);
    f->engine.writeReply(od, value);
    QTRY_COMPARE(page.writeState(), int(WriteSettingsWidget::Finished));
    QCOMPARE(Global::instance()->writeQueueSize(), 0);
    // Shown as 4294967295 and not as -1, so the echo 0xFFFFFFFF is read as unsigned for this
    // object.
    QCOMPARE(TransferFixture::cell(page.model(), 2, 3), QStringLiteral("4294967295"));
    for (int r = 0; r < reasons.size(); ++r) {
        QCOMPARE(TransferFixture::cell(page.model(), r, 4), reasons[r].isEmpty() ? QStringLiteral("True")
                                                                                 : QStringLiteral("False"));
        if (!reasons[r].isEmpty())
            QCOMPARE(TransferFixture::cell(page.model(), r, 3), reasons[r]);
    }
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Finished! Fail: 4"));
    QCOMPARE(page.failModel()->rowCount(), 4);
    // The failed rows are 0, 1, 3 and 4 of the table. Row 3 of the failed list is therefore row 4
    // of the table, with its own reason.
    QCOMPARE(TransferFixture::cell(page.failModel(), 0, 3), reasons[0]);
    QCOMPARE(TransferFixture::cell(page.failModel(), 3, 3), reasons[4]);
}

// A set whose rows the program refuses one and all (an object it does not know): the rows
// are refused as the run goes, the window's events handled meanwhile, and the count said
// at the end.
void TstTransferSettings::writeManyRefusedRowsWindowResponsive()
{
    // Enough rows that the run cannot be over within the click. With only a few, the checks on the
    // Writing state below would not hold.
    const int rows = 10000;
    QByteArray set;
    for (int r = 0; r < rows; ++r)
        set += "EEEE0008,5,True\r\n";
    WriteSettingsWidget page;
    loadSet(page, set);
    QCOMPARE(page.model()->rowCount(), rows);

    // Events that come while the run goes: a timer's, and a look at the progress.
    int progressSeen = -1;
    // Started before the click, but it can fire only once control is back in an event loop. With
    // the page as context object it is dropped if the page goes away first.
    QTimer::singleShot(0, &page, [&] {
        if (page.writeState() == WriteSettingsWidget::Writing)
            progressSeen = page.progressBar()->progress();
    });
    page.on_pushButtonWrite2Driver_clicked();
    // The click returns with the run still going: the rest of the rows are handled from the event
    // loop.
    QCOMPARE(page.writeState(), int(WriteSettingsWidget::Writing));
    QTRY_VERIFY_WITH_TIMEOUT(progressSeen >= 0, 60000);
    // Progress under 100 proves the timer got its turn in the middle of the run and not after the
    // last row.
    QVERIFY2(progressSeen < 100, qPrintable(QString::number(progressSeen)));
    QTRY_COMPARE_WITH_TIMEOUT(page.writeState(), int(WriteSettingsWidget::Finished), 120000);
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Finished! Fail: %1").arg(rows));
    QCOMPARE(page.failModel()->rowCount(), rows);
    QCOMPARE(page.progressBar()->progress(), 100);
    QCOMPARE(TransferFixture::cell(page.model(), rows - 1, 4), QStringLiteral("False"));
    // Not one of the refused rows may leave a write behind, neither queued nor ready to be taken.
    QCOMPARE(Global::instance()->writeQueueSize(), 0);
    QCOMPARE(TransferFixture::takeWrite(nullptr, nullptr), false);
}

// Two kinds of reply can arrive for the same object: the answer to a poll and the answer to a
// write. Only the second one judges a row.
void TstTransferSettings::writeIgnoresStalePoll()
{
    WriteSettingsWidget page;
    loadSet(page, "60400010,10,True\r\n");
    page.on_pushButtonWrite2Driver_clicked();
    // A poll of the object, on its way before the write, carries the old value.
    f->engine.reply(0x604000, 3);
    QTest::qWait(50);
    QCOMPARE(TransferFixture::cell(page.model(), 0, 4), QString());
    QCOMPARE(page.writeState(), int(WriteSettingsWidget::Writing));
    QVERIFY(answerWrite(10));
    QTRY_COMPARE(TransferFixture::cell(page.model(), 0, 4), QStringLiteral("True"));
}

// In these rows 64100C goes with L_Motor and 64100D with R_Motor. The row "both" has them in the
// order R, L in the file, while the message names L first, so the message does not follow the
// file.
void TstTransferSettings::writeMotorWarning_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("warning");
    QTest::newRow("both") << QByteArray("64100D08,5,True\r\n64100C10,20,True\r\n")
                          << "Writing to L_Motor and R_Motor failed!";
    QTest::newRow("L only") << QByteArray("64100C10,20,True\r\n") << "Writing to L_Motor failed!";
    QTest::newRow("R only") << QByteArray("64100D08,5,True\r\n") << "Writing to R_Motor failed!";
}

// Each write is answered with 0, which differs from the 5 and the 20 in the files, so each row
// fails.
void TstTransferSettings::writeMotorWarning()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, warning);
    WriteSettingsWidget page;
    loadSet(page, file);
    page.on_pushButtonWrite2Driver_clicked();
    // The number of rows differs between the data rows, so the loop runs until the page leaves
    // Writing.
    while (page.writeState() == WriteSettingsWidget::Writing) {
        const uint od = page.currentOD();
        QVERIFY(answerWrite(0));
        QTRY_VERIFY(page.writeState() != WriteSettingsWidget::Writing || page.currentOD() != od);
    }
    // One message in all: two failed rows share a single warning instead of raising one each, and
    // it comes when the run is over.
    QCOMPARE(f->prompts.texts(), QStringList{warning});
    QCOMPARE(f->prompts.titles(), QStringList{"Warning"});
}

void TstTransferSettings::writeCommands_data()
{
    QTest::addColumn<bool>("reboot");
    QTest::addColumn<bool>("yes");
    QTest::newRow("EEPROM yes") << false << true;
    QTest::newRow("EEPROM no") << false << false;
    QTest::newRow("reboot yes") << true << true;
    QTest::newRow("reboot no") << true << false;
}

// One body covers both buttons and both answers. It goes through the click without a link, the
// question, the queued command, the pause after it and the state once the pause has ended.
void TstTransferSettings::writeCommands()
{
    QFETCH(bool, reboot);
    QFETCH(bool, yes);
    Global *g = Global::instance();
    WriteSettingsWidget page;
    QPushButton *b = button(&page, reboot ? "pushButtonReboot" : "pushButtonSaveEEPROM");

    // No link: the warning, nothing asked, nothing queued.
    g->m_connectionState = Closed;
    b->click();
    QCOMPARE(f->prompts.texts(), QStringList{"You should connect to driver first!"});
    // The link is open and the connect check started before the second click, because the checks
    // below tell a paused supervision from a running one.
    g->m_connectionState = Opened;
    g->startConnectCheck();

    // Queued before the click, as the question is asked and answered while the click is handled.
    f->prompts.answers << (yes ? QMessageBox::Yes : QMessageBox::No);
    // Requests that start reading: a read, or the start of the formula inputs' reading.
    auto readStarts = [this] {
        return f->engine.writes().size() + f->engine.count(FakeEngine::Request::ReadFormulaInputs);
    };
    const int readsBefore = readStarts();
    b->click();
    QCOMPARE(f->prompts.texts().last(), reboot ? QStringLiteral("Are you sure about rebooting?")
                                               : QStringLiteral("Are you sure about saving parameters to EEPROM?"));
    QCOMPARE(f->prompts.titles().last(), QStringLiteral("Warning"));
    // After No the page must be as before: nothing queued, the button on and supervision running,
    // with no pause.
    if (!yes) {
        QCOMPARE(g->writeQueueSize(), 0);
        QVERIFY(b->isEnabled());
        QVERIFY(SupervisedPrompts::supervisionRunning());
        return;
    }
    const QList<QPair<uint, quint32>> queued = g->pendingWrites();
    // One command, put in the queue within the click. The pause holds nothing back here: the write
    // is already there while the buttons are off.
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.first().first, reboot ? 0x2FFF00u : 0x101001u);
    QCOMPARE(queued.first().second, reboot ? 0xAA55u : 0x65766173u);
    // Paused: supervision off, the buttons off, nothing read again yet.
    QVERIFY(!SupervisedPrompts::supervisionRunning());
    QVERIFY(!b->isEnabled());
    QVERIFY(!button(&page, "pushButtonWrite2Driver")->isEnabled());
    QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
    // The buttons come back on when the pause set in init() is over. This wait also lets the work
    // at its end run before the mode and the requests are checked.
    QTRY_VERIFY(b->isEnabled());
    QVERIFY(button(&page, "pushButtonWrite2Driver")->isEnabled());
    QVERIFY(SupervisedPrompts::supervisionRunning());
    // After a reboot the formula inputs are read again: a read request goes out.
    QCOMPARE(g->m_protocolMode.load(), int(reboot ? FormulaMode : NormalMode));
    QCOMPARE(readStarts() > readsBefore, reboot);
    // The mode belongs to the global singleton, not to the page, so it is put back for the tests
    // that follow.
    g->m_protocolMode = NormalMode;
}

// The first row fails on its value, the second has its write under way and the third is not
// reached. The label keeps these apart: 1 failed, 2 not written, as a write without an answer is
// not counted as a failure.
void TstTransferSettings::writeStopsOnLinkLoss()
{
    WriteSettingsWidget page;
    loadSet(page, "60400010,1,True\r\n60410010,2,True\r\n60600008,3,True\r\n");
    page.on_pushButtonWrite2Driver_clicked();
    // The file says 1 and the echo says 2, so this row is a real failure from before the link was
    // lost.
    QVERIFY(answerWrite(2)); // "False"
    QTRY_COMPARE(page.currentOD(), 0x604100u);
    Global *g = Global::instance();
    g->m_connectionState = Offline;
    emit g->sigDisconnected();
    QCOMPARE(page.writeState(), int(WriteSettingsWidget::Finished));
    QCOMPARE(resultLabel(&page)->text(), QStringLiteral("Stopped! Fail: 1, not written: 2"));
    QVERIFY(button(&page, "pushButtonWrite2Driver")->isEnabled());
    // The loss is said in the label alone; the page opens no message box for it.
    QVERIFY(f->prompts.messages.isEmpty());
}

// The link is closed with a row's write still queued, and a new link opens (perhaps to
// another drive): the write never goes out, the row counts as not written, and the run
// stops instead of waiting for an answer that cannot come.
void TstTransferSettings::writeDroppedByNewLink()
{
    WriteSettingsWidget page;
    loadSet(page, "60400010,1,True\r\n60410010,2,True\r\n60600008,3,True\r\n");
    page.on_pushButtonWrite2Driver_clicked();
    QVERIFY(answerWrite(1));
    QTRY_COMPARE(page.currentOD(), 0x604100u);
    Global *g = Global::instance();
    // The write of row 1 waits in the queue unanswered. This is the state the new link must clear.
    QCOMPARE(g->writeQueueSize(), 1);
    g->m_connectionState = Closed;
    g->m_connectionState = Opened;
    // The two state changes above send no signal here. Starting the new session is what empties
    // the queue and stops the run.
    g->beginLinkSession();
    QCOMPARE(g->writeQueueSize(), 0);
    QCOMPARE(page.writeState(), int(WriteSettingsWidget::Finished));
    // The row answered before the change keeps its result.
    QCOMPARE(TransferFixture::cell(page.model(), 0, 4), QStringLiteral("True"));
    QCOMPARE(TransferFixture::cell(page.model(), 1, 4), QStringLiteral("False"));
    QCOMPARE(page.model()->item(1, 4)->foreground().color(), QColor(Qt::red));
    QVERIFY(resultLabel(&page)->text().startsWith(QLatin1String("Stopped! Fail: ")));
    QVERIFY(resultLabel(&page)->text() != QLatin1String("Stopped! Fail: 0"));
    QVERIFY(button(&page, "pushButtonWrite2Driver")->isEnabled());
    // Nothing of the run goes to the new link.
    QVERIFY(!TransferFixture::takeWrite(nullptr, nullptr));
    QVERIFY(f->prompts.messages.isEmpty());
}

void TstTransferSettings::writeShortLineRefused()
{
    WriteSettingsWidget page;
    loadSet(page, "60400010,1,True\r\n");
    f->prompts.files << f->writeFile("short.cdi", "60400010,1,True\r\n\r\n60410010,2\r\n");
    page.on_pushButtonOpenFile_clicked();
    QCOMPARE(f->prompts.texts(), QStringList{"Line 3 does not hold a key, a value and a result!"});
    QCOMPARE(f->prompts.titles(), QStringList{"Warning"});
    QCOMPARE(page.model()->rowCount(), 1);
    QCOMPARE(TransferFixture::cell(page.model(), 0, 0), QStringLiteral("60400010"));
}

// Cancelling must leave the page ready for use: the path, the rows and the loaded state stay, and
// the write at the end starts without a new load.
void TstTransferSettings::writeCancelledDialog()
{
    WriteSettingsWidget page;
    loadSet(page, "60400010,1,True\r\n");
    QCOMPARE(MyIniFile::readValue(kIni, "/TransferSettings/cdiFilePath"), f->filePath("set.cdi"));
    page.on_pushButtonOpenFile_clicked(); // nothing queued: cancelled
    QCOMPARE(MyIniFile::readValue(kIni, "/TransferSettings/cdiFilePath"), f->filePath("set.cdi"));
    QCOMPARE(page.model()->rowCount(), 1);
    QCOMPARE(f->prompts.fileDialogs.at(0).caption, QStringLiteral("Select CDI File"));
    QCOMPARE(f->prompts.fileDialogs.at(0).filter, QStringLiteral("cdi(*.cdi)"));
    QCOMPARE(f->prompts.fileDialogs.at(1).dir, f->filePath("set.cdi"));
    // One entry for each of the two dialogs, off both times. The check after it shows that
    // supervision came back.
    QCOMPARE(f->prompts.supervisionAtDialog, (QList<bool>{false, false}));
    QVERIFY(SupervisedPrompts::supervisionRunning());
    // The file still counts as loaded.
    page.on_pushButtonWrite2Driver_clicked();
    QCOMPARE(page.writeState(), int(WriteSettingsWidget::Writing));
}

// ---- both -----------------------------------------------------------------------------

// An object the dictionary lacks is neither read nor written: each run ends at 100 % and
// counts it in "Fail", and "Fail Only" lists it.
void TstTransferSettings::unknownObjectFailsOnBothTabs_data()
{
    // The list has seven known keys. Inserting at 7 puts the unknown one behind them, at 3 among
    // them, so there are eight rows either way.
    QTest::addColumn<int>("unknownRow");
    QTest::newRow("last row") << 7;
    QTest::newRow("a middle row") << 3;
}

// Takes one list through both pages: read it, save it, load the saved set on the write page and
// write it. The unknown object must be counted the same way at both ends.
void TstTransferSettings::unknownObjectFailsOnBothTabs()
{
    QFETCH(int, unknownRow);
    QStringList keys{"60400010", "607A0020", "60FF0020", "60810020", "60830020", "60840020", "60600008"};
    keys.insert(unknownRow, QStringLiteral("EEEE0008"));
    TransferSettingsWidget window;
    ReadSettingsWidget *reader = window.readPage();
    loadList(*reader, keys);
    reader->on_pushButtonReadFromDriver_clicked();
    // The limit on the answers stops the loop if the page does not finish, so a fault ends in the
    // compare below and not in a hang.
    for (int answered = 0; reader->readState() == ReadSettingsWidget::Reading && answered < keys.size(); ++answered) {
        const uint od = reader->currentOD();
        QVERIFY(od != 0xEEEE00u);
        f->engine.reply(od, 3);
        QTRY_VERIFY(reader->readState() == ReadSettingsWidget::Finished || reader->currentOD() != od);
    }
    QCOMPARE(reader->readState(), int(ReadSettingsWidget::Finished));
    QCOMPARE(resultLabel(reader)->text(), QStringLiteral("Finished! Fail: 1"));
    QCOMPARE(reader->progressBar()->progress(), 100);
    // 1 of 8 rows is 12.5 percent, shown as 12. The write page has the same count and the same
    // share.
    QCOMPARE(reader->progressBar()->failedProgress(), 12);
    // The window is not shown, so isVisible() would be false here. isVisibleTo() asks whether the
    // box would be seen if the page were.
    QVERIFY(failOnlyBox(reader)->isVisibleTo(reader));
    QCOMPARE(reader->failModel()->rowCount(), 1);
    QCOMPARE(TransferFixture::cell(reader->failModel(), 0, 0), QStringLiteral("EEEE0008"));
    QCOMPARE(reader->model()->item(unknownRow, 0)->background().color(), QColor(Qt::red).lighter(180));
    // Not read: no value and no result in the table or in the saved set.
    QCOMPARE(TransferFixture::cell(reader->model(), unknownRow, 2), QString());
    QCOMPARE(TransferFixture::cell(reader->model(), unknownRow, 3), QString());
    const QString saved = f->filePath(QStringLiteral("read.cdi"));
    f->prompts.files << saved;
    reader->on_pushButtonSave_clicked();
    QVERIFY(TransferFixture::readFile(saved).contains("\r\nEEEE0008,,\r\n"));

    WriteSettingsWidget *writer = window.writePage();
    f->prompts.files << saved;
    writer->on_pushButtonOpenFile_clicked();
    // The saved line has an empty value, and that is what makes the row invalid on the write page.
    QCOMPARE(TransferFixture::cell(writer->model(), unknownRow, 4), QStringLiteral("Invalid"));
    writer->on_pushButtonWrite2Driver_clicked();
    for (int answered = 0; writer->writeState() == WriteSettingsWidget::Writing && answered < keys.size(); ++answered) {
        uint od = 0;
        quint32 value = 0;
        QVERIFY(TransferFixture::takeWrite(&od, &value));
        QVERIFY(od != 0xEEEE00u);
        f->engine.writeReply(od, value);
        QTRY_VERIFY(writer->writeState() == WriteSettingsWidget::Finished || writer->currentOD() != od);
    }
    QCOMPARE(writer->writeState(), int(WriteSettingsWidget::Finished));
    QCOMPARE(resultLabel(writer)->text(), QStringLiteral("Finished! Fail: 1"));
    QCOMPARE(writer->progressBar()->progress(), 100);
    QCOMPARE(writer->progressBar()->failedProgress(), 12);
    QVERIFY(failOnlyBox(writer)->isVisibleTo(writer));
    QCOMPARE(writer->failModel()->rowCount(), 1);
    QCOMPARE(TransferFixture::cell(writer->failModel(), 0, 0), QStringLiteral("EEEE0008"));
    QCOMPARE(TransferFixture::cell(writer->failModel(), 0, 4), QStringLiteral("Invalid"));
    QCOMPARE(TransferFixture::cell(writer->model(), unknownRow, 4), QStringLiteral("Invalid"));
}

// The columns are the page to use, the bytes of the file and the start of the warning. The limits
// lie close to files that would pass, so each row names the one check that has to catch it.
void TstTransferSettings::hostileFiles_data()
{
    QTest::addColumn<bool>("readPage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // start of the warning
    // The length is given because the bytes hold zeros, at which a plain C string would end.
    // "\x7f" stands alone because E is a hex digit and would be read as part of the escape.
    const QByteArray binary("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\xff\xfe\n\x03\x04", 16);
    // The digits 1 and 0 are written as \x31\x30, because a plain digit behind \x00 would be read
    // as more of the escape.
    const QByteArray nul("6040\x00\x00\x31\x30\n6041\x00\x00\x31\x30,x\n", 21);
    // One line of 1 MiB, to see that the message does not carry the whole key.
    const QByteArray longLine = QByteArray(1 << 20, 'A') + "\n";
    // Nothing but line ends. The answer is still "too large" and not "no rows", so the size is
    // judged before the content.
    QByteArray huge(20 * 1024 * 1024, '\n');
    const QString nulIn = QStringLiteral("Line %1 holds a NUL byte, which no text file holds: the file is not read.");
    QTest::newRow("cdo binary") << true << binary << nulIn.arg(1);
    QTest::newRow("cdo long line") << true << longLine << "The length of AAAA";
    QTest::newRow("cdo 20 MiB") << true << huge << "The file is too large!";
    QTest::newRow("cdi binary") << false << binary << nulIn.arg(1);
    QTest::newRow("cdi NUL") << false << nul << nulIn.arg(1);
    // A NUL byte where the line would pass: refused naming the line, on both pages.
    QTest::newRow("cdo NUL in line 3") << true << QByteArray("60400010\n\n6041\x00" "010\n607A0020\n", 28) << nulIn.arg(3);
    QTest::newRow("cdi NUL in a value") << false << QByteArray("60400010,1,True\r\n60410010,1\x00" "2,True\r\n", 36)
                                        << nulIn.arg(2);
    QTest::newRow("cdi long line") << false << longLine << "Line 1 does not hold";
    QTest::newRow("cdi 20 MiB") << false << huge << "The file is too large!";
    QTest::newRow("cdi short lines") << false << QByteArray("a\nb\nc\n") << "Line 1 does not hold";
    QTest::newRow("cdi short key") << false << QByteArray("60400010,1,True\r\n6060,5,True\r\n")
                                   << "The length of 6060 in line 2 is not 8!";
    // The first eight characters are a good key. The whole field is measured, so the rest is not
    // cut off in silence.
    QTest::newRow("cdi key with more") << false << QByteArray("60600008junk,5,True\r\n")
                                       << "The length of 60600008junk in line 1 is not 8!";
    QTest::newRow("cdi CR line ends") << false << QByteArray("60400010,1,True\r6041001,2,True\r")
                                      << "The length of 6041001 in line 2 is not 8!";
    QTest::newRow("cdo CR line ends") << true << QByteArray("60400010\r\r6041001\r")
                                      << "The length of 6041001 in line 3 is not 8!";
    // A file without rows would read or write nothing and finish as a clean run.
    const QString noRows = QStringLiteral("The file holds no rows!");
    QTest::newRow("cdo empty") << true << QByteArray("") << noRows;
    QTest::newRow("cdo empty lines only") << true << QByteArray("\r\n\n\r\n") << noRows;
    QTest::newRow("cdi empty") << false << QByteArray("") << noRows;
    // Mixes the three kinds of line end; none of them makes a row.
    QTest::newRow("cdi empty lines only") << false << QByteArray("\n\r\n\r") << noRows;
}

// Loads a good file first, then the hostile one, and checks that everything still stands as the
// good file left it: the rows, the remembered path, the queue, the engine and supervision.
void TstTransferSettings::hostileFiles()
{
    QFETCH(bool, readPage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TransferSettingsWidget window;
    const QString path = f->writeFile(readPage ? "hostile.cdo" : "hostile.cdi", bytes);
    QStandardItemModel *model = nullptr;
    if (readPage) {
        loadList(*window.readPage(), {"60400010"});
        f->prompts.files << path;
        window.readPage()->on_pushButtonOpenFile_clicked();
        model = window.readPage()->model();
    } else {
        loadSet(*window.writePage(), "60400010,1,True\r\n");
        f->prompts.files << path;
        window.writePage()->on_pushButtonOpenFile_clicked();
        model = window.writePage()->model();
    }
    // One message for each refused file, however many lines of it are bad. The good load before it
    // gave none.
    QCOMPARE(f->prompts.messages.size(), 1);
    QVERIFY2(f->prompts.texts().first().startsWith(message), qPrintable(f->prompts.texts().first().left(80)));
    // Keeps the text short enough for a message box. Only the 1 MiB key could break this, so it
    // has to be shortened in the warning.
    QVERIFY(f->prompts.texts().first().size() < 200);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(TransferFixture::cell(model, 0, 0), QStringLiteral("60400010"));
    // A refused file is not remembered: the next dialog starts at the file last loaded.
    QCOMPARE(MyIniFile::readValue(kIni, readPage ? "/TransferSettings/cdoFilePath" : "/TransferSettings/cdiFilePath"),
             f->filePath(readPage ? "list.cdo" : "set.cdi"));
    QCOMPARE(Global::instance()->writeQueueSize(), 0);
    // Loading only fills the table: neither the good nor the bad file sends a request to the
    // engine.
    QCOMPARE(f->engine.requests().size(), 0);
    QVERIFY(SupervisedPrompts::supervisionRunning());
}

void TstTransferSettings::transferWindow()
{
    TransferSettingsWidget window;
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(window.currentTabIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Write Settings to Driver"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Read Settings from Driver"));
    // findChild() looks below the tab's widget and not at the widget itself, so a page has to sit
    // inside its tab. The order of the tabs, write before read, is what setCurrentTabIndex()
    // relies on.
    QCOMPARE(tabs->widget(0)->findChild<WriteSettingsWidget *>(), window.writePage());
    QCOMPARE(tabs->widget(1)->findChild<ReadSettingsWidget *>(), window.readPage());
    window.setCurrentTabIndex(1);
    QCOMPARE(tabs->currentWidget()->findChild<ReadSettingsWidget *>(), window.readPage());
    // Two calls give the same window. The local one above is a separate object made just for this
    // test.
    QCOMPARE(TransferSettingsWidget::instance(), TransferSettingsWidget::instance());
    QCOMPARE(button(window.readPage(), "pushButtonReadFromDriver")->text(), QStringLiteral("Read From\n Driver"));
    QCOMPARE(window.readPage()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Driver Value"));
    QCOMPARE(window.writePage()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Check Value"));
}

// Switches to Chinese and back with a finished read on the page, to see that the texts change
// while the rows and the values read stay.
void TstTransferSettings::languageSwitch()
{
    TransferSettingsWidget window;
    ReadSettingsWidget &reader = *window.readPage();
    loadList(reader, {"60400010"});
    reader.on_pushButtonReadFromDriver_clicked();
    f->engine.reply(0x604000, 1);
    QTRY_COMPARE(reader.readState(), int(ReadSettingsWidget::Finished));
    QTranslator translator;
    // Loaded from the resources built into the program, so the test fails here if the translation
    // is not linked in.
    QVERIFY(translator.load(QStringLiteral(":/VorinTune3_CN.qm")));
    QCoreApplication::installTranslator(&translator);
    // Installing the translator changes what tr() gives from then on; texts already set on the
    // widgets must be set again, which is what the checks after this call look for.
    window.changeLanguage();
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    QCOMPARE(tabs->tabText(0), QStringLiteral("写入参数到驱动器"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("从驱动器读取参数"));
    QCOMPARE(button(&reader, "pushButtonReadFromDriver")->text(), QStringLiteral("从驱动器\n读取"));
    QCOMPARE(button(window.writePage(), "pushButtonSaveEEPROM")->text(), QStringLiteral("保存到\nEEPROM"));
    QCOMPARE(reader.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("驱动器值"));
    QCOMPARE(window.writePage()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("校验值"));
    // The label is emptied; the rows and what was read stay.
    QCOMPARE(resultLabel(&reader)->text(), QString());
    QCOMPARE(TransferFixture::cell(reader.model(), 0, 2), QStringLiteral("1"));
    // Taken out before the local translator goes out of scope. With it gone tr() gives the English
    // source texts again, so the second change shows that the switch works both ways.
    QCoreApplication::removeTranslator(&translator);
    window.changeLanguage();
    QCOMPARE(tabs->tabText(0), QStringLiteral("Write Settings to Driver"));
}

// Makes the main() that creates the application and runs the test slots. The moc output is
// included after it because the Q_OBJECT class is declared in this .cpp file and not in a header.
QTEST_MAIN(TstTransferSettings)
#include "tst_transfersettings.moc"
