// Parameter tables through the main window against the simulated drive on a
// pseudo-terminal: live values in the rows, writes reaching the drive byte for byte,
// the mode chooser, aborts shown in red, and the PDO page polling only its visible tab.
#include "comm/rs232protocol.h"
#include "core/formula.h"
#include "core/global.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mylineedit.h"
#include "mainwindow/unitcombobox.h"
#include "params/opercombobox.h"
#include "params/rpdowidget.h"
#include "params/specialisttable.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/seriale2elink.h"
#include "tests/support/settle.h"
#include "ui_mainwindow.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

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
    velocity->setText(QStringLiteral("123.4"));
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
    QCOMPARE(table->valueEditor(modeRow)->text(), QStringLiteral("8"));

    // A refused read turns the row red until the drive answers again.
    QVERIFY(command(QStringLiteral("abort 604100 0x06060000")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(statusRow)->palette().color(QPalette::Text), QColor(Qt::red),
                              10000);
    QVERIFY(!table->valueEditor(statusRow)->text().isEmpty());
    // A writable row as well, with a code that has no name of its own.
    const int positionRow = rowOf(table, 0x607A00);
    QVERIFY(command(QStringLiteral("abort 607A00 0x06040043")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(table->valueEditor(positionRow)->text(), QStringLiteral("Unknown_Error"), 10000);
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

QTEST_MAIN(TstSpecialistTableE2E)
#include "tst_specialisttable_e2e.moc"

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
        editor->setText(refused[i]);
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
    editor->setText(fits);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(sentPayload(payload), 10000);
    QCOMPARE(framesOf(true), 1);
    QTRY_COMPARE_WITH_TIMEOUT(command(QStringLiteral("get %1").arg(key)).section(QLatin1Char(' '), 3, 3), stored,
                              10000);
    QCOMPARE(m_prompts->messages.size(), refused.size());
    m_prompts->messages.clear();
}

// The mode chooser: a typed mode the object does not take is explained, the cell shows
// the drive's mode again and nothing reaches the drive; a mode that fits is written.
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
    QCOMPARE(m_prompts->texts(), QStringList{"Modes of Operation (606000): 300 DEC is out of range. The object "
                                             "takes -128 to 127 DEC."});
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
