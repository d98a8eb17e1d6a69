/*
 * Drives a real main window through its actions, slots and tool buttons, and checks how it keeps
 * track of its subwindows: one window per action name, found again after closing, a language
 * switch or a workspace reload. Each test asks for a window, then compares what the name lookup,
 * the title lookup and the MDI area report. The same fixture also records file prompts, messages
 * and desktop requests, which lets the error code document be tested without a viewer. Closing
 * either hides a window or deletes it later through the event loop, so several tests flush
 * deferred deletions before they look again.
 */
#include "tests/mainwindow/mainwindowfixture.h"

#include "params/dictionarywidget.h"
#include "params/errorcomment.h"
#include "mainwindow/mylineedit.h"
#include "params/specialisttable.h"
#include "scope/scopewidget.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QToolBar>
#include <QToolButton>
#include <QPointer>
#include <QStandardItemModel>

// Exposes how many hooks listen to the language signal.
class ProbeWindow : public MainWindow
{
public:
    // receivers() is a protected member of QObject, so only a subclass can reach the count. It
    // includes every connection to the signal, not just those made by tables, which is why the
    // test compares counts instead of expecting a fixed one.
    int languageHooks() const { return receivers(SIGNAL(sigLanguageChanged())); }
};

// Qt Test calls a slot ending in _data first and then runs its partner once per row, with init()
// and cleanup() around each run. A row therefore can't rely on windows opened by the row before
// it.
class TstRegistry : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fixedSizes_data();
    void fixedSizes();
    void windowsRegisterUnderTheirOwnName_data();
    void windowsRegisterUnderTheirOwnName();
    void closedTablesLeaveNoHooks_data();
    void closedTablesLeaveNoHooks();
    void aWindowRemovesOnlyItsOwnEntry();
    void untitledWindowsFoundAfterASwitch_data();
    void untitledWindowsFoundAfterASwitch();
    void dictionaryRequestReturnsToTheTable();
    void activationRecoloursTheTablesItConcerns();
    void scopeAsksForTheDictionary();
    void errorCodeDocument_data();
    void errorCodeDocument();
    void shippedErrorCodeDocument();
    void keptWindowsComeBackWhole_data();
    void newWindowsOpenInsideTheArea_data();
    void newWindowsOpenInsideTheArea();
    void keptWindowsComeBackWhole();

private:
    std::unique_ptr<MainWindowFixture> m_fx;
};

void TstRegistry::init()
{
    // cleanup() has already emptied the pointer. Without that, reset() would build the new fixture
    // while the old one still existed.
    m_fx.reset(new MainWindowFixture);
    // A failed check returns from init() at once, so open() is not reached, and Qt Test then skips
    // the test function for this row.
    QVERIFY(m_fx->isValid());
    m_fx->open();
}

void TstRegistry::cleanup()
{
    // The fixture goes here and not with the test object, so its main window is gone before the
    // next row builds another.
    m_fx.reset();
}

void TstRegistry::fixedSizes_data()
{
    // The column names and types must match the QFETCH calls in fixedSizes(); a mismatch shows up
    // only when the test runs.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Setting") << "CommSetting" << "Setting" << QSize(450, 200);
    QTest::newRow("Transfer Settings") << "actionR_W_Driver_Configuration" << "Transfer Settings" << QSize(780, 503);
    QTest::newRow("ModBus List") << "actionModBusList" << "ModBus List" << QSize(540, 632);
    // The expected height depends on the row count: 23 * 6 + 83 = 221. A dictionary with another
    // number of rows for this table would need another factor here.
    QTest::newRow("ECAN table, six rows") << "actionECANSettings" << "ECAN Settings Specialist" << QSize(493, 23 * 6 + 83);
}

void TstRegistry::fixedSizes()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QAction *trigger = m_fx->action(action);
    QVERIFY(trigger);
    trigger->trigger();
    // Exactly one match is required before first() is used, since first() on an empty list is not
    // allowed.
    QCOMPARE(m_fx->titled(title).size(), 1);
    QMdiSubWindow *window = m_fx->titled(title).first();
    QCOMPARE(window->size(), size);
    // The second request brings the same window forward, also after it was closed.
    window->close();
    // A window deleted on close is only queued for deletion. Delivering those events here makes
    // the second request meet the final state, either a hidden window or none, instead of one
    // about to vanish.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    trigger->trigger();
    // Comparing whole lists checks two things at once: no second window bears the title, and the
    // one that does is the one registered for the action.
    QCOMPARE(m_fx->titled(title), QList<QMdiSubWindow *>{m_fx->window->getSubWindowByActionName(action)});
    QVERIFY(m_fx->window->getSubWindowByActionName(action)->isVisible());
}

void TstRegistry::windowsRegisterUnderTheirOwnName_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("Scope") << "on_actionScope_triggered" << "Scope" << "actionScope";
    QTest::newRow("Setting") << "on_actionCommSetting_triggered" << "Setting" << "CommSetting";
    QTest::newRow("Driver Properties") << "on_actionDriver_Properties_triggered" << "Driver Properties"
                                       << "actionDriver_Properties";
    QTest::newRow("Transfer Settings") << "on_actionR_W_Driver_Configuration_triggered" << "Transfer Settings"
                                       << "actionR_W_Driver_Configuration";
    QTest::newRow("Object Dictionary") << "on_actionObject_Dictionary_triggered" << "Object Dictionary"
                                       << "actionObject_Dictionary";
}

// Whoever asks for a window (a direct call, a tool button, the status strip's link, a
// page asking for the dictionary), it is registered under the name of its own action,
// which a workspace file saves and restores it by.
void TstRegistry::windowsRegisterUnderTheirOwnName()
{
    QFETCH(QString, slot);
    QFETCH(QString, title);
    QFETCH(QString, name);
    // The direct call finishes before the checks below and involves no triggered action, so the
    // slot has to know the registration name by itself. A misspelt slot name makes invokeMethod
    // return false.
    QVERIFY(QMetaObject::invokeMethod(m_fx->window.get(), qPrintable(slot), Qt::DirectConnection));
    QCOMPARE(m_fx->titled(title).size(), 1);
    // A window registered without a name would be found under the empty one.
    QVERIFY(!m_fx->window->getSubWindowByActionName(QString()));
    // Both directions of the lookup are checked, name to window and window to name, because they
    // have to agree.
    QCOMPARE(m_fx->window->getSubWindowByActionName(name), m_fx->titled(title).first());
    QCOMPARE(m_fx->window->getActionNameBySubWindow(m_fx->titled(title).first()), name);
    // This page is a SpecialistTable whose table name differs from both its title and its action
    // name, so it is checked separately.
    if (slot == QLatin1String("on_actionDriver_Properties_triggered"))
        QCOMPARE(qobject_cast<SpecialistTable *>(m_fx->titled(title).first()->widget())->tableName(),
                 QStringLiteral("DriverProperties"));

    // The shared table slot needs its action: called bare it opens nothing.
    const int windows = m_fx->mdi()->subWindowList().size();
    m_fx->window->actionSpecialist_triggered_slot();
    QCOMPARE(m_fx->mdi()->subWindowList().size(), windows);
}

void TstRegistry::closedTablesLeaveNoHooks_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("specialist table") << "actionBasicOperationSpecialist";
    QTest::newRow("Driver Properties") << "actionDriver_Properties";
    QTest::newRow("Digital Out") << "actionDigital_Out";
    QTest::newRow("DCF Generator") << "actionDCF_Converter";
}

void TstRegistry::closedTablesLeaveNoHooks()
{
    QFETCH(QString, action);
    // The fixture's plain window is replaced by one that can count listeners. The new window is
    // built before reset() deletes the old one, and the cast below holds because a ProbeWindow was
    // just put there.
    m_fx->window.reset(new ProbeWindow);
    auto *probe = static_cast<ProbeWindow *>(m_fx->window.get());
    // The first opening may add lasting listeners (the dictionary list); count after it.
    m_fx->action(action)->trigger();
    // QPointer turns null when the window is destroyed, so the wait below can detect the deletion
    // without touching a dead object.
    QPointer<QMdiSubWindow> first = probe->getSubWindowByActionName(action);
    QVERIFY(first);
    first->close();
    QTRY_VERIFY(first.isNull());
    // The baseline is taken only after the first window is really gone; earlier it would still
    // include that window's own connections.
    const int hooks = probe->languageHooks();

    // Each round compares with the same baseline, so leftovers can't hide. If the baseline were 10
    // and one connection stayed behind per round, the first round would already end at 11.
    for (int round = 0; round < 4; ++round) {
        m_fx->action(action)->trigger();
        QPointer<QMdiSubWindow> window = probe->getSubWindowByActionName(action);
        QVERIFY(window);
        // The count must rise while the window is open. Otherwise the equal count after closing
        // would prove nothing, as the window might never have connected.
        QVERIFY(probe->languageHooks() > hooks);
        window->close();
        // The macro keeps the event loop running until the deferred deletion has taken place, or
        // fails on its time limit.
        QTRY_VERIFY(window.isNull());
        QVERIFY(!probe->getSubWindowByActionName(action));
        QCOMPARE(probe->languageHooks(), hooks);
    }
    // A switch after all that touches nothing that is gone.
    m_fx->ui()->actionChinese->trigger();
    // Going back to English ends the test in the language the titles elsewhere in these tests are
    // written in.
    m_fx->ui()->actionEnglish->trigger();
    QVERIFY(m_fx->mdi()->subWindowList().isEmpty());
}

void TstRegistry::aWindowRemovesOnlyItsOwnEntry()
{
    MainWindow *w = m_fx->window.get();
    // Bare subwindows, with no page and outside the MDI area, are enough here, since only the
    // registration is tested. The test owns both and deletes them itself.
    auto *older = new QMdiSubWindow;
    auto *newer = new QMdiSubWindow;
    w->insertSubWindowToActionHash(older, QStringLiteral("actionScope"));
    w->insertSubWindowToActionHash(newer, QStringLiteral("actionScope"));
    // Registering the same window again adds no second removal.
    w->insertSubWindowToActionHash(newer, QStringLiteral("actionScope"));
    // The later registration takes over the name, and the older window is left with no name at
    // all, though it still exists.
    QCOMPARE(w->getSubWindowByActionName(QStringLiteral("actionScope")), newer);
    QCOMPARE(w->getActionNameBySubWindow(older), QString());

    // The older window's destruction must not clear the name by text alone: "actionScope" now
    // belongs to the newer window and has to survive.
    delete older;
    QCOMPARE(w->getSubWindowByActionName(QStringLiteral("actionScope")), newer);
    QCOMPARE(w->getActionNameBySubWindow(newer), QStringLiteral("actionScope"));

    // A window registered under a second name leaves its first one.
    w->insertSubWindowToActionHash(newer, QStringLiteral("CommSetting"));
    QVERIFY(!w->getSubWindowByActionName(QStringLiteral("actionScope")));
    // After the move to "CommSetting", destroying the window has to clear the current name, not
    // the one it was first registered under.
    delete newer;
    QVERIFY(!w->getSubWindowByActionName(QStringLiteral("CommSetting")));
    QCOMPARE(w->getActionNameBySubWindow(newer), QString());
}

void TstRegistry::untitledWindowsFoundAfterASwitch_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Error History") << "actionError_History";
    QTest::newRow("DCF Generator") << "actionDCF_Converter";
    QTest::newRow("DCF About") << "actionAbout_DCF";
    QTest::newRow("About") << "actionAbout";
}

void TstRegistry::untitledWindowsFoundAfterASwitch()
{
    QFETCH(QString, action);
    QAction *trigger = m_fx->action(action);
    trigger->trigger();
    // The count after the first opening is the reference for the rest of the test; an unchanged
    // count means no duplicate was made.
    const int windows = m_fx->mdi()->subWindowList().size();
    QMdiSubWindow *window = m_fx->window->getSubWindowByActionName(action);
    QVERIFY(window);

    // With the language changed, a lookup by the title from the first opening could miss the
    // window and open a second one. The next request must therefore activate the very same object.
    m_fx->ui()->actionChinese->trigger();
    trigger->trigger();
    QCOMPARE(m_fx->mdi()->subWindowList().size(), windows);
    QCOMPARE(m_fx->mdi()->activeSubWindow(), window);

    // Closed (hidden or gone) and asked for again: still one window.
    m_fx->ui()->actionEnglish->trigger();
    // The title is read after the switch back to English and before closing, because closing may
    // delete the window. From here on the search goes by title and the old pointer is no longer
    // used.
    const QString title = window->windowTitle();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    trigger->trigger();
    QCOMPARE(m_fx->mdi()->subWindowList().size(), windows);
    QCOMPARE(m_fx->titled(title).size(), 1);
    QVERIFY(m_fx->titled(title).first()->isVisible());
}

void TstRegistry::dictionaryRequestReturnsToTheTable()
{
    m_fx->ui()->actionBasicOperationSpecialist->trigger();
    m_fx->ui()->actionScope->trigger();
    // value(0) yields a null pointer for an empty list, so a missing window fails at the next
    // check instead of crashing.
    QMdiSubWindow *tableWindow = m_fx->titled(QStringLiteral("Basic Operation Specialist")).value(0);
    QVERIFY(tableWindow);
    auto *table = qobject_cast<SpecialistTable *>(tableWindow->widget());
    // A recognisable object name is given to the requesting page, so that a dictionary wrongly
    // registered under its requester's name can be detected below.
    table->setObjectName(QStringLiteral("basicTable"));
    // The signal carries the object, the row and the title of the window to return to. The first
    // two must arrive in m_od and m_lineNum; the title matters on the way back.
    emit table->sigShowDictionary(0x606C00, 3, QStringLiteral("Basic Operation Specialist"));

    DictionaryWidget *dictionary = DictionaryWidget::instance();
    QCOMPARE(dictionary->m_od, 0x606C00u);
    QCOMPARE(dictionary->m_lineNum, 3);
    // Asked for by a page, the dictionary is still registered under its own action's name.
    QVERIFY(!m_fx->window->getSubWindowByActionName(QStringLiteral("basicTable")));
    QMdiSubWindow *dictionaryWindow = m_fx->window->getSubWindowByActionName(QStringLiteral("actionObject_Dictionary"));
    QVERIFY(dictionaryWindow);
    QCOMPARE(dictionaryWindow->windowTitle(), QStringLiteral("Object Dictionary"));

    // Emitting the dictionary's own signal stands for the user's choice. The main window must hide
    // the dictionary and activate the window whose title matches the third argument.
    emit dictionary->sigAddOD(0x606C00, 3, QStringLiteral("Basic Operation Specialist"));
    QVERIFY(dictionaryWindow->isHidden());
    QCOMPARE(m_fx->mdi()->activeSubWindow(), tableWindow);

    // A name no window bears: the dictionary closes, nothing else is activated.
    emit table->sigShowDictionary(0, 1, QStringLiteral("Nobody"));
    // The pointer from the first request is used again: the dictionary was only hidden, and the
    // second request has to show that same window.
    QVERIFY(dictionaryWindow->isVisible());
    emit dictionary->sigAddOD(0, 1, QStringLiteral("Nobody"));
    QVERIFY(dictionaryWindow->isHidden());
}

// Activating a window takes a highlight off the table window it leaves and off the one it
// reaches; the row shows its own colour again.
void TstRegistry::activationRecoloursTheTablesItConcerns()
{
    m_fx->ui()->actionBasicOperationSpecialist->trigger();
    m_fx->ui()->actionF002Specialist->trigger();
    QMdiSubWindow *basic = m_fx->window->getSubWindowByActionName(QStringLiteral("actionBasicOperationSpecialist"));
    QMdiSubWindow *f002 = m_fx->window->getSubWindowByActionName(QStringLiteral("actionF002Specialist"));
    QVERIFY(basic && f002);
    const QString highlight = QStringLiteral("background:#0078D7; border:0px; color:white;");
    // Remembers the first row's own style, paints the highlight over it and returns both, so the
    // caller can later check that exactly the old style came back.
    auto highlighted = [&highlight](QMdiSubWindow *window) {
        MyLineEdit *editor = qobject_cast<SpecialistTable *>(window->widget())->valueEditor(0);
        const QString own = editor->styleSheet();
        editor->setStyleSheet(highlight);
        return std::make_pair(editor, own);
    };
    // The F002 table was opened last, so the basic table is activated first. That makes the next
    // activation a real change away from it.
    m_fx->mdi()->setActiveSubWindow(basic);
    QCOMPARE(m_fx->mdi()->activeSubWindow(), basic);
    // Left.
    auto left = highlighted(basic);
    m_fx->mdi()->setActiveSubWindow(f002);
    QCOMPARE(m_fx->mdi()->activeSubWindow(), f002);
    QCOMPARE(left.first->styleSheet(), left.second);
    // Reached.
    auto reached = highlighted(basic);
    m_fx->mdi()->setActiveSubWindow(basic);
    QCOMPARE(reached.first->styleSheet(), reached.second);
}

// The scope window's request for the dictionary (choosing a channel's object) opens the
// dictionary window on that object, and the choice returns to the scope.
void TstRegistry::scopeAsksForTheDictionary()
{
    m_fx->ui()->actionScope->trigger();
    QMdiSubWindow *scopeWindow = m_fx->window->getSubWindowByActionName(QStringLiteral("actionScope"));
    QVERIFY(scopeWindow);
    // The cast gives null if the window holds some other page; the next check catches that before
    // the signal is emitted.
    auto *scope = qobject_cast<ScopeWidget *>(scopeWindow->widget());
    QVERIFY(scope);
    // No dictionary window may exist yet, so the one found after the signal was opened by the
    // request.
    QVERIFY(m_fx->titled(QStringLiteral("Object Dictionary")).isEmpty());
    emit scope->sigShowDictionary(0x606C00, 2, QStringLiteral("Scope"));
    QCOMPARE(m_fx->titled(QStringLiteral("Object Dictionary")).size(), 1);
    DictionaryWidget *dictionary = DictionaryWidget::instance();
    QCOMPARE(dictionary->m_od, 0x606C00u);
    QCOMPARE(dictionary->m_lineNum, 2);
    // The requester's title is kept with the request, since it names the window that gets the
    // choice.
    QCOMPARE(dictionary->m_strODWindowName, QStringLiteral("Scope"));
    emit dictionary->sigAddOD(0x606C00, 2, QStringLiteral("Scope"));
    QCOMPARE(m_fx->mdi()->activeSubWindow(), scopeWindow);
}

void TstRegistry::errorCodeDocument_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("viewer"); // the desktop has a program that shows the document
    QTest::newRow("document present") << true << true;
    QTest::newRow("document missing") << false << true;
    // A missing document combined with no viewer has no row: with the file absent the desktop is
    // not asked, so its answer can't matter. The missing row keeps a viewer so that its warning
    // can only come from the file.
    QTest::newRow("no viewer") << true << false;
}

void TstRegistry::errorCodeDocument()
{
    QFETCH(bool, present);
    QFETCH(bool, viewer);
    const QString path = QStringLiteral("./sys/Errors.xls");
    // A file left from an earlier run would spoil the missing case, so each row starts by removing
    // it.
    QFile::remove(path);
    if (present) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content is never parsed here; the file only has to exist. It is closed at the end of
        // this block, before the action is triggered.
        file.write("xls");
    }
    m_fx->desktop.accepts = viewer;
    m_fx->ui()->actionErrorCode->trigger();
    // The program works with a relative path, but the URL handed to the desktop must be absolute.
    const QString document = QFileInfo(path).absoluteFilePath();
    if (present) {
        // The desktop is asked exactly once, also when it then refuses the document.
        QCOMPARE(m_fx->desktop.urls.size(), 1);
        QCOMPARE(m_fx->desktop.urls.first(), QUrl::fromLocalFile(document));
        if (viewer) {
            QVERIFY(m_fx->prompts.messages.isEmpty());
        } else {
            // The desktop opened nothing: the user is told, with the document's path.
            QCOMPARE(m_fx->prompts.titles(), QStringList{QStringLiteral("Warning")});
            QCOMPARE(m_fx->prompts.texts(),
                     QStringList{QStringLiteral("The error code document %1 could not be opened: the desktop has "
                                                "no program to show it.")
                                     .arg(QDir::toNativeSeparators(document))});
        }
    } else {
        // A missing document is named to the user.
        QVERIFY(m_fx->desktop.urls.isEmpty());
        // Here the message has to contain the relative path, unlike the refused case above, which
        // quotes the absolute path with native separators.
        QCOMPARE(m_fx->prompts.titles(), QStringList{QStringLiteral("Warning")});
        QVERIFY(m_fx->prompts.messages.first().text.contains(path));
    }
    // Whatever the outcome, the document is left to the desktop and no subwindow opens for it.
    QVERIFY(m_fx->mdi()->subWindowList().isEmpty());
}

// The document shipped beside the program: a spreadsheet with one row per error bit the
// dictionary describes, in English and Chinese; Help > ErrorCode opens it.
void TstRegistry::shippedErrorCodeDocument()
{
    const QString path = QStringLiteral("./sys/Errors.xls");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the build writes sys/Errors.xls");
    QXmlStreamReader xml(&file);
    QList<QStringList> rows;
    while (!xml.atEnd()) {
        // Each Row element starts a new list and each Data element adds its text to the latest
        // one. Data met before the first Row is ignored, as there is no list to take it.
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Row"))
            rows.append(QStringList());
        else if (xml.isStartElement() && xml.name() == QLatin1String("Data") && !rows.isEmpty())
            rows.last().append(xml.readElementText());
    }
    // atEnd() also becomes true when parsing fails, so this check tells a malformed file from one
    // read to its end.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    Global *g = Global::instance();
    int described = 0;
    for (uint od : {0x260100u, 0x260200u})
        described += ErrorComment::parse(g->getODComment(od), 16).size();
    // Without a lower bound, a dictionary with no descriptions would match a document holding
    // nothing but its heading row.
    QVERIFY(described >= 16);
    // One heading row comes on top of the described entries, so 20 descriptions, for example,
    // would need 21 rows.
    QCOMPARE(rows.size(), 1 + described);
    QCOMPARE(rows.at(1).mid(0, 7), (QStringList{"260100", "Error State 1", "0", "0x1", "OC", "Overcurrent",
                                                "Phase current above the peak current of the drive."}));
    // The eighth cell is the Chinese text. value(7) gives an empty string if the cell is absent,
    // so a short row fails the comparison instead of asserting.
    QCOMPARE(rows.at(1).value(7), QStringLiteral("过流"));

    m_fx->ui()->actionErrorCode->trigger();
    QCOMPARE(m_fx->desktop.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
}

namespace {

// The page is shown and a click into the middle of the window lands on it (or one of its
// widgets), not on the bare frame.
bool pageTakesInput(QMdiSubWindow *window)
{
    // Both the frame and the page must be visible: a page that was closed on its own can stay
    // hidden inside a frame that is shown again.
    QWidget *page = window->widget();
    if (!page || !window->isVisible() || !page->isVisible())
        return false;
    // The page's geometry is in the subwindow's coordinates, just what childAt() expects. A page
    // at (4, 30) of 400 x 200 is probed at (203, 129).
    QWidget *hit = window->childAt(page->geometry().center());
    // childAt() returns the innermost widget, so a hit on a button or field of the page counts as
    // well as one on the page itself.
    return hit && (hit == page || page->isAncestorOf(hit));
}

} // namespace

void TstRegistry::keptWindowsComeBackWhole_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("route");
    struct Kept
    {
        const char *action;
        const char *title;
        bool onToolBar;
        bool inWorkspace;
    };
    // Two actions share the title "About". The check for a single titled window still holds,
    // because each row opens just one of them under a fresh fixture.
    const Kept kept[] = {
        {"CommSetting", "Setting", true, false},
        {"actionScope", "Scope", true, true},
        {"actionObject_Dictionary", "Object Dictionary", true, true},
        {"actionDigital_In", "Digital In", true, true},
        {"actionModBusList", "ModBus List", false, true},
        {"actionR_W_Driver_Configuration", "Transfer Settings", false, true},
        {"actionError_Display", "Error Display", true, true},
        {"actionError_History", "Error History", false, true},
        {"actionAbout", "About", false, true},
        {"actionAbout_DCF", "About", false, true},
        {"actionChange_Dat", "Change Dat", false, true},
        {"actionInit_Save_Reboot", "Init Save Reboot", false, true},
        {"actionLoad_Firmware", "Load Firmware", false, true},
        {"actionTPDO", "TPDOSetting Specialist", false, true},
        {"actionRPDO", "RPDOSetting Specialist", false, true},
    };
    // The flags decide which routes are added: actionScope gets four rows, CommSetting three
    // without the workspace, and actionAbout three without the tool bar.
    for (const Kept &k : kept) {
        QStringList routes{QStringLiteral("menu"), QStringLiteral("new, then menu")};
        if (k.onToolBar)
            routes << QStringLiteral("tool bar");
        if (k.inWorkspace)
            routes << QStringLiteral("workspace");
        for (const QString &route : routes)
            QTest::addRow("%s by %s", k.action, qPrintable(route)) << k.action << k.title << route;
    }
    // These two routes each lead to one particular window, so they are added by hand instead of
    // through a flag.
    QTest::newRow("CommSetting by lost link") << "CommSetting" << "Setting" << "lost link";
    QTest::newRow("actionR_W_Driver_Configuration by transfer button")
        << "actionR_W_Driver_Configuration" << "Transfer Settings" << "transfer button";
}

void TstRegistry::keptWindowsComeBackWhole()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(QString, route);
    MainWindow *w = m_fx->window.get();
    QAction *trigger = m_fx->action(action);
    QVERIFY(trigger);
    trigger->trigger();
    QMdiSubWindow *window = w->getSubWindowByActionName(action);
    QVERIFY(window);
    QVERIFY(pageTakesInput(window));

    const QString workspace = QDir(m_fx->path()).filePath(QStringLiteral("kept.vp"));
    // The workspace is saved while the window is still open, so that the file records it. The path
    // queued in prompts.files answers the file dialog.
    if (route == QLatin1String("workspace")) {
        m_fx->prompts.files << workspace;
        m_fx->ui()->actionSave->trigger();
        QVERIFY(QFileInfo::exists(workspace));
    }
    if (route.startsWith(QLatin1String("new")))
        m_fx->ui()->actionNew->trigger();
    else
        window->close();
    // Reading the old pointer relies on these windows being hidden and not deleted, both by New
    // and by closing them one at a time.
    QVERIFY(window->isHidden());

    if (route == QLatin1String("menu") || route.startsWith(QLatin1String("new"))) {
        trigger->trigger();
    } else if (route == QLatin1String("tool bar")) {
        // widgetForAction() returns null when the action is not on the tool bar, so a wrong
        // onToolBar flag in the table fails here.
        QWidget *button = m_fx->ui()->toolBar->widgetForAction(trigger);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (route == QLatin1String("transfer button")) {
        QTest::mouseClick(w->readSettingsButton(), Qt::LeftButton);
    } else if (route == QLatin1String("workspace")) {
        m_fx->prompts.files << workspace;
        m_fx->ui()->actionOpen->trigger();
        QVERIFY(m_fx->prompts.messages.last().text.startsWith(QStringLiteral("Open Successfully!\nRestored: ")));
        QVERIFY2(m_fx->prompts.messages.last().text.contains(window->windowTitle()),
                 qPrintable(m_fx->prompts.messages.last().text));
    } else if (route == QLatin1String("lost link")) {
        // Simulates a connection that dropped and lets the main window react, which must bring the
        // settings window back. The shared state is then set to Closed again, so the rest of the
        // test doesn't run as offline.
        Global::instance()->m_connectionState = Offline;
        w->updateConnectionState();
        Global::instance()->m_connectionState = Closed;
    }
    // The returning window must be the same object, not a new one with the same title.
    QCOMPARE(w->getSubWindowByActionName(action), window);
    QCOMPARE(m_fx->titled(title).size(), 1);
    QTRY_VERIFY(pageTakesInput(window));

    // A page that closed itself (Escape in a dialog) comes back on the next request too.
    window->widget()->close();
    trigger->trigger();
    QVERIFY(pageTakesInput(window));
}

void TstRegistry::newWindowsOpenInsideTheArea_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    // This is the tight case. The ModBus window is expected to be 540 x 632 when it opens in
    // fixedSizes(), more than this whole main window's height of 600.
    QTest::newRow("1280x600") << QSize(1280, 600);
}

// Windows opened one after another, as a user does: each new one is seen whole, or, when
// larger than the area, starts at its top left; none asks for more than the area.
void TstRegistry::newWindowsOpenInsideTheArea()
{
    QFETCH(QSize, screen);
    MainWindow *w = m_fx->window.get();
    // A maximised window would not keep the size set next, and the window system may apply that
    // size late, hence the wait.
    w->showNormal();
    w->resize(screen);
    QTRY_COMPARE(w->size(), screen);
    QMdiArea *area = m_fx->mdi();
    const QStringList actions{
        "CommSetting",           "actionScope",        "actionObject_Dictionary", "actionDigital_In",
        "actionDigital_Out",     "actionModBusList",   "actionR_W_Driver_Configuration",
        "actionError_Display",   "actionError_History", "actionBasicOperationSpecialist",
        "actionF002Specialist",  "actionDriver_Properties", "actionInit_Save_Reboot",
        "actionLoad_Firmware",   "actionTPDO",         "actionAbout",             "actionChange_Dat",
    };
    // Earlier windows stay open, so each new one is placed among those before it; the order of the
    // list is part of the test.
    for (const QString &name : actions) {
        m_fx->action(name)->trigger();
        QMdiSubWindow *window = w->getSubWindowByActionName(name);
        QVERIFY2(window, qPrintable(name));
        // The viewport is read afresh for each window, because scroll bars of the area can shrink
        // it.
        const QRect visible = area->viewport()->rect();
        const QRect frame = window->geometry();
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                  .arg(name)
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(visible.width())
                                  .arg(visible.height());
        // right() is the last pixel inside, left + width - 1. In a viewport 1000 wide, a window
        // 450 wide may start at 550 (right 999) but not at 551. Width and height are judged
        // separately, as a window may fit in only one of them.
        if (frame.width() <= visible.width())
            QVERIFY2(frame.left() >= 0 && frame.right() <= visible.right(), qPrintable(where));
        else
            QVERIFY2(frame.left() == 0, qPrintable(where));
        if (frame.height() <= visible.height())
            QVERIFY2(frame.top() >= 0 && frame.bottom() <= visible.bottom(), qPrintable(where));
        else
            QVERIFY2(frame.top() == 0, qPrintable(where));
        // The minimum height must not exceed the area either, or the user could never shrink the
        // window enough to see it whole.
        QVERIFY2(window->minimumHeight() <= visible.height(), qPrintable(where));
    }
}

// The include that follows is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TstRegistry)
#include "tst_registry.moc"
