// Both digital I/O pages against replies relayed by MySubject and Global's write queue:
// poll runs, function names, icons and lamps, toggles, clearing, the chooser and the
// language switch.
#include "digitalio/digitalinwidget.h"
#include "digitalio/digitaloutwidget.h"
#include "digitalio/selectdialog.h"
#include "mainwindow/myreadouts.h"
#include "tests/digitalio/diofixture.h"
#include "tests/digitalio/diowidgets.h"
#include "tests/support/promptrecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace DioTest;

namespace {
// What a test needs to know of one page.
struct PageInfo
{
    // Picks the widget class in makePage and steers the few branches where the two pages differ;
    // pageOf turns the same flag back into kIn or kOut.
    bool output;
    // Each of these objects holds a bit mask with row 1 in bit 0, so a simulate value of 5 stands
    // for rows 1 and 3. The buttons write polarity and simulate; real and internal feed lamps.
    uint polarity, simulate, real, internal; // internal 0: none
    // Row n has its function code in object firstFunction + n - 1, so the objects of a page must
    // be consecutive: row 4 of the input page is 0x201006.
    uint firstFunction;
    // rows is the number of rows the page uses, formRows the number of widget_%1 rows in its form.
    // Rows from rows + 1 to formRows are expected to be hidden and without effect.
    int rows, formRows;
    const char *clearAll;
};
// The seven function objects run from 0x201003 to 0x201009 and end just before real, so a row
// count one too high would reach into the lamp object.
const PageInfo kIn{false, 0x201001, 0x201002, 0x20100A, 0x20100B, 0x201003, 7, 16, "pushButtonDeleteInput"};
const PageInfo kOut{true, 0x20100D, 0x20100E, 0x201014, 0, 0x20100F, 5, 8, "pushButtonDeleteOutput"};

std::unique_ptr<QWidget> makePage(const PageInfo &info)
{
    if (info.output)
        return std::unique_ptr<QWidget>(new DigitalOutWidget);
    return std::unique_ptr<QWidget>(new DigitalInWidget);
}

// The keys a visible page is expected to poll, in the exact order: 11 for the input page, 8 for
// the output page. The tests compare whole lists, so a changed order fails as well as a missing
// key.
QList<uint> watchList(const PageInfo &info)
{
    QList<uint> run{info.simulate, info.polarity, info.real};
    // Without this check the expected run of the output page would contain a key 0.
    if (info.internal)
        run << info.internal;
    for (int i = 0; i < info.rows; ++i)
        run << info.firstFunction + i;
    return run;
}

// Plays a drive reply by emitting the relay's signal directly. The callers look at the page right
// after this returns, so they depend on the page handling the signal within the emit.
void reply(uint od, const QString &text, bool ok = true)
{
    emit MySubject::instance()->updateData(od, text, ok);
}

void addPageColumn()
{
    QTest::addColumn<bool>("output");
}

// Returns a reference to a constant that lives as long as the program, so tests may hold it and
// capture it in lambdas.
const PageInfo &pageOf(bool output)
{
    return output ? kOut : kIn;
}
} // namespace

class TstDigitalPages : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each data row, not once per test function, so both pages start from the same
    // lists and tables.
    void init();
    void cleanup();
    void pollRuns_data() { bothPages(); }
    void pollRuns();
    void readOnceRunPartlyConsumed_data() { bothPages(); }
    void readOnceRunPartlyConsumed();
    void nothingBeforeVersionRead_data() { bothPages(); }
    void nothingBeforeVersionRead();
    void lampAgesWithRepliesTaken_data();
    void lampAgesWithRepliesTaken();
    void functionNames_data();
    void functionNames();
    void functionRowKeepsItsText_data() { bothPages(); }
    void functionRowKeepsItsText();
    void masksAndLamps_data() { bothPages(); }
    void masksAndLamps();
    void greyedUntilReadAgain_data();
    void greyedUntilReadAgain();
    void toggles_data();
    void toggles();
    void quickClicksKeepBothBits_data() { bothPages(); }
    void quickClicksKeepBothBits();
    void clearButtons_data() { bothPages(); }
    void clearButtons();
    void selectOpensChooser_data() { bothPages(); }
    void selectOpensChooser();
    void languageSwitch_data() { bothPages(); }
    void languageSwitch();
    void unusedRowsHidden_data() { bothPages(); }
    void unusedRowsHidden();

private:
    static void bothPages()
    {
        addPageColumn();
        QTest::newRow("in") << false;
        QTest::newRow("out") << true;
    }
    std::unique_ptr<Fixture> m_fixture;
};

void TstDigitalPages::init()
{
    // cleanup has already emptied the pointer, so the earlier fixture is gone before this one is
    // built and two never exist side by side.
    m_fixture.reset(new Fixture);
    QVERIFY(m_fixture->isValid());
    QVERIFY(writeTables(exampleTable()));
    Global *g = Global::instance();
    // Neither page watches these two keys. They stand for other entries of list B and let the
    // tests see that showing and hiding a page leaves them in place.
    g->m_pollListB = {0x60F91A, 0x100A00};
    g->m_pollIndexB = 0;
    g->m_readOnceList.clear();
    // Each test on a link of its own: nothing written in an earlier one is a base.
    g->beginLinkSession();
}

void TstDigitalPages::cleanup()
{
    // The pages are locals of the test functions and are destroyed when those return, so the
    // fixture outlives them.
    m_fixture.reset();
}

void TstDigitalPages::pollRuns()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    Global *g = Global::instance();
    const QList<uint> head{0x60F91A, 0x100A00};
    const QList<uint> run = watchList(info);
    auto page = makePage(info);
    // Building a page queues nothing; the run is added when the page is shown.
    QVERIFY(g->pollList(Global::ListB) == head);
    page->show();
    QCOMPARE(g->pollList(Global::ListB), head + run);
    QCOMPARE(g->pollList(Global::ReadOnce), run);
    page->hide();
    // Hiding takes the run out of both lists, including read-once keys that nobody has consumed
    // yet.
    QCOMPARE(g->pollList(Global::ListB), head);
    QVERIFY(g->pollList(Global::ReadOnce).isEmpty());
    page->show();
    page->hide();
    page->show();
    // Showing again after a hide must give one run in each list, not two.
    QCOMPARE(g->pollList(Global::ListB), head + run);
    QCOMPARE(g->pollList(Global::ReadOnce), run);
    page->hide();

    // A run already standing in list B is not added again; the read-once list gets its own.
    g->m_pollListB = run + head;
    page->show();
    QCOMPARE(g->pollList(Global::ListB), run + head);
    QCOMPARE(g->pollList(Global::ReadOnce), run);
    page->hide();
    // The run is removed although this page did not add it and although it stands at the front, so
    // the removal goes by content and not by position or by who inserted it.
    QCOMPARE(g->pollList(Global::ListB), head);

    // The same keys in another order are another window's: hiding leaves them.
    QList<uint> reversed = run;
    // The reversed keys do not match as a run, so showing appends a proper run and hiding removes
    // just that one. A removal key by key would also take the reversed ones.
    std::reverse(reversed.begin(), reversed.end());
    g->m_pollListB = head + reversed;
    page->show();
    page->hide();
    QCOMPARE(g->pollList(Global::ListB), head + reversed);
}

void TstDigitalPages::readOnceRunPartlyConsumed()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    Global *g = Global::instance();
    const QList<uint> run = watchList(info);
    auto page = makePage(info);
    page->show();
    // A scope capture read the first three keys.
    for (int i = 0; i < 3; ++i)
        g->m_readOnceList.removeFirst();
    const QList<uint> rest = run.mid(3);
    page->hide();
    // The read-once list no longer holds a complete run, so hiding finds nothing to remove and the
    // leftover keys stay: 8 of 11 for the input page, 5 of 8 for the output page.
    QCOMPARE(g->pollList(Global::ReadOnce), rest);
    page->show();
    // The leftover does not count as a standing run either. The full run is appended behind it and
    // the leftover keys are there twice, so the first three are read again too.
    QCOMPARE(g->pollList(Global::ReadOnce), rest + run);
    QCOMPARE(g->pollList(Global::ListB), (QList<uint>{0x60F91A, 0x100A00} + run));
}

void TstDigitalPages::nothingBeforeVersionRead()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    auto page = makePage(info);
    // Cleared after the page is built, so the check concerns the handling of replies and not the
    // construction.
    Global::instance()->m_versionChecked = false;
    reply(info.firstFunction, QStringLiteral("5"));
    reply(info.simulate, QStringLiteral("31"));
    reply(info.real, QStringLiteral("31"));
    QCOMPARE(rowText(page.get(), 1), QString());
    QCOMPARE(buttonBits(page.get(), "pushButtonSimulate_%1", info.rows), QString(info.rows, QLatin1Char('0')));
    QCOMPARE(lampBits(page.get(), "labelReal_%1", info.rows), QString(info.rows, QLatin1Char('0')));
    // Once the version has been read, the next reply shows.
    Global::instance()->m_versionChecked = true;
    // The same 5 as before must show now. Had the dropped reply been remembered as the current
    // code, this one would count as unchanged and the row would stay empty.
    reply(info.firstFunction, QStringLiteral("5"));
    QCOMPARE(rowText(page.get(), 1), QStringLiteral("P + Q"));
}

void TstDigitalPages::lampAgesWithRepliesTaken_data()
{
    addPageColumn();
    QTest::addColumn<bool>("taken");
    for (bool output : {false, true}) {
        const char *page = output ? "out" : "in";
        QTest::addRow("%s: replies taken", page) << output << true;
        QTest::addRow("%s: version not read", page) << output << false;
    }
}

// The drive goes on answering the page's lamps. While the page takes the replies the lamps
// stay current; once it no longer does (the version is to be read again), what they show
// gets old and fades.
void TstDigitalPages::lampAgesWithRepliesTaken()
{
    QFETCH(bool, output);
    QFETCH(bool, taken);
    const PageInfo &info = pageOf(output);
    constexpr int staleMs = 1000;
    MyReadOuts::setStaleOverride(staleMs);
    // A failing QCOMPARE or QVERIFY returns from the function at once; the guard resets the
    // override on that path too, so later tests do not run with the short limit.
    const auto restore = qScopeGuard([] { MyReadOuts::setStaleOverride(0); });
    auto page = makePage(info);
    page->show();
    reply(info.real, QStringLiteral("5"));
    QLabel *lamp = child<QLabel>(page.get(), QStringLiteral("labelReal_%1"), 1);
    QCOMPARE(lampBits(page.get(), "labelReal_%1", 3), QStringLiteral("101"));
    QVERIFY(!MyReadOuts::looksStale(lamp));
    Global::instance()->m_versionChecked = taken;
    QTimer drive;
    connect(&drive, &QTimer::timeout, this, [&info] { reply(info.real, QStringLiteral("5")); });
    // 20 ms is far below the limit of 1000 ms, so the lamps cannot fade between two replies that
    // are taken.
    drive.start(20);
    if (taken) {
        // 2500 ms is two and a half times the limit. The replies carry an unchanged 5, so the lamp
        // stays fresh only if a repeated value renews its age although nothing is repainted.
        QTest::qWait(5 * staleMs / 2);
        QVERIFY(!MyReadOuts::looksStale(lamp));
    } else {
        // Returns as soon as the lamp looks old; the ten seconds are an upper bound for slow
        // machines.
        QTRY_VERIFY_WITH_TIMEOUT(MyReadOuts::looksStale(lamp), 10 * staleMs);
    }
    // Fading changes the look and not the state: value 5 still reads as lamps 1 and 3 lit.
    QCOMPARE(lampBits(page.get(), "labelReal_%1", 3), QStringLiteral("101"));
}

void TstDigitalPages::functionNames_data()
{
    addPageColumn();
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    for (bool output : {false, true}) {
        const char *page = output ? "out" : "in";
        QTest::addRow("%s: plain", page) << output << 1 << "5" << "P + Q";
        // The reply text is decimal, here 40963. Its top hex digit A selects the group and the low
        // bits 3 select X and Y.
        QTest::addRow("%s: group, row 3", page) << output << 3 << QString::number(0xA003) << "X + Y";
        QTest::addRow("%s: no entry", page) << output << 2 << QString::number(0xA004) << "";
        // -24573 is the signed 16-bit reading of the same code: 65536 - 24573 = 40963 = 0xA003.
        QTest::addRow("%s: negative reply text", page) << output << 2 << "-24573" << "X + Y";
        // Checks the upper end of the object range, 0x201009 on the input page and 0x201013 on the
        // output page.
        QTest::addRow("%s: last row", page) << output << pageOf(output).rows << QString::number(0xB001) << "Z";
    }
}

void TstDigitalPages::functionNames()
{
    QFETCH(bool, output);
    QFETCH(int, row);
    // This local hides the helper of the same name, which is why the helper is called as ::reply
    // below.
    QFETCH(QString, reply);
    QFETCH(QString, text);
    const PageInfo &info = pageOf(output);
    auto page = makePage(info);
    ::reply(info.firstFunction + row - 1, reply);
    // The other rows are checked as well, since a wrong row index would show up there.
    for (int n = 1; n <= info.rows; ++n)
        QCOMPARE(rowText(page.get(), n), n == row ? text : QString());
    // QLineEdit::setText leaves the cursor at the end, so the page has to move it back for a long
    // text to show from its start.
    QCOMPARE(child<QLineEdit>(page.get(), "lineEditSelect_%1", row)->cursorPosition(), 0);
}

void TstDigitalPages::functionRowKeepsItsText()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    auto page = makePage(info);
    const uint od = info.firstFunction + 1;
    QLineEdit *edit = child<QLineEdit>(page.get(), "lineEditSelect_%1", 2);
    reply(od, QStringLiteral("7"));
    QCOMPARE(edit->text(), QStringLiteral("P + Q + R"));
    // The same code again decodes nothing: text and cursor stay.
    edit->setCursorPosition(4);
    reply(od, QStringLiteral("7"));
    // Setting the text again would have moved the cursor, so position 4 shows that the row was
    // left alone.
    QCOMPARE(edit->cursorPosition(), 4);
    // A failed read is no code: the row keeps its names.
    reply(od, QStringLiteral("Object does not exist"), false);
    // The text of this failed reply is a valid number. The row keeps its names only if the ok flag
    // is looked at; going by the text alone would empty it.
    reply(od, QStringLiteral("0"), false);
    QCOMPARE(edit->text(), QStringLiteral("P + Q + R"));
    // A call for an object of no row changes nothing.
    if (info.output)
        static_cast<DigitalOutWidget *>(page.get())->updateLineEdit(0x201003, 1);
    else
        static_cast<DigitalInWidget *>(page.get())->updateLineEdit(0x20100F, 1);
    // Each page was given the first function object of the other one. The row offset is then 12 on
    // the input page and -12 on the output page, and neither may touch a row.
    for (int n = 1; n <= info.rows; ++n)
        QCOMPARE(rowText(page.get(), n), n == 2 ? QStringLiteral("P + Q + R") : QString());
    // Code 0 after another code empties the row.
    reply(od, QStringLiteral("0"));
    QCOMPARE(edit->text(), QString());
}

void TstDigitalPages::masksAndLamps()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    auto page = makePage(info);
    QWidget *p = page.get();
    const QString zeros(info.rows, QLatin1Char('0')), ones(info.rows, QLatin1Char('1'));
    // The form starts with set polarity icons and clear simulate icons.
    QCOMPARE(buttonBits(p, "pushButtonPolarity_%1", info.rows), ones);
    // A first 0 paints: the polarity buttons turn clear.
    reply(info.polarity, QStringLiteral("0"));
    // 0 has to count as a change even though it is the first value. If the page started with a
    // remembered 0, the icons would keep the form's set state.
    QCOMPARE(buttonBits(p, "pushButtonPolarity_%1", info.rows), zeros);
    reply(info.simulate, QStringLiteral("5"));
    // 5 is binary 101 and row 1 comes first in the string, so the input page gives 1010000 and the
    // output page 10100.
    QCOMPARE(buttonBits(p, "pushButtonSimulate_%1", info.rows), QStringLiteral("10100").leftJustified(info.rows, '0'));
    // Bits beyond the rows change no row.
    reply(info.polarity, QStringLiteral("%1").arg(1 << info.rows));
    // The mask was 128 for the input page and 32 for the output page, the first bit past the last
    // row in each case.
    QCOMPARE(buttonBits(p, "pushButtonPolarity_%1", info.rows), zeros);
    reply(info.real, QStringLiteral("16"));
    // 16 is bit 4, which is row 5: the last row of the output page, but not of the input page.
    QCOMPARE(lampBits(p, "labelReal_%1", info.rows), QStringLiteral("00001").leftJustified(info.rows, '0'));
    if (info.internal) {
        // A first 255 paints: the internal lamps light.
        reply(info.internal, QStringLiteral("255"));
        QCOMPARE(lampBits(p, "labelInternal_%1", info.rows), ones);
    }
    // An unchanged value repaints nothing; a failed read paints nothing.
    child<QPushButton>(p, "pushButtonSimulate_%1", 2)->setIcon(QIcon());
    // A blank icon or pixmap reads as '?', neither set nor clear, so any repaint of these two
    // would show in the strings below.
    child<QLabel>(p, "labelReal_%1", 1)->setPixmap(QPixmap());
    reply(info.simulate, QStringLiteral("5"));
    reply(info.real, QStringLiteral("16"));
    QCOMPARE(buttonBits(p, "pushButtonSimulate_%1", 3), QStringLiteral("1?1"));
    QCOMPARE(lampBits(p, "labelReal_%1", 2), QStringLiteral("?0"));
    reply(info.simulate, QStringLiteral("Object does not exist"), false);
    reply(info.real, QStringLiteral("Object does not exist"), false);
    // A failed read whose text is a valid number: painting it would clear rows 1 and 3 and give
    // row 2 an icon again.
    reply(info.simulate, QStringLiteral("0"), false);
    QCOMPARE(buttonBits(p, "pushButtonSimulate_%1", 3), QStringLiteral("1?1"));
    // A changed value repaints every row.
    reply(info.simulate, QStringLiteral("2"));
    // 2 sets row 2 and clears the others; the blanked icon is back because a change paints all
    // rows, not just those whose bit changed.
    QCOMPARE(buttonBits(p, "pushButtonSimulate_%1", info.rows), QStringLiteral("01").leftJustified(info.rows, '0'));
}

void TstDigitalPages::greyedUntilReadAgain_data()
{
    addPageColumn();
    QTest::addColumn<bool>("lost"); // lost (supervision) or closed by the user
    for (bool output : {false, true}) {
        const char *page = output ? "out" : "in";
        QTest::addRow("%s: link lost", page) << output << true;
        QTest::addRow("%s: link closed", page) << output << false;
    }
}

// Without a link the lamps, toggles and function names keep their last state only in a
// greyed look; each part looks current again once its own object is read.
void TstDigitalPages::greyedUntilReadAgain()
{
    QFETCH(bool, output);
    QFETCH(bool, lost);
    const PageInfo &info = pageOf(output);
    auto page = makePage(info);
    QWidget *p = page.get();
    QLabel *lamp = child<QLabel>(p, "labelReal_%1", 1);
    QPushButton *polarity = child<QPushButton>(p, "pushButtonPolarity_%1", 1);
    QLineEdit *function = child<QLineEdit>(p, "lineEditSelect_%1", 1);
    reply(info.real, QStringLiteral("1"));
    reply(info.polarity, QStringLiteral("0"));
    reply(info.firstFunction, QStringLiteral("1"));
    QVERIFY(lamp->isEnabled() && polarity->isEnabled() && function->isEnabled());
    const QString lampsBefore = lampBits(p, "labelReal_%1", info.rows);
    const QString functionBefore = function->text();
    // With an empty text the later comparison would pass even if the row had been cleared.
    QVERIFY(!functionBefore.isEmpty());

    Global *g = Global::instance();
    if (lost) {
        // dealConnect gets no argument for closing or for opening, so the state is set before
        // either notification goes out.
        g->m_connectionState = Offline;
        emit g->sigDisconnected();
    } else {
        g->m_connectionState = Closed;
        // The slot is called by name. invokeMethod returns false if no such slot exists, so
        // renaming it fails here instead of silently skipping the step.
        QVERIFY(QMetaObject::invokeMethod(p, "dealConnect"));
    }
    QVERIFY(!lamp->isEnabled());
    QVERIFY(!polarity->isEnabled());
    QVERIFY(!function->isEnabled());
    if (info.internal)
        QVERIFY(!child<QLabel>(p, "labelInternal_%1", info.rows)->isEnabled());
    QCOMPARE(lampBits(p, "labelReal_%1", info.rows), lampsBefore);
    QCOMPARE(function->text(), functionBefore);

    // Open again: nothing is current until it is read; a refused read is no value.
    g->m_connectionState = Opened;
    QVERIFY(QMetaObject::invokeMethod(p, "dealConnect"));
    QVERIFY(!lamp->isEnabled());
    // The value is the same as before the link went away. It must enable the lamps again although
    // an unchanged value causes no repaint.
    reply(info.real, QStringLiteral("1"));
    QVERIFY(lamp->isEnabled());
    // The lamps share one object, so a single reading makes the whole row current, up to the last
    // lamp.
    QVERIFY(child<QLabel>(p, "labelReal_%1", info.rows)->isEnabled());
    reply(info.polarity, QStringLiteral("Object does not exist"), false);
    QVERIFY(!polarity->isEnabled());
    reply(info.polarity, QStringLiteral("0"));
    QVERIFY(polarity->isEnabled());
    // Reading the lamps and the polarity mask says nothing about the function codes, which have
    // objects of their own.
    QVERIFY(!function->isEnabled());
    reply(info.firstFunction, QStringLiteral("1"));
    QVERIFY(function->isEnabled());
}

void TstDigitalPages::toggles_data()
{
    addPageColumn();
    QTest::addColumn<bool>("polarity");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("lastRead"); // value text Global holds; empty: never read
    QTest::addColumn<int>("pending");      // value waiting in the write queue, -1 none
    QTest::addColumn<QString>("written");  // empty: nothing written
    for (bool output : {false, true}) {
        const char *page = output ? "out" : "in";
        // The row's bit is flipped in the last value: row 3 is bit 2, so 5 ^ 4 = 1.
        QTest::addRow("%s: polarity row 3 with 5", page) << output << true << 3 << "5" << -1 << "1";
        QTest::addRow("%s: polarity row 1 with 255", page) << output << true << 1 << "255" << -1 << "FE";
        // Values are read as decimal and written as hex: 10 is binary 1010, and with bit 0 flipped
        // it is 11, written B. Reading the text as hex would give 11 instead.
        QTest::addRow("%s: polarity row 1 with 10", page) << output << true << 1 << "10" << -1 << "B";
        QTest::addRow("%s: polarity row 1 with 33", page) << output << true << 1 << "33" << -1 << "20";
        QTest::addRow("%s: simulate row 5 with 16", page) << output << false << 5 << "16" << -1 << "0";
        // Without a last value there is no base to flip a bit in, and a guessed base would
        // overwrite the bits of the other rows.
        QTest::addRow("%s: never read writes nothing", page) << output << false << 2 << "" << -1 << "";
        // A queued value takes precedence over the last one read: 0x11 ^ 0x02 = 0x13, while the
        // read 0 would give 2.
        QTest::addRow("%s: from the queued value", page) << output << true << 2 << "0" << 0x11 << "13";
    }
}

void TstDigitalPages::toggles()
{
    QFETCH(bool, output);
    QFETCH(bool, polarity);
    QFETCH(int, row);
    QFETCH(QString, lastRead);
    QFETCH(int, pending);
    QFETCH(QString, written);
    const PageInfo &info = pageOf(output);
    const uint mask = polarity ? info.polarity : info.simulate;
    Global *g = Global::instance();
    g->setODValue(mask, lastRead);
    if (pending >= 0)
        QVERIFY(g->insertWriteOD(mask, QString::number(pending, 16), QStringLiteral("HEX")));
    auto page = makePage(info);
    const QString pattern = polarity ? QStringLiteral("pushButtonPolarity_%1") : QStringLiteral("pushButtonSimulate_%1");
    const QString iconsBefore = buttonBits(page.get(), pattern, info.rows);
    child<QPushButton>(page.get(), pattern, row)->click();
    // Otherwise exactly one entry is expected: a toggle on top of a queued value replaces that
    // value and does not add a second write.
    if (written.isEmpty() && pending < 0)
        QVERIFY(writes().isEmpty());
    else
        QCOMPARE(writes(), (QList<QPair<uint, QString>>{{mask, written}}));
    // The icons follow the drive's next report, not the click.
    QCOMPARE(buttonBits(page.get(), pattern, info.rows), iconsBefore);
}

void TstDigitalPages::quickClicksKeepBothBits()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    Global::instance()->setODValue(info.polarity, QStringLiteral("0"));
    auto page = makePage(info);
    // No report arrives between the clicks. The first queues 1, the second starts from that and
    // gets 1 ^ 2 = 3; starting from the last read 0 it would write 2 and lose row 1.
    child<QPushButton>(page.get(), "pushButtonPolarity_%1", 1)->click();
    child<QPushButton>(page.get(), "pushButtonPolarity_%1", 2)->click();
    QCOMPARE(writes(), (QList<QPair<uint, QString>>{{info.polarity, "3"}}));
}

void TstDigitalPages::clearButtons()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    auto page = makePage(info);
    // Clearing a row needs no earlier reading, since 0 replaces the whole code.
    child<QPushButton>(page.get(), "pushButtonDelete_%1", 2)->click();
    QCOMPARE(writes(), (QList<QPair<uint, QString>>{{info.firstFunction + 1, "0"}}));
    clearWrites();
    page->findChild<QPushButton *>(QString::fromLatin1(info.clearAll))->click();
    QList<QPair<uint, QString>> all;
    // One write for each used row in ascending order; the hidden rows of the form get none.
    for (int i = 0; i < info.rows; ++i)
        all.append({info.firstFunction + i, "0"});
    QCOMPARE(writes(), all);
}

void TstDigitalPages::selectOpensChooser()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    auto page = makePage(info);
    page->show();
    reply(info.firstFunction + 3, QString::number(0xA003));
    QString ticks;
    // The click below returns when the modal chooser closes, so the work inside it is queued first
    // and runs in the dialog's own event loop.
    QTimer::singleShot(0, page.get(), [&] {
        auto *dialog = qobject_cast<SelectDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        ticks = tickedRows(*dialog);
        dialog->checkBoxAt(1)->setChecked(true); // Q instead of the group functions
        // X and Y have to go, because a plain function such as Q cannot be combined with functions
        // of a group.
        dialog->checkBoxAt(3)->setChecked(false);
        dialog->checkBoxAt(4)->setChecked(false);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->click();
    });
    // An announced message that never arrives fails the test, so it is announced just for the page
    // that prints it.
    if (!info.output) // the input page names the button and the row index
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("pushButtonSelect_4.* 3$"));
    child<QPushButton>(page.get(), "pushButtonSelect_%1", 4)->click();
    QCOMPARE(ticks, QStringLiteral("...xx."));
    QCOMPARE(writes(), (QList<QPair<uint, QString>>{{info.firstFunction + 3, "4"}}));
    QVERIFY(!QApplication::activeModalWidget());
}

void TstDigitalPages::languageSwitch()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    // The second table gives the same codes other names, so the test can tell whether the row was
    // decoded anew from its code.
    QVERIFY(writeTables(exampleTable(), QStringLiteral("[DigitIN]\n甲/0001\n乙/0004\n丙/0002\n[DigitOUT]\n甲/0001\n乙/0004\n丙/0002\n")));
    auto page = makePage(info);
    reply(info.firstFunction, QStringLiteral("3"));
    reply(info.firstFunction + 2, QStringLiteral("0"));
    QCOMPARE(rowText(page.get(), 1), QStringLiteral("P + R"));
    Global *g = Global::instance();
    g->m_language = 0;
    // The tables of the new language must be loaded before changeLanguage, which decodes the
    // remembered codes with them. No new reply is needed: 3 becomes the names for codes 1 and 2.
    g->loadDigitIOSettings();
    QMetaObject::invokeMethod(page.get(), "changeLanguage");
    QCOMPARE(rowText(page.get(), 1), QStringLiteral("甲 + 丙"));
    for (int n = 2; n <= info.rows; ++n)
        QCOMPARE(rowText(page.get(), n), QString());
    // The chooser opened next ticks the names in the new language.
    QString ticks;
    QTimer::singleShot(0, page.get(), [&] {
        auto *dialog = qobject_cast<SelectDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        ticks = tickedRows(*dialog);
        // Leaving the chooser without OK must queue nothing, which the last check relies on.
        dialog->reject();
    });
    page->show();
    child<QPushButton>(page.get(), "pushButtonSelect_%1", 1)->click();
    QCOMPARE(ticks, QStringLiteral("x.x"));
    QVERIFY(writes().isEmpty());
}

void TstDigitalPages::unusedRowsHidden()
{
    QFETCH(bool, output);
    const PageInfo &info = pageOf(output);
    auto page = makePage(info);
    // isVisible is false for the children of a page that is not shown, so without this the used
    // rows would fail.
    page->show();
    for (int n = 1; n <= info.formRows; ++n)
        QCOMPARE(child<QWidget>(page.get(), "widget_%1", n)->isVisible(), n <= info.rows);
    // Buttons of hidden rows are not connected.
    Global::instance()->setODValue(info.polarity, QStringLiteral("0"));
    // click() also works on a hidden button. With 0 held as the last polarity value, a connected
    // polarity button would find a base and queue a write.
    for (const char *name : {"pushButtonDelete_%1", "pushButtonPolarity_%1", "pushButtonSimulate_%1"})
        child<QPushButton>(page.get(), QString::fromLatin1(name), info.rows + 1)->click();
    QVERIFY(writes().isEmpty());
}

QTEST_MAIN(TstDigitalPages)
#include "tst_digitalpages.moc"
