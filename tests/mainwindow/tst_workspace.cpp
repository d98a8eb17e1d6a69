/*
 * Drives a complete main window through its actions to check that an arrangement of windows and
 * table rows can be saved to a .vp file and opened again. Each test and each data row gets a fresh
 * fixture from init(), dropped in cleanup(). File dialogs take their answers from the queue
 * prompts.files, and message boxes are recorded in prompts.messages, so a test queues a path,
 * triggers Save or Open, and then reads the message. The files are INI text: one group per window
 * under its action name, and one per table with a row number as key and "code,unit" as value.
 * Snapshots of the folder, taken before and after, show what an action wrote.
 */
#include "tests/mainwindow/mainwindowfixture.h"

#include "params/specialisttable.h"
#include "mainwindow/unitcombobox.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// Every file under root with its size and time, to see what an action touched.
QStringList snapshot(const QString &root)
{
    QStringList files;
    // Hidden and system files are included, so nothing written below root is overlooked.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The path comes first, followed by a space; hostileFile cuts the entry at that space to
        // get the path back.
        files << QStringLiteral("%1 %2 %3")
                     .arg(it.filePath())
                     .arg(it.fileInfo().size())
                     .arg(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, and snapshots are compared as whole lists.
    files.sort();
    return files;
}

// A workspace restoring the Scope window, padded with a comment to size bytes.
QByteArray workspaceOfSize(qint64 size)
{
    // The text before the padding is 45 bytes long, so a size of 1000 gets 954 x and a line end.
    // The size must be at least 46, or the length of the padding would be negative.
    QByteArray text("[actionScope]\ngeometry=@Rect(10 10 300 200)\n;");
    text += QByteArray(int(size - text.size() - 1), 'x');
    text += '\n';
    return text;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write counts as a failure too. The file closes when the function returns, so the
    // content is on disk for the caller.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so neither
// windows nor queued answers carry over.
class TstWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundTrip();
    void minimisedWindowChosenFromItsMenu_data();
    void minimisedWindowChosenFromItsMenu();
    void nothingToSaveOrCancelled();
    void failedSave_data();
    void failedSave();
    void unreadableFile_data();
    void unreadableFile();
    void hostileFile();
    void saysWhatItRestored_data();
    void saysWhatItRestored();
    void tableRowsPastWhatATableReads();
    void tablesAtTheirBound();
    void saveAddsTheSuffix_data();
    void saveAddsTheSuffix();

private:
    // The shown windows' names from the bottom of the stack up.
    QStringList stackedNames() const
    {
        // Closed windows may stay in the area as hidden ones, so they are filtered out;
        // StackingOrder lists the lowest window first.
        QStringList names;
        for (QMdiSubWindow *window : m_fx->mdi()->subWindowList(QMdiArea::StackingOrder)) {
            if (!window->isHidden())
                names << m_fx->window->getActionNameBySubWindow(window);
        }
        return names;
    }
    // Takes the table's name without the "Table" ending that its group has in a workspace file:
    // BasicOperationTable there is BasicOperation.ini here.
    QString temporaryCopy(const QString &table) const
    {
        return QDir(AppPaths::temporaryDir()).filePath(table + QStringLiteral(".ini"));
    }
    std::unique_ptr<MainWindowFixture> m_fx;
};

// A check that fails here makes Qt Test skip the test itself, so the tests can rely on an open
// fixture.
void TstWorkspace::init()
{
    m_fx.reset(new MainWindowFixture);
    QVERIFY(m_fx->isValid());
    m_fx->open();
}

void TstWorkspace::cleanup()
{
    // Destroys the old window before init() builds the next; the reset there alone would construct
    // the new fixture while the old one still existed.
    m_fx.reset();
}

// The whole cycle in one pass: arrange windows in every state, save, inspect the file, clear
// everything with New, open the file and compare with what was recorded. The later stages rely on
// the pointers, stacking order and row number taken in the first.
void TstWorkspace::roundTrip()
{
    MainWindow *w = m_fx->window.get();
    m_fx->ui()->actionScope->trigger();
    m_fx->ui()->actionDigital_In->trigger();
    m_fx->ui()->actionError_History->trigger();
    m_fx->ui()->actionBasicOperationSpecialist->trigger();
    m_fx->ui()->actionDriver_Properties->trigger();
    m_fx->ui()->actionECANSettings->trigger();
    m_fx->ui()->actionAbout->trigger();
    m_fx->ui()->actionError_Display->trigger();
    // Windows opened otherwise than through their menu entries: the transfer window from
    // its tool-bar button, the Setting window from the status strip's link.
    w->writeSettingsButton()->click();
    // Emitting the label's signal does what a click on its link would do.
    emit w->connectionLabel()->linkActivated(QStringLiteral("#"));

    // A minimised window is still part of the arrangement; it comes back minimised, and
    // whole from its normal place.
    QMdiSubWindow *ecan = w->getSubWindowByActionName(QStringLiteral("actionECANSettings"));
    // Placed before it is minimised, because this normal geometry is what the file must hold, not
    // that of the minimised bar.
    ecan->setGeometry(60, 70, 493, 320);
    ecan->showMinimized();
    QVERIFY(ecan->isMinimized());
    QMdiSubWindow *scope = w->getSubWindowByActionName(QStringLiteral("actionScope"));
    scope->setGeometry(20, 30, 400, 300);
    QMdiSubWindow *digitalIn = w->getSubWindowByActionName(QStringLiteral("actionDigital_In"));
    QMdiSubWindow *transfer = w->getSubWindowByActionName(QStringLiteral("actionR_W_Driver_Configuration"));
    QVERIFY(transfer && transfer->isVisible());
    transfer->move(40, 50);
    QMdiSubWindow *setting = w->getSubWindowByActionName(QStringLiteral("CommSetting"));
    QVERIFY(setting && setting->isVisible());
    // Stacked otherwise than the file lists them: the transfer window above the Scope, the
    // Scope above the Basic Operation table, the maximised window on top.
    m_fx->mdi()->setActiveSubWindow(w->getSubWindowByActionName(QStringLiteral("actionBasicOperationSpecialist")));
    m_fx->mdi()->setActiveSubWindow(scope);
    m_fx->mdi()->setActiveSubWindow(transfer);
    // QMdiArea hands the maximised state on to the window activated next, so every activation has
    // to come before the one window is maximised.
    QVERIFY(!transfer->isMaximized());
    digitalIn->showMaximized();
    // Windows the user closed (kept hidden, or gone) are not part of the arrangement.
    for (const char *closed : {"actionError_History", "actionAbout", "actionError_Display"})
        w->getSubWindowByActionName(QLatin1String(closed))->close();
    // Taken after the closing, so it holds just the windows the file should bring back, in their
    // order.
    const QStringList stacked = stackedNames();
    // Guards the premise: if the stack did not differ from the order of the file, the comparison
    // after Open would prove nothing.
    QVERIFY2(stacked.indexOf(QStringLiteral("actionR_W_Driver_Configuration"))
                 > stacked.indexOf(QStringLiteral("actionScope")),
             qPrintable(stacked.join(QLatin1Char(' '))));
    // The tables' own rows, one unit changed.
    auto *basic = qobject_cast<SpecialistTable *>(
        w->getSubWindowByActionName(QStringLiteral("actionBasicOperationSpecialist"))->widget());
    QVERIFY(basic);
    // match() stops at the first hit. Without a hit value(0) is an invalid index with row -1,
    // which the check below catches.
    const int velocityRow = basic->model()->match(basic->model()->index(0, 0), Qt::DisplayRole,
                                                  QStringLiteral("60FF00"), 1, Qt::MatchExactly)
                                .value(0)
                                .row();
    QVERIFY(velocityRow > 0);
    basic->unitChooser(velocityRow)->setCurrentText(QStringLiteral("r/s"));
    // Read back because a box that is not editable ignores a text missing from its list.
    QCOMPARE(basic->unitChooser(velocityRow)->currentText(), QStringLiteral("r/s"));
    // Rows are stored under their number, so this key finds the changed row in the workspace and
    // later in the table's copy.
    const QString velocityKey = QString::number(velocityRow);

    const QString file = QDir(m_fx->path()).filePath(QStringLiteral("arrangement.vp"));
    // The answer the Save dialog will get; it must be queued before the action runs.
    m_fx->prompts.files << file;
    m_fx->ui()->actionSave->trigger();
    QCOMPARE(m_fx->prompts.messages.size(), 1);
    QCOMPARE(m_fx->prompts.messages.first().title, QStringLiteral("Save"));
    QCOMPARE(m_fx->prompts.messages.first().text, QStringLiteral("Save Successfully!"));
    QCOMPARE(QSettings().value(QStringLiteral("vpFilePath")).toString(), file);

    {
        // Held in a block of its own, so this reader is gone before Open reads the file.
        QSettings saved(file, QSettings::IniFormat);
        const QStringList groups = saved.childGroups();
        // The three closed windows are missing here, and the two tables whose rows are kept add a
        // group each beside that of their window.
        QStringList expected{"MainWindow", "actionScope", "actionDigital_In", "actionBasicOperationSpecialist",
                             "actionDriver_Properties", "actionECANSettings", "BasicOperationTable",
                             "DriverPropertiesTable", "actionR_W_Driver_Configuration", "CommSetting"};
        // childGroups() comes sorted, so the expected names have to be as well.
        expected.sort();
        QCOMPARE(groups, expected);
        // Nothing outside a group: every window is saved under its own name.
        QVERIFY(saved.childKeys().isEmpty());
        QCOMPARE(saved.value(QStringLiteral("actionR_W_Driver_Configuration/geometry")).toRect().topLeft(),
                 QPoint(40, 50));
        // The ECAN table keeps only its window's place.
        QVERIFY(!groups.contains(QStringLiteral("ECANSettingsTable")));
        QCOMPARE(saved.value(QStringLiteral("BasicOperationTable/0")).toString(), QStringLiteral("606000,DEC"));
        QCOMPARE(saved.value(QStringLiteral("BasicOperationTable/") + velocityKey).toString(),
                 QStringLiteral("60FF00,r/s"));
        QCOMPARE(saved.value(QStringLiteral("DriverPropertiesTable/0")).toString(), QStringLiteral("100800,String"));
        QCOMPARE(saved.value(QStringLiteral("actionScope/geometry")).toRect(), QRect(20, 30, 400, 300));
        QCOMPARE(saved.value(QStringLiteral("actionDigital_In/isMaximized")).toBool(), true);
        // Both facts are saved for the minimised window: its normal place and, separately, that it
        // was minimised.
        QCOMPARE(saved.value(QStringLiteral("actionECANSettings/geometry")).toRect(), QRect(60, 70, 493, 320));
        QCOMPARE(saved.value(QStringLiteral("actionECANSettings/isMinimized")).toBool(), true);
        QCOMPARE(saved.value(QStringLiteral("actionScope/isMinimized")).toBool(), false);
    }

    // Everything goes; the file brings it back.
    m_fx->ui()->actionNew->trigger();
    // Widgets released with deleteLater() are destroyed only in the event loop, which does not run
    // here; sending the events now makes sure they are gone before Open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Removed so that the rows read at the end can only have come from the workspace file.
    QFile::remove(temporaryCopy(QStringLiteral("BasicOperation")));
    m_fx->prompts.messages.clear();
    m_fx->prompts.files << file;
    m_fx->ui()->actionOpen->trigger();
    QCOMPARE(m_fx->prompts.messages.size(), 1);
    QCOMPARE(m_fx->prompts.messages.first().title, QStringLiteral("Open"));
    // It says what came back: the tables by their menu names.
    QCOMPARE(m_fx->prompts.messages.first().text,
             QStringLiteral("Open Successfully!\nRestored: the main window's place and size; the windows Setting, "
                            "Basic Operation Specialist, Digital In, Driver Properties, ECAN Settings Specialist, "
                            "Transfer Settings, Scope; the rows of the tables Basic Operation, Driver Propeties."));

    // Sorted before the comparison, as only the set of visible windows matters here; the stacking
    // order is compared separately below.
    QStringList shown;
    for (QMdiSubWindow *window : m_fx->mdi()->subWindowList()) {
        if (window->isVisible())
            shown << w->getActionNameBySubWindow(window);
    }
    shown.sort();
    QCOMPARE(shown, (QStringList{"CommSetting", "actionBasicOperationSpecialist", "actionDigital_In",
                                 "actionDriver_Properties", "actionECANSettings", "actionR_W_Driver_Configuration",
                                 "actionScope"}));
    // The same objects as before: these windows were only hidden by New, and Open shows them again
    // instead of building others.
    QCOMPARE(w->getSubWindowByActionName(QStringLiteral("actionR_W_Driver_Configuration")), transfer);
    QCOMPARE(transfer->pos(), QPoint(40, 50));
    QCOMPARE(w->getSubWindowByActionName(QStringLiteral("actionScope")), scope);
    QCOMPARE(scope->geometry(), QRect(20, 30, 400, 300));
    QVERIFY(digitalIn->isMaximized());
    // The order must match the recorded one, although the file lists the windows differently.
    QCOMPARE(stackedNames(), stacked);
    QCOMPARE(m_fx->mdi()->activeSubWindow(), digitalIn);

    // The minimised window is minimised; chosen from its menu, it comes back at its place
    // with its page (once no maximised window hands it its state).
    ecan = w->getSubWindowByActionName(QStringLiteral("actionECANSettings"));
    QVERIFY(ecan && ecan->isMinimized());
    digitalIn->showNormal();
    m_fx->ui()->actionECANSettings->trigger();
    QVERIFY(!ecan->isMinimized());
    QCOMPARE(ecan->geometry(), QRect(60, 70, 493, 320));
    // isVisibleTo asks whether the page itself is hidden inside its window, whatever the state of
    // the windows around it.
    QVERIFY(ecan->widget()->isVisibleTo(ecan));

    // The rows are in place as the tables' own copies, and the reopened table shows them.
    QSettings basicCopy(temporaryCopy(QStringLiteral("BasicOperation")), QSettings::IniFormat);
    // The group in the copy has the table's bare name, BasicOperation, where the workspace file
    // says BasicOperationTable.
    QCOMPARE(basicCopy.value(QStringLiteral("BasicOperation/0")).toString(), QStringLiteral("606000,DEC"));
    QCOMPARE(basicCopy.value(QStringLiteral("BasicOperation/") + velocityKey).toString(),
             QStringLiteral("60FF00,r/s"));
    auto *reopened = qobject_cast<SpecialistTable *>(
        w->getSubWindowByActionName(QStringLiteral("actionBasicOperationSpecialist"))->widget());
    QVERIFY(reopened);
    QCOMPARE(reopened->model()->index(velocityRow, 0).data().toString(), QStringLiteral("60FF00"));
    // The unit changed before saving has come the full way: chooser, workspace file, copy, new
    // table.
    QCOMPARE(reopened->unitChooser(velocityRow)->currentText(), QStringLiteral("r/s"));
    QSettings propertiesCopy(temporaryCopy(QStringLiteral("DriverProperties")), QSettings::IniFormat);
    QCOMPARE(propertiesCopy.value(QStringLiteral("DriverProperties/0")).toString(), QStringLiteral("100800,String"));
}

// One row for each kind of window, since they need not share the path that opens them.
void TstWorkspace::minimisedWindowChosenFromItsMenu_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("page window") << "actionScope";
    QTest::newRow("parameter table") << "actionBasicOperationSpecialist";
    QTest::newRow("Driver Properties") << "actionDriver_Properties";
    QTest::newRow("Transfer Settings") << "actionR_W_Driver_Configuration";
}

// Choosing a minimised window's action brings the window back whole, at its place, in front.
void TstWorkspace::minimisedWindowChosenFromItsMenu()
{
    QFETCH(QString, action);
    MainWindow *w = m_fx->window.get();
    // Shown at a definite size, so the window has room at its place and really goes through the
    // minimised state.
    w->resize(1366, 768);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // One window is opened before the tested one and one after it, so being active and on top at
    // the end is the work of the action and not the result of being alone.
    m_fx->ui()->actionError_History->trigger();
    m_fx->action(action)->trigger();
    m_fx->ui()->actionAbout->trigger();
    QMdiSubWindow *window = w->getSubWindowByActionName(action);
    QVERIFY(window);
    window->move(30, 40);
    // Recorded before minimising, as afterwards geometry() would give the small bar.
    const QRect normal = window->geometry();
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    // Confirms that the window really shrank; otherwise finding its old geometry again would prove
    // nothing.
    QVERIFY(window->height() < normal.height());

    m_fx->action(action)->trigger();
    QTRY_VERIFY(!window->isMinimized());
    QCOMPARE(window->geometry(), normal);
    QVERIFY(window->widget()->isVisible());
    QCOMPARE(m_fx->mdi()->activeSubWindow(), window);
    // The last entry of the stacking order is the topmost window.
    QCOMPARE(m_fx->mdi()->subWindowList(QMdiArea::StackingOrder).last(), window);
}

// Covers the two ways Save and Open end without doing anything: with no window to save, and with
// the dialog cancelled.
void TstWorkspace::nothingToSaveOrCancelled()
{
    // No sub-window: no question at all.
    m_fx->prompts.files << QDir(m_fx->path()).filePath(QStringLiteral("never.vp"));
    m_fx->ui()->actionSave->trigger();
    // The queued answer is still there, so no dialog asked for it.
    QCOMPARE(m_fx->prompts.files.size(), 1);
    // With the queue empty the dialogs below get no file, which counts as cancelling.
    m_fx->prompts.files.clear();

    // Cancelled dialogs change nothing; Open has not closed any window yet.
    m_fx->ui()->actionScope->trigger();
    // Taken after the window was opened, so that whatever opening it writes is not blamed on Save
    // or Open.
    const QStringList before = snapshot(m_fx->path());
    m_fx->ui()->actionSave->trigger();
    m_fx->ui()->actionOpen->trigger();
    QVERIFY(m_fx->prompts.messages.isEmpty());
    QVERIFY(m_fx->window->getSubWindowByActionName(QStringLiteral("actionScope"))->isVisible());
    QCOMPARE(snapshot(m_fx->path()), before);
}

// Two targets that cannot be written: a path that runs through a regular file, and an existing
// folder.
void TstWorkspace::failedSave_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("below a file") << "sys/sys.ini/x.vp";
    // The name has no suffix, yet Save must report the failure rather than write a sys.vp beside
    // the folder.
    QTest::newRow("a folder") << "sys";
}

void TstWorkspace::failedSave()
{
    QFETCH(QString, target);
    m_fx->ui()->actionScope->trigger();
    m_fx->prompts.files << QDir(m_fx->path()).filePath(target);
    m_fx->ui()->actionSave->trigger();
    // Exactly one message: the warning, with no success reported after it.
    QCOMPARE(m_fx->prompts.messages.size(), 1);
    QCOMPARE(m_fx->prompts.messages.first().kind, Prompt::Warning);
    QCOMPARE(m_fx->prompts.messages.first().title, QStringLiteral("Error"));
    QCOMPARE(m_fx->prompts.messages.first().text, QStringLiteral("Failed to save vp file!"));
}

void TstWorkspace::unreadableFile_data()
{
    QTest::addColumn<QString>("target");
    // A null array and an empty one differ here: QByteArray() writes nothing, so the target is
    // missing or is a folder, while QByteArray("") creates a file of zero bytes.
    QTest::addColumn<QByteArray>("content"); // written to target unless it is null
    QTest::addColumn<QString>("reason");
    QByteArray noise(4096, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(39);
    for (char &c : noise)
        c = char(random.bounded(256));
    const QString unreadable = QStringLiteral("cannot be read");
    const QString foreign = QStringLiteral("is not a workspace file");
    QTest::newRow("missing file") << "nothing-here.vp" << QByteArray() << unreadable;
    QTest::newRow("a folder") << "sys" << QByteArray() << unreadable;
    QTest::newRow("empty") << "empty.vp" << QByteArray("") << foreign;
    QTest::newRow("random bytes") << "noise.vp" << noise << foreign;
    QTest::newRow("text without groups") << "notes.vp" << QByteArray("just some notes\nkey=value\n") << foreign;
    // A proper INI file is not enough: at least one group must be something Open can restore.
    QTest::newRow("unknown groups only") << "other.vp"
                                         << QByteArray("[Window]\ngeometry=@Rect(0 0 10 10)\n[actionNoSuchThing]\n"
                                                       "[NotATableTable]\n0=x\n")
                                         << foreign;
    // Groups a workspace may hold, but nothing that Open restores.
    QTest::newRow("main window without a place") << "nowhere.vp"
                                                 << QByteArray("[MainWindow]\ngeometry=@Rect(0 0 0 0)\n"
                                                               "[General]\nisMaximized=true\n")
                                                 << foreign;
    // Names of real actions do not help when these open no window, and neither does a group named
    // after something other than an action.
    QTest::newRow("actions that open no window") << "commands.vp"
                                                 << QByteArray("[actionOpen]\nx=1\n[actionNew]\nx=1\n"
                                                               "[ScopeWidget]\ngeometry=@Rect(0 0 450 200)\n")
                                                 << foreign;
    // A workspace and a byte more than a workspace may take: refused before it is parsed.
    QTest::newRow("too large") << "huge.vp" << workspaceOfSize(MainWindow::kMaxWorkspaceBytes + 1)
                               << QStringLiteral("is larger than 16 MB");
}

// A file that is not a workspace is refused with a message naming it before any window
// closes: the windows, the table copies and the last path stay as they were.
void TstWorkspace::unreadableFile()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString file = QDir(m_fx->path()).filePath(target);
    if (!content.isNull())
        QVERIFY(writeText(file, content));
    m_fx->ui()->actionScope->trigger();
    m_fx->ui()->actionBasicOperationSpecialist->trigger();
    QMdiSubWindow *scope = m_fx->window->getSubWindowByActionName(QStringLiteral("actionScope"));
    // A place chosen by the test, so a window closed and reopened at its default would be noticed.
    scope->setGeometry(15, 25, 420, 310);
    // A path unlike the one being opened, so that storing the new path would show below.
    QSettings().setValue(QStringLiteral("vpFilePath"), QStringLiteral("/somewhere/else.vp"));
    // Taken last, when the windows and settings are ready, so any difference comes from Open.
    const QStringList before = snapshot(m_fx->path());

    m_fx->prompts.files << file;
    m_fx->ui()->actionOpen->trigger();
    QCOMPARE(m_fx->prompts.messages.size(), 1);
    const PromptRecorder::Message message = m_fx->prompts.messages.first();
    QCOMPARE(message.kind, Prompt::Warning);
    QCOMPARE(message.title, QStringLiteral("Error"));
    QVERIFY2(message.text.startsWith(QStringLiteral("Failed to open the VP file.")), qPrintable(message.text));
    // The message names the file with the platform's own separators, so the expected path is
    // converted in the same way.
    QVERIFY2(message.text.contains(QDir::toNativeSeparators(file)), qPrintable(message.text));
    QVERIFY2(message.text.contains(reason), qPrintable(message.text));
    // Nothing was closed, moved or written.
    QCOMPARE(m_fx->window->getSubWindowByActionName(QStringLiteral("actionScope")), scope);
    QVERIFY(scope->isVisible());
    QCOMPARE(scope->geometry(), QRect(15, 25, 420, 310));
    QMdiSubWindow *table = m_fx->window->getSubWindowByActionName(QStringLiteral("actionBasicOperationSpecialist"));
    QVERIFY(table && table->isVisible());
    // Two windows as before: none lost, and none opened by a file that was refused.
    QCOMPARE(m_fx->mdi()->subWindowList().size(), 2);
    QCOMPARE(QSettings().value(QStringLiteral("vpFilePath")).toString(), QStringLiteral("/somewhere/else.vp"));
    QCOMPARE(snapshot(m_fx->path()), before);
}

// A workspace that names commands, unknown groups, tables outside the copy folder and a gigantic
// window next to a few proper entries. Open must restore the proper ones and pass over the rest
// without running a command or writing elsewhere.
void TstWorkspace::hostileFile()
{
    const QString file = QDir(m_fx->path()).filePath(QStringLiteral("hostile.vp"));
    // QSettings turns %2F in a group name back into a slash, so that group asks for a table two
    // folders further up; the next tries the same with backslashes. Only F002Table names a table
    // that exists. The command groups have no keys, and the last window asks for a size no screen
    // has.
    QVERIFY(writeText(file, "[actionScope]\n"
                            "geometry=@Rect(10 10 300 200)\n"
                            "[actionOpen]\n[actionNew]\n[actionSave]\n[actionChinese]\n[actionSwitchMode]\n"
                            "[actionCheck_Update]\n[actionErrorCode]\n[actionNoSuchThing]\n"
                            "[..%2F..%2FevilTable]\n0=x\n"
                            "[..\\\\..\\\\sys\\\\sysTable]\n0=x\n"
                            "[NotATableTable]\n0=x\n"
                            "[F002Table]\n0=\"0x2000,DEC\"\n"
                            "[actionHugeTable]\n0=x\n"
                            "[CommSetting]\ngeometry=@Rect(0 0 10 10)\n"
                            "[actionDigital_In]\ngeometry=@Rect(0 0 999999999 999999999)\n"));
    // Removed first, so the copy found later was written by this Open.
    QFile::remove(AppPaths::temporaryDir() + QStringLiteral("/F002.ini"));
    const QStringList outsideBefore = snapshot(m_fx->path());

    m_fx->prompts.files << file;
    m_fx->ui()->actionOpen->trigger();

    // One question (no nested Open or Save), one answer, nothing else switched.
    QVERIFY(m_fx->prompts.files.isEmpty());
    QCOMPARE(m_fx->prompts.messages.size(), 1);
    QCOMPARE(m_fx->prompts.messages.first().text,
             QStringLiteral("Open Successfully!\nRestored: the windows Setting, Digital In, Scope; the rows of the "
                            "tables (F002)Control Loop Setting."));
    // Language, mode and opened links are what the command groups must leave alone.
    QCOMPARE(Global::instance()->m_language.load(), 1);
    QVERIFY(!Global::instance()->m_isDevMode.load());
    QVERIFY(m_fx->desktop.urls.isEmpty());

    // Only the window-opening actions ran.
    QStringList titles;
    // Hidden windows are listed as well, so one that was opened and closed again would still turn
    // up if it stayed in the area.
    for (QMdiSubWindow *window : m_fx->mdi()->subWindowList())
        titles << window->windowTitle();
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("Digital In"), QStringLiteral("Scope"), QStringLiteral("Setting")}));
    QCOMPARE(m_fx->window->getSubWindowByActionName(QStringLiteral("actionScope"))->geometry(),
             QRect(10, 10, 300, 200));
    // The requested width of 999999999 must be cut down; the test fixes only an upper bound, not
    // the size chosen.
    QVERIFY(m_fx->window->getSubWindowByActionName(QStringLiteral("actionDigital_In"))->width() < 100000);

    // The one known table landed in the copy folder; nothing else was written anywhere.
    QSettings copy(AppPaths::temporaryDir() + QStringLiteral("/F002.ini"), QSettings::IniFormat);
    QCOMPARE(copy.value(QStringLiteral("F002/0")).toString(), QStringLiteral("0x2000,DEC"));
    // Outside the copy folder only the settings file may change (the window writes its state).
    const QString copyFolder = QDir(AppPaths::temporaryDir()).absolutePath();
    // Drops the entries that may differ and keeps the rest, so the same filter can be laid over
    // both snapshots before they are compared.
    auto outside = [&](QStringList list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const QString &entry) {
                                      // The path ends at the first space, as snapshot() builds its
                                      // entries; a folder name with a space in it would break
                                      // this.
                                      const QString path = entry.section(QLatin1Char(' '), 0, 0);
                                      return QFileInfo(path).absolutePath().startsWith(copyFolder)
                                          || path.endsWith(QLatin1String("/sys/sys.ini"));
                                  }),
                   list.end());
        return list;
    };
    QCOMPARE(outside(snapshot(m_fx->path())), outside(outsideBefore));
    QStringList copies = QDir(copyFolder).entryList(QDir::Files);
    // The complete content of the copy folder: the other table groups have left no file, under any
    // name.
    QCOMPARE(copies, QStringList{QStringLiteral("F002.ini")});
    // The stored language is read too, since sys.ini was left out of the comparison above.
    QCOMPARE(MyIniFile::readValue(MainWindowFixture::sysIni(), QStringLiteral("/sys/language")), QStringLiteral("1"));
}

void TstWorkspace::saysWhatItRestored_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("restored");
    // One flag is enough for the main window to count as restored, whereas an empty rectangle is
    // not; unreadableFile_data has that case.
    QTest::newRow("main window only") << QByteArray("[MainWindow]\nisMaximized=false\n")
                                      << "the main window's place and size";
    QTest::newRow("a window beside the Setting window")
        << QByteArray("[CommSetting]\ngeometry=@Rect(0 0 450 200)\n[actionScope]\ngeometry=@Rect(10 10 300 200)\n")
        << "the windows Setting, Scope";
    // The wording stays plural for a single window.
    QTest::newRow("Setting window only") << QByteArray("[CommSetting]\ngeometry=@Rect(0 0 450 200)\n"
                                                       "isMaximized=false\n")
                                         << "the windows Setting";
    // Exactly at the limit is accepted; unreadableFile_data holds the file one byte longer that is
    // refused.
    QTest::newRow("as large as a workspace may be") << workspaceOfSize(MainWindow::kMaxWorkspaceBytes)
                                                    << "the windows Scope";
    QTest::newRow("table rows only") << QByteArray("[F002Table]\n0=\"200000,DEC\"\n")
                                     << "the rows of the tables (F002)Control Loop Setting";
    // The unknown groups go before and after the one real window, 100000 in all. At no more than
    // 46 bytes each they take about 4.6 million bytes, well below the size limit, so it is the
    // groups that must be passed over.
    QByteArray unknown;
    for (int i = 0; i < 50000; ++i)
        unknown += "[actionNoSuch" + QByteArray::number(i) + "]\ngeometry=@Rect(0 0 10 10)\n";
    QTest::newRow("among many unknown groups") << unknown + "[actionScope]\ngeometry=@Rect(10 10 300 200)\n" + unknown
                                               << "the windows Scope";
}

// What Open brought back is named; the windows open before stay closed.
void TstWorkspace::saysWhatItRestored()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, restored);
    const QString file = QDir(m_fx->path()).filePath(QStringLiteral("part.vp"));
    QVERIFY(writeText(file, content));
    // No row's file mentions this window, so Open has to close it and leave it closed.
    m_fx->ui()->actionDigital_Out->trigger();
    m_fx->prompts.files << file;
    m_fx->ui()->actionOpen->trigger();
    QCOMPARE(m_fx->prompts.messages.size(), 1);
    QCOMPARE(m_fx->prompts.messages.first().kind, Prompt::Information);
    QCOMPARE(m_fx->prompts.messages.first().text,
             QStringLiteral("Open Successfully!\nRestored: %1.").arg(restored));
    QMdiSubWindow *before = m_fx->window->getSubWindowByActionName(QStringLiteral("actionDigital_Out"));
    // Either outcome counts as closed: the window may have been deleted or only hidden.
    QVERIFY(!before || before->isHidden());
}

// A table's group with far more rows than a table reads: its copy gets the rows the table
// takes, those of the lowest numbers, whatever order the file lists them in.
void TstWorkspace::tableRowsPastWhatATableReads()
{
    const int rows = 60000;
    QByteArray text("[actionScope]\ngeometry=@Rect(10 10 300 200)\n[BasicOperationTable]\n");
    // Written from the highest number down, so taking the first lines of the file would pick the
    // wrong rows. Sorting the keys as text would too, as 10000 comes before 2. The rows to keep
    // hold 606000,DEC and all others 60FF00,r/s, so a wrong choice shows in the values.
    for (int row = rows - 1; row >= 0; --row)
        text += QByteArray::number(row) + (row < SpecialistTable::kMaxRows ? "=606000,DEC\n" : "=60FF00,r/s\n");
    // A small table after the oversized one, to show that cutting the first short does not lose
    // what follows.
    text += "[F002Table]\n0=200000,DEC\n";
    const QString file = QDir(m_fx->path()).filePath(QStringLiteral("large.vp"));
    QVERIFY(writeText(file, text));
    m_fx->prompts.files << file;
    m_fx->ui()->actionOpen->trigger();
    QCOMPARE(m_fx->prompts.messages.size(), 1);
    QCOMPARE(m_fx->prompts.messages.first().text,
             QStringLiteral("Open Successfully!\nRestored: the windows Scope; the rows of the tables Basic Operation, "
                            "(F002)Control Loop Setting."));

    QSettings copy(temporaryCopy(QStringLiteral("BasicOperation")), QSettings::IniFormat);
    copy.beginGroup(QStringLiteral("BasicOperation"));
    QStringList keys = copy.childKeys();
    // The count together with the loop below fixes the exact set: every number under the bound is
    // present, and nothing else.
    QCOMPARE(keys.size(), SpecialistTable::kMaxRows);
    // QSettings reads an unquoted comma as a list separator, so the value may arrive as a list of
    // two; joining it gives the same text in either form.
    for (int row = 0; row < SpecialistTable::kMaxRows; ++row)
        QCOMPARE(copy.value(QString::number(row)).toStringList().join(QLatin1Char(',')), QStringLiteral("606000,DEC"));
    QSettings f002(temporaryCopy(QStringLiteral("F002")), QSettings::IniFormat);
    QCOMPARE(f002.value(QStringLiteral("F002/0")).toStringList().join(QLatin1Char(',')), QStringLiteral("200000,DEC"));
}

// The suffix is added only when the file name itself has none. Another suffix is respected, and a
// dot in a folder's name does not count as one.
void TstWorkspace::saveAddsTheSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "layout" << "layout.vp";
    QTest::newRow("with .vp") << "layout.vp" << "layout.vp";
    QTest::newRow("another suffix") << "layout.ini" << "layout.ini";
    QTest::newRow("dot in the folder name") << "my.folder/layout" << "my.folder/layout.vp";
}

void TstWorkspace::saveAddsTheSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    // The last row saves into this folder, which must exist beforehand; the other rows do not use
    // it.
    QVERIFY(QDir(m_fx->path()).mkpath(QStringLiteral("my.folder")));
    m_fx->ui()->actionScope->trigger();
    const QDir dir(m_fx->path());
    m_fx->prompts.files << dir.filePath(typed);
    m_fx->ui()->actionSave->trigger();
    QCOMPARE(m_fx->prompts.messages.last().text, QStringLiteral("Save Successfully!"));
    QVERIFY(QFileInfo::exists(dir.filePath(written)));
    // The file must exist under the completed name only, not under the typed one as well.
    if (typed != written)
        QVERIFY(!QFileInfo::exists(dir.filePath(typed)));
    // The remembered path is the one written, suffix included, not the one typed.
    QCOMPARE(QSettings().value(QStringLiteral("vpFilePath")).toString(), dir.filePath(written));

    // The file written opens again.
    m_fx->ui()->actionNew->trigger();
    m_fx->prompts.files << dir.filePath(written);
    m_fx->ui()->actionOpen->trigger();
    // last() is needed because the message from Save is still in the list. Save also stored the
    // main window's place, hence the two parts in this answer.
    QCOMPARE(m_fx->prompts.messages.last().text,
             QStringLiteral("Open Successfully!\nRestored: the main window's place and size; the windows Scope."));
    QVERIFY(m_fx->window->getSubWindowByActionName(QStringLiteral("actionScope"))->isVisible());
}

// Several table windows at the rows a table reads: Open hands control back between the
// windows (a timer set before it fires once the first window stands, before the last one
// is built), every table comes back with all its rows, and a table closing is not told
// once per row that a unit list closed.
void TstWorkspace::tablesAtTheirBound()
{
    Global *g = Global::instance();
    QList<uint> ods;
    // qAsConst keeps the loop from detaching, and so copying, the shared list.
    for (uint od : qAsConst(g->m_odList)) {
        if (g->getODDataType(od) != QLatin1String("Visible String"))
            ods << od;
    }
    // Enough entries for the tables to start at different ones, and never zero, which odOf divides
    // by.
    QVERIFY(ods.size() > 100);
    const QStringList actions{QStringLiteral("actionBasicOperationSpecialist"),
                              QStringLiteral("actionPositionLoopSpecialist"),
                              QStringLiteral("actionVelocityLoopSpecialist")};
    // Shifts each table by 37 entries and wraps around at the end, so rows mixed up between tables
    // are noticed. With 150 entries, row 100 of table 2 takes entry (100 + 74) % 150 = 24.
    auto odOf = [&ods](int table, int row) { return ods.at((row + 37 * table) % ods.size()); };
    QByteArray text;
    for (int t = 0; t < actions.size(); ++t) {
        // Cuts "action" off the front and "Specialist" out: actionBasicOperationSpecialist becomes
        // BasicOperation, the stem of the table's group.
        const QString table = QString(actions.at(t)).mid(6).remove(QStringLiteral("Specialist"));
        text += "[" + actions.at(t).toLatin1() + "]\ngeometry=@Rect(" + QByteArray::number(20 * t)
              + " 0 493 400)\nisMaximized=false\n[" + table.toLatin1() + "Table]\n";
        for (int row = 0; row < SpecialistTable::kMaxRows; ++row) {
            const uint od = odOf(t, row);
            // The quotes keep code and unit together as one value, which QSettings would otherwise
            // split at the comma.
            text += QByteArray::number(row) + "=\"" + g->getODText(od).toLatin1() + ","
                  + g->getODDefaultUnit(od).toUtf8() + "\"\n";
        }
    }
    const QString file = QDir(m_fx->path()).filePath(QStringLiteral("tables.vp"));
    QVERIFY(writeText(file, text));

    // Creation order follows the order of the groups in this file, so the table at position t
    // belongs to the action at position t.
    auto tables = [this] {
        QList<SpecialistTable *> found;
        for (QMdiSubWindow *window : m_fx->mdi()->subWindowList(QMdiArea::CreationOrder)) {
            if (auto *table = qobject_cast<SpecialistTable *>(window->widget()))
                found << table;
        }
        return found;
    };
    // Both starting values fail the checks below, so a timer that never fired is found out.
    int tablesWhenFired = -1;
    bool saidWhenFired = true;
    // A zero timer runs as soon as events are processed, so what it sees is the state at the first
    // moment Open lets the event loop in. The variables are captured by reference and outlive the
    // call to Open.
    QTimer::singleShot(0, m_fx->window.get(), [&] {
        tablesWhenFired = tables().size();
        saidWhenFired = !m_fx->prompts.messages.isEmpty();
    });
    m_fx->prompts.files << file;
    m_fx->ui()->actionOpen->trigger();
    QCOMPARE(m_fx->prompts.messages.size(), 1);
    QVERIFY(m_fx->prompts.messages.first().text.startsWith(QLatin1String("Open Successfully!")));
    // One or two of the three tables may stand by then. None would mean that control came back too
    // early, and three that the program was blocked until all had been built.
    QVERIFY2(tablesWhenFired >= 1 && tablesWhenFired < actions.size(),
             qPrintable(QStringLiteral("the timer fired with %1 tables open").arg(tablesWhenFired)));
    // The final message must not be out while tables are still missing.
    QVERIFY(!saidWhenFired);

    const QList<SpecialistTable *> open = tables();
    QCOMPARE(open.size(), actions.size());
    // Each table has the fields of the rows in view, and not of its two thousand rows.
    for (SpecialistTable *table : open) {
        QVERIFY(table->indexWidget(table->model()->index(0, 2)));
        QVERIFY(table->indexWidget(table->model()->index(0, 3)));
        QVERIFY2(table->findChildren<UnitComboBox *>().size() < 100,
                 qPrintable(QString::number(table->findChildren<UnitComboBox *>().size())));
    }
    for (int t = 0; t < open.size(); ++t) {
        SpecialistTable *table = open.at(t);
        // A widget set into a QMdiSubWindow becomes its child, so the parent is the window whose
        // name is asked for.
        QCOMPARE(m_fx->window->getActionNameBySubWindow(qobject_cast<QMdiSubWindow *>(table->parentWidget())),
                 actions.at(t));
        QCOMPARE(table->model()->rowCount(), SpecialistTable::kMaxRows);
        // The first two rows, the middle and the last. By the count above most rows have no fields
        // yet, so for distant ones valueEditor and unitChooser must supply them when asked.
        for (int row : {0, 1, SpecialistTable::kMaxRows / 2, SpecialistTable::kMaxRows - 1}) {
            const uint od = odOf(t, row);
            QCOMPARE(table->model()->index(row, 0).data().toString(), g->getODText(od));
            QVERIFY(table->valueEditor(row));
            QVERIFY(table->unitChooser(row));
            QCOMPARE(table->unitChooser(row)->currentText(), g->getODDefaultUnit(od));
        }
    }

    // Closed: the window goes, the rows are kept in the table's copy, and no chooser of it
    // reports a list closing (none was open).
    SpecialistTable *closing = open.last();
    int listsClosed = 0;
    const QList<UnitComboBox *> choosers = closing->findChildren<UnitComboBox *>();
    // Without any chooser connected, the count of zero below would hold for no reason.
    QVERIFY(!choosers.isEmpty());
    for (UnitComboBox *chooser : choosers)
        connect(chooser, &UnitComboBox::sig_hidPopup, this, [&listsClosed] { ++listsClosed; });
    // Closing deletes this window, and only a guarded pointer can show that it is gone.
    QPointer<QMdiSubWindow> window(qobject_cast<QMdiSubWindow *>(closing->parentWidget()));
    window->close();
    // Waited for, as the deletion happens in the event loop. The closed table and its choosers
    // dangle from here on and are not touched again.
    QTRY_VERIFY(!window);
    QCOMPARE(listsClosed, 0);
    QSettings copy(temporaryCopy(QStringLiteral("VelocityLoop")), QSettings::IniFormat);
    // The last action is the Velocity Loop table, so this is the copy written by the window just
    // closed.
    copy.beginGroup(QStringLiteral("VelocityLoop"));
    QCOMPARE(copy.childKeys().size(), SpecialistTable::kMaxRows);
    // Rows never looked at are written with their units.
    for (int row : {SpecialistTable::kMaxRows / 4, SpecialistTable::kMaxRows - 2}) {
        // Only the size of the list is used, because its last pointer is no longer valid. The row
        // numbers differ from those asked for above, so these rows had no request for their fields
        // in this test.
        const uint od = odOf(open.size() - 1, row);
        QCOMPARE(copy.value(QString::number(row)).toStringList().join(QLatin1Char(',')),
                 g->getODText(od) + QLatin1Char(',') + g->getODDefaultUnit(od));
    }
    // Closing one table leaves the other two standing.
    QCOMPARE(tables().size(), actions.size() - 1);
}

// Creates the application object before any test runs, as widgets need one. The moc file is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstWorkspace)
#include "tst_workspace.moc"
