// The dictionary window, the chooser and the Modbus list in the main window against the
// simulated drive on a pseudo-terminal: live values, a written value on the wire, and a
// dictionary switch while the link runs.
#include "comm/commdialog.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mylineedit.h"
#include "params/changedatwidget.h"
#include "params/dictionarywidget.h"
#include "params/modbustable.h"
#include "params/specialisttable.h"
#include "sim/simdrivehost.h"
#include "tests/params/dictionaryfixture.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "tests/support/typing.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Runs the real main window against a simulated drive, with the serial protocol going over a
// pseudo-terminal. One simulator serves the whole test case, so values set in the drive last from
// test to test, while init and cleanup give each test a new window and recorder. A test opens the
// link with the connect button, works the windows as a user would, and then checks both the
// display and the drive's request log. The dictionary window and the chooser are singletons
// reached through instance(). Cleanup closes the link and reloads vorin.dat3, because a test may
// have switched the dictionary in the shared Global.
class TstDictionaryE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void liveValueAndWrite();
    void switchThroughChooserWhileLinkRuns();
    void invalidFileChangesNothing();
    void addRowFromTable();

private:
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveHost> m_sim;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;

    void openLink();
    // The simulator answers a command with text; an answer starting with "ok" means it was carried
    // out.
    bool sim(const QString &line) { return m_sim->command(line).startsWith(QLatin1String("ok")); }
    static QTableView *dictionaryList()
    {
        return DictionaryWidget::instance()->findChild<QTableView *>(QStringLiteral("tableViewOD"));
    }
    // The editor sits as an index widget in the first cell of the current object's table. The
    // result is null while that table is empty or when the cell holds another kind of widget, so
    // callers check it.
    static MyLineEdit *valueEditor()
    {
        auto *view = DictionaryWidget::instance()->findChild<QTableView *>(QStringLiteral("tableViewCurrentOD"));
        return view->model()->rowCount() ? qobject_cast<MyLineEdit *>(view->indexWidget(view->model()->index(0, 0)))
                                         : nullptr;
    }
    // Searches the dictionary window for text; the name shown afterwards.
    static QString searchDictionary(const QString &text)
    {
        DictionaryWidget *dictionary = DictionaryWidget::instance();
        auto *field = dictionary->findChild<QLineEdit *>(QStringLiteral("lineEditSearch"));
        field->setText(text);
        // Return starts the search. The name is read straight afterwards, so the result must be
        // there when the key event has been handled.
        QTest::keyClick(field, Qt::Key_Return);
        return dictionary->findChild<QLineEdit *>(QStringLiteral("lineEditName"))->text();
    }
    // One exact hit is enough. Callers pass column 0 for the index in the dictionary list and
    // column 2 for the name in the Modbus list.
    static bool listHasName(QAbstractItemModel *model, int column, const QString &name)
    {
        return !model->match(model->index(0, column), Qt::DisplayRole, name, 1, Qt::MatchExactly).isEmpty();
    }
    // Polling goes on: a new status word reaches the main window's read-out.
    void expectPolling(const QString &word)
    {
        // The word has to differ from the one already shown, or the wait would succeed at once
        // without any new poll. It is given as four hex digits, the form in which the read-out
        // shows it.
        QVERIFY(sim(QStringLiteral("set 604100 0x") + word));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->form()->lineEditStatusWord->text(), word, 10000);
    }
};

// The copied dictionary is edited before anything loads it. The simulator must have opened its
// pseudo-terminal before the port variable and the ini entries are written, since both need its
// path.
void TstDictionaryE2E::initTestCase()
{
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    AppPaths::setProgramDirOverride(m_work->path());
    // This copy of the other model's file gives its extra object a Modbus address, so the
    // Modbus list shows the switch.
    {
        // The inner block destroys the database handle and the query before removeDatabase, which
        // Qt requires: a connection must not be removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e_edit"));
        db.setDatabaseName(m_work->filePath(QStringLiteral("vorin_RX1Y8.dat3")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE Sheet1 SET Modbus = '250' WHERE \"Index\" = '2F90'")));
        // An UPDATE that matches no row also succeeds in SQL, so the count proves that the object
        // was there and was changed.
        QCOMPARE(q.numRowsAffected(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("e2e_edit"));

    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    QVERIFY(g->loadDatabase());
    MySubject::instance();
    RS232Protocol::instance();

    m_sim.reset(new SimDriveHost);
    QString error;
    // The drive is started from the same dictionary file as the program, so both know the same
    // objects.
    QVERIFY2(m_sim->start(QStringLiteral("vorin.dat3"), &error), qPrintable(error));
    QVERIFY2(m_sim->openPty(QString(), &error), qPrintable(error));
    qputenv(MySerialPort::kExtraPortsVariable, m_sim->ptyPath().toLocal8Bit());
    const QString ini = QStringLiteral("./sys/sys.ini");
    MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("1"));
    MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QStringLiteral("0"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/serial"), m_sim->ptyPath());
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/baudrate"), QStringLiteral("115200"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/driverID"), QStringLiteral("1"));
}

// The program's end of the link is closed and supervision stopped before the simulator goes away
// with its pseudo-terminal. The work folder is released last.
void TstDictionaryE2E::cleanupTestCase()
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

void TstDictionaryE2E::init()
{
    // The recorder comes before the window, so that a prompt raised while the window is built is
    // answered too.
    m_prompts.reset(new PromptRecorder);
    m_window.reset(new MainWindow);
    m_window->resize(1366, 768);
    m_window->show();
}

void TstDictionaryE2E::cleanup()
{
    Global *g = Global::instance();
    // Cleanup also runs after a failed test, which may have stopped with the link open or before
    // it was opened.
    if (g->m_connectionState == Opened) {
        m_window->connectButton()->click();
        QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
        // The state and the port are waited for separately, so that the next test does not connect
        // while the port is still open.
        QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    }
    // Destroyed in the reverse order of init, so the recorder is still there for prompts raised
    // while the window closes.
    m_window.reset();
    m_prompts.reset();
    g->m_datChosenByUser = false;
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    QVERIFY(g->loadDatabase());
}

void TstDictionaryE2E::openLink()
{
    m_window->connectButton()->click();
    // Connecting goes on after the click returns, so the state is polled for up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_connectionState.load(), int(Opened), 10000);
}

void TstDictionaryE2E::liveValueAndWrite()
{
    // Set in the drive before the link opens, so the 12345 seen in the editor must have come over
    // the wire.
    QVERIFY(sim(QStringLiteral("set 607A00 12345")));
    openLink();
    m_window->form()->actionObject_Dictionary->trigger();
    QCOMPARE(searchDictionary(QStringLiteral("607A")), QStringLiteral("Target Position"));
    MyLineEdit *editor = valueEditor();
    QVERIFY(editor);
    QTRY_COMPARE_WITH_TIMEOUT(editor->text(), QStringLiteral("12345"), 10000);

    // Emptied so that a matching frame found later can only stem from the value typed now.
    QVERIFY(sim(QStringLiteral("log clear")));
    editor->setFocus();
    typeOver(editor, QStringLiteral("-2000"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The expected request, compared byte for byte. As an unsigned 32-bit number -2000 is
    // 4294965296, or 0xFFFFF830, which is also what the drive must report as stored.
    const QByteArray frame = RS232Protocol::buildFrame(0x607A00, 0x23, quint32(-2000), 1);
    // Searches the whole log, because polling requests are mixed in with the write.
    auto written = [this, &frame] {
        for (const SimDrive::LogEntry &e : m_sim->requestLog()) {
            if (e.bytes == frame)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(written(), 10000);
    const QString stored = m_sim->command(QStringLiteral("get 607A00"));
    QVERIFY2(stored.contains(QLatin1String("(0xfffff830)")), qPrintable(stored));
    // The drive's answer shows in the window.
    QTRY_COMPARE_WITH_TIMEOUT(editor->text(), QStringLiteral("-2000"), 10000);
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->texts().join('\n')));
}

// Both lists are opened before the switch, so they have to refresh while visible. The checks
// beforehand show that Fan Control and 2F90 are not in the first dictionary and can only come from
// the other one.
void TstDictionaryE2E::switchThroughChooserWhileLinkRuns()
{
    openLink();
    Ui_MainWindow *ui = m_window->form();
    ui->actionModBusList->trigger();
    auto *modbus = m_window->findChild<ModBusTable *>();
    QVERIFY(modbus);
    QVERIFY(!listHasName(modbus->model(), 2, QStringLiteral("Fan Control")));
    ui->actionObject_Dictionary->trigger();
    QVERIFY(!listHasName(dictionaryList()->model(), 0, QStringLiteral("2F90")));

    ui->actionChange_Dat->trigger();
    ChangeDatWidget *chooser = ChangeDatWidget::instance();
    auto *files = chooser->findChild<QComboBox *>(QStringLiteral("comboBoxFile"));
    const QString other = QDir::cleanPath(m_work->filePath(QStringLiteral("vorin_RX1Y8.dat3")));
    // Nothing was added by hand: the file must be offered because it lies in the program folder.
    QVERIFY(files->findText(other) >= 0);
    files->setCurrentIndex(files->findText(other));
    QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("pushButtonOK")), Qt::LeftButton);

    Global *g = Global::instance();
    // Checked without waiting, since the load happens within the click on OK. The Modbus list may
    // follow later and is waited for.
    QCOMPARE(g->m_datFilePath, other);
    QVERIFY(g->m_datChosenByUser);
    QVERIFY(g->hasOD(0x2F9000));
    QVERIFY(listHasName(dictionaryList()->model(), 0, QStringLiteral("2F90")));
    QCOMPARE(searchDictionary(QStringLiteral("Fan Control")), QStringLiteral("Fan Control"));
    QTRY_VERIFY(listHasName(modbus->model(), 2, QStringLiteral("Fan Control")));
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    expectPolling(QStringLiteral("0637"));
    // A second, different word shows that polling keeps going and that the first was not a single
    // late answer.
    expectPolling(QStringLiteral("0237"));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->texts().join('\n')));
}

void TstDictionaryE2E::invalidFileChangesNothing()
{
    // Lies in a subfolder of the program folder, where the chooser's scan finds it.
    const QString broken = m_work->filePath(QStringLiteral("broken/broken.dat3"));
    QVERIFY(QDir().mkpath(QFileInfo(broken).path()));
    QVERIFY(writeDictionary(broken, {}));
    openLink();
    Ui_MainWindow *ui = m_window->form();
    ui->actionObject_Dictionary->trigger();
    const int rows = dictionaryList()->model()->rowCount();
    ui->actionChange_Dat->trigger();
    ChangeDatWidget *chooser = ChangeDatWidget::instance();
    auto *files = chooser->findChild<QComboBox *>(QStringLiteral("comboBoxFile"));
    files->setCurrentIndex(files->findText(QDir::cleanPath(broken)));
    // If the file were not offered, findText would give -1 and the combo box would be left without
    // a selection; this check stops the test there.
    QCOMPARE(files->currentText(), QDir::cleanPath(broken));
    QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("pushButtonOK")), Qt::LeftButton);

    QCOMPARE(m_prompts->texts(), QStringList{"The selected file is not a valid dictionary file."});
    Global *g = Global::instance();
    QCOMPARE(g->m_datFilePath, QStringLiteral("./vorin.dat3"));
    QVERIFY(!g->m_datChosenByUser);
    QCOMPARE(dictionaryList()->model()->rowCount(), rows);
    expectPolling(QStringLiteral("0631"));

    // A switch announced for a file that does not load keeps the dictionary, its path and
    // the supervision of the link.
    emit chooser->sigChangeDat(broken);
    // The signal was emitted directly, past the chooser's own check of the file, so it is the main
    // window that has to cope with the failed load.
    QCOMPARE(g->m_datFilePath, QStringLiteral("./vorin.dat3"));
    QVERIFY(g->hasOD(0x607A00));
    QVERIFY(g->m_connectTimer && g->m_connectTimer->isActive());
    QCOMPARE(dictionaryList()->model()->rowCount(), rows);
    expectPolling(QStringLiteral("0637"));
    // The work folder is shared, and a later chooser would offer the file again.
    QFile::remove(broken);
}

void TstDictionaryE2E::addRowFromTable()
{
    const uint added = 0x641003; // Encoder Resolution, not in the table's template
    openLink();
    Ui_MainWindow *ui = m_window->form();
    ui->actionBasicOperationSpecialist->trigger();
    auto *table = m_window->findChild<SpecialistTable *>();
    QVERIFY(table);
    // Gives the row that holds the object, or -1 when the table does not have it.
    auto rowOf = [table](uint od) {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->rowOD(row) == od)
                return row;
        }
        return -1;
    };
    QCOMPARE(rowOf(added), -1);

    // "Add Row" in the table's menu opens the dictionary for the table.
    m_prompts->menuChoices << QStringLiteral("Add Row");
    // Row 2 is made current and the menu is opened over the same cell. The new object is expected
    // directly below it, in row 3.
    table->setCurrentIndex(table->model()->index(2, 0));
    table->showContextMenu(table->visualRect(table->model()->index(2, 0)).center());
    DictionaryWidget *dictionary = DictionaryWidget::instance();
    // The dictionary remembers the title of the window that asked, and so knows that a double
    // click is meant for this table.
    QCOMPARE(dictionary->m_strODWindowName, table->windowTitle());
    QMdiSubWindow *dictionaryWindow = nullptr;
    for (QMdiSubWindow *window : ui->mdiArea->subWindowList()) {
        if (window->windowTitle() == QLatin1String("Object Dictionary"))
            dictionaryWindow = window;
    }
    QVERIFY(dictionaryWindow && dictionaryWindow->isVisible());

    // A double click on the object hands it to the table.
    QCOMPARE(searchDictionary(QStringLiteral("641003")), QStringLiteral("Encoder Resolution"));
    QTableView *list = dictionaryList();
    const QModelIndex chosen = list->currentIndex();
    // The click goes to a point in the viewport, so the found row must be scrolled into view
    // before its rectangle is taken.
    list->scrollTo(chosen);
    const QPoint at = list->visualRect(chosen).center();
    // An item view accepts a double click only on the item that was pressed last, so a single
    // click goes first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(dictionaryWindow->isHidden());
    QCOMPARE(ui->mdiArea->activeSubWindow(), qobject_cast<QMdiSubWindow *>(table->parentWidget()));
    QCOMPARE(rowOf(added), 3);

    // The dictionary goes on to another object: the drive is still asked for the new
    // row's object, now by the table.
    dictionary->m_od = 0x100000;
    dictionary->showCurrentOD();
    // If the added object still led list A, the read seen below could have been made for the
    // dictionary window and not for the table.
    QVERIFY(!Global::instance()->pollList(Global::ListA).startsWith(added));
    // Drops the reads made while the dictionary still showed the object, so only new ones count.
    QVERIFY(sim(QStringLiteral("log clear")));
    const QByteArray read = RS232Protocol::buildFrame(added, 0x40, 0, 1);
    auto asked = [this, &read] {
        for (const SimDrive::LogEntry &e : m_sim->requestLog()) {
            if (e.bytes == read)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(asked(), 10000);
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->texts().join('\n')));
}

QTEST_MAIN(TstDictionaryE2E)
#include "tst_dictionary_e2e.moc"
