// Parameter tables through the main window against the simulated drive on a
// pseudo-terminal: live values in the rows, writes reaching the drive byte for byte,
// the mode chooser, aborts shown in red, and the PDO page polling only its visible tab.
#include "comm/rs232protocol.h"
#include "core/formula.h"
#include "core/global.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mylineedit.h"
#include "mainwindow/myreadouts.h"
#include "mainwindow/unitcombobox.h"
#include "params/dictionarywidget.h"
#include "params/opercombobox.h"
#include "params/rpdowidget.h"
#include "params/specialisttable.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/seriale2elink.h"
#include "tests/support/settle.h"
#include "tests/support/typing.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

class TstSpecialistTableE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void basicOperation();
    void pdoPagePollsVisibleTab();
    void sharedRunsStayPolled_data();
    void sharedRunsStayPolled();
    void closedLinkGreysValues_data();
    void closedLinkGreysValues();
    void refusedValuesNeverReachTheDrive_data();
    void refusedValuesNeverReachTheDrive();
    void modeChooserRefusesWhatTheModeDoesNotTake();
    void keyboardWritesOnlyTypedValues_data();
    void keyboardWritesOnlyTypedValues();
    void onlyTypedValuesReachTheDrive_data();
    void onlyTypedValuesReachTheDrive();
    void modeChooserWritesOnlyAChoice_data();
    void modeChooserWritesOnlyAChoice();
    void nothingTypedWithoutALinkIsShown_data();
    void nothingTypedWithoutALinkIsShown();
    void clickOnInactiveTableSelectsWhatItHits_data();
    void clickOnInactiveTableSelectsWhatItHits();
    void failedReadLooksTheSameEverywhere();

private:
    QString command(const QString &line) { return m_link.command(line); }
    QList<QByteArray> frames() { return m_link.serialFrames(); }
    bool sentPayload(const QByteArray &hex) { return m_link.sentPayload(hex); }
    static uint frameOD(const QByteArray &frame)
    {
        return uint(quint8(frame[3])) << 16 | uint(quint8(frame[2])) << 8 | quint8(frame[4]);
    }
    SpecialistTable *openTable(QAction *action)
    {
        action->trigger();
        QMdiSubWindow *window = m_window->getSubWindowByActionName(action->objectName());
        return window ? qobject_cast<SpecialistTable *>(window->widget()) : nullptr;
    }
    // The object dictionary window showing od, and its value editor.
    MyLineEdit *openDictionaryAt(uint od)
    {
        m_window->form()->actionObject_Dictionary->trigger();
        DictionaryWidget *dictionary = DictionaryWidget::instance();
        dictionary->m_od = od;
        dictionary->showCurrentOD();
        return dictionaryEditor();
    }
    static QTableView *dictionaryValueView()
    {
        return DictionaryWidget::instance()->findChild<QTableView *>(QStringLiteral("tableViewCurrentOD"));
    }
    static MyLineEdit *dictionaryEditor()
    {
        QTableView *view = dictionaryValueView();
        return qobject_cast<MyLineEdit *>(view->indexWidget(view->model()->index(0, 0)));
    }
    // Write requests (SDO download) of od the drive received; any object when od is 0.
    int writesOf(uint od)
    {
        int count = 0;
        for (const QByteArray &frame : frames()) {
            if ((quint8(frame[1]) & 0xE0) == 0x20 && (od == 0 || frameOD(frame) == od))
                ++count;
        }
        return count;
    }
    int readsOf(uint od)
    {
        int count = 0;
        for (const QByteArray &frame : frames()) {
            if (quint8(frame[1]) == 0x40 && frameOD(frame) == od)
                ++count;
        }
        return count;
    }
    // Another top-level window takes the activation while the drive goes on answering
    // reads of od; then the main window is activated again.
    void activateAnotherWindow(uint od, const std::function<void()> &meanwhile)
    {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another window"));
        other.resize(240, 120);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!m_window->isActiveWindow());
        const int reads = readsOf(od);
        QTRY_VERIFY_WITH_TIMEOUT(readsOf(od) >= reads + 2, 10000);
        meanwhile();
        other.close();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    // Where keys go: the open list of a chooser, else the focus.
    static QWidget *keyTarget(OperComboBox *chooser)
    {
        if (chooser && chooser->view()->isVisible())
            return chooser->view();
        return QApplication::focusWidget();
    }
    static int rowOf(SpecialistTable *table, uint od)
    {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->rowOD(row) == od)
                return row;
        }
        return -1;
    }

    SerialE2ELink m_link;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;
};

void TstSpecialistTableE2E::initTestCase()
{
    QString error;
    QVERIFY2(m_link.start(&error), qPrintable(error));
    QVERIFY(Global::instance()->hasOD(0x606000));
}

void TstSpecialistTableE2E::cleanupTestCase()
{
    m_link.stop();
}

void TstSpecialistTableE2E::init()
{
    m_prompts.reset(new PromptRecorder);
    m_window.reset(new MainWindow);
    m_window->show();
    Global *g = Global::instance();
    m_window->connectButton()->click();
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
    QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Opened), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(g->m_versionChecked.load(), 10000);
}

void TstSpecialistTableE2E::cleanup()
{
    Global *g = Global::instance();
    if (m_window && g->m_connectionState.load() == Opened) {
        m_window->connectButton()->click();
        QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    }
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    m_window.reset();
    m_prompts.reset();
    command(QStringLiteral("abort 604100 off"));
    command(QStringLiteral("abort 606300 off"));
    command(QStringLiteral("silence 0"));
}

void TstSpecialistTableE2E::basicOperation()
{
    QVERIFY(command(QStringLiteral("set 604100 0x0237")).startsWith(QLatin1String("ok")));
    QVERIFY(command(QStringLiteral("set 60FF00 -2500")).startsWith(QLatin1String("ok")));
    QVERIFY(command(QStringLiteral("set 606000 1")).startsWith(QLatin1String("ok")));
    SpecialistTable *table = openTable(m_window->form()->actionBasicOperationSpecialist);
    QVERIFY(table);
    const int statusRow = rowOf(table, 0x604100);
    const int velocityRow = rowOf(table, 0x60FF00);
    const int modeRow = rowOf(table, 0x606000);
    QVERIFY(statusRow >= 0 && velocityRow >= 0 && modeRow >= 0);

    // The drive's values, each in its row's unit.
    QCOMPARE(table->unitChooser(velocityRow)->currentText(), QStringLiteral("rpm"));
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(statusRow)->text(), QStringLiteral("0237"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(velocityRow)->text(), QStringLiteral("-250"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(modeRow)->text(), QStringLiteral("1"), 10000);

    // A value typed in a formula unit reaches the drive as its raw value, and the echo shows.
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    MyLineEdit *velocity = table->valueEditor(velocityRow);
    velocity->setFocus();
    typeOver(velocity, QStringLiteral("123.4"));
    QTest::keyClick(velocity, Qt::Key_Return);
    // 1234 = 0x04D2 as a four-byte write of 60FF00.
    QTRY_VERIFY_WITH_TIMEOUT(sentPayload("23FF6000D2040000"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(command(QStringLiteral("get 60FF00")).section(QLatin1Char(' '), 3, 3),
                              QStringLiteral("1234"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(velocity->text(), QStringLiteral("123.40"), 10000);

    // "8:CSP" from the mode chooser writes 8 to 606000.
    table->on_operModeClicked();
    OperComboBox *chooser = table->modeChooser();
    QVERIFY(chooser);
    const int csp = chooser->findText(QStringLiteral("8:CSP"));
    QVERIFY(csp >= 0);
    emit chooser->activated(csp);
    QTRY_VERIFY_WITH_TIMEOUT(sentPayload("2F60600008000000"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(command(QStringLiteral("get 606000")).section(QLatin1Char(' '), 3, 3),
                              QStringLiteral("8"), 10000);
    // The drive's echo reaches the table after the drive took the value.
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(modeRow)->text(), QStringLiteral("8"), 10000);

    // A refused read turns the row red until the drive answers again.
    QVERIFY(command(QStringLiteral("abort 604100 0x06060000")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(statusRow)->palette().color(QPalette::Text), QColor(Qt::red),
                              10000);
    QVERIFY(!table->valueEditor(statusRow)->text().isEmpty());
    // A writable row as well, with a code that has no name of its own.
    const int positionRow = rowOf(table, 0x607A00);
    QVERIFY(command(QStringLiteral("abort 607A00 0x06040043")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(positionRow)->text(),
                              QStringLiteral("Unknown_Error (0x06040043)"), 10000);
    QCOMPARE(table->valueEditor(positionRow)->palette().color(QPalette::Text), QColor(Qt::red));
    QVERIFY(command(QStringLiteral("abort 607A00 off")).startsWith(QLatin1String("ok")));
    QVERIFY(command(QStringLiteral("abort 604100 off")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(statusRow)->text(), QStringLiteral("0237"), 10000);
    QCOMPARE(table->valueEditor(statusRow)->palette().color(QPalette::Text), QColor(Qt::black));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

void TstSpecialistTableE2E::pdoPagePollsVisibleTab()
{
    m_window->form()->actionRPDO->trigger();
    QMdiSubWindow *window = m_window->getSubWindowByActionName(QStringLiteral("actionRPDO"));
    QVERIFY(window);
    auto *page = qobject_cast<RPDOWidget *>(window->widget());
    QVERIFY(page);
    auto *tabs = page->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);

    // Which PDO objects the drive is asked for, by their PDO number (1 .. 8).
    const auto askedPdos = [this] {
        QSet<int> pdos;
        for (const QByteArray &frame : frames()) {
            const uint index = frameOD(frame) >> 8;
            if ((index & 0xFFF0) == 0x1400 || (index & 0xFFF0) == 0x1600)
                pdos.insert(int(index & 0x0F) + 1);
        }
        return pdos;
    };
    const auto mappingRead = [this](uint od) {
        for (const QByteArray &frame : frames()) {
            if (frameOD(frame) == od && quint8(frame[1]) == 0x40)
                return true;
        }
        return false;
    };

    auto *first = qobject_cast<SpecialistTable *>(tabs->widget(0));
    QTRY_VERIFY_WITH_TIMEOUT(!first->valueEditor(0)->text().isEmpty(), 10000);
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    // Every object of the visible table is read, and no other PDO's.
    QTRY_VERIFY_WITH_TIMEOUT(mappingRead(0x160008) && mappingRead(0x140002), 10000);
    QCOMPARE(askedPdos(), QSet<int>{1});

    tabs->setCurrentIndex(2);
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    QTRY_VERIFY_WITH_TIMEOUT(mappingRead(0x160208) && mappingRead(0x140202), 10000);
    // A request of the old tab may have been on its way at the switch: a full round later
    // only the new tab is read.
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    QTRY_VERIFY_WITH_TIMEOUT(mappingRead(0x160208) && mappingRead(0x140202), 10000);
    QCOMPARE(askedPdos(), QSet<int>{3});
}

void TstSpecialistTableE2E::keyboardWritesOnlyTypedValues_data()
{
    using Keys = QList<QPair<int, int>>; // key, modifiers
    QTest::addColumn<uint>("startOD");
    QTest::addColumn<Keys>("keys");
    Keys chooser{{Qt::Key_Up, 0}, {Qt::Key_Up, 0}, {Qt::Key_Right, 0}, {Qt::Key_Down, Qt::AltModifier}};
    for (int i = 0; i < 7; ++i)
        chooser.append({Qt::Key_Down, 0});
    chooser.append({Qt::Key_Return, 0});
    QTest::newRow("mode chooser: Up Up Right Alt+Down Down x7 Return") << 0x604000u << chooser;
    QTest::newRow("value cell: Right Return") << 0x607100u << Keys{{Qt::Key_Right, 0}, {Qt::Key_Return, 0}};
    QTest::newRow("value cell: Right Down Return")
        << 0x607A00u << Keys{{Qt::Key_Right, 0}, {Qt::Key_Down, 0}, {Qt::Key_Return, 0}};
    QTest::newRow("value cell: Return Return") << 0x607100u << Keys{{Qt::Key_Return, 0}, {Qt::Key_Return, 0}};
    QTest::newRow("value cell: Tab Return") << 0x607100u << Keys{{Qt::Key_Tab, 0}, {Qt::Key_Return, 0}};
}

// Keys that only move the cursor into value cells and confirm write nothing: an editor the
// keyboard moved into shows the drive's value, selected, and the mode chooser's arrow keys
// stay in the chooser. A value typed after the same keys is written.
void TstSpecialistTableE2E::keyboardWritesOnlyTypedValues()
{
    using Keys = QList<QPair<int, int>>;
    QFETCH(uint, startOD);
    QFETCH(Keys, keys);
    QVERIFY(command(QStringLiteral("set 606000 1")).startsWith(QLatin1String("ok")));
    SpecialistTable *table = openTable(m_window->form()->actionBasicOperationSpecialist);
    QVERIFY(table);
    const int modeRow = rowOf(table, 0x606000);
    const int startRow = rowOf(table, startOD);
    QVERIFY(modeRow >= 0 && startRow >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(modeRow)->text(), QStringLiteral("1"), 10000);
    for (int row = 0; row < table->model()->rowCount(); ++row)
        QTRY_VERIFY_WITH_TIMEOUT(!table->valueEditor(row)->text().isEmpty(), 10000);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The cursor on the row's name, as a click on it leaves it.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(startRow, 1));
    QTRY_VERIFY(table->hasFocus());

    auto writes = [this] {
        QStringList out;
        // Write requests (SDO download); reads and segment requests are not.
        for (const QByteArray &frame : frames()) {
            if ((quint8(frame[1]) & 0xE0) == 0x20)
                out << QString::fromLatin1(frame.toHex());
        }
        return out;
    };
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    for (int i = 0; i < keys.size(); ++i) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        if (startOD == 0x604000u && i == keys.size() - 1) {
            // The chooser's arrow keys left the cursor in the mode cell.
            QVERIFY(table->modeChooser());
            QVERIFY(target == table->modeChooser() || target == table->modeChooser()->lineEdit());
            QCOMPARE(table->currentIndex().row(), modeRow);
        }
        QTest::keyClick(target, Qt::Key(keys.at(i).first), Qt::KeyboardModifiers(keys.at(i).second));
        QCoreApplication::processEvents();
    }
    QTest::qWait(300); // a write queued would leave with the next reply
    settledCount([this] { return frames().size(); });
    QVERIFY2(writes().isEmpty(), qPrintable(writes().join(QLatin1Char(' '))));
    QVERIFY(Global::instance()->pendingWrites().isEmpty());
    QCOMPARE(command(QStringLiteral("get 606000")).section(QLatin1Char(' '), 3, 3), QStringLiteral("1"));

    // The same way in, with a value typed: it is written.
    if (startOD != 0x604000u) {
        table->setCurrentIndex(table->model()->index(startRow, 1));
        table->setFocus();
        QTRY_VERIFY(table->hasFocus());
        QTest::keyClick(table, Qt::Key_Right);
        MyLineEdit *editor = table->valueEditor(startRow);
        QTRY_VERIFY(editor->hasFocus());
        // The value read is selected, so what is typed replaces it.
        QTRY_COMPARE(editor->selectedText(), editor->text());
        // A value other than the one shown (an earlier row may have written 12).
        QTest::keyClicks(editor, editor->text() == QLatin1String("12") ? QStringLiteral("21") : QStringLiteral("12"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!writes().isEmpty(), 10000);
        const QByteArray frame = QByteArray::fromHex(writes().first().toLatin1());
        QCOMPARE(frameOD(frame), startOD);
    }
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}


void TstSpecialistTableE2E::sharedRunsStayPolled_data()
{
    QTest::addColumn<QString>("firstAction");
    QTest::addColumn<QString>("secondAction");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<QList<uint>>("watched"); // objects of both tables the other one shows
    const QList<uint> motor{0x641003, 0x641002}; // one read-only (list A), one writable (list B)
    const QList<uint> position{0x606400};
    QTest::newRow("identical tables, the first closed")
        << "actionMotorSettings" << "actionF004Specialist" << true << motor;
    QTest::newRow("identical tables, the second closed")
        << "actionMotorSettings" << "actionF004Specialist" << false << motor;
    QTest::newRow("inside Basic Operation's run, Basic Operation closed")
        << "actionBasicOperationSpecialist" << "actionDINPositionModeSpecialist" << true << position;
    QTest::newRow("inside Basic Operation's run, DIN Position Mode closed")
        << "actionBasicOperationSpecialist" << "actionDINPositionModeSpecialist" << false << position;
    QTest::newRow("inside Position Loop's run, Position Loop closed")
        << "actionPositionLoopSpecialist" << "actionDINPositionModeSpecialist" << true << position;
}

// Two tables holding the same objects: closing either leaves the other one showing the
// drive's new values.
void TstSpecialistTableE2E::sharedRunsStayPolled()
{
    QFETCH(QString, firstAction);
    QFETCH(QString, secondAction);
    QFETCH(bool, closeFirst);
    QFETCH(QList<uint>, watched);
    SpecialistTable *first = openTable(m_window->findChild<QAction *>(firstAction));
    SpecialistTable *second = openTable(m_window->findChild<QAction *>(secondAction));
    QVERIFY(first && second && first != second);
    SpecialistTable *kept = closeFirst ? second : first;
    for (uint od : watched)
        QVERIFY(rowOf(first, od) >= 0 && rowOf(second, od) >= 0);
    const auto shown = [kept](uint od, int raw) {
        const int row = rowOf(kept, od);
        return Formula::toDisplay(od, kept->unitChooser(row)->currentText(), QString::number(raw));
    };
    const auto cell = [kept](uint od) { return kept->valueEditor(rowOf(kept, od))->text(); };

    // Both tables are polled: each value reaches the table that stays.
    int raw = 21;
    for (uint od : watched) {
        QVERIFY(command(QStringLiteral("set %1 %2").arg(od, 6, 16, QLatin1Char('0')).arg(raw)).startsWith("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(cell(od), shown(od, raw), 10000);
        ++raw;
    }

    QMdiSubWindow *closing = m_window->getSubWindowByActionName(closeFirst ? firstAction : secondAction);
    QVERIFY(closing);
    closing->close();
    QTRY_VERIFY(!m_window->getSubWindowByActionName(closeFirst ? firstAction : secondAction));
    QVERIFY(kept->isVisible());

    // The drive changes its values: the remaining table follows.
    raw = 57;
    for (uint od : watched) {
        QVERIFY(command(QStringLiteral("set %1 %2").arg(od, 6, 16, QLatin1Char('0')).arg(raw)).startsWith("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(cell(od), shown(od, raw), 10000);
        ++raw;
    }
}

void TstSpecialistTableE2E::closedLinkGreysValues_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("parameter group") << "actionBasicOperationSpecialist";
    QTest::newRow("Driver Properties") << "actionDriver_Properties";
    QTest::newRow("PDO page") << "actionRPDO";
}

// Closing the link from the tool bar greys every kind of table's values; opening it
// again brings them back as the drive answers.
void TstSpecialistTableE2E::closedLinkGreysValues()
{
    QFETCH(QString, action);
    m_window->findChild<QAction *>(action)->trigger();
    QMdiSubWindow *window = m_window->getSubWindowByActionName(action);
    QVERIFY(window);
    auto *table = qobject_cast<SpecialistTable *>(window->widget());
    if (!table) {
        auto *tabs = window->widget()->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        table = qobject_cast<SpecialistTable *>(tabs->currentWidget());
    }
    QVERIFY(table);
    MyLineEdit *value = table->valueEditor(0);
    QVERIFY(value);
    QTRY_VERIFY_WITH_TIMEOUT(!value->text().isEmpty(), 10000);
    QVERIFY(value->isEnabled());
    const QString shown = value->text();

    Global *g = Global::instance();
    m_window->connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    QVERIFY(!value->isEnabled());
    QCOMPARE(value->text(), shown);

    m_window->connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Opened), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(value->isEnabled(), 10000);
    QCOMPARE(value->text(), shown);
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

void TstSpecialistTableE2E::refusedValuesNeverReachTheDrive_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<uint>("od");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("refused"); // typed one after the other
    QTest::addColumn<QStringList>("told");    // what the user reads for each
    QTest::addColumn<QString>("fits");
    QTest::addColumn<QByteArray>("payload"); // the write of the value that fits
    QTest::addColumn<QString>("stored");     // the drive's value afterwards
    QTest::newRow("Target Torque 4000 %")
        << "actionBasicOperationSpecialist" << 0x607100u << "%" << QStringList{"4000"}
        << QStringList{"Target Torque (607100): 4000 % is out of range. The object takes -3276.8 to 3276.7 %."}
        << "300" << QByteArray("2B716000B80B0000") << "3000";
    QTest::newRow("Max Current 70000 and -1")
        << "actionCurrentLoopSpecialist" << 0x607300u << "DEC" << QStringList{"70000", "-1"}
        << QStringList{"Max Current (607300): 70000 DEC is out of range. The object takes 0 to 65535 DEC.",
                       "Max Current (607300): -1 DEC is out of range. The object takes 0 to 65535 DEC."}
        << "1500" << QByteArray("2B736000DC050000") << "1500";
    QTest::newRow("Position Window -5, 4294967295 taken")
        << "actionPositionLoopSpecialist" << 0x606700u << "inc" << QStringList{"-5", "99999999999"}
        << QStringList{"Position Window (606700): -5 inc is out of range. The object takes 0 to 4294967295 inc.",
                       "Position Window (606700): 99999999999 inc is out of range. The object takes 0 to "
                       "4294967295 inc."}
        << "4294967295" << QByteArray("23676000FFFFFFFF") << "4294967295";
}

// Values the object does not take never reach the drive: the user is told why, the row
// shows the drive's value again, the drive's log holds no write of the object while it
// is read again, and a value that fits is written as typed.
void TstSpecialistTableE2E::refusedValuesNeverReachTheDrive()
{
    QFETCH(QString, action);
    QFETCH(uint, od);
    QFETCH(QString, unit);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, told);
    QFETCH(QString, fits);
    QFETCH(QByteArray, payload);
    QFETCH(QString, stored);
    const QString key = QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0'));
    QVERIFY(command(QStringLiteral("set %1 100").arg(key)).startsWith(QLatin1String("ok")));
    SpecialistTable *table = openTable(m_window->findChild<QAction *>(action));
    QVERIFY(table);
    const int row = rowOf(table, od);
    QVERIFY(row >= 0);
    table->unitChooser(row)->setCurrentText(unit);
    QCOMPARE(table->unitChooser(row)->currentText(), unit);
    MyLineEdit *editor = table->valueEditor(row);
    const QString shown = Formula::toDisplay(od, unit, QStringLiteral("100"));
    QTRY_COMPARE_WITH_TIMEOUT(editor->text(), shown, 10000);

    const auto framesOf = [this, od](bool writes) {
        int count = 0;
        for (const QByteArray &frame : frames()) {
            const quint8 cmd = quint8(frame[1]);
            const bool isWrite = cmd == 0x2F || cmd == 0x2B || cmd == 0x23;
            if (frameOD(frame) == od && (writes ? isWrite : cmd == 0x40))
                ++count;
        }
        return count;
    };
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    for (int i = 0; i < refused.size(); ++i) {
        editor->setFocus();
        typeOver(editor, refused[i]);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(m_prompts->texts().value(i), told[i]);
        QCOMPARE(m_prompts->messages.value(i).kind, Prompt::Warning);
        QCOMPARE(editor->text(), shown);
    }
    QCOMPARE(m_prompts->messages.size(), refused.size());
    // The object is read twice more, a whole poll round: no write of it went out.
    QTRY_VERIFY_WITH_TIMEOUT(framesOf(false) >= 2, 10000);
    QCOMPARE(framesOf(true), 0);
    QCOMPARE(command(QStringLiteral("get %1").arg(key)).section(QLatin1Char(' '), 3, 3), QStringLiteral("100"));
    QTRY_COMPARE_WITH_TIMEOUT(editor->text(), shown, 10000);

    editor->setFocus();
    typeOver(editor, fits);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(sentPayload(payload), 10000);
    QCOMPARE(framesOf(true), 1);
    QTRY_COMPARE_WITH_TIMEOUT(command(QStringLiteral("get %1").arg(key)).section(QLatin1Char(' '), 3, 3), stored,
                              10000);
    QCOMPARE(m_prompts->messages.size(), refused.size());
    m_prompts->messages.clear();
}

// The mode chooser: a typed mode the list does not hold is explained, the cell shows the
// drive's mode again and nothing reaches the drive; a listed mode is written.
void TstSpecialistTableE2E::modeChooserRefusesWhatTheModeDoesNotTake()
{
    QVERIFY(command(QStringLiteral("set 606000 1")).startsWith(QLatin1String("ok")));
    SpecialistTable *table = openTable(m_window->form()->actionBasicOperationSpecialist);
    QVERIFY(table);
    const int modeRow = rowOf(table, 0x606000);
    QVERIFY(modeRow >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(modeRow)->text(), QStringLiteral("1"), 10000);
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    const auto modeFrames = [this](bool writes) {
        int count = 0;
        for (const QByteArray &frame : frames()) {
            const quint8 cmd = quint8(frame[1]);
            if (frameOD(frame) == 0x606000 && (writes ? cmd == 0x2F : cmd == 0x40))
                ++count;
        }
        return count;
    };

    table->on_operModeClicked();
    OperComboBox *chooser = table->modeChooser();
    QVERIFY(chooser);
    chooser->lineEdit()->setText(QStringLiteral("300"));
    QTest::keyClick(chooser->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(!table->modeChooser());
    QCOMPARE(m_prompts->texts(), QStringList{"Modes of Operation (606000): 300 is not one of the listed modes. "
                                             "Nothing was written."});
    QCOMPARE(table->valueEditor(modeRow)->text(), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(modeFrames(false) >= 2, 10000);
    QCOMPARE(modeFrames(true), 0);
    QCOMPARE(command(QStringLiteral("get 606000")).section(QLatin1Char(' '), 3, 3), QStringLiteral("1"));

    table->on_operModeClicked();
    chooser = table->modeChooser();
    QVERIFY(chooser);
    chooser->lineEdit()->setText(QStringLiteral("-4"));
    QTest::keyClick(chooser->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(sentPayload("2F606000FCFFFFFF"), 10000);
    QCOMPARE(modeFrames(true), 1);
    // The drive holds the byte 0xFC, read back as the signed mode -4.
    QTRY_COMPARE_WITH_TIMEOUT(command(QStringLiteral("get 606000")).section(QLatin1Char(' '), 3, 3),
                              QStringLiteral("252"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(modeRow)->text(), QStringLiteral("-4"), 10000);
    QCOMPARE(m_prompts->messages.size(), 1);
    m_prompts->messages.clear();
}

void TstSpecialistTableE2E::onlyTypedValuesReachTheDrive_data()
{
    QTest::addColumn<QString>("place");   // "table" (Basic Operation) or "dictionary"
    QTest::addColumn<uint>("od");
    QTest::addColumn<QString>("unit");    // the unit the value is shown in
    QTest::addColumn<QString>("drive");   // the drive's value
    QTest::addColumn<QString>("way");     // into the editor: "click", "Tab" or "Shift+Tab"
    QTest::addColumn<QString>("typed");   // nothing, or the keys typed
    QTest::addColumn<bool>("away");       // another window active between typing and Return
    QTest::addColumn<QByteArray>("payload"); // the one write the drive receives; none when empty
    // The values are shown in units that round them to two decimals.
    for (const char *way : {"click", "Tab", "Shift+Tab"}) {
        QTest::newRow(qPrintable(QStringLiteral("table Target Position 0.76 rev, %1, Return").arg(way)))
            << "table" << 0x607A00u << "rev" << "100000" << way << "" << false << QByteArray();
    }
    for (const char *way : {"click", "Shift+Tab"}) {
        QTest::newRow(qPrintable(QStringLiteral("dictionary Guard Time 1.23 s, %1, Return").arg(way)))
            << "dictionary" << 0x100C00u << "s" << "1234" << way << "" << false << QByteArray();
    }
    QTest::newRow("table Target Position, click, another window, Return")
        << "table" << 0x607A00u << "rev" << "100000" << "click" << "" << true << QByteArray();
    QTest::newRow("table Target Torque, click, 12, another window, Return")
        << "table" << 0x607100u << "%" << "105" << "click" << "12" << true
        << QByteArray("2B71600078000000");
    QTest::newRow("table Target Torque, Tab, 12, another window, Return")
        << "table" << 0x607100u << "%" << "105" << "Tab" << "12" << true
        << QByteArray("2B71600078000000");
    QTest::newRow("dictionary Guard Time, click, 2, another window, Return")
        << "dictionary" << 0x100C00u << "s" << "1234" << "click" << "2" << true
        << QByteArray("2B0C1000D0070000");
    QTest::newRow("dictionary Guard Time, Shift+Tab, 2, Return")
        << "dictionary" << 0x100C00u << "s" << "1234" << "Shift+Tab" << "2" << false
        << QByteArray("2B0C1000D0070000");
}

// A Return writes what the user typed, exactly, or nothing: never the value shown rounded
// for display, however the editor got the focus, and a typed value survives another
// window's activation and the replies that arrive meanwhile.
void TstSpecialistTableE2E::onlyTypedValuesReachTheDrive()
{
    QFETCH(QString, place);
    QFETCH(uint, od);
    QFETCH(QString, unit);
    QFETCH(QString, drive);
    QFETCH(QString, way);
    QFETCH(QString, typed);
    QFETCH(bool, away);
    QFETCH(QByteArray, payload);
    const QString key = QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0'));
    QVERIFY(command(QStringLiteral("set %1 %2").arg(key, drive)).startsWith(QLatin1String("ok")));

    MyLineEdit *editor = nullptr;
    SpecialistTable *table = nullptr;
    int row = -1;
    if (place == QLatin1String("table")) {
        table = openTable(m_window->form()->actionBasicOperationSpecialist);
        QVERIFY(table);
        row = rowOf(table, od);
        QVERIFY(row >= 0);
        table->unitChooser(row)->setCurrentText(unit);
        QCOMPARE(table->unitChooser(row)->currentText(), unit);
        editor = table->valueEditor(row);
    } else {
        editor = openDictionaryAt(od);
        QTableView *view = dictionaryValueView();
        auto *unitBox = qobject_cast<QComboBox *>(view->indexWidget(view->model()->index(0, 1)));
        QVERIFY(unitBox);
        unitBox->setCurrentText(unit);
        QCOMPARE(unitBox->currentText(), unit);
    }
    QVERIFY(editor);
    // The value in the unit, rounded to two decimals for display: not the drive's value.
    const QString display = Formula::toDisplay(od, unit, drive);
    QVERIFY2(display.contains(QLatin1Char('.')), qPrintable(display));
    const QString shown = QString::number(display.toDouble(), 'f', 2);
    QTRY_COMPARE_WITH_TIMEOUT(editor->text(), shown, 10000);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));

    if (way == QLatin1String("click")) {
        QTest::mouseClick(editor, Qt::LeftButton, {}, editor->rect().center());
    } else if (table) {
        // From the row's name (Tab) or unit (Shift+Tab) to its value.
        table->setCurrentIndex(table->model()->index(row, way == QLatin1String("Tab") ? 1 : 3));
        table->setFocus();
        QTRY_VERIFY(table->hasFocus());
        if (way == QLatin1String("Tab"))
            QTest::keyClick(table, Qt::Key_Tab);
        else
            QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
        // From the unit beside the value.
        QTableView *view = dictionaryValueView();
        view->setCurrentIndex(view->model()->index(0, 1));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    }
    QTRY_VERIFY(editor->hasFocus());
    QCOMPARE(editor->text(), shown);
    if (!typed.isEmpty()) {
        QTRY_COMPARE(editor->selectedText(), editor->text());
        QTest::keyClicks(editor, typed);
        QCOMPARE(editor->text(), typed);
    }
    if (away) {
        // Replies arrive while the window waits in the background: the editor keeps what it shows.
        const QString kept = editor->text();
        activateAnotherWindow(od, [&] { QCOMPARE(editor->text(), kept); });
        QTRY_VERIFY(editor->hasFocus());
        QCOMPARE(editor->text(), kept);
    }
    QTest::keyClick(editor, Qt::Key_Return);

    if (payload.isEmpty()) {
        // A whole poll round later no write went out, and the value read shows.
        const int reads = readsOf(od);
        QTRY_VERIFY_WITH_TIMEOUT(readsOf(od) >= reads + 2, 10000);
        QCOMPARE(writesOf(0), 0);
        QVERIFY(Global::instance()->pendingWrites().isEmpty());
        QTRY_COMPARE(editor->text(), shown);
        QCOMPARE(command(QStringLiteral("get %1").arg(key)).section(QLatin1Char(' '), 3, 3), drive);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(sentPayload(payload), 10000);
        QCOMPARE(writesOf(0), 1);
    }
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

void TstSpecialistTableE2E::modeChooserWritesOnlyAChoice_data()
{
    using Keys = QList<QPair<int, int>>; // key, modifiers
    QTest::addColumn<QString>("mode");   // the drive's mode
    QTest::addColumn<QString>("way");    // into the chooser: "keys" (Right from the name) or "click"
    QTest::addColumn<QString>("openAt"); // the entry the list opens at; none when empty
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<bool>("away");
    QTest::addColumn<QByteArray>("payload"); // the one write of 606000; none when empty
    const Keys f4Return{{Qt::Key_F4, 0}, {Qt::Key_Return, 0}};
    const Keys returnOnly{{Qt::Key_Return, 0}};
    QTest::newRow("mode 0, keys, F4 Return") << "0" << "keys" << "" << "" << f4Return << false << QByteArray();
    QTest::newRow("mode 0, click, F4 Return") << "0" << "click" << "" << "" << f4Return << false << QByteArray();
    QTest::newRow("mode 0, keys, Return") << "0" << "keys" << "" << "" << returnOnly << false << QByteArray();
    QTest::newRow("mode -128, keys, F4 Return")
        << "-128" << "keys" << "" << "" << f4Return << false << QByteArray();
    QTest::newRow("mode 1, keys, F4 Return")
        << "1" << "keys" << "1:Position Control" << "" << f4Return << false << QByteArray();
    QTest::newRow("mode 1, click, Return")
        << "1" << "click" << "1:Position Control" << "" << returnOnly << false << QByteArray();
    QTest::newRow("mode 0, keys, F4 Down Return: the first entry chosen")
        << "0" << "keys" << "" << "" << Keys{{Qt::Key_F4, 0}, {Qt::Key_Down, 0}, {Qt::Key_Return, 0}} << false
        << QByteArray("2F606000FCFFFFFF");
    QTest::newRow("mode 1, click, 3, another window, Return")
        << "1" << "click" << "1:Position Control" << "3" << returnOnly << true << QByteArray("2F60600003000000");
}

// The mode chooser writes only a mode the user chose: it opens at the mode shown, or at no
// entry when the drive's mode is not in the list, and confirming what it showed writes
// nothing. A typed mode survives another window's activation.
void TstSpecialistTableE2E::modeChooserWritesOnlyAChoice()
{
    using Keys = QList<QPair<int, int>>;
    QFETCH(QString, mode);
    QFETCH(QString, way);
    QFETCH(QString, openAt);
    QFETCH(QString, typed);
    QFETCH(Keys, keys);
    QFETCH(bool, away);
    QFETCH(QByteArray, payload);
    // The drive keeps the byte; the table shows it signed.
    QVERIFY(command(QStringLiteral("set 606000 %1").arg(quint8(mode.toInt()))).startsWith(QLatin1String("ok")));
    SpecialistTable *table = openTable(m_window->form()->actionBasicOperationSpecialist);
    QVERIFY(table);
    const int modeRow = rowOf(table, 0x606000);
    QVERIFY(modeRow >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(modeRow)->text(), mode, 10000);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));

    if (way == QLatin1String("click")) {
        MyLineEdit *editor = table->valueEditor(modeRow);
        QTest::mouseClick(editor, Qt::LeftButton, {}, editor->rect().center());
    } else {
        table->setCurrentIndex(table->model()->index(modeRow, 1));
        table->setFocus();
        QTRY_VERIFY(table->hasFocus());
        QTest::keyClick(table, Qt::Key_Right);
    }
    QTRY_VERIFY(table->modeChooser() && table->modeChooser()->lineEdit()->hasFocus());
    OperComboBox *chooser = table->modeChooser();
    QCOMPARE(chooser->currentIndex(), openAt.isEmpty() ? -1 : chooser->findText(openAt));
    QCOMPARE(chooser->currentText(), openAt.isEmpty() ? mode : openAt);
    if (!typed.isEmpty())
        QTest::keyClicks(chooser->lineEdit(), typed);
    if (away) {
        const QString kept = chooser->currentText();
        activateAnotherWindow(0x606000, [&] {
            QCOMPARE(table->modeChooser(), chooser);
            QCOMPARE(chooser->currentText(), kept);
        });
        QTRY_VERIFY(chooser->lineEdit()->hasFocus());
        QCOMPARE(chooser->currentText(), kept);
    }
    for (const auto &key : keys) {
        QWidget *target = keyTarget(table->modeChooser());
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key.first), Qt::KeyboardModifiers(key.second));
        if (key.first == Qt::Key_F4)
            QTRY_VERIFY(chooser->view()->isVisible());
    }

    if (payload.isEmpty()) {
        const int reads = readsOf(0x606000);
        QTRY_VERIFY_WITH_TIMEOUT(readsOf(0x606000) >= reads + 2, 10000);
        QCOMPARE(writesOf(0), 0);
        QVERIFY(Global::instance()->pendingWrites().isEmpty());
        QCOMPARE(command(QStringLiteral("get 606000")).section(QLatin1Char(' '), 3, 3),
                 QString::number(quint8(mode.toInt())));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(sentPayload(payload), 10000);
        QCOMPARE(writesOf(0), 1);
    }
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

void TstSpecialistTableE2E::nothingTypedWithoutALinkIsShown_data()
{
    QTest::addColumn<QString>("place"); // "table" (Basic Operation), "mode" (its chooser) or "dictionary"
    QTest::addColumn<uint>("od");
    QTest::addColumn<QString>("link");  // "closed" before the window opened, or "offline" while typing
    QTest::addColumn<bool>("read");     // a value of od was read before
    QTest::addColumn<bool>("told");     // the user hears that nothing was written
    QTest::newRow("table, closed, never read") << "table" << 0x607100u << "closed" << false << true;
    QTest::newRow("table, closed, read before") << "table" << 0x607100u << "closed" << true << true;
    QTest::newRow("mode chooser, closed, never read") << "mode" << 0x606000u << "closed" << false << true;
    QTest::newRow("dictionary, closed, never read") << "dictionary" << 0x100C00u << "closed" << false << true;
    QTest::newRow("dictionary, closed, read before") << "dictionary" << 0x100C00u << "closed" << true << true;
    // The table's cells go out of service with the link: the typed text gives way at once.
    QTest::newRow("table, offline while typing") << "table" << 0x607100u << "offline" << true << false;
    QTest::newRow("dictionary, offline while typing") << "dictionary" << 0x100C00u << "offline" << true << true;
}

// A value typed without an open link is not written, and the user is told; the field shows
// the last value read, or nothing when none was read: never the typed or an invented value.
void TstSpecialistTableE2E::nothingTypedWithoutALinkIsShown()
{
    QFETCH(QString, place);
    QFETCH(uint, od);
    QFETCH(QString, link);
    QFETCH(bool, read);
    QFETCH(bool, told);
    Global *g = Global::instance();
    const QString key = QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0'));
    QVERIFY(command(QStringLiteral("set %1 77").arg(key)).startsWith(QLatin1String("ok")));
    if (link == QLatin1String("closed")) {
        m_window->connectButton()->click();
        QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    }
    // The value cache as the program has it: a value read before, or none.
    g->setODValue(od, read ? QStringLiteral("77") : QString());

    SpecialistTable *table = nullptr;
    MyLineEdit *editor = nullptr;
    QString unit;
    if (place == QLatin1String("dictionary")) {
        editor = openDictionaryAt(od);
        QVERIFY(editor);
        QTableView *view = dictionaryValueView();
        auto *unitBox = qobject_cast<QComboBox *>(view->indexWidget(view->model()->index(0, 1)));
        QVERIFY(unitBox);
        unit = unitBox->currentText();
    } else {
        table = openTable(m_window->form()->actionBasicOperationSpecialist);
        QVERIFY(table);
        const int row = rowOf(table, od);
        QVERIFY(row >= 0);
        editor = table->valueEditor(row);
        unit = place == QLatin1String("mode") ? QString() : table->unitChooser(row)->currentText();
    }
    QVERIFY(editor);
    // As a value cell shows it: two decimals where the unit gives a fraction.
    QString expected = place == QLatin1String("mode") ? (read ? QStringLiteral("77") : QString())
                                                      : Formula::lastReadDisplay(od, unit);
    if (expected.contains(QLatin1Char('.')))
        expected = QString::number(expected.toDouble(), 'f', 2);
    QCOMPARE(expected.isEmpty(), !read);
    // Without a link a window opened shows nothing yet.
    if (link == QLatin1String("offline"))
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), expected, 10000);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));

    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->rect().center());
    QLineEdit *typing = editor;
    if (place == QLatin1String("mode")) {
        QTRY_VERIFY(table->modeChooser());
        typing = table->modeChooser()->lineEdit();
    }
    QTRY_VERIFY(typing->hasFocus());
    typeOver(typing, QStringLiteral("3"));
    if (link == QLatin1String("offline")) {
        QVERIFY(command(QStringLiteral("silence 20000")).startsWith(QLatin1String("ok")));
        QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Offline), 10000);
    }
    if (typing->isEnabled()) {
        // The lost link may have taken the focus elsewhere: the user comes back to the field.
        if (!typing->hasFocus()) {
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
            QTest::mouseClick(typing, Qt::LeftButton, {}, typing->rect().center());
            QTRY_VERIFY(typing->hasFocus());
        }
        QCOMPARE(typing->text(), QStringLiteral("3"));
        QTest::keyClick(typing, Qt::Key_Return);
    }

    QLineEdit *shown = place == QLatin1String("mode") ? table->valueEditor(rowOf(table, od)) : editor;
    QVERIFY(shown);
    QTRY_COMPARE(shown->text(), expected);
    QCOMPARE(m_prompts->texts(),
             told ? QStringList{"No link to the drive is open: nothing was written."} : QStringList());
    QCOMPARE(writesOf(0), 0);
    m_prompts->messages.clear();
    if (link == QLatin1String("offline"))
        QVERIFY(command(QStringLiteral("silence 0")).startsWith(QLatin1String("ok")));
}

void TstSpecialistTableE2E::clickOnInactiveTableSelectsWhatItHits_data()
{
    QTest::addColumn<QString>("front"); // what is active when the click comes: another
                                        // top-level window, or another window of the main window
    QTest::addColumn<QString>("order"); // "press first": the press reaches the table before the
                                        // window is activated; "activation first": the other way
    QTest::addColumn<bool>("stale");    // the table's values no longer current (a slow drive)
    for (bool stale : {false, true}) {
        const QString values = stale ? QStringLiteral(", values stale") : QString();
        QTest::newRow(qPrintable("top-level window, press first" + values)) << "top-level" << "press first" << stale;
        QTest::newRow(qPrintable("top-level window, activation first" + values))
            << "top-level" << "activation first" << stale;
        QTest::newRow(qPrintable("sub-window" + values)) << "sub-window" << "press first" << stale;
    }
}

// A click on a value cell of a table whose window is not active selects that cell, and the
// keys typed next go into it: the clicked row's object is written, with the value typed, and
// nothing else; the row the cursor stood on before is not touched. Values that look stale
// (the drive answers slowly) take the click and the keys the same way.
void TstSpecialistTableE2E::clickOnInactiveTableSelectsWhatItHits()
{
    QFETCH(QString, front);
    QFETCH(QString, order);
    QFETCH(bool, stale);
    MyReadOuts::setStaleOverride(stale ? 300 : 0);
    const auto restore = qScopeGuard([this] {
        MyReadOuts::setStaleOverride(0);
        command(QStringLiteral("delay 0"));
    });
    QVERIFY(command(QStringLiteral("set 606000 1")).startsWith(QLatin1String("ok")));
    QVERIFY(command(QStringLiteral("set 608100 0")).startsWith(QLatin1String("ok")));
    SpecialistTable *table = openTable(m_window->form()->actionBasicOperationSpecialist);
    QVERIFY(table);
    const int before = rowOf(table, 0x604000);
    const int clicked = rowOf(table, 0x608100);
    QVERIFY(before >= 0 && clicked > before + 2);
    for (int row = 0; row < table->model()->rowCount(); ++row)
        QTRY_VERIFY_WITH_TIMEOUT(!table->valueEditor(row)->text().isEmpty(), 10000);
    MyLineEdit *editor = table->valueEditor(clicked);
    if (stale) {
        QVERIFY(command(QStringLiteral("delay 250")).startsWith(QLatin1String("ok")));
        QTRY_VERIFY_WITH_TIMEOUT(MyReadOuts::looksStale(editor) && MyReadOuts::looksStale(table->valueEditor(before)),
                                 10000);
    }
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The cursor stands on an earlier row, as the user left it.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(before, 1));
    QTRY_VERIFY(table->hasFocus());

    std::unique_ptr<QWidget> other;
    if (front == QLatin1String("top-level")) {
        other.reset(new QWidget);
        other->setWindowTitle(QStringLiteral("Another window"));
        other->resize(240, 120);
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other.get()));
    } else {
        m_window->form()->actionObject_Dictionary->trigger();
        QTRY_VERIFY(m_window->form()->mdiArea->activeSubWindow()
                    && m_window->form()->mdiArea->activeSubWindow()->widget() != table);
    }
    QVERIFY(command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));

    const QPoint at = editor->rect().center();
    if (order == QLatin1String("activation first") && other) {
        other->hide();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    QTest::mousePress(editor, Qt::LeftButton, {}, at);
    if (order == QLatin1String("press first") && other) {
        other->hide();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    QTest::mouseRelease(editor, Qt::LeftButton, {}, at);
    QTRY_COMPARE(table->currentIndex().row(), clicked);
    QTRY_VERIFY(editor->hasFocus());
    // What the click left selected or not, the user's keys replace the cell's text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("77"));
    QCOMPARE(editor->text(), QStringLiteral("77"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // One write, of the clicked row's object (Profile Velocity), and no other.
    QTRY_VERIFY_WITH_TIMEOUT(writesOf(0) >= 1, 10000);
    QVERIFY(sentPayload("2381600002030000"));
    // A slow drive may see the write repeated by the supervision; never another object's.
    QCOMPARE(writesOf(0x608100), writesOf(0));
    QCOMPARE(command(QStringLiteral("get 606000")).section(QLatin1Char(' '), 3, 3), QStringLiteral("1"));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

// A refused read looks the same wherever its object shows, in the status strip and in a
// table: the abort's name in red, in service and current, and it stays so as long as the
// drive keeps refusing (each refusal is its current answer); the next value turns it back.
void TstSpecialistTableE2E::failedReadLooksTheSameEverywhere()
{
    MyReadOuts::setStaleOverride(1500);
    const auto restore = qScopeGuard([] { MyReadOuts::setStaleOverride(0); });
    QVERIFY(command(QStringLiteral("set 604100 0x0237")).startsWith(QLatin1String("ok")));
    SpecialistTable *table = openTable(m_window->form()->actionBasicOperationSpecialist);
    QVERIFY(table);
    QLineEdit *stripStatus = m_window->form()->lineEditStatusWord;
    QLineEdit *stripPosition = m_window->form()->lineEditPosActual;
    QLineEdit *tableStatus = table->valueEditor(rowOf(table, 0x604100));
    const QList<QLineEdit *> fields{stripStatus, stripPosition, tableStatus};
    QTRY_COMPARE_WITH_TIMEOUT(tableStatus->text(), QStringLiteral("0237"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(stripStatus->isEnabled() && stripPosition->isEnabled(), 10000);
    const QColor plain = tableStatus->palette().color(QPalette::Text);

    QVERIFY(command(QStringLiteral("abort 604100 0x06060000")).startsWith(QLatin1String("ok")));
    QVERIFY(command(QStringLiteral("abort 606300 0x06060000")).startsWith(QLatin1String("ok")));
    const auto refusedLook = [&fields] {
        for (QLineEdit *field : fields) {
            if (field->text() != QLatin1String("Fail_Device_Hardware") || !field->isEnabled()
                || field->palette().color(QPalette::Text) != QColor(Qt::red) || MyReadOuts::looksStale(field))
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(refusedLook(), 10000);
    // Three stale ages later, with the drive refusing all along: the same look.
    QElapsedTimer waited;
    waited.start();
    QTRY_VERIFY_WITH_TIMEOUT(waited.elapsed() > 3 * MyReadOuts::staleMs() && readsOf(0x606300) >= 3, 20000);
    QVERIFY(refusedLook());

    QVERIFY(command(QStringLiteral("abort 604100 off")).startsWith(QLatin1String("ok")));
    QVERIFY(command(QStringLiteral("abort 606300 off")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(tableStatus->text(), QStringLiteral("0237"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(stripPosition->text() != QLatin1String("Fail_Device_Hardware"), 10000);
    for (QLineEdit *field : fields)
        QTRY_COMPARE(field->palette().color(QPalette::Text), plain);
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

QTEST_MAIN(TstSpecialistTableE2E)
#include "tst_specialisttable_e2e.moc"
