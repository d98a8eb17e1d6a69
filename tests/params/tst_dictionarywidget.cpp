// The object dictionary window against a small dictionary and a fake engine: the list and
// details, poll list A, the value row, the search and the hand-back to the asking window.
#include "core/dataconvert.h"
#include "core/global.h"
#include "core/mylist.h"
#include "core/mysubject.h"
#include "mainwindow/mycombobox.h"
#include "mainwindow/mylineedit.h"
#include "params/dictionarywidget.h"
#include "tests/params/dictionaryfixture.h"
#include "tests/support/fakeengine.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "tests/support/typing.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Rows of the test dictionary, in file order (the duplicate of 2002 is kept).
QList<DictRow> testRows()
{
    // One scaling text serves two rows: the first line turns the raw number into rpm by dividing
    // by 10, the second turns rpm back into raw by multiplying by 10. A raw 1234 therefore shows
    // as 123.4 rpm.
    const QString rpm = QStringLiteral("[DEC rpm]N/10\n[rpm DEC]N*10");
    // Tests address these rows by position, 0 to 7, so inserting or moving one shifts the expected
    // row numbers below. The columns are index, subindex, data type, access, Chinese name, English
    // name, Chinese comment, English comment, Modbus text and scaling text.
    return {
        {"1000", "00", "Unsigned32", "RO", QString::fromUtf8("设备类型"), "Device Type",
         QString::fromUtf8("设备行规"), "Device profile", "N", "[HEX]"},
        {"2000", "00", "Unsigned16", "RW", QString::fromUtf8("速度增益"), "Speed Gain", "", "", "100", rpm},
        {"2001", "00", "Visible String", "RO", QString::fromUtf8("软件版本"), "Software Version", "", "", "",
         "[String]"},
        {"2002", "00", "Unsigned16", "RW", QString::fromUtf8("目标"), "Target", "", "", "101", "[DEC]"},
        {"2003", "00", "Integer32", "RW", QString::fromUtf8("位置比例"), "Position Gain", "", "", "102", "[DEC]"},
        {"60ff", "00", "Integer32", "RWM", QString::fromUtf8("目标速度"), "Target Velocity", "", "", "103", rpm},
        {"2002", "00", "Unsigned16", "RW", QString::fromUtf8("目标"), "Target", "", "", "101", "[DEC]"},
        {"2004", "00", "Unsigned8", "RW", QString::fromUtf8("标记"), "Marker", "", "<b>Bit 0</b> & 5 < 6", "104",
         "[DEC]"},
    };
}

} // namespace

// Each test builds its own window, drives it through real widget events and reads the result from
// its child widgets or from Global. Global is shared by all tests, so init() puts back the
// dictionary, language, link state, poll list A and write queue before every test function and
// data row.
class TstDictionaryWidget : public QObject
{
    Q_OBJECT
private:
    // Created in initTestCase() and released in cleanupTestCase(), so the dictionary files written
    // by the tests last for the whole run.
    std::unique_ptr<TestWorkDir> m_dir;
    FakeEngine m_engine;
    Global *g = nullptr;

    // The helpers find child widgets by object name, so renaming a widget in the window breaks
    // them at run time, not at compile time.
    static QTableView *list(DictionaryWidget &w) { return w.findChild<QTableView *>(QStringLiteral("tableViewOD")); }
    static QTableView *current(DictionaryWidget &w)
    {
        return w.findChild<QTableView *>(QStringLiteral("tableViewCurrentOD"));
    }
    static QString field(DictionaryWidget &w, const char *name)
    {
        return w.findChild<QLineEdit *>(QLatin1String(name))->text();
    }
    static QString help(DictionaryWidget &w)
    {
        return w.findChild<QTextEdit *>(QStringLiteral("textEditComment"))->toPlainText();
    }
    static QString cell(DictionaryWidget &w, int row, int column)
    {
        return list(w)->model()->index(row, column).data().toString();
    }
    // Returns null while the value row is absent, which is the case until an object has been
    // shown. Tests check the pointer where the row's presence is itself in question.
    static MyLineEdit *valueEdit(DictionaryWidget &w)
    {
        QTableView *view = current(w);
        return view->model()->rowCount() ? qobject_cast<MyLineEdit *>(view->indexWidget(view->model()->index(0, 0)))
                                         : nullptr;
    }
    // The unit selector sits beside the value edit, in column 1 of the same single row, and is
    // null under the same condition.
    static MyComboBox *unitBox(DictionaryWidget &w)
    {
        QTableView *view = current(w);
        return view->model()->rowCount() ? qobject_cast<MyComboBox *>(view->indexWidget(view->model()->index(0, 1)))
                                         : nullptr;
    }
    static QModelIndex rowIndex(DictionaryWidget &w, int row) { return list(w)->model()->index(row, 0); }
    // A mouse event needs viewport coordinates, and visualRect() gives a usable point only for a
    // row on screen. Scrolling must therefore come before the rectangle is read.
    static void clickRow(DictionaryWidget &w, int row)
    {
        QTableView *view = list(w);
        view->scrollTo(rowIndex(w, row));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(rowIndex(w, row)).center());
    }
    // Plays the whole gesture of a user: the first click makes the row current and shows its
    // object, then the double click follows at the same point. The point is taken once, after
    // scrolling, so both events hit the same row.
    static void doubleClickRow(DictionaryWidget &w, int row)
    {
        QTableView *view = list(w);
        view->scrollTo(rowIndex(w, row));
        const QPoint at = view->visualRect(rowIndex(w, row)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Tests that type need this instead of a plain show(), because a widget reports hasFocus()
    // only while its window is the active one.
    static void showActive(DictionaryWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // Waits until the relay has handed a reply of the fake engine to the windows.
    void reply(uint od, uint data, bool ok = true)
    {
        // The spy has to exist before the reply is sent. Its wait() counts only signals that
        // arrive after the wait begins, so the test relies on the relay passing replies on from
        // the event loop and not from inside reply().
        QSignalSpy relayed(MySubject::instance(), &MySubject::updateData);
        m_engine.reply(od, data, QByteArray(), ok);
        QVERIFY(relayed.wait(5000));
    }
    // List A holds the objects to be read again and again, as index * 256 + subindex. Index 60ff
    // with subindex 00 gives 0x60FF00.
    QList<uint> listA() const { return g->pollList(Global::ListA); }

private slots:
    void initTestCase()
    {
        m_dir.reset(new TestWorkDir(false));
        QVERIFY(m_dir->isValid());
        g = Global::instance();
        g->setSerialEngine(&m_engine);
        // The call is made only so that the relay exists before the first test waits for its
        // signal.
        MySubject::instance();
        // Signal spies and queued connections can carry a QList<int> only once the type is
        // registered.
        qRegisterMetaType<QList<int>>();
    }
    void cleanupTestCase()
    {
        g->m_connectionState = Closed;
        // Global keeps a plain pointer to the engine, which is a member of this test object.
        // Detaching it here keeps Global from holding the pointer after the engine is destroyed.
        g->setSerialEngine(nullptr);
        m_dir.reset();
    }
    // Runs before every data row too. The dictionary has to be loaded afresh because some tests
    // empty it or switch to another one.
    void init()
    {
        QVERIFY(loadDictionary(m_dir->filePath(QStringLiteral("test.dat3")), testRows()));
        g->m_language = 1;
        g->m_connectionType = RS232;
        g->m_connectionState = Opened;
        // The guard is declared after the dictionary load, so the lock covers just the reset of
        // the poll list, its cursor and the write queue.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_pollListA.clear();
        g->m_pollIndexA = 0;
        g->m_writeQueue.clear();
    }
    // Qt Test calls this even after a failed row, so a running connection check or an open link
    // does not leak into the next one.
    void cleanup()
    {
        g->stopConnectCheck();
        g->m_connectionState = Closed;
        m_engine.clear();
    }

    // Language 1 shows the English texts and 0 the Chinese ones. The details are joined with | so
    // that five fields compare as one string.
    void listAndDetails_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("help");
        QTest::newRow("English, comment") << 1 << 0 << QStringList{"1000", "00", "Device Type"}
                                          << "1000|00|Device Type|Unsigned32|RO"
                                          << "Help: Device profile\n\nModBus: N";
        // With no comment in the dictionary the help falls back to the object's name, so the text
        // after "Help: " is not left blank.
        QTest::newRow("English, no comment: the name") << 1 << 1 << QStringList{"2000", "00", "Speed Gain"}
                                                       << "2000|00|Speed Gain|Unsigned16|RW"
                                                       << "Help: Speed Gain\n\nModBus: 100";
        QTest::newRow("Chinese, comment") << 0 << 0
                                          << QStringList{"1000", "00", QString::fromUtf8("设备类型")}
                                          << QString::fromUtf8("1000|00|设备类型|Unsigned32|RO")
                                          << QString::fromUtf8("Help: 设备行规\n\nModBus: N");
        QTest::newRow("empty Modbus text") << 1 << 2 << QStringList{"2001", "00", "Software Version"}
                                           << "2001|00|Software Version|Visible String|RO"
                                           << "Help: Software Version\n\nModBus: ";
        // If the comment were set as rich text, toPlainText() would return "Bit 0 & 5 < 6" and the
        // tags would be lost. Expecting them back proves that it is shown as plain text.
        QTest::newRow("comment shown as it is written")
            << 1 << 7 << QStringList{"2004", "00", "Marker"} << "2004|00|Marker|Unsigned8|RW"
            << "Help: <b>Bit 0</b> & 5 < 6\n\nModBus: 104";
        QTest::newRow("duplicate row kept") << 1 << 6 << QStringList{"2002", "00", "Target"}
                                            << "2002|00|Target|Unsigned16|RW" << "Help: Target\n\nModBus: 101";
    }
    void listAndDetails()
    {
        QFETCH(int, language);
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        QFETCH(QString, details);
        QFETCH(QString, help);
        g->m_language = language;
        DictionaryWidget w;
        w.show();
        // Eight rows are expected, not seven: the list must not merge the two entries of 2002.
        QCOMPARE(list(w)->model()->rowCount(), testRows().size());
        QCOMPARE(list(w)->model()->columnCount(), 3);
        QCOMPARE(list(w)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE((QStringList{cell(w, row, 0), cell(w, row, 1), cell(w, row, 2)}), cells);
        QCOMPARE(list(w)->rowHeight(row), 25);

        clickRow(w, row);
        QCOMPARE(list(w)->currentIndex().row(), row);
        const QString shown = QStringList{field(w, "lineEditIndex"), field(w, "lineEditSubIndex"),
                                          field(w, "lineEditName"), field(w, "lineEditDatatype"),
                                          field(w, "lineEditAttribute")}
                                  .join('|');
        QCOMPARE(shown, details);
        // The class name is needed because QFETCH has declared a local variable called help, which
        // hides the helper function.
        QCOMPARE(TstDictionaryWidget::help(w), help);
    }

    // The columns are the object asked for, the row that becomes current and the object really
    // shown. The last two differ from the request when it is 0 or not in the dictionary.
    void showRequestedObject_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<int>("row");
        QTest::addColumn<uint>("shown");
        QTest::newRow("listed object") << 0x60FF00u << 5 << 0x60FF00u;
        // Rows 3 and 6 both hold 0x200200, and a lookup by object has to settle on row 3.
        QTest::newRow("duplicate: its first row") << 0x200200u << 3 << 0x200200u;
        QTest::newRow("from the menu") << 0u << 0 << 0x100000u;
        QTest::newRow("unknown object: the first row") << 0x123400u << 0 << 0x100000u;
    }
    void showRequestedObject()
    {
        QFETCH(uint, od);
        QFETCH(int, row);
        QFETCH(uint, shown);
        DictionaryWidget w;
        w.show();
        w.m_od = od;
        w.showCurrentOD();
        QCOMPARE(list(w)->currentIndex().row(), row);
        // The window writes the object it really shows back into m_od: a request for 0x123400 ends
        // as 0x100000.
        QCOMPARE(w.m_od, shown);
        // Six digits are four for the index and two for the subindex, so 0x60FF00 becomes
        // "60ff00". The letters stay lower case, as the dictionary has them.
        QCOMPARE(field(w, "lineEditIndex") + field(w, "lineEditSubIndex"),
                 QString::number(shown, 16).rightJustified(6, '0'));
        // value(0) yields 0 on an empty list, so a missing entry fails the comparison instead of
        // stopping the program.
        QCOMPARE(listA().value(0), shown);
    }

    void emptyDictionaryShowsNothing()
    {
        {
            // The list, its texts and the lookup hash are emptied together under one lock, so they
            // stay consistent. The block ends before the window is built, which releases the lock
            // first.
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_odList.clear();
            g->m_odTextList.clear();
            g->m_odHash.clear();
        }
        PromptRecorder prompts;
        DictionaryWidget w;
        w.show();
        QSignalSpy added(&w, &DictionaryWidget::sigAddOD);
        QCOMPARE(list(w)->model()->rowCount(), 0);
        // A request and a requesting window are both set, so showing, searching and double
        // clicking would each have something to do if the empty list were not checked.
        w.m_od = 0x200000;
        w.m_strODWindowName = QStringLiteral("ScopeWidget");
        w.showCurrentOD();
        w.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"))->setText(QStringLiteral("x"));
        w.on_pushButtonSearch_clicked();
        // There is no row to aim at, so a fixed point near the top left of the viewport is used.
        QTest::mouseDClick(list(w)->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QVERIFY(listA().isEmpty());
        QVERIFY(added.isEmpty());
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(field(w, "lineEditName"), QString());
        QCOMPARE(current(w)->model()->rowCount(), 0);
    }

    // changeList() has to renew the texts in place: the row count, the current row, the value row
    // and the single poll entry must all survive it.
    void languageSwitchRewritesNamesAndHelp()
    {
        DictionaryWidget w;
        w.show();
        clickRow(w, 0);
        QCOMPARE(cell(w, 1, 2), QStringLiteral("Speed Gain"));
        g->m_language = 0;
        w.changeList();
        QCOMPARE(list(w)->model()->rowCount(), testRows().size());
        QCOMPARE(cell(w, 1, 2), QString::fromUtf8("速度增益"));
        QCOMPARE(cell(w, 5, 2), QString::fromUtf8("目标速度"));
        // The object shown stays, with its texts in the new language.
        QCOMPARE(list(w)->currentIndex().row(), 0);
        QCOMPARE(field(w, "lineEditName"), QString::fromUtf8("设备类型"));
        QCOMPARE(help(w), QString::fromUtf8("Help: 设备行规\n\nModBus: N"));
        QVERIFY(valueEdit(w));
        QCOMPARE(listA(), (QList<uint>{0x100000}));
    }

    // Rebuilding the list keeps m_od even though the new dictionary has no such object, but clears
    // the value row. The next click shows 0x300002 and also takes the old 0x200200 out of list A.
    void rebuildAfterDictionarySwitch()
    {
        DictionaryWidget w;
        w.show();
        clickRow(w, 3);
        QVERIFY(valueEdit(w));
        QVERIFY(loadDictionary(m_dir->filePath(QStringLiteral("other.dat3")),
                               {{"3000", "01", "Unsigned8", "RW", "", "Fan", "", "", "N", ""},
                                {"3000", "02", "Unsigned8", "RO", "", "Pump", "", "", "N", ""}}));
        w.initTableViewOD();
        QCOMPARE(list(w)->model()->rowCount(), 2);
        QCOMPARE((QStringList{cell(w, 1, 0), cell(w, 1, 1), cell(w, 1, 2)}), (QStringList{"3000", "02", "Pump"}));
        // The object stays chosen; the value row waits for the next object shown.
        QCOMPARE(w.m_od, 0x200200u);
        QCOMPARE(current(w)->model()->rowCount(), 0);
        clickRow(w, 1);
        QVERIFY(valueEdit(w));
        // The new rows have an empty scaling text, so the selector has no units to offer.
        QCOMPARE(unitBox(w)->count(), 0);
        QCOMPARE(listA(), (QList<uint>{0x300002}));
    }

    // Showing an object replaces the window's earlier entry in list A, so the click on 2002 leaves
    // no trace. Showing the same object again must not add a second copy, and the cursor goes to
    // 0.
    void sameRowTwiceLeavesOneEntry()
    {
        DictionaryWidget w;
        w.show();
        clickRow(w, 3);
        clickRow(w, 1);
        clickRow(w, 1);
        QCOMPARE(listA(), (QList<uint>{0x200000}));
        QCOMPARE(g->pollCursor(Global::ListA), 0); // read next
    }

    void helpOnTableRowKeepsTheTablesRun()
    {
        DictionaryWidget w;
        w.show();
        clickRow(w, 0); // an object shown earlier
        const QList<uint> tableRun{0x200200, 0x200000, 0x200300};
        // List A is now 0x100000 from this window, followed by the table's three objects. The run
        // shares the list with the window's own entry.
        QVERIFY(g->appendPollRun(Global::ListA, tableRun));

        // Help on the table's row of 2000: the main window sets the request, then shows it.
        w.m_strODWindowName = QStringLiteral("Help");
        w.m_lineNum = -1;
        w.m_od = 0x200000;
        w.showCurrentOD();
        // The earlier 0x100000 is gone and the window's entry stands in front. 0x200000 is there
        // twice on purpose, once for the window and once for the table, so that each can withdraw
        // its own.
        QCOMPARE(listA(), (QList<uint>{0x200000, 0x200200, 0x200000, 0x200300}));
        // Another object: only the window's own entry goes.
        clickRow(w, 5);
        // Removing every 0x200000, or the wrong copy, would tear the table's run apart. The run
        // must still be found whole, and taking it out must leave just 0x60FF00.
        QList<uint> a = listA();
        QVERIFY(MyList::indexOfList(a, const_cast<QList<uint> &>(tableRun)) >= 0);
        QVERIFY(g->removePollRun(Global::ListA, tableRun)); // the table's hide
        QCOMPARE(listA(), (QList<uint>{0x60FF00}));
    }

    void valueRowKeepsTypingAndQueuesOnReturn()
    {
        DictionaryWidget w;
        showActive(w);
        clickRow(w, 1);
        MyLineEdit *edit = valueEdit(w);
        QVERIFY(edit);
        QCOMPARE(unitBox(w)->currentText(), QStringLiteral("rpm"));
        QCOMPARE(edit->text(), QString());
        reply(0x200000, 1234);
        // 1234 / 10 is shown with two decimals.
        QCOMPARE(edit->text(), QStringLiteral("123.40"));
        reply(0x200100, 7); // another object's value: not shown
        QCOMPARE(edit->text(), QStringLiteral("123.40"));

        // While the edit has focus, incoming values must not overwrite the typing. The reply of
        // 999 would otherwise replace "55" with 99.9 rpm.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("55"));
        reply(0x200000, 999);
        QCOMPARE(edit->text(), QStringLiteral("55"));
        QTest::keyClick(edit, Qt::Key_Return);
        // The queue holds raw values: 55 rpm * 10 = 550.
        QCOMPARE(g->pendingWrites(), (QList<QPair<uint, quint32>>{{0x200000, 550}}));

        // A newer Return before the write went out replaces the value.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("60"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(g->pendingWrites(), (QList<QPair<uint, quint32>>{{0x200000, 600}}));
        // Without focus the next value shows again.
        reply(0x200000, 600);
        QCOMPARE(edit->text(), QStringLiteral("60"));
    }

    // With ok set to false the 32 bits carry an abort code instead of a value, so they are shown
    // as a name and not scaled to rpm.
    void refusedReadShowsTheAbortName()
    {
        DictionaryWidget w;
        w.show();
        clickRow(w, 1);
        reply(0x200000, 0x06010002, false);
        QCOMPARE(valueEdit(w)->text(), QStringLiteral("Read_Only"));
    }

    void refusedTextWritesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // An empty text means that no message may appear at all.
        QTest::addColumn<QString>("told"); // the reason the user reads
        const QString object = QStringLiteral("Speed Gain (200000)");
        QTest::newRow("empty") << "" << int(Opened) << "";
        QTest::newRow("blank") << "   " << int(Opened) << "";
        QTest::newRow("not a number") << "abc" << int(Opened) << object + ": \"abc\" is not a number.";
        // The number itself is valid here, so the closed link is the only ground for refusal.
        QTest::newRow("link closed") << "55" << int(Closed) << "No link to the drive is open: nothing was written.";
        // Unsigned16 shown in rpm (raw / 10): 0 to 6553.5 rpm.
        QTest::newRow("past the top") << "6553.6" << int(Opened)
                                      << object + ": 6553.6 rpm is out of range. The object takes 0 to 6553.5 rpm.";
        // -1 rpm * 10 = -10, which an unsigned object cannot hold.
        QTest::newRow("below 0") << "-1" << int(Opened)
                                 << object + ": -1 rpm is out of range. The object takes 0 to 6553.5 rpm.";
    }
    // Whatever the ground for refusal, the write queue stays empty and the edit goes back to the
    // last known value.
    void refusedTextWritesNothing()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QFETCH(QString, told);
        PromptRecorder prompts;
        // The raw value is cached before the window exists, so the row can show 123.40 without a
        // reply from the engine.
        g->setODValue(0x200000, QStringLiteral("1234"));
        DictionaryWidget w;
        showActive(w);
        clickRow(w, 1);
        MyLineEdit *edit = valueEdit(w);
        // The state changes only after the object has been shown, so a closed link affects the
        // Return key and not the setup.
        g->m_connectionState = state;
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        typeOver(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(g->pendingWrites().isEmpty());
        QCOMPARE(edit->text(), QStringLiteral("123.40")); // the last value again
        QCOMPARE(prompts.texts(), told.isEmpty() ? QStringList() : QStringList{told});
        if (!told.isEmpty())
            QCOMPARE(prompts.titles(), QStringList{"Warning"});
    }

    // Changing the unit converts the cached raw value again, with no new read: DEC shows 1234 as
    // it is, rpm shows 1234 / 10.
    void unitChangeShowsTheCachedValue()
    {
        g->setODValue(0x200000, QStringLiteral("1234"));
        DictionaryWidget w;
        w.show();
        clickRow(w, 1);
        MyComboBox *unit = unitBox(w);
        QCOMPARE(unit->count(), 2);
        unit->setCurrentIndex(unit->findText(QStringLiteral("DEC")));
        QCOMPARE(valueEdit(w)->text(), QStringLiteral("1234"));
        unit->setCurrentIndex(unit->findText(QStringLiteral("rpm")));
        QCOMPARE(valueEdit(w)->text(), QStringLiteral("123.40"));
    }

    void readOnlyObjectLooksGrey()
    {
        DictionaryWidget w;
        w.resize(798, 544);
        w.show();
        clickRow(w, 1);
        MyLineEdit *edit = valueEdit(w);
        MyComboBox *unit = unitBox(w);
        // A fresh selector supplies the reference, so the test does not depend on the exact
        // wording of the style sheet.
        const QString unitLook = MyComboBox().styleSheet(); // the selector's own look
        QCOMPARE(unit->styleSheet(), unitLook);
        // Grabs the widget as drawn and samples a pixel near the top left corner, because the
        // visible colour matters and not just the property that asks for it.
        auto background = [](QWidget *widget) { return QColor(widget->grab().toImage().pixel(3, 3)); };
        const QColor grey(0xA0, 0xA0, 0xA4);
        QVERIFY(background(edit) != grey);

        clickRow(w, 0);
        // The same edit is reused for the next object, so the read-only flag and the grey must be
        // set for 1000 and taken back for 2000.
        QCOMPARE(valueEdit(w), edit);
        QVERIFY(edit->isReadOnly());
        QCOMPARE(background(edit), grey);
        QCOMPARE(background(unit), grey);

        clickRow(w, 1);
        QVERIFY(!edit->isReadOnly());
        QVERIFY(background(edit) != grey);
        QCOMPARE(unit->styleSheet(), unitLook);
    }

    void search_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("rows"); // -1: nothing found, the list stays as it was
        // "Gain" occurs in the English names of rows 1 and 4, so the third press wraps from 4 back
        // to 1.
        QTest::newRow("hits stepped and wrapped, case ignored")
            << 1 << QStringList{"GAIN", "GAIN", "GAIN", "GAIN"} << QList<int>{1, 4, 1, 4};
        // Only row 1 has this text in its Chinese name. The second press looks from row 2 to the
        // end and finds nothing, and that miss sends the third press back to the top.
        QTest::newRow("other language's name: forward scan only")
            << 1 << QStringList{QString::fromUtf8("增益"), QString::fromUtf8("增益"), QString::fromUtf8("增益")} << QList<int>{1, -1, 1};
        QTest::newRow("other language's name, Chinese shown")
            << 0 << QStringList{"speed", "speed", "speed"} << QList<int>{1, -1, 1};
        QTest::newRow("object text, case ignored")
            << 1 << QStringList{"60FF", "60ff", "60FF"} << QList<int>{5, 5, 5};
        // After the hit on row 4, going on from there would reach "Target Velocity" in row 5. Row
        // 3 shows that a changed text restarts the search.
        QTest::newRow("new text starts at the top")
            << 1 << QStringList{"gain", "gain", "target"} << QList<int>{1, 4, 3};
        QTest::newRow("miss changes nothing") << 1 << QStringList{"zzz", "zzz"} << QList<int>{-1, -1};
        // An empty text matches every row, so each press moves one row down.
        QTest::newRow("empty text steps row by row") << 1 << QStringList{"", "", ""} << QList<int>{0, 1, 2};
    }
    // The search keeps its own position, apart from the list's current row. Row 6 is chosen before
    // each press: if the search went on from there, the second "GAIN" would give row 1 instead of
    // 4.
    void search()
    {
        QFETCH(int, language);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, rows);
        g->m_language = language;
        DictionaryWidget w;
        w.show();
        auto *field = w.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"));
        for (int i = 0; i < texts.size(); ++i) {
            // A row chosen by hand in between does not move the search on.
            list(w)->setCurrentIndex(rowIndex(w, 6));
            QCOMPARE(w.m_od, 0x200200u);
            field->setText(texts.at(i));
            QTest::keyClick(field, Qt::Key_Return);
            // After a miss the row chosen by hand, 6, must still be current.
            const int expected = rows.at(i) < 0 ? 6 : rows.at(i);
            QCOMPARE(list(w)->currentIndex().row(), expected);
            QCOMPARE(TstDictionaryWidget::field(w, "lineEditIndex"), cell(w, expected, 0));
        }
    }

    // The button has to do the same as Return in the search field, including the new entry in list
    // A.
    void searchButton()
    {
        DictionaryWidget w;
        w.show();
        w.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"))->setText(QStringLiteral("velocity"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButtonSearch")), Qt::LeftButton);
        QCOMPARE(list(w)->currentIndex().row(), 5);
        QCOMPARE(listA().value(0), 0x60FF00u);
    }

    // The requester's name decides what a double click does. The main window gets nothing back,
    // the scope refuses string objects with a warning, and the table accepts them.
    void handBack_data()
    {
        QTest::addColumn<QString>("requester");
        QTest::addColumn<int>("lineNum");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QString>("warning");
        QTest::newRow("menu: nothing") << "MainWindow" << 0 << 1 << false << "";
        QTest::newRow("Help") << "Help" << -1 << 1 << true << "";
        QTest::newRow("scope, number") << "ScopeWidget" << 2 << 5 << true << "";
        QTest::newRow("scope, string refused") << "ScopeWidget" << 3 << 2 << false << "Can't add a String!";
        QTest::newRow("table, string") << "Basic Operation Specialist" << 4 << 2 << true << "";
    }
    void handBack()
    {
        QFETCH(QString, requester);
        QFETCH(int, lineNum);
        QFETCH(int, row);
        QFETCH(bool, emitted);
        QFETCH(QString, warning);
        PromptRecorder prompts;
        DictionaryWidget w;
        w.show();
        w.m_strODWindowName = requester;
        w.m_lineNum = lineNum;
        w.m_od = 0;
        // With m_od at 0 this shows the first row and puts 0x100000 in list A, so the later check
        // also proves that the click replaced that entry.
        w.showCurrentOD();
        QSignalSpy added(&w, &DictionaryWidget::sigAddOD);
        doubleClickRow(w, row);
        const uint od = DataConvert::hexToUInt(cell(w, row, 0) + cell(w, row, 1));
        // The click shows the object; the double click adds nothing to list A.
        QCOMPARE(listA(), QList<uint>{od});
        QCOMPARE(added.count(), emitted ? 1 : 0);
        if (emitted) {
            // The signal carries the object, the line number and the requester's name. The line
            // number comes back unchanged, even -1, so the asking window can tell which line the
            // object is for.
            QCOMPARE(added.first().at(0).toUInt(), od);
            QCOMPARE(added.first().at(1).toInt(), lineNum);
            QCOMPARE(added.first().at(2).toString(), requester);
        }
        QCOMPARE(prompts.texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
        if (!warning.isEmpty())
            QCOMPARE(prompts.titles(), QStringList{"Warning"});
    }
};

// Creates the QApplication that widgets need and runs the private slots in order of declaration.
// The moc output is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstDictionaryWidget)
#include "tst_dictionarywidget.moc"
