// The DCF Generator window with scripted replies, the converter window and the DCF About
// page.
#include "core/desktop.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "dcf/convertdcfwidget.h"
#include "dcf/dcf_converterwidget.h"
#include "dcf/dcfaboutwidget.h"
#include "tests/dcf/dcffixture.h"
#include "tests/dcf/strictdcfreader.h"
#include "tests/support/simdrivefixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Takes the place of the desktop for as long as it lives, so an activated link lands in a list and
// no browser opens. The destructor removes the backend again, since the pointer would otherwise
// dangle.
class UrlRecorder : public Desktop::Backend
{
public:
    UrlRecorder() { Desktop::setBackend(this); }
    ~UrlRecorder() override { Desktop::setBackend(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    QList<QUrl> urls;
};

QStandardItemModel *modelOf(QWidget *w)
{
    return qobject_cast<QStandardItemModel *>(w->findChild<QTableView *>(QStringLiteral("tableView"))->model());
}

// A missing item and an empty one both read as an empty string, so comparing with QString() means
// "shows nothing" in either case.
QString cell(QWidget *w, int row, int column)
{
    const QStandardItem *item = modelOf(w)->item(row, column);
    return item ? item->text() : QString();
}

// Sends a real mouse click, which a disabled button ignores. The name has to match an existing
// button, as the lookup result is used unchecked.
void click(QWidget *w, const char *name)
{
    QTest::mouseClick(w->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
}

} // namespace

// No serial link is involved: the tests play the drive by emitting updateData on MySubject, and
// the window's currentOD() tells which object it is waiting for.
class TestDcfGenerator : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DcfFixture> m_fx;
    // What list A holds before a window exists. Tests compare against it to see that a window
    // removes only its own entries.
    QList<uint> m_listA;

    // Loads an object list through the Open File button.
    void load(DCF_ConverterWidget &w, const QByteArray &list)
    {
        // The file is queued before the click, because the chooser takes its answer from the
        // recorder. Lists with errors go through here too, so a return does not mean the list was
        // accepted.
        m_fx->prompts.files << m_fx->writeFile(QStringLiteral("list.cdo"), list);
        click(&w, "pushButtonOpenFile");
    }
    // Answers every request of the pass: ok unless the object is in failing.
    QList<int> runPass(DCF_ConverterWidget &w, const QSet<uint> &failing = {}, int maxReplies = 1000)
    {
        // Gathers the progress bar's value after each reply, so the size of the result is also the
        // number of requests answered. The bar is read straight after the emit, which relies on
        // the window handling the reply inside that call. maxReplies ends the loop if a pass does
        // not finish, and the caller's isReading() check then fails.
        QList<int> progress;
        QProgressBar *bar = w.findChild<QProgressBar *>();
        for (int i = 0; i < maxReplies && w.isReading(); ++i) {
            const uint od = w.currentOD();
            const bool ok = !failing.contains(od);
            emit MySubject::instance()->updateData(od, ok ? QStringLiteral("7") : QStringLiteral("Object does not exist"), ok);
            progress << bar->value();
        }
        return progress;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<DcfFixture>();
        Global *g = Global::instance();
        // Set by hand so that the window accepts a read without a port.
        g->m_connectionState = Opened;
        m_listA = {0x604100, 0x260100};
        // List A and its index are shared data guarded by this lock; both are set under one hold,
        // so no reader sees a new list with an old index. It is released at the end of init().
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_pollListA = m_listA;
        g->m_pollIndexA = 0;
    }
    void cleanup()
    {
        Global::instance()->m_connectionState = Closed;
        m_fx.reset();
    }

    void replyDecidesValueAndResult()
    {
        DCF_ConverterWidget w;
        load(w, "60400010\n1A000120\n20100310\n");
        // 1008h is not in the list: the window puts its fixed rows in front of the listed ones.
        QCOMPARE(cell(&w, 0, 0), QStringLiteral("10080008"));
        click(&w, "pushButtonReadFromDriver");
        QVERIFY(w.isReading());
        // Refused: 6040 (listed), 1A00 sub 03 (added by the dictionary), 2010 sub 04
        // (added, manufacturer), 2F80 (a fixed line of no group), 1018 sub 01 (Mandatory).
        runPass(w, {0x604000, 0x1A0003, 0x201004, 0x2F8000, 0x101801});
        QVERIFY(!w.isReading());
        QStandardItemModel *m = modelOf(&w);
        // Keyed by the object text, so the checks do not depend on where the generator inserts its
        // added rows.
        QHash<QString, QPair<QString, QString>> byLine;
        for (int r = 0; r < m->rowCount(); ++r)
            byLine.insert(cell(&w, r, 0), {cell(&w, r, 2), cell(&w, r, 3)});
        using P = QPair<QString, QString>;
        // Every row shows the drive's answer, also the rows the generator added itself.
        const P refused("Object does not exist", "FALSE");
        // The row 60400010 answers to the request 0x604000: the last two digits are the length and
        // play no part in matching the reply.
        QCOMPARE(byLine.value("60400010"), refused);
        QCOMPARE(byLine.value("1A000120"), P("7", "TRUE"));
        QCOMPARE(byLine.value("1A000320"), refused);   // added optional line
        QCOMPARE(byLine.value("1A000420"), P("7", "TRUE"));
        // Sub 03 of the same index succeeded while sub 04 was refused, so a refusal stays with its
        // own row and does not spread over the index.
        QCOMPARE(byLine.value("20100310"), P("7", "TRUE"));
        QCOMPARE(byLine.value("20100410"), refused);   // added manufacturer line
        QCOMPARE(byLine.value("2F800008"), refused);   // fixed line in no group
        QCOMPARE(byLine.value("10180120"), refused);
        // A failed row is red all along.
        for (const char *line : {"60400010", "1A000320", "2F800008"}) {
            const int failed = m->findItems(QString::fromLatin1(line)).first()->row();
            // All four columns get the light red background; only the result cell also has red
            // text.
            for (int c = 0; c < 4; ++c)
                QCOMPARE(m->item(failed, c)->background().color(), QColor(Qt::red).lighter(150));
            QCOMPARE(m->item(failed, 3)->foreground().color(), QColor(Qt::red));
        }
        // Nothing of the pass stays in list A but the window's own 2F8100.
        QCOMPARE(Global::instance()->pollList(Global::ListA), m_listA + QList<uint>{DCF_ConverterWidget::kBaudrateOD});
    }

    // The rows the generator adds for a listed index state only what the drive answered:
    // its value when read, no value (and read-only) when refused. The synthesized count
    // of entries keeps its number.
    void addedRowsStateOnlyTheDrivesAnswers()
    {
        DCF_ConverterWidget w;
        // Only sub 0C is listed. Subs 00, 03 and 05, checked below, come from the generator
        // completing index 6410h.
        load(w, "64100C10\n");
        click(&w, "pushButtonReadFromDriver");
        // Objects without an entry here are answered with 7, so the values checked below cannot be
        // mistaken for the common reply.
        const QHash<uint, QString> answers{{0x641000, "14"}, {0x641003, "131072"}, {0x64100C, "250"}};
        for (int i = 0; i < 1000 && w.isReading(); ++i) {
            const uint od = w.currentOD();
            // The refusal carries text as well as a false flag. That text belongs in the table but
            // must not reach the saved file as a value.
            const bool refused = od == 0x641005;
            emit MySubject::instance()->updateData(od, refused ? QStringLiteral("Invalid_Index") : answers.value(od, "7"),
                                                   !refused);
        }
        QVERIFY(!w.isReading());
        const int refusedRow = modelOf(&w)->findItems(QStringLiteral("64100510")).first()->row();
        QCOMPARE(cell(&w, refusedRow, 3), QStringLiteral("FALSE"));

        m_fx->prompts.files << m_fx->filePath(QStringLiteral("motor.DCF"));
        click(&w, "pushButtonSave");
        const QByteArray text = DcfFixture::readFile(m_fx->filePath(QStringLiteral("motor.DCF")));
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
        // Cuts one group out of the saved text, from its heading up to the blank line. The final
        // line break is left off, so endsWith() can test the group's last entry. A group that is
        // not there gives an empty array.
        auto group = [&text](const QByteArray &name) {
            const int at = text.indexOf("[" + name + "]\r\n");
            return at < 0 ? QByteArray() : text.mid(at, text.indexOf("\r\n\r\n", at) - at);
        };
        QVERIFY2(group("6410sub00").endsWith("\r\nParameterValue=14"), group("6410sub00").constData());
        // 131072 is above 65535, so a value cut to 16 bits would show up here.
        QVERIFY2(group("6410sub03").endsWith("\r\nParameterValue=131072"), group("6410sub03").constData());
        // An answered object keeps its rw access, in contrast to the refused sub 05 below, which
        // is written as ro.
        QVERIFY2(group("6410sub0C").contains("\r\nAccessType=rw\r\n"), group("6410sub0C").constData());
        QVERIFY2(group("6410sub0C").endsWith("\r\nParameterValue=250"), group("6410sub0C").constData());
        // Checked first because group() returns nothing for a missing group, and the "no
        // ParameterValue" check after it would then pass for the wrong reason.
        QVERIFY(!group("6410sub05").isEmpty());
        QVERIFY2(!group("6410sub05").contains("ParameterValue"), group("6410sub05").constData());
        QVERIFY2(group("6410sub05").contains("\r\nAccessType=ro\r\n"), group("6410sub05").constData());
    }

    void progressAndNoneRows_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QList<int>>("progress");
        QTest::addColumn<int>("requests");
        // An empty list still leaves four rows to read: 1008h, 1009h, 100Ah and 2F80h, 25 percent
        // apiece.
        QTest::newRow("four fixed rows") << QByteArray() << QList<int>{25, 50, 75, 100} << 4;
        // Four fixed rows plus three listed ones. The percentage is cut, not rounded: after two of
        // seven replies 200 / 7 = 28.57 shows 28, and after six 600 / 7 = 85.71 shows 85.
        QTest::newRow("seven rows") << QByteArray("60400010\n60410010\n607A0020\n") << QList<int>{14, 28, 42, 57, 71, 85, 100} << 7;
    }
    void progressAndNoneRows()
    {
        QFETCH(QByteArray, list);
        QFETCH(QList<int>, progress);
        QFETCH(int, requests);
        // A dictionary without 1000h, 1001h, 1018h: no Mandatory rows.
        const QString dat = m_fx->filePath(QStringLiteral("small.dat3"));
        // The columns are index, subindex, type, access and length in hex bits. Leaving out the
        // Mandatory objects keeps the row count small enough to work out the percentages by hand.
        QVERIFY(SimDriveFixture::writeDat3(dat, {{"1008", "00", "Visible String", "RO", "08"},
                                                 {"1009", "00", "Visible String", "RO", "08"},
                                                 {"100A", "00", "Visible String", "RO", "08"},
                                                 {"2F80", "00", "Unsigned8", "RW", "08"},
                                                 {"6040", "00", "Unsigned16", "RWM", "10"},
                                                 {"6041", "00", "Unsigned16", "ROM", "10"},
                                                 {"607A", "00", "Integer32", "RWM", "20"}}));
        // The small dictionary is loaded before the window and its list, because the rows are
        // built from it.
        Global::instance()->m_datFilePath = dat;
        QVERIFY(Global::instance()->loadDatabase());
        DCF_ConverterWidget w;
        load(w, list);
        click(&w, "pushButtonReadFromDriver");
        // Comparing the whole list checks the number of replies too: one reply more or fewer
        // changes its length.
        QCOMPARE(runPass(w), progress);
        Q_UNUSED(requests);
    }

    void noneRowsAreNeverRequested()
    {
        // 1009h missing from the dictionary: its row reads NONE and is passed over.
        const QString dat = m_fx->filePath(QStringLiteral("none.dat3"));
        QVERIFY(SimDriveFixture::writeDat3(dat, {{"1008", "00", "Visible String", "RO", "08"},
                                                 {"100A", "00", "Visible String", "RO", "08"},
                                                 {"2F80", "00", "Unsigned8", "RW", "08"}}));
        Global::instance()->m_datFilePath = dat;
        QVERIFY(Global::instance()->loadDatabase());
        DCF_ConverterWidget w;
        load(w, QByteArray());
        // Row 1 is the fixed row of 1009h. It stays in the table although the dictionary has no
        // name for it.
        QCOMPARE(cell(&w, 1, 1), QStringLiteral("NONE"));
        click(&w, "pushButtonReadFromDriver");
        // Records the objects in the order the window asks for them, taking currentOD() before the
        // reply moves the pass on.
        QList<uint> asked;
        while (w.isReading()) {
            asked << w.currentOD();
            emit MySubject::instance()->updateData(w.currentOD(), QStringLiteral("1"), true);
        }
        // 1009h is skipped between 1008h and 100Ah and the pass goes on; no reply has to arrive
        // for the skipped row.
        QCOMPARE(asked, (QList<uint>{0x100800, 0x100A00, 0x2F8000}));
        QCOMPARE(cell(&w, 1, 2), QString());
        // Three replies bring a table of four rows to 100, so a skipped row does not hold the bar
        // back.
        QCOMPARE(w.findChild<QProgressBar *>()->value(), 100);
    }

    void secondClickAndLoadEndTheRunningPass()
    {
        DCF_ConverterWidget w;
        load(w, "60400010\n");
        click(&w, "pushButtonReadFromDriver");
        // One reply moves the pass to the second row, so there is a stored value and a pending
        // request for the restart to clear.
        emit MySubject::instance()->updateData(0x100800, QStringLiteral("RX8"), true);
        QCOMPARE(w.currentOD(), uint(0x100900));
        click(&w, "pushButtonReadFromDriver"); // starts again from the first row
        QCOMPARE(w.currentOD(), uint(0x100800));
        // The restart has to take back the pending 0x100900 and queue 0x100800 just once. A
        // leftover entry would go on being polled with no row waiting for it.
        QCOMPARE(Global::instance()->pollList(Global::ListA).count(0x100800), 1);
        QCOMPARE(Global::instance()->pollList(Global::ListA).count(0x100900), 0);
        // RX8 from the first run is gone: a new pass empties the values before it asks again.
        QCOMPARE(cell(&w, 0, 2), QString());

        load(w, "60410010\n"); // a load ends the pass
        // Loading replaces the rows, so a pass still running would write its replies into a table
        // it was not started for.
        QVERIFY(!w.isReading());
        QCOMPARE(Global::instance()->pollList(Global::ListA), m_listA + QList<uint>{DCF_ConverterWidget::kBaudrateOD});
        // A late reply of the ended pass changes nothing.
        emit MySubject::instance()->updateData(0x100800, QStringLiteral("late"), true);
        QCOMPARE(cell(&w, 0, 2), QString());
    }

    void closingMidPassLeavesNothingInTheLists()
    {
        {
            // The inner scope destroys the window while 0x100900 is still pending.
            DCF_ConverterWidget w;
            load(w, "60400010\n");
            click(&w, "pushButtonReadFromDriver");
            emit MySubject::instance()->updateData(0x100800, QStringLiteral("RX8"), true);
        }
        // Even the window's own baud rate object is gone here, unlike after a finished pass, where
        // the window still lives and keeps it in the list.
        QCOMPARE(Global::instance()->pollList(Global::ListA), m_listA);
    }

    void headerValuesOnlyFromSuccessfulReplies()
    {
        DCF_ConverterWidget w;
        // No list is loaded and no pass runs: the header collects its values from any matching
        // reply the window hears.
        emit MySubject::instance()->updateData(0x100800, QStringLiteral("RX8"), true);
        // A failed reply does not overwrite a value read earlier, so the error text cannot end up
        // as the device name.
        emit MySubject::instance()->updateData(0x100800, QStringLiteral("Object does not exist"), false);
        emit MySubject::instance()->updateData(0x2F8100, QStringLiteral("5"), true);
        emit MySubject::instance()->updateData(0x2F8000, QStringLiteral("Timeout"), false);
        QCOMPARE(w.header().deviceName, QStringLiteral("RX8"));
        // The reply is a code and the header holds the rate looked up from it, here 5 to 500.
        QCOMPARE(w.header().baudrate, QStringLiteral("500"));
        // 2F80h has only timed out, so the node ID stays empty and the error text is not taken
        // over.
        QCOMPARE(w.header().nodeID, QString());
        emit MySubject::instance()->updateData(0x2F8100, QStringLiteral("x"), true);
        // A successful reply that is not a known code gives "0". An empty string is left to mean
        // that no rate was read yet, which is what the end-to-end test waits on.
        QCOMPARE(w.header().baudrate, QStringLiteral("0"));
    }

    void refusalsBeforeAPass_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("scratchBlocked");
        QTest::addColumn<QString>("message");
        QTest::newRow("no list") << false << true << false << "You should load cdo file first!";
        QTest::newRow("no link") << true << false << false << "You should connect to driver first!";
        // The scratch message ends in the colon because a reason follows it, so the test compares
        // only the start of the text.
        QTest::newRow("scratch database") << true << true << true << "The scratch database cannot be written: ";
    }
    void refusalsBeforeAPass()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, linked);
        QFETCH(bool, scratchBlocked);
        QFETCH(QString, message);
        DCF_ConverterWidget w;
        if (loaded)
            load(w, "60400010\n");
        if (scratchBlocked) {
            // A folder with something in it takes the database's name. It can be neither opened as
            // a file nor deleted by a plain remove, so creating the scratch database has to fail.
            // The path is relative to the working directory.
            QFile::remove(QStringLiteral("my_database.sqlite"));
            QVERIFY(QDir().mkpath(QStringLiteral("my_database.sqlite/blocked")));
        }
        // Changed after the load, so that the missing link is the only obstacle in that row.
        Global::instance()->m_connectionState = linked ? Opened : Closed;
        // Cleared so that the count below covers the click alone: one refusal gives one message.
        m_fx->prompts.messages.clear();
        click(&w, "pushButtonReadFromDriver");
        QVERIFY(!w.isReading());
        QCOMPARE(m_fx->prompts.messages.size(), 1);
        QVERIFY2(m_fx->prompts.messages.first().text.startsWith(message), qPrintable(m_fx->prompts.messages.first().text));
        // A refused start leaves no request behind; only the window's own object follows the old
        // entries.
        QCOMPARE(Global::instance()->pollList(Global::ListA), m_listA + QList<uint>{DCF_ConverterWidget::kBaudrateOD});
    }

    void failedLoadChangesNothing()
    {
        DCF_ConverterWidget w;
        load(w, "60400010\n");
        const int rows = modelOf(&w)->rowCount();
        const QString remembered = MyIniFile::readValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/DCF/cdoFilePath"));
        m_fx->prompts.files << m_fx->writeFile(QStringLiteral("bad.cdo"), "60410010\n\n604100\n");
        click(&w, "pushButtonOpenFile");
        QCOMPARE(m_fx->prompts.texts().last(), QStringLiteral("The length of 604100 in line 3 is not 8!"));
        QCOMPARE(modelOf(&w)->rowCount(), rows);
        // A list is taken whole or not at all: the good line before the bad one must not reach the
        // table either.
        QVERIFY(modelOf(&w)->findItems(QStringLiteral("60410010")).isEmpty());
        // The remembered path changes only after a successful load, so the next chooser does not
        // start from a file that was refused.
        QCOMPARE(MyIniFile::readValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/DCF/cdoFilePath")), remembered);
        // No file is queued, so the chooser returns nothing, as if the user had cancelled.
        click(&w, "pushButtonOpenFile"); // cancelled
        QCOMPARE(modelOf(&w)->rowCount(), rows);
        QCOMPARE(MyIniFile::readValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/DCF/cdoFilePath")), remembered);
    }

    // A NUL byte in an object list: both windows refuse the list naming the line; the
    // generator's table stays as it was, the converter writes no file.
    void nulByteInAListIsRefusedByBothWindows()
    {
        const QString said = QStringLiteral("Line 3 holds a NUL byte, which no text file holds: the file is not read.");
        const QByteArray list = QByteArray("60400010\n60410010\n6060") + QByteArray(1, '\0') + "008\n607A0020\n";
        DCF_ConverterWidget w;
        load(w, "60400010\n");
        const int rows = modelOf(&w)->rowCount();
        // The window already holds a good list, so the checks below can tell an untouched table
        // from an emptied one.
        load(w, list);
        QCOMPARE(m_fx->prompts.texts().last(), said);
        QCOMPARE(modelOf(&w)->rowCount(), rows);
        QVERIFY(modelOf(&w)->findItems(QStringLiteral("60410010")).isEmpty());

        ConvertDCFWidget c;
        const QString out = m_fx->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // The converter reads its paths from the two fields, so no chooser is involved here.
        c.findChild<QLineEdit *>(QStringLiteral("lineEditCDO_File"))->setText(m_fx->writeFile(QStringLiteral("nul.cdo"), list));
        c.findChild<QLineEdit *>(QStringLiteral("lineEditDCF_Folder"))->setText(out);
        click(&c, "pushButtonConvert");
        QCOMPARE(m_fx->prompts.texts().last(), said);
        // The output folder was made for this test, so any file in it would come from the refused
        // list.
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
    }

    void saveNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no suffix") << "motor" << "motor.DCF";
        QTest::newRow("DCF") << "motor.DCF" << "motor.DCF";
        // Only the upper-case suffix counts as present. A name ending in .dcf gets .DCF added
        // behind it rather than being changed.
        QTest::newRow("lower-case dcf") << "motor.dcf" << "motor.dcf.DCF";
    }
    void saveNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        DCF_ConverterWidget w;
        load(w, "60400010\n");
        m_fx->prompts.files << m_fx->filePath(chosen);
        click(&w, "pushButtonSave");
        const QByteArray text = DcfFixture::readFile(m_fx->filePath(saved));
        QVERIFY(!text.isEmpty());
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
        // The name inside the file is the one really used, with the added suffix, not the one
        // typed in the chooser.
        QVERIFY(text.contains("FileName=" + saved.toUtf8() + "\r\n"));
        QCOMPARE(m_fx->prompts.messages.last().title, QStringLiteral("Success"));
        // The folder is remembered, not the file, and it is stored under its own key apart from
        // the list's path.
        QCOMPARE(MyIniFile::readValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/DCF/dcfFolderDir")),
                 QFileInfo(m_fx->filePath(saved)).absolutePath());
    }

    // The chosen name is taken by a folder: the write cannot be put in place, so no success
    // is shown and the folder is left whole.
    void failedSaveIsReported()
    {
        DCF_ConverterWidget w;
        load(w, "60400010\n");
        const QString taken = m_fx->filePath(QStringLiteral("motor.DCF"));
        QVERIFY(QDir().mkpath(taken));
        // The file inside keeps the folder from being replaced as an empty one could be, and shows
        // afterwards that nothing in it was touched.
        m_fx->writeFile(QStringLiteral("motor.DCF/keep.txt"), "kept");
        m_fx->prompts.files << taken;
        // Counted before the click, so that an extra success message next to the error would fail
        // the test.
        const int said = m_fx->prompts.messages.size();
        click(&w, "pushButtonSave");
        QCOMPARE(m_fx->prompts.messages.size(), said + 1);
        QCOMPARE(m_fx->prompts.messages.last().title, QStringLiteral("Error"));
        QVERIFY2(m_fx->prompts.texts().last().startsWith(QStringLiteral("Failed to write the DCF file %1.\n").arg(taken)),
                 qPrintable(m_fx->prompts.texts().last()));
        QCOMPARE(DcfFixture::readFile(taken + QStringLiteral("/keep.txt")), QByteArray("kept"));
    }

    void saveAsksBeforeReplacingTheAppendedName()
    {
        DCF_ConverterWidget w;
        // Nothing is loaded yet, so the save is refused before a chooser opens; no file name is
        // queued for it.
        click(&w, "pushButtonSave");
        QCOMPARE(m_fx->prompts.texts().last(), QStringLiteral("You should load cdo file first!"));
        load(w, "60400010\n");
        const QString existing = m_fx->writeFile(QStringLiteral("motor.DCF"), "old");
        // The user picks "motor", which does not exist, so a file chooser has nothing to warn
        // about. The clash appears only once .DCF is added, and the window has to ask by itself.
        m_fx->prompts.files << m_fx->filePath(QStringLiteral("motor"));
        m_fx->prompts.answers << QMessageBox::No;
        click(&w, "pushButtonSave");
        QCOMPARE(m_fx->prompts.texts().last(), QStringLiteral("%1 already exists. Replace it?").arg(existing));
        // Answering No leaves the old bytes in place; only Yes further down lets the writer
        // replace them.
        QCOMPARE(DcfFixture::readFile(existing), QByteArray("old"));
        m_fx->prompts.files << m_fx->filePath(QStringLiteral("motor"));
        m_fx->prompts.answers << QMessageBox::Yes;
        click(&w, "pushButtonSave");
        QVERIFY(DcfFixture::readFile(existing).startsWith("[FileInfo]"));
        // Cancelled: nothing written, nothing said.
        const int said = m_fx->prompts.messages.size();
        // Both queues are used up, so this click meets a cancelled chooser.
        click(&w, "pushButtonSave");
        QCOMPARE(m_fx->prompts.messages.size(), said);
    }

    void converterChecksAndNames()
    {
        ConvertDCFWidget c;
        auto field = [&c](const char *name) { return c.findChild<QLineEdit *>(QString::fromLatin1(name)); };
        // In the order of the checks: entry i is the warning expected for inputs.at(i).
        const QStringList warnings{"Please select the CDO file!", "The CDO file is not exist!",
                                   "Please select the DCF folder!", "The DCF Output folder is not exist!"};
        const QString list = m_fx->writeFile(QStringLiteral("my.list.cdo"), "60400010\n1A000120\n20100310\n");
        const QList<QPair<QString, QString>> inputs{{QString(), QString()},
                                                    {m_fx->filePath(QStringLiteral("none.cdo")), QString()},
                                                    {list, QString()},
                                                    {list, m_fx->filePath(QStringLiteral("missing"))}};
        // Each round supplies a little more than the last and so gets one check further: no list,
        // a list that is missing, no folder, a folder that is missing.
        for (int i = 0; i < inputs.size(); ++i) {
            field("lineEditCDO_File")->setText(inputs.at(i).first);
            field("lineEditDCF_Folder")->setText(inputs.at(i).second);
            click(&c, "pushButtonConvert");
            QCOMPARE(m_fx->prompts.texts().last(), warnings.at(i));
        }
        // The rounds above stop at a warning, so no DCF file may have been written beside the
        // list.
        QVERIFY(QDir(m_fx->filePath(QString())).entryList({QStringLiteral("*.DCF")}).isEmpty());

        const QString out = m_fx->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        field("lineEditDCF_Folder")->setText(out);
        click(&c, "pushButtonConvert");
        QCOMPARE(m_fx->prompts.messages.last().title, QStringLiteral("Convert Success!"));
        // The name is the part of the list's name before its first dot, so my.list.cdo gives "my",
        // followed by the time from the fixed clock.
        QCOMPARE(c.filePath(), out + QStringLiteral("/my-09-05-07.DCF"));
        const QByteArray text = DcfFixture::readFile(c.filePath());
        QCOMPARE(StrictDcfReader::problems(text), QStringList());
        // The list does hold 20100310, but the converter writes no group for this manufacturer
        // object.
        QVERIFY(!text.contains("[2010"));

        // An unreadable list writes nothing.
        const QString bad = m_fx->writeFile(QStringLiteral("bad.cdo"), "6040001\n");
        field("lineEditCDO_File")->setText(bad);
        click(&c, "pushButtonConvert");
        QCOMPARE(m_fx->prompts.texts().last(), QStringLiteral("The length of 6040001 in line 1 is not 8!"));
        // With the clock fixed, this is the exact name a successful conversion would have used.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/bad-09-05-07.DCF")));
    }

    void converterChoosersRememberPaths()
    {
        ConvertDCFWidget c;
        const QString list = m_fx->writeFile(QStringLiteral("a.cdo"), "60400010\n");
        m_fx->prompts.files << list;
        click(&c, "pushButtonSelectCDO_File");
        QCOMPARE(MyIniFile::readValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/DCF/cdoFilePath")), list);
        // Choosing a list also fills in its folder as the output folder, so the user can convert
        // without a second choice.
        QCOMPARE(c.findChild<QLineEdit *>(QStringLiteral("lineEditDCF_Folder"))->text(), QFileInfo(list).absolutePath());
        click(&c, "pushButtonSelectDCF_Folder"); // cancelled: unchanged
        QCOMPARE(c.findChild<QLineEdit *>(QStringLiteral("lineEditDCF_Folder"))->text(), QFileInfo(list).absolutePath());
    }

    void aboutVersionAndLinks()
    {
        // Declared before the page, so it is still in place when the page is destroyed.
        UrlRecorder desktop;
        DcfAboutWidget about;
        QString shown;
        // The version dialog is modal and holds up the emit below until it closes, so the closing
        // has to be scheduled beforehand. The timer fires inside the dialog's own event loop,
        // copies the text and rejects it. If no dialog comes up, shown stays empty and the
        // comparison fails.
        QTimer::singleShot(0, this, [&shown] {
            if (QDialog *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown = d->findChild<QTextBrowser *>()->toPlainText();
                d->reject();
            }
        });
        emit about.findChild<QLabel *>(QStringLiteral("label_Version"))->linkActivated(QStringLiteral("#"));
        QCOMPARE(shown, QStringLiteral("This is Version 1.0.0"));
        // The version link is handled inside the program and must not be passed on to the desktop.
        QVERIFY(desktop.urls.isEmpty());
        emit about.findChild<QLabel *>(QStringLiteral("label_5"))->linkActivated(QStringLiteral("https://www.gnu.org/licenses/lgpl-3.0.html"));
        // One activation asks the desktop for one address; the recorder catches it, so the test
        // opens no browser.
        QCOMPARE(desktop.urls.size(), 1);
    }
};

QTEST_MAIN(TestDcfGenerator)
#include "tst_dcfgenerator.moc"
