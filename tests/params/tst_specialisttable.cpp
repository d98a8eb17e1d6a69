/*
 * Drives a specialist table, a grid of objects with a value field and a unit chooser per row,
 * through Qt Test against a fake engine and a temporary work directory. A test writes a template
 * or a saved copy, builds a table from it, feeds replies or aborts through the engine, and then
 * checks cell texts, colours, poll lists and the queue of pending writes. The tests share one
 * global state object and one engine, so init() resets the connection state, language, lists and
 * saved copies before each test. Replies reach the table with a delay, so tests wait for a text to
 * appear, and often send a second reply last to know that the earlier ones were handled. Tables
 * that need keyboard focus are placed in a host window that cleanup() destroys after the test.
 */
#include "core/apppaths.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "mainwindow/mylineedit.h"
#include "mainwindow/myreadouts.h"
#include "mainwindow/unitcombobox.h"
#include "params/dictionarywidget.h"
#include "params/opercombobox.h"
#include "params/specialisttable.h"
#include "tests/support/fakeengine.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "tests/support/typing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// The hex digits of these numbers are the row texts: 0x606000 is written in a template, and shown
// in column 0, as "606000".
const uint kMode = 0x606000;
const uint kModeDisplay = 0x606100; // read-only
const uint kTargetPos = 0x607A00;
const uint kTargetVel = 0x60FF00;   // rpm: shown as raw / 10
const uint kStatus = 0x604100;      // read-only

using Run = QList<uint>;

// Creates the parent directories first, because init() removes the whole directory of the copies
// before each test. Returns false when the file can't be opened or is written short. The file is
// closed when it goes out of scope, so a table built afterwards reads all the bytes.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Reads the display text of each row in model order, so comparing the result with a list checks
// the number of rows and their order as well as the texts.
QStringList columnTexts(const SpecialistTable &table, int column)
{
    QStringList out;
    for (int row = 0; row < table.model()->rowCount(); ++row)
        out << table.model()->index(row, column).data().toString();
    return out;
}

// Reads the palette rather than the style sheet. The table's cells carry a style sheet for
// background and border only, so the red of an error has to be looked for here.
QColor textColor(const QLineEdit *edit)
{
    return edit->palette().color(QPalette::Active, QPalette::Text);
}

// The darkest grey level a widget paints: its text where it shows black text.
int darkestGrey(QWidget *widget)
{
    // Renders the widget into an image, so the result includes what a disabled state or a style
    // does to the text and not just what the palette says. It starts at 255, white, and falls to
    // the darkest pixel found; black text on a light ground gives a value near 0.
    const QImage image = widget->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

// The contrast ratio of two colours as the readability guides define it (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance runs from 0 for black to 1 for white. Each channel is first made linear:
    // values up to 0.03928 by a division, higher ones by a power curve. Green weighs most and blue
    // least, and the three weights add up to 1.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. White
    // against black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// Lets a Run be a column of test data, as addOD_data() and returnOnModeRow_data() use it. The
// macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Run)

class TstSpecialistTable : public QObject
{
    Q_OBJECT
private:
    // Owns the directory the program is pointed at during the tests. It is created first in
    // initTestCase() and released last in cleanupTestCase(), after the override naming its path is
    // gone.
    std::unique_ptr<TestWorkDir> m_dir;
    // Held by value and handed to the global object as a plain pointer, so cleanupTestCase() has
    // to detach it before this test object is destroyed.
    FakeEngine m_engine;
    // The shared instance, not owned here. It is null until initTestCase() has run.
    Global *g = nullptr;

    // The place where a table saves its rows on closing and looks for them on opening. A file here
    // takes precedence over the template of the same name.
    QString copyPath(const QString &name) const
    {
        return QDir(AppPaths::temporaryDir()).filePath(name + QStringLiteral(".ini"));
    }
    // A template "./sys/<name>.ini" holding the given lines.
    static bool writeTemplate(const QString &name, const QByteArray &bytes)
    {
        // The path is relative, so the file lands under the current directory of the process.
        return writeFile(QStringLiteral("sys/") + name + QStringLiteral(".ini"), bytes);
    }
    // Builds a template whose keys count from 1, while the keys of a saved copy count from 0. Each
    // object is padded to six hex digits: 0x050000 becomes "050000" and not "50000". The case of
    // the digits doesn't matter to the reader, as the "lower case" row of templateRows_data()
    // shows.
    static QByteArray lines(const QString &name, const QList<uint> &ods)
    {
        QByteArray out = "[" + name.toLatin1() + "]\n";
        for (int i = 0; i < ods.size(); ++i)
            out += QByteArray::number(i + 1) + "=" + QByteArray::number(ods[i], 16).rightJustified(6, '0') + "\n";
        return out;
    }
    // Returns null when the template can't be written. The rows come from the template only as
    // long as no copy of that name exists, which init() ensures at the start of a test. The title
    // matters too: the dictionary addresses a table by its window title, so "A" answers to "A
    // Specialist" in addOD().
    std::unique_ptr<SpecialistTable> makeTable(const QString &name, const QList<uint> &ods)
    {
        if (!writeTemplate(name, lines(name, ods)))
            return nullptr;
        auto table = std::make_unique<SpecialistTable>(name);
        table->setWindowTitle(name + QStringLiteral(" Specialist"));
        return table;
    }
    // A reply as the engine gives it: the value cache first, then the relay.
    void reply(uint od, uint raw)
    {
        // The cache takes the raw value as decimal text: 1500 is stored as "1500", whatever unit
        // the row shows. Scaling is left to the row.
        g->setODValue(od, QString::number(raw));
        m_engine.reply(od, raw);
    }
    // Shows the table in an active window with the focus on the table itself (as in
    // its sub-window), so focus changes reach its cells.
    void showActive(SpecialistTable *table)
    {
        // The layout makes the host the parent of the table, although the test still owns the
        // table. This works because the test's table goes out of scope first and so leaves the
        // host, and cleanup() deletes the host only afterwards. Resetting the host while a test
        // still holds its table would delete the table twice.
        m_host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_host.get());
        layout->addWidget(table);
        m_host->show();
        m_host->activateWindow();
        // The QVERIFY and QTRY macros leave only the function they stand in. When the window
        // doesn't become active, the failure is recorded and showActive() returns, but the calling
        // test goes on.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        table->setFocus();
        QTRY_VERIFY(table->hasFocus());
    }
    // A member rather than a local, because the window must stay open after showActive() has
    // returned. cleanup() resets it even when a test fails halfway.
    std::unique_ptr<QWidget> m_host;
    // Answers the boxes of each test (a refused value is explained in one).
    std::unique_ptr<PromptRecorder> m_prompts;
    // A shown table of a position row and the mode row, the mode read as 1, its chooser
    // opened by the focus on the mode's value.
    void openModeChooser(std::unique_ptr<SpecialistTable> &table)
    {
        // The table is handed back through a parameter because the QTRY macros used here return
        // without a value, so the function must be void. Callers therefore check that the chooser
        // is really there before they use it.
        table = makeTable(QStringLiteral("M"), {kTargetPos, kMode});
        showActive(table.get());
        reply(kMode, 1);
        // The mode has to be read before the field gets the focus. The chooser then starts on the
        // entry of mode 1, which modeChooserCommits() relies on.
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(1)->text(), QStringLiteral("1"), 10000);
        table->valueEditor(1)->setFocus();
    }

private slots:
    // The order counts. The work directory must exist before its path is set as the program
    // directory, and both overrides are in place before the global object is fetched and loads its
    // language setting and the dictionary.
    void initTestCase()
    {
        qRegisterMetaType<Run>();
        m_dir = std::make_unique<TestWorkDir>(true);
        QVERIFY(m_dir->isValid());
        AppPaths::setProgramDirOverride(m_dir->path());
        Global::setLocaleNameOverride(QStringLiteral("en_US"));
        g = Global::instance();
        g->loadLanguageSetting();
        g->loadDatabase();
        // The expected names, units and access rights below come from the loaded dictionary.
        // Stopping here gives one clear failure instead of a failure in nearly every test.
        QVERIFY(g->hasOD(kMode));
        g->setSerialEngine(&m_engine);
        // Fetched once so that the subject exists before a table or a signal spy connects to it.
        MySubject::instance();
    }
    void cleanupTestCase()
    {
        // The global object outlives this test object, so it must let go of the engine, and of the
        // directory path, before either disappears.
        g->setSerialEngine(nullptr);
        AppPaths::setProgramDirOverride(QString());
        m_dir.reset();
    }
    // Qt Test calls this after each test and after each data row, also after a failure. By then
    // the tables the test owned are gone, so the host window has no table left to delete.
    void cleanup()
    {
        m_host.reset();
        m_prompts.reset();
    }
    // Runs before each test and each data row and brings the shared state back to one starting
    // point: an open link, normal mode, version checked, English names.
    void init()
    {
        m_prompts = std::make_unique<PromptRecorder>();
        // Tables save a copy on closing, and several tests reuse short names such as "R", "M" and
        // "U". A copy left from an earlier test would win over the template the next one writes.
        QDir(AppPaths::temporaryDir()).removeRecursively();
        g->m_connectionType = RS232;
        g->m_connectionState = Opened;
        g->m_protocolMode = NormalMode;
        g->m_driverScopeState = Idle;
        g->m_versionChecked = true;
        g->m_language = 1;
        // The lists, their cursors and the write queue are changed together under the lock that
        // guards them. It is held until init() ends.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_pollListA.clear();
        g->m_pollListB.clear();
        g->m_readOnceList.clear();
        g->m_pollIndexA = 0;
        g->m_pollIndexB = 0;
        g->m_writeQueue.clear();
    }

    // ---- reading templates and copies ----------------------------------------------

    void templateRows_data()
    {
        // The columns are the raw bytes of a template and the object texts expected in column 0,
        // in order. Raw bytes are used so that line ends, blanks and odd keys reach the reader
        // exactly as given.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("final line break") << QByteArray("[T]\n1=606000\n2=607A00\n") << QStringList{"606000", "607A00"};
        QTest::newRow("no final line break") << QByteArray("[T]\n1=606000\n2=607A00") << QStringList{"606000", "607A00"};
        // A "0x" prefix and blanks inside the number are dropped before it is read, so "0x6060 00"
        // gives 606000.
        QTest::newRow("prefix and blank") << QByteArray("[T]\n1=0x6060 00\n") << QStringList{"606000"};
        QTest::newRow("lower case") << QByteArray("[T]\n1=60ff00\n2=607a00\n") << QStringList{"60FF00", "607A00"};
        QTest::newRow("empty key in the middle")
            << QByteArray("[T]\n1=606000\n2=\n3=607A00\n") << QStringList{"606000", "607A00"};
        QTest::newRow("blank and comment lines")
            << QByteArray("[T]\n\n; the mode first\n1=606000\n\n2=607A00\n") << QStringList{"606000", "607A00"};
        // Sorted as text the keys would come as 1, 10, 2, which would put 604100 second. The
        // expected order 1, 2, 10 puts it last.
        QTest::newRow("keys in numeric order")
            << QByteArray("[T]\n10=604100\n2=607A00\n1=606000\n") << QStringList{"606000", "607A00", "604100"};
        QTest::newRow("object the dictionary lacks") << QByteArray("[T]\n1=7FFF00\n") << QStringList{"7FFF00"};
        QTest::newRow("not a number and other group")
            << QByteArray("[T]\n1=xyz\nname=606000\n[U]\n1=606000\n") << QStringList{};
    }
    void templateRows()
    {
        // Runs one template through the constructor, then checks each row for its fields, and
        // lastly shows and colours the table. This covers the table without rows too, which the
        // last data row produces.
        QFETCH(QByteArray, file);
        QFETCH(QStringList, rows);
        QVERIFY(writeTemplate(QStringLiteral("T"), file));
        SpecialistTable table(QStringLiteral("T"));
        QCOMPARE(columnTexts(table, 0), rows);
        // Every row is whole: an editor and a unit chooser, a name where the dictionary has one.
        for (int row = 0; row < rows.size(); ++row) {
            QVERIFY(table.valueEditor(row));
            QVERIFY(table.unitChooser(row));
            // The expected name is asked from the dictionary by the row's own object number, so
            // the check also shows that rowOD() agrees with the name beside it.
            QCOMPARE(table.model()->index(row, 1).data().toString(),
                     g->getODName(table.rowOD(row)));
        }
        table.show();
        table.updateTableColor();
    }

    // A name without a template or a copy gives an empty table, not a failed one: the four columns
    // and their headers are there, and showing it adds nothing to the poll lists.
    void missingTemplate()
    {
        SpecialistTable table(QStringLiteral("NoSuchTable"));
        QCOMPARE(table.model()->rowCount(), 0);
        QCOMPARE(table.model()->columnCount(), 4);
        QCOMPARE(table.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Value"));
        table.show();
        QVERIFY(g->pollList(Global::ListA).isEmpty());
        QVERIFY(g->pollList(Global::ListB).isEmpty());
    }

    void copyRows_data()
    {
        // Values in a copy have the form "object,unit". The third column is the unit each row's
        // chooser must show; where the copy gives none that fits, it is the default of the object,
        // rpm for 60FF00.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("units");
        QTest::newRow("units restored") << QByteArray("[C]\n0=\"606000,HEX\"\n1=\"60FF00,DEC\"\n")
                                        << QStringList{"606000", "60FF00"} << QStringList{"HEX", "DEC"};
        QTest::newRow("unknown unit keeps the default")
            << QByteArray("[C]\n0=\"60FF00,furlong\"\n") << QStringList{"60FF00"} << QStringList{"rpm"};
        // Without a comma the value has no unit part and the entry is dropped altogether. The row
        // after it moves up, so only 607A00 is left.
        QTest::newRow("value without comma skipped")
            << QByteArray("[C]\n0=606000\n1=\"607A00,HEX\"\n") << QStringList{"607A00"} << QStringList{"HEX"};
        // QSettings treats a comma outside quotes as a list separator and returns two strings,
        // "606000" and "HEX"; inside quotes it returns one string. Both spellings must give the
        // same row.
        QTest::newRow("written without quotes") << QByteArray("[C]\n0=606000,HEX\n") << QStringList{"606000"}
                                                << QStringList{"HEX"};
        QTest::newRow("empty unit keeps the default")
            << QByteArray("[C]\n0=\"60FF00,\"\n") << QStringList{"60FF00"} << QStringList{"rpm"};
        // Keys 0 and 5 give rows 0 and 1. Reading goes by the keys that exist and doesn't stop at
        // the first unused number.
        QTest::newRow("gap in the keys") << QByteArray("[C]\n0=\"606000,DEC\"\n5=\"60FF00,rpm\"\n")
                                         << QStringList{"606000", "60FF00"} << QStringList{"DEC", "rpm"};
    }
    void copyRows()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, units);
        // The copy wins over the template.
        QVERIFY(writeTemplate(QStringLiteral("C"), "[C]\n1=604100\n"));
        // The template written just before names 604100, an object found in no data row here. If
        // the table read it instead of the copy, the comparison of the rows would show it at once.
        QVERIFY(writeFile(copyPath(QStringLiteral("C")), file));
        SpecialistTable table(QStringLiteral("C"));
        QCOMPARE(columnTexts(table, 0), rows);
        QStringList got;
        for (int row = 0; row < table.model()->rowCount(); ++row)
            got << table.unitChooser(row)->currentText();
        QCOMPARE(got, units);
    }

    // Copies are files a workspace can write: nothing in them may crash the table or
    // make it build without end.
    void hostileCopies_data()
    {
        // Each data row is one way to fill a copy with something no table would save: far too many
        // entries, keys and values of the wrong form, and plain binary data.
        QTest::addColumn<QByteArray>("file");
        // 100,000 well-formed entries. Only the cap kMaxRows keeps the table from growing a row
        // for each of them.
        QByteArray many = "[H]\n";
        for (int i = 0; i < 100000; ++i)
            many += QByteArray::number(i) + "=\"606000,DEC\"\n";
        QByteArray binary("[H]\n0=");
        // 37 is odd, so i * 37 modulo 256 runs through all 256 byte values before it repeats. 4096
        // bytes therefore hold each value 16 times, zero bytes, quotes and line breaks included.
        for (int i = 0; i < 4096; ++i)
            binary += char((i * 37) & 0xFF);
        QTest::newRow("100,000 keys") << many;
        // Covers a key that is no number, a negative key, a value with letters outside the hex
        // digits, an entry of nothing but a comma, and 1FFFFFFFFF, which needs 37 bits and so
        // doesn't fit a 32-bit object number.
        QTest::newRow("non-hex keys and values")
            << QByteArray("[H]\nzz=\"606000,DEC\"\n-1=\"606000,DEC\"\n0=\"GHIJ,DEC\"\n1=\",\"\n2=\"1FFFFFFFFF,DEC\"\n");
        QTest::newRow("binary bytes") << binary;
    }
    void hostileCopies()
    {
        QFETCH(QByteArray, file);
        QVERIFY(writeFile(copyPath(QStringLiteral("H")), file));
        SpecialistTable table(QStringLiteral("H"));
        // How many rows survive is left open. What must hold is the upper bound, and that each row
        // which was made has both its fields.
        QVERIFY(table.model()->rowCount() <= SpecialistTable::kMaxRows);
        for (int row = 0; row < table.model()->rowCount(); ++row)
            QVERIFY(table.valueEditor(row) && table.unitChooser(row));
        // Showing and closing takes the rows through polling and saving as well, so an odd entry
        // that got past the reader would still come up here.
        table.show();
        table.close();
    }

    // Follows a unit change through the whole cycle: saved on closing, found in the file, and read
    // back by a second table of the same name.
    void closeWritesCopyAndReopenReadsIt()
    {
        {
            // The inner block destroys the first table before the file is examined, so what is
            // read below was written by closing it and not by a table still alive.
            auto table = makeTable(QStringLiteral("BasicOperation"), {kMode, kTargetVel});
            QVERIFY(table);
            table->show();
            table->unitChooser(1)->setCurrentText(QStringLiteral("DEC"));
            table->close();
        }
        {
            // The copy counts its keys from 0, one less than the template. Row 0 was never touched
            // and is saved with its default unit, DEC, while row 1 is saved with the unit chosen
            // above.
            QSettings copy(copyPath(QStringLiteral("BasicOperation")), QSettings::IniFormat);
            QCOMPARE(copy.value(QStringLiteral("BasicOperation/0")).toString(), QStringLiteral("606000,DEC"));
            QCOMPARE(copy.value(QStringLiteral("BasicOperation/1")).toString(), QStringLiteral("60FF00,DEC"));
        }
        // The raw bytes are read as well because QSettings takes off the quotes. Only the file
        // itself shows that the value was stored as one quoted string.
        QFile raw(copyPath(QStringLiteral("BasicOperation")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(raw.readAll().contains("0=\"606000,DEC\""));
        // The template changes; the next opening reads the copy all the same.
        QVERIFY(writeTemplate(QStringLiteral("BasicOperation"), lines(QStringLiteral("BasicOperation"), {kStatus})));
        SpecialistTable again(QStringLiteral("BasicOperation"));
        // Had the template been read, the table would hold the single row 604100 written just
        // above.
        QCOMPARE(columnTexts(again, 0), (QStringList{"606000", "60FF00"}));
        QCOMPARE(again.unitChooser(1)->currentText(), QStringLiteral("DEC"));
    }

    // An object the dictionary lacks keeps its row through a save.
    void unknownObjectSurvivesSave()
    {
        {
            auto table = makeTable(QStringLiteral("U"), {0x7FFF00, kMode});
            table->close();
        }
        SpecialistTable again(QStringLiteral("U"));
        QCOMPARE(columnTexts(again, 0), (QStringList{"7FFF00", "606000"}));
    }

    // ---- poll lists -----------------------------------------------------------------

    void pollRuns_data()
    {
        // Each letter is one call on the same table, and the second column says whether its
        // objects must be in the poll lists after the last call.
        QTest::addColumn<QString>("steps"); // s = show, h = hide
        QTest::addColumn<bool>("present");
        QTest::newRow("show") << "s" << true;
        QTest::newRow("show twice") << "ss" << true;
        QTest::newRow("show hide") << "sh" << false;
        QTest::newRow("show hide show") << "shs" << true;
        // Showing is not counted: two calls of show() are undone by a single hide().
        QTest::newRow("show show hide") << "ssh" << false;
        QTest::newRow("hide without show") << "h" << false;
    }
    void pollRuns()
    {
        // Starts from lists that already hold entries of other windows, so a table that cleared or
        // rebuilt a list instead of adding and removing its own run would be noticed.
        QFETCH(QString, steps);
        QFETCH(bool, present);
        {
            // Other windows' entries before and after.
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListA = {0x260100, 0x260200};
            g->m_pollListB = {0x100A00};
            g->m_readOnceList = {0x100800};
        }
        auto table = makeTable(QStringLiteral("P"), {kMode, kModeDisplay, kTargetPos, kStatus});
        // The rows mix both kinds on purpose. From 606000, 606100, 607A00, 604100 the read-only
        // objects 606100 and 604100 go to list A, and the writable 606000 and 607A00 go to list B,
        // each run in row order.
        const Run readOnly{kModeDisplay, kStatus};
        const Run writable{kMode, kTargetPos};
        for (const QChar step : steps) {
            if (step == QLatin1Char('s'))
                table->show();
            else
                table->hide();
        }
        if (present) {
            QCOMPARE(g->pollList(Global::ListA), (Run{0x260100, 0x260200} + readOnly));
            QCOMPARE(g->pollList(Global::ListB), (Run{0x100A00} + writable));
            // The read-once list takes both runs behind its own entry, the read-only run first. It
            // doesn't follow the order of the rows.
            QCOMPARE(g->pollList(Global::ReadOnce), (Run{0x100800} + readOnly + writable));
            // The engine reads the element after the cursor: the table's first object.
            QCOMPARE(g->pollCursor(Global::ListA), 1);
            // List B had one foreign entry at index 0, so a cursor of 0 makes index 1, object
            // 606000, the next one read. In list A, with two foreign entries, the cursor is 1 and
            // index 2, object 606100, comes next.
            QCOMPARE(g->pollCursor(Global::ListB), 0);
        } else {
            QCOMPARE(g->pollList(Global::ListA), (Run{0x260100, 0x260200}));
            QCOMPARE(g->pollList(Global::ListB), (Run{0x100A00}));
            QCOMPARE(g->pollList(Global::ReadOnce), (Run{0x100800}));
        }
        // Destroying a table that is still shown must take its run out as hiding does, or the
        // engine would go on polling for a window that is gone.
        table.reset();
        QCOMPARE(g->pollList(Global::ListA), (Run{0x260100, 0x260200}));
    }

    // A run another window already keeps stays when this table hides.
    void sharedRunStaysWithItsOwner()
    {
        // Both tables hold only the same object. The first one shown puts it into the list, the
        // second finds it there and adds nothing, so hiding the second must not remove it. It goes
        // when the first hides.
        auto first = makeTable(QStringLiteral("S1"), {kTargetPos});
        auto second = makeTable(QStringLiteral("S2"), {kTargetPos});
        first->show();
        second->show();
        second->hide();
        QCOMPARE(g->pollList(Global::ListB), (Run{kTargetPos}));
        first->hide();
        QVERIFY(g->pollList(Global::ListB).isEmpty());
    }

    // ---- replies --------------------------------------------------------------------

    void replyGate_data()
    {
        // The first three columns are the global state when the replies arrive, the last says
        // whether the values may reach the cells.
        QTest::addColumn<bool>("versionChecked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("scopeState");
        QTest::addColumn<bool>("shown");
        QTest::newRow("normal") << true << int(NormalMode) << int(Idle) << true;
        QTest::newRow("version not read") << false << int(NormalMode) << int(Idle) << false;
        // In the driver scope mode the scope state decides: replies are dropped in Read60 and
        // shown in ReadWrite. The PC scope mode lets them through like the normal mode.
        QTest::newRow("scope upload") << true << int(DriverScopeMode) << int(Read60) << false;
        QTest::newRow("scope upload read-write") << true << int(DriverScopeMode) << int(ReadWrite) << true;
        QTest::newRow("pc scope") << true << int(PcScopeMode) << int(Idle) << true;
    }
    void replyGate()
    {
        QFETCH(bool, versionChecked);
        QFETCH(int, mode);
        QFETCH(int, scopeState);
        QFETCH(bool, shown);
        auto table = makeTable(QStringLiteral("R"), {kStatus, kTargetVel});
        table->show();
        // The state is changed after the table is shown, so it is the handling of the reply that
        // is tested and not the opening of the table.
        g->m_versionChecked = versionChecked;
        g->m_protocolMode = mode;
        g->m_driverScopeState = scopeState;
        // The spy counts the signal whether or not the table uses the value. That gives the cases
        // where nothing may be shown something to wait for.
        QSignalSpy spy(MySubject::instance(), &MySubject::updateData);
        reply(kStatus, 0x1234);
        reply(kTargetVel, 1500);
        // The table's slot runs before the spy's: both replies have been handled.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 10000);
        // Status 0x1234 is shown as four hex digits. 1500 raw is 150 in rpm, the default unit of
        // the second row.
        QCOMPARE(table->valueEditor(0)->text(), shown ? QStringLiteral("1234") : QString());
        QCOMPARE(table->valueEditor(1)->text(), shown ? QStringLiteral("150") : QString());
    }

    void replyInRowUnit_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rpm") << "rpm" << "150";
        QTest::newRow("DEC") << "DEC" << "1500";
        // 1500 raw is 150 rpm, and 150 turns a minute are 150 / 60 = 2.5 turns a second, shown
        // with two decimals. In HEX the same 1500 is 5DC, padded to the eight digits of a 32-bit
        // object.
        QTest::newRow("r/s") << "r/s" << "2.50";
        QTest::newRow("HEX") << "HEX" << "000005DC";
    }
    void replyInRowUnit()
    {
        QFETCH(QString, unit);
        QFETCH(QString, shown);
        auto table = makeTable(QStringLiteral("R"), {kTargetVel});
        table->show();
        table->unitChooser(0)->setCurrentText(unit);
        // Confirms that the chooser took the unit before a reply is rendered in it.
        QCOMPARE(table->unitChooser(0)->currentText(), unit);
        reply(kTargetVel, 1500);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), shown, 10000);
    }

    // An abort puts the name of the error into the value cell in red, and the next good reading
    // replaces both the text and the colour.
    void abortRedThenBlack()
    {
        auto table = makeTable(QStringLiteral("R"), {kTargetVel});
        showActive(table.get());
        m_engine.abort(kTargetVel, 0x06020000);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("Invalid_Index"), 10000);
        QCOMPARE(textColor(table->valueEditor(0)), QColor(Qt::red));
        // Focus in and out restyles the cell; the error stays red.
        table->valueEditor(0)->setFocus();
        QTRY_VERIFY(table->valueEditor(0)->hasFocus());
        table->setFocus();
        QTRY_VERIFY(table->hasFocus());
        // The style sheet of this cell names no colour, so the red checked next must come from the
        // palette and has to survive each new style sheet the focus change sets.
        QCOMPARE(table->valueEditor(0)->styleSheet(), QStringLiteral("border:0px"));
        QCOMPARE(textColor(table->valueEditor(0)), QColor(Qt::red));
        // A raw value of 20 is 2 rpm.
        reply(kTargetVel, 20);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("2"), 10000);
        QCOMPARE(textColor(table->valueEditor(0)), QColor(Qt::black));
    }

    // A reply for the row being edited must not overwrite what the user has typed so far.
    void typingIsKept()
    {
        auto table = makeTable(QStringLiteral("R"), {kStatus, kTargetVel});
        showActive(table.get());
        MyLineEdit *editor = table->valueEditor(1);
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        editor->setText(QStringLiteral("12"));
        reply(kTargetVel, 1500);
        // The status reply is sent second. Once its row shows "0007", the velocity reply sent
        // before it has been handled too, so the unchanged "12" means that it was held back and
        // not that it was still on its way.
        reply(kStatus, 7);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("0007"), 10000);
        QCOMPARE(editor->text(), QStringLiteral("12"));
    }

    // When an object stands in two rows, only the first one follows its replies. Other tests
    // depend on this when they keep an object from appearing earlier in the table.
    void onlyFirstRowOfAnObject()
    {
        auto table = makeTable(QStringLiteral("R"), {kTargetVel, kStatus, kTargetVel});
        table->show();
        reply(kTargetVel, 1500);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("150"), 10000);
        QCOMPARE(table->valueEditor(2)->text(), QString());
    }

    // The unit is changed without a further reply, and the new text is expected at once. The row
    // must therefore work from the last raw value, 1500, and not from the rounded text in the
    // cell.
    void unitChangeRendersLastValue()
    {
        auto table = makeTable(QStringLiteral("R"), {kTargetVel});
        table->show();
        reply(kTargetVel, 1500);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("150"), 10000);
        table->unitChooser(0)->setCurrentText(QStringLiteral("DEC"));
        QCOMPARE(table->valueEditor(0)->text(), QStringLiteral("1500"));
    }

    // ---- editing --------------------------------------------------------------------

    void returnWritesInTheRowUnit_data()
    {
        // The columns are the row's unit, the text typed, whether a write must be queued and with
        // which raw value, and the message expected when the text is refused.
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<QString>("told"); // the reason shown for a refused value
        const QString object = QStringLiteral("Target Velocity (60FF00)");
        QTest::newRow("rpm") << "rpm" << "150" << true << 1500u << "";
        // -2 is sent as a 32-bit two's complement, which is 0xFFFFFFFE.
        QTest::newRow("DEC") << "DEC" << "-2" << true << 0xFFFFFFFEu << "";
        QTest::newRow("HEX") << "HEX" << "1F" << true << 0x1Fu << "";
        QTest::newRow("word in rpm") << "rpm" << "abc" << false << 0u << object + ": \"abc\" is not a number.";
        QTest::newRow("word in DEC") << "DEC" << "abc" << false << 0u << object + ": \"abc\" is not a whole number.";
        // Empty and blank input is no error. Nothing is written, the old value returns, and no
        // message appears.
        QTest::newRow("empty") << "DEC" << "" << false << 0u << "";
        QTest::newRow("blank") << "rpm" << "   " << false << 0u << "";
        // The limit is checked after scaling: 214748364.7 rpm is 2147483647 raw, the highest
        // signed 32-bit value, and is accepted. One tenth more gives 2147483648 and is refused.
        QTest::newRow("rpm at the top") << "rpm" << "214748364.7" << true << 0x7FFFFFFFu << "";
        QTest::newRow("rpm past the top")
            << "rpm" << "214748364.8" << false << 0u
            << object + ": 214748364.8 rpm is out of range. The object takes -214748364.8 to 214748364.7 rpm.";
        QTest::newRow("DEC beyond 32 bits")
            << "DEC" << "99999999999" << false << 0u
            << object + ": 99999999999 DEC is out of range. The object takes -2147483648 to 2147483647 DEC.";
        // In HEX the input is a bit pattern, so the range runs from 0 to FFFFFFFF without a sign.
        // 100000000 is the first value past it.
        QTest::newRow("HEX too wide") << "HEX" << "100000000" << false << 0u
                                      << object + ": 100000000 HEX is out of range. The object takes 00000000 to "
                                                  "FFFFFFFF HEX.";
    }
    void returnWritesInTheRowUnit()
    {
        QFETCH(QString, unit);
        QFETCH(QString, typed);
        QFETCH(bool, queued);
        QFETCH(quint32, raw);
        QFETCH(QString, told);
        auto table = makeTable(QStringLiteral("E"), {kTargetVel});
        table->show();
        table->unitChooser(0)->setCurrentText(unit);
        // Gives the row a known value to fall back on. Raw 40 shows as "4" in rpm, "40" in DEC and
        // "00000028" in HEX, so the text is kept in "before" rather than spelled out.
        reply(kTargetVel, 40);
        QTRY_VERIFY_WITH_TIMEOUT(!table->valueEditor(0)->text().isEmpty(), 10000);
        const QString before = table->valueEditor(0)->text();
        MyLineEdit *editor = table->valueEditor(0);
        editor->setFocus();
        typeOver(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The fake engine sends nothing by itself here, so a committed value stays in the queue
        // and can be examined.
        const auto writes = g->pendingWrites();
        if (queued) {
            QCOMPARE(writes.size(), 1);
            QCOMPARE(writes.first().first, kTargetVel);
            QCOMPARE(writes.first().second, raw);
        } else {
            QVERIFY(writes.isEmpty());
            // The refused text gives way to the last value read.
            QCOMPARE(editor->text(), before);
        }
        // Return ends the editing in either case: the field gives up the focus after a write as
        // well as after a refusal.
        QVERIFY(!editor->hasFocus());
        // A refused value is explained; nothing typed needs no words.
        QCOMPARE(m_prompts->texts(), told.isEmpty() ? QStringList() : QStringList{told});
        if (!told.isEmpty())
            QCOMPARE(m_prompts->messages.first().kind, Prompt::Warning);
    }

    // A new link drops the write still queued: the row shows the last value read again,
    // not the value that never reached the drive.
    void droppedWriteShowsLastValueRead()
    {
        // The second row is a control: it has no pending write, and the new link must leave its
        // text as it is.
        auto table = makeTable(QStringLiteral("E"), {kTargetPos, kTargetVel});
        table->show();
        reply(kTargetVel, 40);
        reply(kTargetPos, 7);
        MyLineEdit *editor = table->valueEditor(1);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->text().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!table->valueEditor(0)->text().isEmpty(), 10000);
        const QString before = editor->text();
        const QString other = table->valueEditor(0)->text();
        editor->setFocus();
        typeOver(editor, QStringLiteral("150"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The write is queued and the cell already shows the typed 150, although no reply has
        // confirmed it.
        QCOMPARE(g->pendingWrites().size(), 1);
        QCOMPARE(editor->text(), QStringLiteral("150"));
        // Starting a session empties the write queue, and the row must fall back at the same
        // moment. The check below therefore doesn't wait.
        g->beginLinkSession();
        QVERIFY(g->pendingWrites().isEmpty());
        QCOMPARE(editor->text(), before);
        QCOMPARE(table->valueEditor(0)->text(), other);
    }

    // The Return that commits does not reopen the editor; the next one does.
    void returnReopensOnlyAfterCommit()
    {
        // Return has two meanings: in the field it commits, on the table it opens the field of the
        // current row. The same key press must not do both.
        auto table = makeTable(QStringLiteral("E"), {kTargetPos, kTargetVel});
        showActive(table.get());
        MyLineEdit *editor = table->valueEditor(1);
        // Making the value cell, column 2, current is enough to move the focus into its field.
        table->setCurrentIndex(table->model()->index(1, 2));
        QTRY_VERIFY(editor->hasFocus());
        typeOver(editor, QStringLiteral("10"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(g->pendingWrites().size(), 1);
        // After the commit the focus goes back to the table. Waiting for it gives a key press that
        // was passed on by mistake the time to open the field again.
        QTRY_VERIFY(table->hasFocus());
        QVERIFY(!editor->hasFocus());
        QTest::keyClick(table.get(), Qt::Key_Return);
        QVERIFY(editor->hasFocus());
        // Opening the field again queues nothing: the one write is still that of the first Return.
        QCOMPARE(g->pendingWrites().size(), 1);
    }

    // Tries both ways a write could start on a read-only row: Return inside the field, and Return
    // on the table with the value cell current.
    void readOnlyRowsNeverWrite()
    {
        auto table = makeTable(QStringLiteral("E"), {kStatus});
        table->show();
        MyLineEdit *editor = table->valueEditor(0);
        QVERIFY(editor->isReadOnly());
        // setText() works on a read-only field, since that flag only stops the user. The field
        // thus holds a text that could be written if Return were obeyed.
        editor->setText(QStringLiteral("5"));
        QTest::keyClick(editor, Qt::Key_Return);
        table->setCurrentIndex(table->model()->index(0, 2));
        QTest::keyClick(table.get(), Qt::Key_Return);
        QVERIFY(g->pendingWrites().isEmpty());
        QCOMPARE(table->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::gray));
    }

    void modeChooserCommits_data()
    {
        // The columns are the entry, whether it is typed or picked from the list, the text the
        // cell must show afterwards, whether a write is queued, and the message for a refusal.
        // Each refused case ends on "1", the mode that was read before.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("told"); // the reason shown for a refused value
        const QString object = QStringLiteral("Modes of Operation (606000)");
        const QString unlisted = QStringLiteral(" is not one of the listed modes. Nothing was written.");
        // Only the number before the colon is written and shown, so "8:CSP" leaves "8" in the
        // cell. The negative entry checks that the sign is kept.
        QTest::newRow("8:CSP chosen") << "8:CSP" << false << "8" << true << "";
        QTest::newRow("-4 chosen") << "-4:Pulse train Control" << false << "-4" << true << "";
        QTest::newRow("typed 3") << "3" << true << "3" << true << "";
        QTest::newRow("typed 10") << "10" << true << "10" << true << "";
        QTest::newRow("typed 3:Speed Control") << "3:Speed Control" << true << "3" << true << "";
        // A number the object takes but the list does not offer is no mode to choose.
        QTest::newRow("typed 77") << "77" << true << "1" << false << object + ": 77" + unlisted;
        // -128 and 127 are the ends of the signed 8-bit range, and -129 and 128 lie just outside
        // it. All four are refused with the same words, because the list of modes decides and not
        // the range.
        QTest::newRow("typed -128") << "-128" << true << "1" << false << object + ": -128" + unlisted;
        QTest::newRow("typed 127") << "127" << true << "1" << false << object + ": 127" + unlisted;
        QTest::newRow("typed 0") << "0" << true << "1" << false << object + ": 0" + unlisted;
        QTest::newRow("typed 128") << "128" << true << "1" << false << object + ": 128" + unlisted;
        QTest::newRow("typed -129") << "-129" << true << "1" << false << object + ": -129" + unlisted;
        QTest::newRow("typed word") << "abc" << true << "1" << false << object + ": abc" + unlisted;
        // With nothing in front of the colon there is no number, and the entry is treated like an
        // empty one: no write and no message.
        QTest::newRow("typed :x") << ":x" << true << "1" << false << "";
        QTest::newRow("typed nothing") << "" << true << "1" << false << "";
        QTest::newRow("typed 300") << "300" << true << "1" << false << object + ": 300" + unlisted;
    }
    void modeChooserCommits()
    {
        QFETCH(QString, entry);
        QFETCH(bool, typed);
        QFETCH(QString, shown);
        QFETCH(bool, queued);
        QFETCH(QString, told);
        std::unique_ptr<SpecialistTable> table;
        openModeChooser(table);
        OperComboBox *box = table ? table->modeChooser() : nullptr;
        QVERIFY(box);
        QCOMPARE(box->count(), 10);
        // The chooser opens on the mode last read, with its full text and not just the number.
        QCOMPARE(box->currentText(), QStringLiteral("1:Position Control"));
        if (typed) {
            box->lineEdit()->setText(entry);
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        } else {
            // The index comes from the text, so the test doesn't depend on the order of the list.
            // The signal is emitted by hand because setting the index from code doesn't emit
            // activated().
            const int index = box->findText(entry);
            QVERIFY(index >= 0);
            emit box->activated(index);
        }
        // A commit closes the chooser and puts a new value field into the cell. valueEditor(1) is
        // asked for again below because the field from before the choice is gone.
        QTRY_VERIFY(!table->modeChooser());
        QCOMPARE(table->valueEditor(1)->text(), shown);
        const auto writes = g->pendingWrites();
        if (queued) {
            QCOMPARE(writes.size(), 1);
            QCOMPARE(writes.first().first, kMode);
            // Both sides are cut to 8 bits before comparing. -4 then matches whether the queue
            // holds it as 0xFC or extended to 0xFFFFFFFC.
            QCOMPARE(qint8(writes.first().second), qint8(shown.toInt()));
        } else {
            QVERIFY(writes.isEmpty());
        }
        QCOMPARE(m_prompts->texts(), told.isEmpty() ? QStringList() : QStringList{told});
        // The new editor opens the chooser again.
        table->valueEditor(1)->setFocus();
        // The field that replaced the chooser must be connected like the first one, otherwise the
        // mode could be changed only once per table.
        QVERIFY(table->modeChooser());
    }

    // A wheel turn or an arrow key over an ordinary combo box changes its entry. Here that could
    // change the drive's mode by accident, so neither may move the selection.
    void modeChooserIgnoresWheelAndArrows()
    {
        auto table = makeTable(QStringLiteral("M"), {kMode, kTargetPos});
        showActive(table.get());
        table->valueEditor(0)->setFocus();
        OperComboBox *box = table->modeChooser();
        QVERIFY(box);
        // Entry 3 of the list has neighbours on both sides, so a step up or down would both be
        // seen. Setting the index from code commits nothing.
        box->setCurrentIndex(3);
        const QString before = box->currentText();
        // A vertical angle of -120 is one notch of a common wheel, turned towards the user. The
        // event is sent straight to the box and needs no pointer over it.
        QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Up);
        // The box is editable and its line edit normally holds the keyboard focus, so the key is
        // tried there as well as on the box itself.
        QTest::keyClick(box->lineEdit(), Qt::Key_Down);
        QCOMPARE(box->currentText(), before);
        QVERIFY(g->pendingWrites().isEmpty());
    }

    // While the chooser is open a reply for the mode leaves it alone; a reply closes it
    // once the cursor left the mode cell.
    void modeReplyWhileChooserOpen()
    {
        // What counts is whether the table's current cell is still the mode cell when a reply
        // arrives.
        auto table = makeTable(QStringLiteral("M"), {kTargetPos, kMode});
        showActive(table.get());
        table->valueEditor(1)->setFocus();
        QVERIFY(table->modeChooser());
        reply(kMode, 6);
        // A chooser that stays open gives no change to wait for, so a fixed time lets the reply
        // arrive before the check.
        QTest::qWait(50);
        QVERIFY(table->modeChooser()); // the user is choosing: untouched
        // Moving the cursor alone isn't expected to close the chooser. The next reply for the mode
        // does that, and its value 6 then shows in the new field.
        table->setCurrentIndex(table->model()->index(0, 0));
        reply(kMode, 6);
        QTRY_VERIFY_WITH_TIMEOUT(!table->modeChooser(), 10000);
        QCOMPARE(table->valueEditor(1)->text(), QStringLiteral("6"));
    }

    // However the choice is committed, the mode row follows the drive again at once: a
    // refused write shows its abort in red, a later reading shows the drive's mode.
    void modeRepliesAfterChoice_data()
    {
        // Picking with the mouse and typing with Return end the choice in different ways.
        // Afterwards the row has to behave the same.
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("picked with the mouse") << true;
        QTest::newRow("typed and Return") << false;
    }
    void modeRepliesAfterChoice()
    {
        QFETCH(bool, byMouse);
        std::unique_ptr<SpecialistTable> table;
        openModeChooser(table);
        OperComboBox *box = table ? table->modeChooser() : nullptr;
        QVERIFY(box);
        if (byMouse) {
            box->showPopup();
            QAbstractItemView *list = box->view();
            QTRY_VERIFY(list->isVisible());
            // The entry is found by its text and clicked in the middle of its rectangle, in the
            // coordinates of the list's viewport.
            const QRect item = list->visualRect(list->model()->index(box->findText(QStringLiteral("8:CSP")), 0));
            // The pointer is moved onto the entry before the click, as a user would do it, so that
            // the popup highlights the entry the click then picks.
            QTest::mouseMove(list->viewport(), item.center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        } else {
            box->lineEdit()->setText(QStringLiteral("8"));
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        }
        QTRY_VERIFY(!table->modeChooser());
        QCOMPARE(table->valueEditor(1)->text(), QStringLiteral("8"));
        // One choice, one write: the mouse path must not queue a second write when the popup
        // closes.
        QCOMPARE(g->pendingWrites().size(), 1);
        QCOMPARE(g->pendingWrites().first().first, kMode);

        // The refusal comes as the answer to the write and not to a read. It still has to appear
        // in the mode cell, in place of the chosen 8.
        m_engine.writeReply(kMode, 0x06090031, false);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(1)->text(), QStringLiteral("Too_High_Value"), 10000);
        QCOMPARE(textColor(table->valueEditor(1)), QColor(Qt::red));
        // The drive still reports mode 1, and this reading takes away both the error text and the
        // red.
        reply(kMode, 1);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(1)->text(), QStringLiteral("1"), 10000);
        QCOMPARE(textColor(table->valueEditor(1)), QColor(Qt::black));
    }

    void greyedUntilReadAgain_data()
    {
        // The two flags give four cases. Losing the link and closing it reach the table in
        // different ways, and the mode cell holds either a field or an open chooser at that
        // moment.
        QTest::addColumn<bool>("lost");     // lost (supervision) or closed by the user
        QTest::addColumn<bool>("choosing"); // the mode chooser open when the link goes
        QTest::newRow("link lost") << true << false;
        QTest::newRow("link closed") << false << false;
        QTest::newRow("link lost while choosing the mode") << true << true;
        QTest::newRow("link closed while choosing the mode") << false << true;
    }
    // Without a link the values keep showing in a greyed look; each row looks current
    // again once its own object is read.
    void greyedUntilReadAgain()
    {
        QFETCH(bool, lost);
        QFETCH(bool, choosing);
        auto table = makeTable(QStringLiteral("G"), {kTargetVel, kStatus, kMode});
        showActive(table.get());
        // Looks the widget up again at each call. The mode cell changes between a field and a
        // chooser during the test, so a pointer kept from the start would go stale.
        const auto cell = [&table](int row) { return table->indexWidget(table->model()->index(row, 2)); };
        // The writable row was red once (a refused read) and black again.
        m_engine.abort(kTargetVel, 0x06020000);
        reply(kTargetVel, 1500);
        reply(kStatus, 0x1234);
        reply(kMode, 1);
        // The mode's reply was sent last, so the two rows above have their values once it shows.
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(2)->text(), QStringLiteral("1"), 10000);
        QCOMPARE(table->valueEditor(0)->text(), QStringLiteral("150"));
        QCOMPARE(table->valueEditor(1)->text(), QStringLiteral("1234"));
        // A choice puts a new editor into the mode cell; it may be open again when the link goes.
        table->on_operModeClicked();
        QVERIFY(table->modeChooser());
        // A choice is made first so that the mode cell holds a replacement field. The greyed look
        // has to reach that one and not only the fields made at the start.
        emit table->modeChooser()->activated(table->modeChooser()->findText(QStringLiteral("8:CSP")));
        QCOMPARE(table->valueEditor(2)->text(), QStringLiteral("8"));
        if (choosing) {
            table->on_operModeClicked();
            QVERIFY(table->modeChooser());
        }
        for (int row = 0; row < 3; ++row)
            QVERIFY(cell(row)->isEnabled());
        // The ink is measured while the values are current and serves as the reference for the
        // greyed and the restored look further down.
        const int velocityInk = darkestGrey(table->valueEditor(0));
        const int statusInk = darkestGrey(table->valueEditor(1));

        // A lost link is announced by the global signal, a closed one through the slot
        // dealConnect. The state is set first in both cases, because the table may look at it
        // while it reacts.
        if (lost) {
            g->m_connectionState = Offline;
            emit g->sigDisconnected();
        } else {
            g->m_connectionState = Closed;
            // Calling the slot by name works even where it isn't public. The check on the result
            // catches a renamed slot, which would otherwise only leave a warning.
            QVERIFY(QMetaObject::invokeMethod(table.get(), "dealConnect"));
        }
        for (int row = 0; row < 3; ++row)
            QVERIFY2(!cell(row)->isEnabled(), qPrintable(QString::number(row)));
        QCOMPARE(table->valueEditor(0)->text(), QStringLiteral("150"));
        QCOMPARE(table->valueEditor(1)->text(), QStringLiteral("1234"));
        // An open chooser stays open, and its picked entry stays too, when the link goes.
        if (choosing)
            QCOMPARE(table->modeChooser()->currentText(), QStringLiteral("8:CSP"));
        else
            QCOMPARE(table->valueEditor(2)->text(), QStringLiteral("8"));
        // The text itself is greyed, the read-only row's too.
        QVERIFY2(darkestGrey(table->valueEditor(0)) > velocityInk + 60, "writable row not greyed");
        // On the scale of 0 to 255 the darkest pixel must have become lighter by more than 60.
        // Text of ink 10, for example, has to end above 70, which ordinary differences in drawing
        // don't reach.
        QVERIFY2(darkestGrey(table->valueEditor(1)) > statusInk + 60, "read-only row not greyed");

        // Open again: nothing is current until it is read; a refused read is the drive's
        // answer, shown in red.
        g->m_connectionState = Opened;
        QVERIFY(QMetaObject::invokeMethod(table.get(), "dealConnect"));
        // An open link alone doesn't make old values current, so the row stays greyed until an
        // answer for its own object arrives.
        QVERIFY(!cell(0)->isEnabled());
        m_engine.abort(kTargetVel, 0x06020000);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("Invalid_Index"), 10000);
        QVERIFY(cell(0)->isEnabled());
        QCOMPARE(textColor(table->valueEditor(0)), QColor(Qt::red));
        // The answer for the velocity object frees its own row only. The status row has not been
        // read since the link came back.
        QVERIFY(!cell(1)->isEnabled());
        reply(kTargetVel, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("200"), 10000);
        QVERIFY(cell(0)->isEnabled());
        // A margin of 20 is left because the cell now shows 200 instead of 150, and the darkest
        // pixel of other digits may differ a little.
        QVERIFY(darkestGrey(table->valueEditor(0)) <= velocityInk + 20);
        QVERIFY(!cell(1)->isEnabled());
        QVERIFY(!cell(2)->isEnabled());
        // Only the enabled look is checked for this row, because the cell may hold the field or
        // the chooser, depending on the case.
        reply(kMode, 3);
        QTRY_VERIFY_WITH_TIMEOUT(cell(2)->isEnabled(), 10000);
        QVERIFY(!cell(1)->isEnabled());
        reply(kStatus, 0x4321);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(1)->text(), QStringLiteral("4321"), 10000);
        QVERIFY(cell(1)->isEnabled());
    }

    // A value no longer read looks stale, and only looks it: the cell stays in service, takes
    // the focus and what is typed (shown plain), and Return writes it; the next reply makes
    // the value current again.
    void staleValueStaysInService()
    {
        // Shortens the time after which a value counts as stale, so that the test needn't wait for
        // the usual span.
        MyReadOuts::setStaleOverride(300);
        // The override is global. The guard sets it back to 0 on each way out, also when a failed
        // check returns early, so that later tests aren't affected.
        const auto restore = qScopeGuard([] { MyReadOuts::setStaleOverride(0); });
        auto table = makeTable(QStringLiteral("S"), {kTargetVel, kStatus});
        showActive(table.get());
        reply(kTargetVel, 1500);
        reply(kStatus, 7);
        MyLineEdit *editor = table->valueEditor(0);
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), QStringLiteral("150"), 10000);
        // Taken as soon as the value shows, before it goes stale. The typed text and the refreshed
        // value are compared with this colour later.
        const QColor current = textColor(editor);
        QTRY_VERIFY_WITH_TIMEOUT(MyReadOuts::looksStale(editor), 10000);
        QVERIFY(MyReadOuts::looksStale(table->valueEditor(1)));
        // This is what sets a stale cell apart from one without a link: it changes colour but
        // stays enabled, and so can still be edited.
        QVERIFY(editor->isEnabled());
        QVERIFY(textColor(editor) != current);
        QCOMPARE(editor->text(), QStringLiteral("150"));
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        typeOver(editor, QStringLiteral("12"));
        QCOMPARE(textColor(editor), current);
        // Still no reply: the typed text and the focus stay.
        QTest::qWait(3 * MyReadOuts::staleMs());
        // After three times the stale span without a reply, the field being edited has neither
        // lost the focus nor gone back to the old 150.
        QVERIFY(editor->hasFocus());
        QCOMPARE(editor->text(), QStringLiteral("12"));
        QTest::keyClick(editor, Qt::Key_Return);
        const auto writes = g->pendingWrites();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().first, kTargetVel);
        // 12 rpm are 120 raw.
        QCOMPARE(writes.first().second, 120u);
        reply(kTargetVel, 120);
        QTRY_VERIFY_WITH_TIMEOUT(!MyReadOuts::looksStale(editor), 10000);
        QCOMPARE(editor->text(), QStringLiteral("12"));
        QCOMPARE(textColor(editor), current);
    }

    // A table of many rows has fields only for the rows in view (and a few below). A row
    // scrolled into view shows what was left for it while it had none: the value of its
    // object's last reply in the row's own unit, the refusal in red, the greyed look
    // without a link, the stale look of a value no longer read.
    void rowsScrolledIntoView_data()
    {
        // The first column names what happened to the last rows while they had no fields, the last
        // column the text expected in rpm. The test converts that text to the unit of its row.
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("byKeys"); // Ctrl+End, or the scroll bar dragged down
        QTest::addColumn<QString>("shown");
        // Both ways of scrolling are run for each of the five cases, because keys move the current
        // cell along while the scroll bar doesn't.
        for (bool byKeys : {false, true}) {
            const char *how = byKeys ? " (keys)" : " (scroll bar)";
            QTest::newRow(qPrintable(QStringLiteral("value read") + how)) << "read" << byKeys << "150";
            QTest::newRow(qPrintable(QStringLiteral("read refused") + how)) << "refused" << byKeys << "Invalid_Index";
            QTest::newRow(qPrintable(QStringLiteral("link closed") + how)) << "closed" << byKeys << "150";
            QTest::newRow(qPrintable(QStringLiteral("no longer read") + how)) << "stale" << byKeys << "150";
            QTest::newRow(qPrintable(QStringLiteral("never read") + how)) << "none" << byKeys << "";
        }
    }
    void rowsScrolledIntoView()
    {
        QFETCH(QString, what);
        QFETCH(bool, byKeys);
        QFETCH(QString, shown);
        MyReadOuts::setStaleOverride(what == QLatin1String("stale") ? 300 : 0);
        const auto restore = qScopeGuard([] { MyReadOuts::setStaleOverride(0); });
        // Rows of other objects, then the velocity twice (rpm and, from the copy, DEC) and
        // the status word, last.
        QList<uint> ods;
        // Collects 297 other objects from the dictionary, so that the velocity lands in row 297
        // and the status word in row 298. The two are left out here because replies go only to the
        // first row of an object, and an earlier row would take them away.
        for (uint od : qAsConst(g->m_odList)) {
            if (ods.size() == 297)
                break;
            if (od != kTargetVel && od != kStatus && g->getODDataType(od) != QLatin1String("Visible String"))
                ods << od;
        }
        // The rows are written as a copy and not as a template, because only a copy can give row
        // 297 a unit other than its default.
        QByteArray copy = "[L]\n";
        for (int i = 0; i < ods.size(); ++i)
            copy += QByteArray::number(i) + "=\"" + g->getODText(ods[i]).toLatin1() + ","
                  + g->getODDefaultUnit(ods[i]).toUtf8() + "\"\n";
        copy += "297=\"60FF00,DEC\"\n298=\"604100,HEX\"\n";
        QVERIFY(writeFile(copyPath(QStringLiteral("L")), copy));
        SpecialistTable table(QStringLiteral("L"));
        QCOMPARE(table.model()->rowCount(), 299);
        // indexWidget() only reports the widget of a cell and makes none, so asking for it doesn't
        // change what is being tested.
        const auto made = [&table](int row, int column) { return table.indexWidget(table.model()->index(row, column)); };
        showActive(&table);
        table.resize(500, 400);
        QTRY_VERIFY(made(0, 2) && made(0, 3));
        // Counts the fields that exist for the first page. The limit of 40 is far below the 299
        // rows and leaves room for the few made below the view.
        const int madeAtFirst = table.findChildren<MyLineEdit *>().size();
        QVERIFY2(madeAtFirst < 40, qPrintable(QString::number(madeAtFirst)));
        // The value field and the unit chooser of a row are made together, so their numbers must
        // agree.
        QCOMPARE(table.findChildren<UnitComboBox *>().size(), madeAtFirst);
        QVERIFY(!made(297, 2) && !made(298, 3));

        // Replies while the rows have no fields; the first row's shows when they were taken.
        const uint firstRaw = what == QLatin1String("none") ? 0 : 1;
        if (what == QLatin1String("refused"))
            m_engine.abort(kTargetVel, 0x06020000);
        else if (what != QLatin1String("none"))
            reply(kTargetVel, 1500);
        if (what != QLatin1String("none"))
            reply(kStatus, 0x237);
        // The first row is in view and its reply is sent last. As soon as it shows something, the
        // answers for the two far rows have been handled.
        reply(ods.first(), firstRaw);
        QTRY_VERIFY_WITH_TIMEOUT(!table.valueEditor(0)->text().isEmpty(), 10000);
        if (what == QLatin1String("closed")) {
            g->m_connectionState = Closed;
            QVERIFY(QMetaObject::invokeMethod(&table, "dealConnect"));
        } else if (what == QLatin1String("stale")) {
            // Twice the stale span has to pass, so that the values taken for the far rows are old
            // before the rows come into view.
            QElapsedTimer waited;
            waited.start();
            QTRY_VERIFY_WITH_TIMEOUT(waited.elapsed() > 2 * MyReadOuts::staleMs(), 10000);
        }
        // Neither a reply nor the closed link may make fields for rows out of view. Otherwise the
        // checks below would not test a late field.
        QVERIFY(!made(297, 2));

        if (byKeys) {
            table.setCurrentIndex(table.model()->index(0, 0));
            QTest::keyClick(&table, Qt::Key_End, Qt::ControlModifier);
            // Ctrl+End must reach row 298, the last of the 299, although its fields did not exist
            // when the key was pressed.
            QCOMPARE(table.currentIndex().row(), 298);
        } else {
            table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
        }
        // Every row in view has its fields, shown; the view made only a page more.
        const int top = table.rowAt(0);
        // rowAt() gives -1 when the point lies below the last row. The loop then runs to row 298,
        // the end of the table.
        const int bottom = table.rowAt(table.viewport()->height() - 1);
        QVERIFY(top > 200);
        for (int row = top; row <= (bottom < 0 ? 298 : bottom); ++row) {
            QVERIFY2(made(row, 2) && made(row, 2)->isVisible(), qPrintable(QString::number(row)));
            QVERIFY2(made(row, 3) && made(row, 3)->isVisible(), qPrintable(QString::number(row)));
        }
        // Scrolling 299 rows down may add about one page of fields. Making all the rows passed on
        // the way would break this bound.
        QVERIFY(table.findChildren<MyLineEdit *>().size() < 2 * madeAtFirst + 10);

        auto *velocity = qobject_cast<MyLineEdit *>(made(297, 2));
        auto *velocityUnit = qobject_cast<UnitComboBox *>(made(297, 3));
        auto *status = qobject_cast<MyLineEdit *>(made(298, 2));
        QVERIFY(velocity && velocityUnit && status);
        QCOMPARE(velocityUnit->currentText(), QStringLiteral("DEC"));
        QCOMPARE(qobject_cast<UnitComboBox *>(made(298, 3))->currentText(), QStringLiteral("HEX"));
        // The copy's unit: 1500 raw, not the 150 of rpm.
        const QString inRowUnit = shown == QLatin1String("150") ? QStringLiteral("1500") : shown;
        QCOMPARE(velocity->text(), inRowUnit);
        // The status row has its reply in the "refused" case too, since only the velocity was
        // refused. 0x237 is shown with four digits.
        QCOMPARE(status->text(), what == QLatin1String("none") ? QString() : QStringLiteral("0237"));
        // Only the closed link disables the late fields. A stale or a refused value leaves them
        // enabled.
        QCOMPARE(velocity->isEnabled(), what != QLatin1String("closed"));
        QCOMPARE(status->isEnabled(), what != QLatin1String("closed"));
        QCOMPARE(MyReadOuts::looksStale(velocity), what == QLatin1String("stale"));
        QCOMPARE(MyReadOuts::looksStale(status), what == QLatin1String("stale"));
        if (what == QLatin1String("refused"))
            QCOMPARE(textColor(velocity), QColor(Qt::red));
        else if (what == QLatin1String("stale"))
            QVERIFY(textColor(velocity) != QColor(Qt::black));
        else
            QCOMPARE(textColor(velocity), QColor(Qt::black));
        // They follow the next replies as fields made at the start do.
        if (what != QLatin1String("closed")) {
            // The row is in DEC, so raw 30 shows as "30" and not as the 3 of rpm. The reply also
            // has to clear the red or the stale look the field was made with.
            reply(kTargetVel, 30);
            QTRY_COMPARE_WITH_TIMEOUT(velocity->text(), QStringLiteral("30"), 10000);
            QCOMPARE(textColor(velocity), QColor(Qt::black));
            QVERIFY(!MyReadOuts::looksStale(velocity));
        }
    }

    // The mode row far down: the mode read while it had no fields shows when it comes into
    // view, and its field opens the chooser as at the top of a table.
    void modeRowScrolledIntoView()
    {
        // Puts 200 other objects above the mode, which makes it row 200. The mode itself is left
        // out of them so that this row is the first to hold it and receives its replies.
        QList<uint> ods;
        for (uint od : qAsConst(g->m_odList)) {
            if (ods.size() == 200)
                break;
            if (od != kMode && g->getODDataType(od) != QLatin1String("Visible String"))
                ods << od;
        }
        ods << kMode;
        auto table = makeTable(QStringLiteral("F"), ods);
        showActive(table.get());
        table->resize(500, 300);
        reply(kMode, 8);
        // Sent after the mode so that row 0, which is in view, tells when the mode's value has
        // been taken.
        reply(ods.first(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!table->valueEditor(0)->text().isEmpty(), 10000);
        QVERIFY(!table->indexWidget(table->model()->index(200, 2)));
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        auto *mode = qobject_cast<MyLineEdit *>(table->indexWidget(table->model()->index(200, 2)));
        QVERIFY(mode && mode->isVisible());
        QCOMPARE(mode->text(), QStringLiteral("8"));
        // The late field must react to the focus as the others do, and the chooser has to start on
        // the mode that was read while the row had no field.
        mode->setFocus();
        QTRY_VERIFY(table->modeChooser());
        QCOMPARE(table->modeChooser()->currentText(), QStringLiteral("8:CSP"));
    }

    // The units of rows never looked at are written back as the copy gave them.
    void unviewedRowsKeepTheirUnits()
    {
        // The rows alternate between two objects, each with a unit that isn't the default of the
        // velocity or is given explicitly, so a row saved with the unit of its neighbour would be
        // noticed.
        QByteArray copy = "[U]\n";
        for (int i = 0; i < 500; ++i)
            copy += QByteArray::number(i) + (i % 2 ? "=\"60FF00,DEC\"\n" : "=\"607A00,HEX\"\n");
        QVERIFY(writeFile(copyPath(QStringLiteral("U")), copy));
        {
            SpecialistTable table(QStringLiteral("U"));
            showActive(&table);
            table.resize(500, 300);
            // One row is changed by hand. On saving, its new unit has to come from the chooser,
            // while row 499, which has none, must keep the unit read from the copy.
            table.unitChooser(1)->setCurrentText(QStringLiteral("r/s"));
            QVERIFY(!table.indexWidget(table.model()->index(499, 3)));
            table.close();
        }
        QSettings written(copyPath(QStringLiteral("U")), QSettings::IniFormat);
        written.beginGroup(QStringLiteral("U"));
        // Rows that hold the same object are not merged: all 500 are saved.
        QCOMPARE(written.childKeys().size(), 500);
        for (int i = 0; i < 500; ++i) {
            const QString expected = i == 1 ? QStringLiteral("60FF00,r/s")
                                            : i % 2 ? QStringLiteral("60FF00,DEC") : QStringLiteral("607A00,HEX");
            // Joining the list gives the same text whether QSettings returns the value as one
            // string or split at the comma.
            QCOMPARE(written.value(QString::number(i)).toStringList().join(QLatin1Char(',')), expected);
        }
    }

    // The read-outs of a table hold one entry per value cell: the mode cell's editors that
    // the chooser replaces, and the rows deleted, take theirs along.
    void readOutsFollowTheCells()
    {
        // A recorder for this test alone, which supplies the menu choice further down.
        PromptRecorder prompts;
        std::unique_ptr<SpecialistTable> table;
        openModeChooser(table);
        QVERIFY(table->modeChooser());
        auto *readOuts = table->findChild<MyReadOuts *>();
        QVERIFY(readOuts);
        // Each round replaces the field of the mode cell by a chooser and then by a new field. The
        // first round uses the chooser that is already open. Without removal, 20 rounds would
        // leave some 20 entries too many.
        for (int i = 0; i < 20; ++i) {
            if (!table->modeChooser())
                table->on_operModeClicked();
            OperComboBox *box = table->modeChooser();
            QVERIFY(box);
            emit box->activated(box->findText(i % 2 ? QStringLiteral("8:CSP") : QStringLiteral("1:Position Control")));
            QTRY_VERIFY(!table->modeChooser());
        }
        // Two rows, two value cells. The check waits because a replaced field may be deleted only
        // after control returns to the event loop.
        QTRY_COMPARE(readOuts->size(), 2);
        table->setCurrentIndex(table->model()->index(0, 0));
        prompts.menuChoices << "Delete Row";
        table->showContextMenu(QPoint(1, 1));
        QCOMPARE(table->model()->rowCount(), 1);
        // Deleting the position row must take its entry along and leave the one of the mode row,
        // which has now moved up to row 0.
        QTRY_COMPARE(readOuts->size(), 1);
        // The cell left still follows its object.
        reply(kMode, 6);
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("6"), 10000);
    }

    // Return with the cursor on the mode row moves it up without writing the row above.
    void returnOnModeRow_data()
    {
        // The columns are the objects of the table, the row the cursor starts on, and the row it
        // must be on after Return.
        QTest::addColumn<Run>("rows");
        QTest::addColumn<int>("modeRow");
        QTest::addColumn<int>("expectedRow");
        QTest::newRow("below another") << Run{kTargetVel, kMode} << 1 << 0;
        // There is no row above the first one, so the cursor goes to row 1 instead. With a single
        // row it stays where it is.
        QTest::newRow("first row") << Run{kMode, kTargetVel} << 0 << 1;
        QTest::newRow("one-row table") << Run{kMode} << 0 << 0;
    }
    void returnOnModeRow()
    {
        QFETCH(Run, rows);
        QFETCH(int, modeRow);
        QFETCH(int, expectedRow);
        auto table = makeTable(QStringLiteral("M"), rows);
        showActive(table.get());
        // Each field gets a text that could be written, so a commit of the wrong row would leave
        // an entry in the queue.
        for (int row = 0; row < rows.size(); ++row)
            table->valueEditor(row)->setText(QStringLiteral("5"));
        table->setCurrentIndex(table->model()->index(modeRow, 0));
        // Return has to reach the table and not a field, or it would count as a commit.
        table->setFocus();
        QTest::keyClick(table.get(), Qt::Key_Return);
        QCoreApplication::processEvents(); // anything posted on the way
        QCOMPARE(table->currentIndex().row(), expectedRow);
        QVERIFY(g->pendingWrites().isEmpty());
    }

    // ---- context menu ---------------------------------------------------------------

    void contextMenuEntries()
    {
        // The recorder notes the entries of each menu and answers it, so no menu waits for a user.
        PromptRecorder prompts;
        auto table = makeTable(QStringLiteral("K"), {kTargetVel, kStatus});
        table->show();
        table->showContextMenu(QPoint(1, 1));
        emit table->valueEditor(0)->customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(prompts.menus.size(), 2);
        QCOMPARE(prompts.menus[0], (QStringList{"Add Row", "Delete Row", "Help"}));
        // The menu of a value field has the three entries of the table, then a separator, recorded
        // as an empty text, and then the editing entries.
        QCOMPARE(prompts.menus[1], (QStringList{"Add Row", "Delete Row", "Help", "", "Cut", "Copy", "Paste", "Delete"}));
    }

    void contextMenuAddRowAndHelp()
    {
        PromptRecorder prompts;
        auto table = makeTable(QStringLiteral("K"), {kTargetVel, kStatus, kTargetPos});
        table->show();
        QSignalSpy spy(table.get(), &SpecialistTable::sigShowDictionary);
        // Help asks for the object of row 1, the status word, and passes -1 as the row because
        // nothing is to be inserted.
        table->setCurrentIndex(table->model()->index(1, 0));
        prompts.menuChoices << "Help";
        table->showContextMenu(table->visualRect(table->model()->index(1, 1)).center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last(), (QVariantList{kStatus, -1, QStringLiteral("Help")}));

        // The object marked in the dictionary goes along with "Add Row" so that the dictionary can
        // open on it. The row under the pointer and the table's title tell it where the new object
        // belongs.
        DictionaryWidget::instance()->m_od = 0x608100;
        prompts.menuChoices << "Add Row";
        table->showContextMenu(table->visualRect(table->model()->index(1, 1)).center());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last(), (QVariantList{0x608100u, 1, QStringLiteral("K Specialist")}));
        // Outside every row: after the last one.
        prompts.menuChoices << "Add Row";
        table->showContextMenu(QPoint(-50, -50));
        // The table has three rows, so a click outside them reports row 2, the last one.
        QCOMPARE(spy.last().at(1).toInt(), 2);
        // The dictionary is a shared instance, so the mark is taken back for the tests that
        // follow.
        DictionaryWidget::instance()->m_od = 0;
    }

    // Takes one text through copy, delete, paste and cut in turn. Each step relies on the
    // selection or the clipboard left by the one before.
    void contextMenuClipboard()
    {
        PromptRecorder prompts;
        auto table = makeTable(QStringLiteral("K"), {kTargetVel});
        table->show();
        MyLineEdit *editor = table->valueEditor(0);
        editor->setText(QStringLiteral("42"));
        editor->selectAll();
        prompts.menuChoices << "Copy";
        emit editor->customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("42"));
        prompts.menuChoices << "Delete";
        emit editor->customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(editor->text(), QString());
        prompts.menuChoices << "Paste";
        emit editor->customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(editor->text(), QStringLiteral("42"));
        // After pasting, the cursor stands behind the text and nothing is selected, so cutting
        // needs a new selection.
        editor->selectAll();
        prompts.menuChoices << "Cut";
        emit editor->customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(editor->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("42"));
    }

    // Follows a deletion through the places that know the rows: the model, the mapping of replies,
    // the poll lists and the saved copy.
    void deleteRow()
    {
        PromptRecorder prompts;
        auto table = makeTable(QStringLiteral("D"), {kTargetVel, kTargetPos, kStatus});
        table->show();
        table->setCurrentIndex(table->model()->index(0, 0));
        prompts.menuChoices << "Delete Row";
        table->showContextMenu(QPoint(1, 1));
        QCOMPARE(columnTexts(*table, 0), (QStringList{"607A00", "604100"}));
        // Replies still find their rows after the shift.
        reply(kTargetPos, 9);
        // The position object moved from row 1 to row 0. A table that kept the old row numbers
        // would put the 9 into the status row.
        QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(0)->text(), QStringLiteral("9"), 10000);
        // Polled until hidden, then never again.
        QCOMPARE(g->pollList(Global::ListB), (Run{kTargetVel, kTargetPos}));
        table->hide();
        QVERIFY(g->pollList(Global::ListB).isEmpty());
        // Showing again builds the run from the rows that are left, so the deleted object doesn't
        // come back.
        table->show();
        QCOMPARE(g->pollList(Global::ListB), (Run{kTargetPos}));
        table->close();
        // The template still lists three objects. Two rows here mean that the copy saved on
        // closing was read.
        SpecialistTable again(QStringLiteral("D"));
        QCOMPARE(columnTexts(again, 0), (QStringList{"607A00", "604100"}));
    }

    // The last row can't be deleted: the menu entry is chosen, but the table keeps its one row.
    void deleteLastRowDoesNothing()
    {
        PromptRecorder prompts;
        auto table = makeTable(QStringLiteral("D"), {kTargetVel});
        table->show();
        table->setCurrentIndex(table->model()->index(0, 0));
        prompts.menuChoices << "Delete Row";
        table->showContextMenu(QPoint(1, 1));
        QCOMPARE(table->model()->rowCount(), 1);
    }

    void addOD_data()
    {
        // The columns are the object offered, the window title it is meant for, and the rows and
        // poll lists expected afterwards. A value of -1 in the last column means that the current
        // cell isn't checked.
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<Run>("listA");
        QTest::addColumn<Run>("listB");
        QTest::addColumn<int>("current");
        // The object is already in row 2, so that row is selected and nothing is added to the rows
        // or the lists.
        QTest::newRow("present object selected") << kTargetPos << "A Specialist" << QStringList{"60FF00", "604100", "607A00"}
                                                 << Run{0x260100, kStatus} << Run{kTargetVel, kTargetPos} << 2;
        // The new row is the second one, not the last, but its object joins the end of its poll
        // list.
        QTest::newRow("writable added")
            << 0x608100u << "A Specialist" << QStringList{"60FF00", "608100", "604100", "607A00"}
            << Run{0x260100, kStatus} << Run{kTargetVel, kTargetPos, 0x608100} << -1;
        QTest::newRow("read-only added")
            << kModeDisplay << "A Specialist" << QStringList{"60FF00", "606100", "604100", "607A00"}
            << Run{0x260100, kStatus, kModeDisplay} << Run{kTargetVel, kTargetPos} << -1;
        // The title doesn't match this table, so the offer is for another window and has no
        // effect.
        QTest::newRow("another window's name")
            << 0x608100u << "B Specialist" << QStringList{"60FF00", "604100", "607A00"} << Run{0x260100, kStatus}
            << Run{kTargetVel, kTargetPos} << -1;
        QTest::newRow("object below 1000h added once")
            << 0x050000u << "A Specialist" << QStringList{"60FF00", "050000", "604100", "607A00"}
            << Run{0x260100, kStatus, 0x050000} << Run{kTargetVel, kTargetPos} << -1;
    }
    void addOD()
    {
        QFETCH(uint, od);
        QFETCH(QString, window);
        QFETCH(QStringList, rows);
        QFETCH(Run, listA);
        QFETCH(Run, listB);
        QFETCH(int, current);
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListA = {0x260100};
        }
        auto table = makeTable(QStringLiteral("A"), {kTargetVel, kStatus, kTargetPos});
        table->show();
        // The offer is sent twice. The second one finds the object in the table and must add
        // neither a second row nor a second entry in the poll lists.
        emit DictionaryWidget::instance()->sigAddOD(od, 0, window);
        emit DictionaryWidget::instance()->sigAddOD(od, 0, window);
        QCOMPARE(columnTexts(*table, 0), rows);
        QCOMPARE(g->pollList(Global::ListA), listA);
        QCOMPARE(g->pollList(Global::ListB), listB);
        if (current >= 0)
            QCOMPARE(table->currentIndex(), table->model()->index(current, 0));
        // Objects added while the table was shown are part of its run too. After hiding, only the
        // entry of the other window is left.
        table->hide();
        QCOMPARE(g->pollList(Global::ListA), (Run{0x260100}));
        QVERIFY(g->pollList(Global::ListB).isEmpty());
        QVERIFY(g->pollList(Global::ReadOnce).isEmpty());
    }

    // A table without a title (a PDO tab) never answers the dictionary.
    void untitledTableIgnoresDictionary()
    {
        // This table is built directly and not by makeTable(), which would give it a title.
        writeTemplate(QStringLiteral("RPDO1"), lines(QStringLiteral("RPDO1"), {0x140001}));
        SpecialistTable table(QStringLiteral("RPDO1"));
        // The signal carries an empty title, equal to that of the table. Comparing the two titles
        // alone would accept the object, so the untouched row count shows that an untitled table
        // is left out.
        emit DictionaryWidget::instance()->sigAddOD(0x608100, 0, QString());
        QCOMPARE(table.model()->rowCount(), 1);
    }

    // The names in column 1 are fetched again when the language changes; the rows themselves stay.
    // The table is never shown, so this works without visible cells.
    void changeLanguage()
    {
        auto table = makeTable(QStringLiteral("L"), {kTargetVel});
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("Target Velocity"));
        g->m_language = 0;
        table->changeLanguage();
        QCOMPARE(table->model()->index(0, 1).data().toString(), QString::fromUtf8("目标速度"));
        // Set back so that the rest of the tests see English names.
        g->m_language = 1;
    }

    void unitListReadable_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 1;
        QTest::newRow("Chinese") << 0;
    }
    // The unit list opened from a chooser that has the focus (drawn white on blue): every
    // entry's text stands out from the list's background, not only the highlighted one.
    void unitListReadable()
    {
        QFETCH(int, language);
        g->m_language = language;
        auto table = makeTable(QStringLiteral("U"), {kTargetVel});
        showActive(table.get());
        UnitComboBox *chooser = table->unitChooser(0);
        // More than two entries are needed, since the highlighted one is skipped and the others
        // are what is tested.
        QVERIFY(chooser && chooser->count() > 2);
        // The focus changes how the chooser is drawn, and the list could take over those colours.
        // It therefore has to be set before the popup opens.
        chooser->setFocus();
        QTRY_VERIFY(chooser->hasFocus());
        chooser->showPopup();
        QAbstractItemView *list = chooser->view();
        QTRY_VERIFY(list->isVisible());
        const QImage image = list->viewport()->grab().toImage();
        for (int row = 0; row < chooser->count(); ++row) {
            if (row == chooser->currentIndex())
                continue; // the highlighted entry
            // The rectangle is cut to the image so that no pixel outside it is read. An entry
            // entirely out of view leaves an empty rectangle and fails the test.
            const QRect cell = list->visualRect(list->model()->index(row, 0)) & image.rect();
            QVERIFY(!cell.isEmpty());
            // The background is sampled at the right edge, halfway down the entry, where a short
            // unit text doesn't reach.
            const QColor background = image.pixelColor(cell.right(), cell.center().y());
            // Starts at 1, the ratio of two equal colours, and keeps the highest found in the
            // entry. The edges of letters are blended with the background, so only the best pixel
            // tells the colour of the text.
            double best = 1.0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x)
                    best = qMax(best, contrast(image.pixelColor(x, y), background));
            }
            // The least contrast of text that counts as readable.
            QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1: contrast %2 on %3")
                                                 .arg(chooser->itemText(row))
                                                 .arg(best)
                                                 .arg(background.name())));
        }
        chooser->hidePopup();
        g->m_language = 1;
    }

    // The first row is plain, the second has the tint of alternate rows, and the third, which
    // would be plain again, is grey because its object is read-only.
    void rowColours()
    {
        auto table = makeTable(QStringLiteral("C"), {kTargetVel, kTargetPos, kStatus});
        table->show();
        // Puts a foreign style on one field to show that updateTableColor() sets the style anew
        // and doesn't add to what is there.
        table->valueEditor(1)->setStyleSheet(QStringLiteral("background:red"));
        table->updateTableColor();
        QCOMPARE(table->valueEditor(0)->styleSheet(), QStringLiteral("border:0px"));
        QCOMPARE(table->valueEditor(1)->styleSheet(), QStringLiteral("background:#E9E7E3; border:0px"));
        QCOMPARE(table->valueEditor(2)->styleSheet(), QStringLiteral("background:#A0A0A4; border:0px"));
        // The cells of the model and the fields laid over them are coloured separately, so both
        // are checked for the same tint.
        QCOMPARE(table->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor("#E9E7E3"));
        QCOMPARE(table->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color().alpha(), 0);
    }

    // Every shipped template reads against the shipped dictionary, every object named.
    void shippedTemplates()
    {
        // Each name is both the file name of a template and the group inside it. A template added
        // to the program has to be added here to be covered.
        const QStringList names = {
            "BasicOperation", "PositionLoop", "VelocityLoop", "CurrentLoop", "PulseMode", "AnalogVelocityMode",
            "DINPositionMode", "DINVelocityMode", "HomingMode", "AutoTuning", "AutoReverse", "AnalogTorqueMode",
            "DriverConfiguration", "MotorSettings", "ECANSettings", "F002", "F003", "F004", "F005",
            "DriverProperties", "RPDO1", "RPDO2", "RPDO3", "RPDO4", "RPDO5", "RPDO6", "RPDO7", "RPDO8",
            "TPDO1", "TPDO2", "TPDO3", "TPDO4", "TPDO5", "TPDO6", "TPDO7", "TPDO8"};
        // Guards the list itself: an entry lost in editing, or a comma lost between two names,
        // which would join them into one, changes the count.
        QCOMPARE(names.size(), 36);
        // The templates are taken from the directory of the built program and copied to the sys
        // directory of the work directory, from where the table reads them. The shipped files
        // themselves aren't changed.
        const QString sys = QDir(TestWorkDir::binDir()).filePath(QStringLiteral("sys"));
        for (const QString &name : names) {
            QVERIFY(QFile::exists(QDir(sys).filePath(name + QStringLiteral(".ini"))));
            QVERIFY(TestWorkDir::copyRecursively(QDir(sys).filePath(name + QStringLiteral(".ini")),
                                                 QStringLiteral("sys/") + name + QStringLiteral(".ini")));
            SpecialistTable table(name);
            // A table without rows would pass the loop below without a single check, so it is
            // ruled out first.
            QVERIFY2(table.model()->rowCount() > 0, qPrintable(name));
            for (int row = 0; row < table.model()->rowCount(); ++row) {
                // An unknown object would still get a row, as templateRows_data() shows. The
                // dictionary must therefore be asked for each one.
                QVERIFY2(g->hasOD(table.rowOD(row)), qPrintable(name));
                QVERIFY2(!table.model()->index(row, 1).data().toString().isEmpty(), qPrintable(name));
            }
        }
        // Reads the BasicOperation template copied in the loop above and expects the mode as its
        // first row.
        SpecialistTable basic(QStringLiteral("BasicOperation"));
        QCOMPARE(basic.rowOD(0), kMode);
    }
};

// Supplies a main() that creates the QApplication the widgets need and runs the private slots. As
// the class with Q_OBJECT is declared in this source file, its moc output must be included below,
// or the program wouldn't link.
QTEST_MAIN(TstSpecialistTable)
#include "tst_specialisttable.moc"
