// The function chooser: rows from the function table, ticks from the line's names, one
// toggle per click in the name column, OK composes and queues the code, a clash warns.
#include "digitalio/selectdialog.h"
#include "tests/digitalio/diofixture.h"
#include "tests/digitalio/diowidgets.h"
#include "tests/support/promptrecorder.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace DioTest;

namespace {
const uint kFunction = 0x201004; // input 2

// A row without a box adds an empty string, so an index in the list is the row number in the
// dialog.
QStringList boxTexts(const SelectDialog &dialog)
{
    QStringList out;
    for (int r = 0; r < dialog.rowCount(); ++r)
        out.append(dialog.checkBoxAt(r) ? dialog.checkBoxAt(r)->text() : QString());
    return out;
}

// visualRect() gives viewport coordinates, so the click has to go to the viewport and not to the
// view itself. The dialog must be shown and laid out first, or the rectangle is not the cell the
// user sees.
void clickCell(SelectDialog &dialog, int row, int column)
{
    auto *view = dialog.findChild<QTableView *>(QStringLiteral("tableView"));
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// findChild() returns null when no button has that name, and the callers use the result unchecked,
// so the name must match the form's object name.
QPushButton *button(SelectDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QString::fromLatin1(name));
}
} // namespace

class TstSelectDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsInTableOrder();
    void ticksFromNames_data();
    void ticksFromNames();
    void clickInNameColumnTogglesOnce();
    void okComposes_data();
    void okComposes();
    void clashWarnsAndKeepsTicks();
    void unknownKindHasNoRows();
    void linkClosedQueuesNothing();
    void cancelAndEscapeWriteNothing_data();
    void cancelAndEscapeWriteNothing();
    void layout();

private:
    // Built afresh by init() and destroyed by cleanup(), so no queued write or table passes from
    // one test or data row to the next.
    std::unique_ptr<Fixture> m_fixture;
};

// Qt Test calls this before every test function and again before every row of a data-driven one.
// Each of them therefore starts from the example table, even after okComposes() has written
// another.
void TstSelectDialog::init()
{
    m_fixture.reset(new Fixture);
    QVERIFY(m_fixture->isValid());
    QVERIFY(writeTables(exampleTable()));
}

void TstSelectDialog::cleanup()
{
    m_fixture.reset();
}

void TstSelectDialog::rowsInTableOrder()
{
    SelectDialog dialog;
    dialog.setFunctionList(kFunction, 0, {});
    // 0004 stands before 0002, so the expected order is that of the table and not a sort by code.
    // The tests below count on it: rows 0 to 5 are P = 0001, Q = 0004, R = 0002, X = A001, Y =
    // A002 and Z = B001.
    QCOMPARE(boxTexts(dialog), (QStringList{"0001", "0004", "0002", "A001", "A002", "B001"}));
    auto *view = dialog.findChild<QTableView *>(QStringLiteral("tableView"));
    QStringList names;
    for (int r = 0; r < dialog.rowCount(); ++r)
        names.append(view->model()->index(r, 1).data().toString());
    QCOMPARE(names, (QStringList{"P", "Q", "R", "X", "Y", "Z"}));
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Item"));
    QVERIFY(!(view->model()->flags(view->model()->index(0, 1)) & Qt::ItemIsEditable));
}

void TstSelectDialog::ticksFromNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("ticks");
    // A tick string has one character per row, x for ticked and a point for unticked: "x.x..."
    // ticks rows 0 and 2, which are P and R.
    QTest::newRow("none") << QStringList{} << "......";
    QTest::newRow("two names") << QStringList{"P", "R"} << "x.x...";
    QTest::newRow("group names") << QStringList{"X", "Y"} << "...xx.";
    QTest::newRow("case matters") << QStringList{"p", "x"} << "......";
}

void TstSelectDialog::ticksFromNames()
{
    QFETCH(QStringList, names);
    QFETCH(QString, ticks);
    SelectDialog dialog;
    dialog.setFunctionList(kFunction, 0, names);
    QCOMPARE(tickedRows(dialog), ticks);
}

void TstSelectDialog::clickInNameColumnTogglesOnce()
{
    SelectDialog dialog;
    dialog.setFunctionList(kFunction, 0, {QStringLiteral("Q")});
    dialog.show();
    // The cell rectangles are valid once the window is laid out, so the clicks wait for it to be
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Row 1 (Q) starts ticked, so ".x...." becomes "xx....". If press and release, or view and
    // box, each toggled the tick, it would end where it began and this comparison would fail.
    clickCell(dialog, 0, 1);
    QCOMPARE(tickedRows(dialog), QStringLiteral("xx...."));
    clickCell(dialog, 0, 1);
    QCOMPARE(tickedRows(dialog), QStringLiteral(".x...."));
    clickCell(dialog, 1, 1);
    QCOMPARE(tickedRows(dialog), QStringLiteral("......"));
    // A click beside the box in the code column changes no box.
    auto *view = dialog.findChild<QTableView *>(QStringLiteral("tableView"));
    const QRect cell = view->visualRect(view->model()->index(2, 0));
    // bottomRight() is the last pixel inside the cell; one pixel further in stays in the cell and
    // keeps clear of the box.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.bottomRight() - QPoint(1, 1));
    QCOMPARE(tickedRows(dialog), QStringLiteral("......"));
    // Ticking by itself queues nothing; a code is composed when OK is pressed.
    QVERIFY(writes().isEmpty());
}

// "shown" holds the names the dialog opens with, "ticks" the state set before OK, and "written"
// the expected hex text, where an empty string means that no write is queued.
void TstSelectDialog::okComposes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("written");
    const QString example = exampleTable();
    // The last row of this table has the same empty ticks but writes nothing. The difference is
    // the start: here P and Q were ticked and have been cleared, so there is a change to write.
    QTest::newRow("all unticked -> 0") << example << QStringList{"P", "Q"} << "......" << "0";
    // The codes of the ticked rows are combined bit by bit: 0001 | 0002 = 3, and further down A001
    // | A002 = A003 and 0001 | 0004 | 0002 = 7.
    QTest::newRow("P + R -> 3") << example << QStringList{} << "x.x..." << "3";
    QTest::newRow("X + Y -> A003") << example << QStringList{"Z"} << "...xx." << "A003";
    QTest::newRow("order of ticking does not matter") << example << QStringList{"R"} << "xxx..." << "7";
    // 0001 | 0A00 = 0A01, written without its leading zero. Both codes have 0 as their top digit,
    // so they combine without a clash.
    QTest::newRow("0x0A01 -> A01")
        << QStringLiteral("[DigitIN]\nLow/0001\nHigh/0A00\n[DigitOUT]\n") << QStringList{} << "xx" << "A01";
    QTest::newRow("only an entry of code 0 -> 0")
        << QStringLiteral("[DigitIN]\nNone/0000\nP/0001\n[DigitOUT]\n") << QStringList{"P"} << "x." << "0";
    // Unchanged ticks write nothing: the drive keeps bits no entry names.
    QTest::newRow("unchanged ticks") << example << QStringList{"P"} << "x....." << "";
    QTest::newRow("nothing shown, nothing ticked") << example << QStringList{} << "......" << "";
}

void TstSelectDialog::okComposes()
{
    QFETCH(QString, table);
    QFETCH(QStringList, shown);
    QFETCH(QString, ticks);
    QFETCH(QString, written);
    // Replaces the table init() wrote. It has to happen before the dialog is made, so that its
    // rows come from this table.
    QVERIFY(writeTables(table));
    PromptRecorder prompts;
    SelectDialog dialog;
    dialog.setFunctionList(kFunction, 0, shown);
    dialog.show();
    setTicks(dialog, ticks);
    button(dialog, "pushButtonOK")->click();
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(!dialog.isVisible());
    if (written.isEmpty())
        QVERIFY(writes().isEmpty());
    else
        QCOMPARE(writes(), (QList<QPair<uint, QString>>{{kFunction, written}}));
}

void TstSelectDialog::clashWarnsAndKeepsTicks()
{
    PromptRecorder prompts;
    SelectDialog dialog;
    dialog.setFunctionList(kFunction, 1, {});
    dialog.show();
    // Ticks P (0001), X (A001) and Z (B001), three codes with different top digits, which cannot
    // share one value.
    setTicks(dialog, QStringLiteral("x..x.x"));
    // The second press shows that a refused OK leaves the dialog usable and that the warning comes
    // again, one message per press.
    for (int press = 1; press <= 2; ++press) {
        button(dialog, "pushButtonOK")->click();
        QCOMPARE(prompts.messages.size(), press);
        QCOMPARE(prompts.messages.last().kind, Prompt::Warning);
        QCOMPARE(prompts.messages.last().title, QStringLiteral("Tips"));
        QCOMPARE(prompts.messages.last().text, QStringLiteral("Can't configure like this!"));
        QVERIFY(writes().isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(tickedRows(dialog), QStringLiteral("x..x.x"));
    }
    // Still a clash with only the groups left; without the plain entry and group B it writes.
    dialog.checkBoxAt(0)->setChecked(false);
    // X (A001) and Z (B001) are still ticked, so this press brings the third warning.
    button(dialog, "pushButtonOK")->click();
    QCOMPARE(prompts.messages.size(), 3);
    dialog.checkBoxAt(5)->setChecked(false);
    // X and Y are now the ticked rows: A001 | A002 = A003. The message count stays at 3 because
    // this OK is accepted.
    dialog.checkBoxAt(4)->setChecked(true);
    button(dialog, "pushButtonOK")->click();
    QCOMPARE(prompts.messages.size(), 3);
    QCOMPARE(writes(), (QList<QPair<uint, QString>>{{kFunction, "A003"}}));
    QVERIFY(!dialog.isVisible());
}

void TstSelectDialog::unknownKindHasNoRows()
{
    SelectDialog dialog;
    // Kind 2 has no rows, so the name P finds nothing to tick, and OK closes the dialog with no
    // change to write.
    dialog.setFunctionList(kFunction, 2, {QStringLiteral("P")});
    dialog.show();
    QCOMPARE(dialog.rowCount(), 0);
    button(dialog, "pushButtonOK")->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(writes().isEmpty());
}

void TstSelectDialog::linkClosedQueuesNothing()
{
    Global::instance()->m_connectionState = Closed;
    PromptRecorder prompts;
    SelectDialog dialog;
    dialog.setFunctionList(kFunction, 0, {});
    dialog.show();
    // The ticks differ from the names shown, so with the link open this OK would have code 1 to
    // write. The closed link is what keeps the queue empty, and it does so without a prompt.
    setTicks(dialog, QStringLiteral("x....."));
    button(dialog, "pushButtonOK")->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(writes().isEmpty());
}

void TstSelectDialog::cancelAndEscapeWriteNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TstSelectDialog::cancelAndEscapeWriteNothing()
{
    QFETCH(bool, escape);
    SelectDialog dialog;
    dialog.setFunctionList(kFunction, 0, {});
    // exec() blocks in its own event loop, so the input is scheduled beforehand and runs once that
    // loop is turning.
    QTimer::singleShot(0, &dialog, [&] {
        // The ticks are changed first, so that an empty queue afterwards is due to the cancelling
        // and not to unchanged ticks.
        setTicks(dialog, QStringLiteral("xx...."));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            button(dialog, "pushButtonCancel")->click();
    });
    QTimer::singleShot(20000, &dialog, &QDialog::reject); // a safety net: never hang the suite
    dialog.exec();
    QVERIFY(!dialog.isVisible());
    QVERIFY(writes().isEmpty());
}

void TstSelectDialog::layout()
{
    SelectDialog dialog;
    dialog.setFunctionList(kFunction, 0, {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.minimumSize(), QSize(260, 500));
    auto *view = dialog.findChild<QTableView *>(QStringLiteral("tableView"));
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!view->verticalHeader()->isVisible());
    QCOMPARE(view->rowHeight(0), 25);
    dialog.resize(400, 560);
    // The layout gives the view 4 pixels less than the dialog, 396 here, which leaves about 336
    // for column 1 beside the fixed 60. The check retries because the resize may reach the view
    // through later events.
    QTRY_COMPARE(view->width(), 400 - 4);
    QCOMPARE(view->columnWidth(0), 60);
    // Column 1 takes the rest of the width (the header's frame may take a few pixels).
    QVERIFY2(qAbs(view->columnWidth(0) + view->columnWidth(1) - view->viewport()->width()) <= 4,
             qPrintable(QString::number(view->columnWidth(1))));
}

// Creates the QApplication that the widgets need and runs the private slots. The .moc include
// after it is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstSelectDialog)
#include "tst_selectdialog.moc"
