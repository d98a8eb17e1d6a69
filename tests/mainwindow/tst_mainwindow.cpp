/*
 * Tests the main window as a whole: its actions, menus and tool bar, the status lamp and
 * read-outs, the link state, the windows it opens and what it leaves behind on closing. Drive
 * replies are imitated through MySubject, mostly by relay(), and FakeEngine records the requests
 * where sending matters. Global, the ini file and the work folder outlive the single case, while
 * the window is built anew by init() and removed by cleanup(). A case that changes the dictionary
 * or a stored setting therefore puts it back itself.
 */
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/myreadouts.h"
#include "params/changedatwidget.h"
#include "params/specialisttable.h"
#include "params/transfersettingswidget.h"
#include "tests/support/fakeengine.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <mutex>

using Events = QList<std::tuple<uint, QString, bool>>;
// Needed to use the list as a test data column. The alias comes first because the commas in the
// tuple's template arguments would split the macro's argument.
Q_DECLARE_METATYPE(Events)

namespace {

// The reload lines caught by countingHandler(). versionSwitch() empties the list right before its
// replies and then reads the number of reloads from its size.
QStringList g_changeDatLines;
QtMessageHandler g_previousHandler = nullptr;

// Counts the dictionary reloads the main window reports.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the prefix is compared, so the file name that follows it does not matter.
    if (message.startsWith(QLatin1String("Change Dat File:")))
        g_changeDatLines.append(message);
    // Passes the message on, whether counted or not, so that the test log still shows it.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Imitates a finished reply: it emits updateData with the text ready for display and so bypasses
// the unit conversion behind updateUI(). With ok false it stands for a read the drive refused, and
// the text is the abort name.
void relay(uint od, const QString &text, bool ok = true)
{
    emit MySubject::instance()->updateData(od, text, ok);
}

// The last n elements, or the whole list when it is shorter. For 10 elements and n = 8, mid(2) is
// returned; for 5 elements the start is held at 0.
QList<uint> tail(const QList<uint> &list, int n)
{
    return list.mid(qMax(0, list.size() - n));
}

// An entry that opens a submenu is named after its QMenu, so the expected lists can mix actions
// and submenus in the order shown.
QStringList objectNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions)
        names << (action->menu() ? action->menu()->objectName() : action->objectName());
    return names;
}

// The picture of a lamp look as the tool bar shows it.
QImage lampPicture(const QString &look)
{
    return QIcon(QStringLiteral(":/Pictures/%1.png").arg(look)).pixmap(QSize(24, 24)).toImage();
}

// What the error lamp's action shows, by look ("gray", "green", "red"; empty when none fits).
QString shownLamp(QAction *lamp)
{
    // Both sides are rendered at the same 24 x 24 size, and comparing QImages compares their
    // pixels. The lamp is thus judged by what is drawn, independently of the name that errorLamp()
    // reports.
    const QImage shown = lamp->icon().pixmap(QSize(24, 24)).toImage();
    for (const char *look : {"gray", "green", "red"}) {
        if (shown == lampPicture(QLatin1String(look)))
            return QLatin1String(look);
    }
    return QString();
}

} // namespace

class TstMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void actions_data();
    void actions();
    void menus_data();
    void menus();
    void toolBar();
    void pictures_data();
    void pictures();
    void drivePicturePlace_data();
    void drivePicturePlace();
    void pollListsForTheWindowsLife();
    void errorLamp_data();
    void errorLamp();
    void warningAndWorkMode_data();
    void warningAndWorkMode();
    void readOutsInChosenUnit();
    void versionSwitch_data();
    void versionSwitch();
    void linkText_data();
    void linkText();
    void connectionStates();
    void dictionarySwitchRestartsReading_data();
    void dictionarySwitchRestartsReading();
    void readOutsNotCurrentWithoutLink_data();
    void readOutsNotCurrentWithoutLink();
    void readOutsNotCurrentWhenNoLongerRead();
    void everyActionOpensItsWindow_data();
    void everyActionOpensItsWindow();
    void keptAndDeletedWindows();
    void maximizedWindowSettles_data();
    void maximizedWindowSettles();
    void tableWindowSizes();
    void transferButtonsChooseTheTab();
    void languageSwitch();
    void storedDeveloperMode();
    void paintAndCloseLeaveNoTrace_data();
    void paintAndCloseLeaveNoTrace();

private:
    std::unique_ptr<TestWorkDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    // Created before the window and released after it, so that a message box raised while the
    // window is built or destroyed is answered too.
    std::unique_ptr<PromptRecorder> m_prompts;
    Ui_MainWindow *ui() const { return m_window->form(); }
};

void TstMainWindow::initTestCase()
{
    // The work folder and the path override come first, because the ini file and the dictionary
    // used next are meant to be the copies in that folder. The language is stored before a window
    // exists, since a window takes it over when it is built.
    m_dir.reset(new TestWorkDir);
    QVERIFY(m_dir->isValid());
    AppPaths::setProgramDirOverride(m_dir->path());
    // The English source texts, whatever translations are compiled in.
    MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/sys/language"), QStringLiteral("1"));
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    // Object 0x606C00 is the speed value used by the read-out cases, so a dictionary without it
    // stops the run here instead of failing them one by one.
    QVERIFY(g->hasOD(0x606C00));
    g_previousHandler = qInstallMessageHandler(countingHandler);
}

void TstMainWindow::init()
{
    Global *g = Global::instance();
    // Global keeps its values from case to case, so they are set back before the window is built
    // and can read them. With both error words at 0x0FFFFFFF the lamp must start gray, as the
    // "nothing read" row of errorLamp() expects.
    g->m_connectionState = Closed;
    g->m_errorWord1 = 0x0FFFFFFF;
    g->m_errorWord2 = 0x0FFFFFFF;
    g->m_hasError = false;
    g->m_versionChecked = false;
    g->m_datChosenByUser = false;
    // Every message box is answered: a link that cannot open (a port held by another
    // program) must never leave a real box waiting for a click.
    m_prompts.reset(new PromptRecorder);
    m_window.reset(new MainWindow);
}

void TstMainWindow::cleanup()
{
    // The window goes first, while its message boxes are still answered. Stopping the supervision
    // afterwards keeps a timer started by one case from firing in the next.
    m_window.reset();
    m_prompts.reset();
    Global *g = Global::instance();
    g->stopConnectCheck();
    g->m_connectionState = Closed;
}

void TstMainWindow::cleanupTestCase()
{
    // The handler in place before initTestCase() is put back, so that no message reaches the
    // counting one after the cases are done.
    qInstallMessageHandler(g_previousHandler);
    AppPaths::setProgramDirOverride(QString());
}

void TstMainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The texts are the English ones, and the star on English follows from the language stored in
    // initTestCase(). A doubled ampersand is how Qt writes a literal one, since a single one would
    // mark a shortcut letter.
    const char *rows[][2] = {
        {"actionNew", "New"},
        {"actionOpen", "Open"},
        {"actionSave", "Save"},
        {"CommSetting", "Setting"},
        {"actionScope", "Scope"},
        {"actionBasicOperationSpecialist", "Basic Operation"},
        {"actionAbout", "About"},
        {"actionPositionLoopSpecialist", "Position Loop"},
        {"actionVelocityLoopSpecialist", "Velocity Loop"},
        {"actionCurrentLoopSpecialist", "Current Loop"},
        {"actionPulseModeSpecialist", "Pulse Mode"},
        {"actionAnalogVelocityModeSpecialist", "Analog Velocity Mode"},
        {"actionDINPositionModeSpecialist", "DIN Position mode"},
        {"actionDINVelocityModeSpecialist", "DIN Velocity Mode"},
        {"actionHomingModeSpecialist", "Homing Mode"},
        {"actionAutoTuningSpecialist", "Auto Tuning"},
        {"actionAutoReverseSpecialist", "Auto Reverse"},
        {"actionHomingDefinitionSpecialist", "Homing Definition"},
        {"actionPositionTableModeSpecialist", "Position Table Mode"},
        {"actionAnalogTorqueModeSpecialist", "Analog Torque Mode"},
        {"actionDriverConfigurationSpecialist", "Driver Configuration"},
        {"actionTPDO", "TPDO"},
        {"actionRPDO", "RPDO"},
        {"actionECANSettings", "ECAN Settings"},
        {"actionMotorSettings", "Motor Settings"},
        {"actionDigital_In", "Digital In"},
        {"actionDigital_Out", "Digital Out"},
        {"actionInit_Save_Reboot", "Init Save Reboot"},
        {"actionError_Display", "Error Display"},
        {"actionError_History", "Error History"},
        {"actionChinese", "中文"},
        {"actionEnglish", "*English"},
        {"actionDCF_Converter", "DCF Converter"},
        {"actionAbout_DCF", "About "},
        {"actionLoad_Firmware", "Load Firmware"},
        {"actionR_W_Driver_Configuration", "R/W Driver Configuration"},
        {"actionDriver_Properties", "Driver Propeties"},
        {"actionChange_Dat", "Change Dat"},
        {"actionErrorCode", "ErrorCode"},
        {"actionModBusList", "ModBusList"},
        {"actionObject_Dictionary", "Object Dictionary"},
        {"actionCheck_Update", "Check Update"},
        {"actionF002Specialist", "(F002)Control Loop Setting"},
        {"actionF003Specialist", "(F003)DI DO && Operation Mode Setting"},
        {"actionF004Specialist", "(F004)Motor Setting"},
        {"actionF005Specialist", "(F005)Controller Setting"},
        {"actionSwitchMode", "Dev Mode"},
    };
    // The object name doubles as the row name, so a failure points straight at the action. The
    // text is decoded as UTF-8 because of the Chinese entry.
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromUtf8(row[1]);
}

void TstMainWindow::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Restricted to direct children of the window, which leaves out actions owned by its bars,
    // menus and pages. Asking for the list instead of one match also reveals a name used twice.
    const QList<QAction *> all = m_window->findChildren<QAction *>(name, Qt::FindDirectChildrenOnly);
    QCOMPARE(all.size(), 1);
    QAction *action = all.first();
    QCOMPARE(action->text(), text);
    QVERIFY(!action->isCheckable());
    QVERIFY(action->shortcut().isEmpty());
    // These three exist but are not offered to the user; they still appear in the expected menu
    // and tool bar lists.
    const bool hidden = name == QLatin1String("actionDCF_Converter") ||
                        name == QLatin1String("actionHomingDefinitionSpecialist") ||
                        name == QLatin1String("actionPositionTableModeSpecialist");
    QCOMPARE(action->isVisible(), !hidden);
    // A hidden action cannot be chosen; the others can.
    QCOMPARE(action->isEnabled(), !hidden);
}

void TstMainWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("entries");
    // The bar has no title to compare; menus() looks at the title for the other rows only.
    QTest::newRow("bar") << "menubar" << ""
                         << QStringList{"menuFile", "menuCommunication", "menuDriver", "menuMotor",
                                        "menuSpecialist", "menuTools", "menuHelp"};
    QTest::newRow("File") << "menuFile" << "&File" << QStringList{"actionNew", "actionOpen", "actionSave"};
    QTest::newRow("Communication") << "menuCommunication" << "&Communication" << QStringList{"CommSetting"};
    QTest::newRow("Driver") << "menuDriver" << "&Driver"
                            << QStringList{"actionDigital_In",       "actionDigital_Out",   "actionScope",
                                           "actionError_Display",    "actionError_History", "actionInit_Save_Reboot",
                                           "actionLoad_Firmware",    "actionDriver_Properties"};
    QTest::newRow("Motor") << "menuMotor" << "&Motor" << QStringList{"actionMotorSettings"};
    QTest::newRow("Specialist") << "menuSpecialist" << "&Specialist"
                                << QStringList{"actionBasicOperationSpecialist", "menuControl_Loops",
                                               "menuControl_Modes", "actionDriverConfigurationSpecialist",
                                               "menuECAN_Configuration", "menuPannel_Menu"};
    QTest::newRow("Tools") << "menuTools" << "&Tools"
                           << QStringList{"menuLanguage", "actionDCF_Converter", "actionR_W_Driver_Configuration",
                                          "actionChange_Dat", "actionSwitchMode"};
    QTest::newRow("Help") << "menuHelp" << "&Help"
                          << QStringList{"actionAbout", "actionObject_Dictionary", "actionErrorCode",
                                         "actionModBusList", "actionCheck_Update"};
    QTest::newRow("Control Loops") << "menuControl_Loops" << "Control Loops"
                                   << QStringList{"actionPositionLoopSpecialist", "actionVelocityLoopSpecialist",
                                                  "actionCurrentLoopSpecialist"};
    QTest::newRow("Control Modes") << "menuControl_Modes" << "Control Modes"
                                   << QStringList{"actionPulseModeSpecialist",
                                                  "actionAnalogVelocityModeSpecialist",
                                                  "actionAnalogTorqueModeSpecialist",
                                                  "actionDINPositionModeSpecialist",
                                                  "actionDINVelocityModeSpecialist",
                                                  "actionHomingModeSpecialist",
                                                  "actionAutoTuningSpecialist",
                                                  "actionAutoReverseSpecialist",
                                                  "actionHomingDefinitionSpecialist",
                                                  "actionPositionTableModeSpecialist"};
    QTest::newRow("ECAN") << "menuECAN_Configuration" << "ECAN Configuration"
                          << QStringList{"actionTPDO", "actionRPDO", "actionECANSettings"};
    QTest::newRow("Pannel") << "menuPannel_Menu" << "Pannel Menu"
                            << QStringList{"actionF002Specialist", "actionF003Specialist", "actionF004Specialist",
                                           "actionF005Specialist"};
    QTest::newRow("Language") << "menuLanguage" << "Language" << QStringList{"actionChinese", "actionEnglish"};
}

void TstMainWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, entries);
    QList<QAction *> actions;
    // The bar is a QMenuBar and not a QMenu, so findChild<QMenu *> would not find it. Its entries
    // are taken from the window, which is also checked to use the bar of the form.
    if (menu == QLatin1String("menubar")) {
        actions = m_window->menuBar()->actions();
        QCOMPARE(m_window->menuBar(), ui()->menubar);
    } else {
        auto *widget = m_window->findChild<QMenu *>(menu);
        QVERIFY(widget);
        QCOMPARE(widget->title(), title);
        actions = widget->actions();
    }
    // Compares names and order in one step, so an entry moved within its menu fails as well as a
    // missing one.
    QCOMPARE(objectNames(actions), entries);
    for (QAction *action : actions)
        QVERIFY(!action->isSeparator());
}

void TstMainWindow::toolBar()
{
    QToolBar *bar = ui()->toolBar;
    QStringList names;
    for (QAction *action : bar->actions()) {
        // The connect, write and read buttons are widgets placed in the bar, so they are
        // recognised by their widget and not by the name of the action that holds their place.
        QWidget *widget = bar->widgetForAction(action);
        if (widget == m_window->connectButton())
            names << "connect";
        else if (widget == m_window->writeSettingsButton())
            names << "write";
        else if (widget == m_window->readSettingsButton())
            names << "read";
        else
            names << action->objectName();
    }
    const QStringList expected{"actionNew",         "actionOpen",          "actionSave",          "CommSetting",
                               "connect",           "actionScope",         "actionDigital_In",    "actionDigital_Out",
                               "actionError_Display", "actionDCF_Converter", "write",             "read",
                               "actionObject_Dictionary"};
    QCOMPARE(names, expected);
    QVERIFY(!bar->isMovable());
    QVERIFY(!bar->isFloatable());
    // Keeps the bar from passing a right click on to the main window, whose standard popup menu
    // would let the user hide the bar.
    QCOMPARE(bar->contextMenuPolicy(), Qt::PreventContextMenu);
    // The form's member is called actionCommSetting, but the object name of the action and of its
    // button is CommSetting, the name used to look up the window.
    QCOMPARE(bar->widgetForAction(ui()->actionCommSetting)->objectName(), QStringLiteral("CommSetting"));
    QCOMPARE(m_window->connectButton()->toolTip(), QStringLiteral("Disconnected"));
    QCOMPARE(m_window->writeSettingsButton()->toolTip(), QStringLiteral("Write Settings to Driver"));
    QCOMPARE(m_window->readSettingsButton()->toolTip(), QStringLiteral("Read Settings from Driver"));
    QVERIFY(ui()->pushButtonWorkMode->isHidden());
    QVERIFY(ui()->pushButtonWarningWord->isHidden());
}

void TstMainWindow::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("action");
    // An empty second column means that no action is checked for this picture; it must still load
    // from the resources.
    const char *rows[][2] = {
        {":/Pictures/new.png", "actionNew"},
        {":/Pictures/open.png", "actionOpen"},
        {":/Pictures/save32x32.png", "actionSave"},
        {":/Pictures/settings.svg", "CommSetting"},
        {":/Pictures/scope.png", "actionScope"},
        {":/Pictures/IO_in.png", "actionDigital_In"},
        {":/Pictures/IO_out.png", "actionDigital_Out"},
        {":/Pictures/gray.png", "actionError_Display"},
        {":/Pictures/out.png", "actionDCF_Converter"},
        {":/Pictures/info.png", "actionAbout_DCF"},
        {":/Pictures/dictionary.png", "actionObject_Dictionary"},
        {":/Pictures/green.png", ""},
        {":/Pictures/red.png", ""},
        {":/Pictures/usb_blue.png", ""},
        {":/Pictures/in.png", ""},
        {":/Pictures/out2.png", ""},
        {":/Pictures/rezadidiv.ico", ""},
        {":/Pictures/RX8.png", ""},
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void TstMainWindow::pictures()
{
    QFETCH(QString, path);
    QFETCH(QString, action);
    QVERIFY(!QPixmap(path).isNull());
    // Loaded as an icon as well as a pixmap, because the tool bar draws icons. For the SVG row
    // both ways need Qt's SVG support at run time.
    QVERIFY(!QIcon(path).pixmap(32, 32).isNull());
    if (!action.isEmpty()) {
        auto *owner = m_window->findChild<QAction *>(action, Qt::FindDirectChildrenOnly);
        QVERIFY(owner);
        QVERIFY(!owner->icon().pixmap(32, 32).isNull());
    }
}

void TstMainWindow::drivePicturePlace_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("drawn");
    // The smaller scale wins: min(1000 / 200, 500 / 400) = 1.25 gives 250 x 500. The spare width
    // of 750 is halved to 375 and added to the area's own left edge of 10.
    QTest::newRow("wide area: full height, centred across")
        << QSize(200, 400) << QRect(10, 60, 1000, 500) << QRect(10 + 375, 60, 250, 500);
    // Here the width limits: min(300 / 400, 900 / 200) = 0.75 gives 300 x 150, and the spare
    // height of 750 puts the picture at y = 375.
    QTest::newRow("tall area: full width, centred down")
        << QSize(400, 200) << QRect(0, 0, 300, 900) << QRect(0, 375, 300, 150);
    // A scale of 2.5 gives a height of 2.5, which rounds to 3. The spare height is then 100 - 3 =
    // 97, and half of it counts as 48 whole pixels.
    QTest::newRow("rounded halves away from zero") << QSize(2, 1) << QRect(0, 0, 5, 100) << QRect(0, 48, 5, 3);
    // A picture without size yields an empty rectangle, so a missing image must not lead to a
    // division by its zero width or height.
    QTest::newRow("no picture") << QSize(0, 0) << QRect(0, 0, 100, 100) << QRect();
}

void TstMainWindow::drivePicturePlace()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, area);
    QFETCH(QRect, drawn);
    QCOMPARE(MainWindow::drivePictureRect(picture, area), drawn);
}

void TstMainWindow::pollListsForTheWindowsLife()
{
    Global *g = Global::instance();
    const QList<uint> listA{0x260100, 0x260200, 0x260501, 0x260504, 0x604100, 0x606300, 0x606C00, 0x607800};
    const QList<uint> listB{0x60F91A, 0x100A00};
    // Both lists are copied under one hold of the spin lock, so the two copies belong to the same
    // moment. The comparisons then work on the copies without holding it.
    auto snapshot = [g](QList<uint> *a, QList<uint> *b) {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        *a = g->m_pollListA;
        *b = g->m_pollListB;
    };
    QList<uint> a, b;
    snapshot(&a, &b);
    // Just the end of each list is compared, since the window adds its objects behind whatever was
    // there before. The count below makes sure that the status word is not polled twice.
    QCOMPARE(tail(a, 8), listA);
    QCOMPARE(tail(b, 2), listB);
    QCOMPARE(a.count(0x604100), 1);

    // The window takes its objects with it; the next one puts them back once.
    m_window.reset();
    snapshot(&a, &b);
    // Looks through the complete lists, because an object left over could stand anywhere and not
    // just at the end.
    QVERIFY(!a.contains(0x604100) && !a.contains(0x260100));
    QVERIFY(!b.contains(0x100A00));
    m_window.reset(new MainWindow);
    snapshot(&a, &b);
    QCOMPARE(tail(a, 8), listA);
    QCOMPARE(a.count(0x260100), 1);
    QCOMPARE(tail(b, 2), listB);
}

void TstMainWindow::errorLamp_data()
{
    QTest::addColumn<Events>("events");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<bool>("hasError");
    const uint w1 = 0x260100, w2 = 0x260200;
    // The lamp stays gray until both error words have been read, turns green when both are zero
    // and red as soon as one has a bit set. The flag in Global is true for red alone, so gray does
    // not count as an error.
    QTest::newRow("nothing read") << Events{} << "gray" << false;
    QTest::newRow("second word not read") << Events{{w1, "0", true}} << "gray" << false;
    QTest::newRow("both zero") << Events{{w1, "0", true}, {w2, "0", true}} << "green" << false;
    QTest::newRow("a set bit") << Events{{w1, "0", true}, {w2, "0", true}, {w2, "4", true}} << "red" << true;
    // 2147483648 is 2 to the power of 31 and does not fit a signed 32-bit int. The row after it
    // sends the same bit pattern as a negative number, so the text has to be understood in both
    // forms.
    QTest::newRow("bit 31") << Events{{w1, "2147483648", true}, {w2, "0", true}} << "red" << true;
    QTest::newRow("bit 31 of a signed word") << Events{{w1, "0", true}, {w2, "-2147483648", true}} << "red" << true;
    QTest::newRow("not a number counts 0") << Events{{w1, "abc", true}, {w2, "0", true}} << "green" << false;
    QTest::newRow("cleared again") << Events{{w1, "4", true}, {w2, "0", true}, {w1, "0", true}} << "green" << false;
    // A refusal carries no new word, so the last one read stays in force: red remains red, green
    // remains green, and without an earlier value the lamp remains gray.
    QTest::newRow("refused read keeps red")
        << Events{{w1, "4", true}, {w2, "0", true}, {w1, "Unknown_Error", false}} << "red" << true;
    QTest::newRow("refused read keeps green")
        << Events{{w1, "0", true}, {w2, "0", true}, {w2, "Unknown_Error", false}} << "green" << false;
    QTest::newRow("refused reads only") << Events{{w1, "Unknown_Error", false}, {w2, "Unknown_Error", false}}
                                        << "gray" << false;
}

void TstMainWindow::errorLamp()
{
    QFETCH(Events, events);
    QFETCH(QString, lamp);
    QFETCH(bool, hasError);
    for (const auto &event : events)
        relay(std::get<0>(event), std::get<1>(event), std::get<2>(event));
    // The drawn icon, the reported name and the flag in Global must agree. Checking one of them
    // would miss a lamp that changes its name but not its picture.
    QCOMPARE(shownLamp(ui()->actionError_Display), lamp);
    QCOMPARE(m_window->errorLamp(), lamp);
    QCOMPARE(Global::instance()->m_hasError.load(), hasError);
}

void TstMainWindow::warningAndWorkMode_data()
{
    QTest::addColumn<Events>("events");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("workMode");
    QTest::addColumn<uint>("mask1");
    const uint warn = 0x268000, mode = 0x606100, mask = 0x260501;
    // 0x10000 is the mask value the case sets beforehand, so rows without a mask reply expect to
    // find it unchanged.
    QTest::newRow("start") << Events{} << "No Warning" << "Work Mode" << 0x10000u;
    QTest::newRow("no warning") << Events{{warn, "12", true}, {warn, "0", true}} << "No Warning" << "Work Mode"
                                << 0x10000u;
    // The number sent by the drive is appended to the text; a zero brings back "No Warning", while
    // a refused read leaves the last warning standing.
    QTest::newRow("warning") << Events{{warn, "12", true}} << "Warning 12" << "Work Mode" << 0x10000u;
    QTest::newRow("refused warning read") << Events{{warn, "12", true}, {warn, "Unknown_Error", false}}
                                          << "Warning 12" << "Work Mode" << 0x10000u;
    QTest::newRow("work mode") << Events{{mode, "3", true}} << "No Warning" << "Work Mode 3" << 0x10000u;
    // 4294967295 is 0xFFFFFFFF, the largest unsigned 32-bit value, so the text must not be read as
    // a signed int.
    QTest::newRow("mask word") << Events{{mask, "4294967295", true}} << "No Warning" << "Work Mode" << 0xFFFFFFFFu;
    QTest::newRow("refused mask read") << Events{{mask, "16", true}, {mask, "Unknown_Error", false}} << "No Warning"
                                       << "Work Mode" << 16u;
}

void TstMainWindow::warningAndWorkMode()
{
    QFETCH(Events, events);
    QFETCH(QString, warning);
    QFETCH(QString, workMode);
    QFETCH(uint, mask1);
    // Global survives the single case, so without this line a row would see the mask word left by
    // the row before it. It is set after init() has built the window and before the first reply.
    Global::instance()->m_maskWord1 = 0x10000;
    for (const auto &event : events)
        relay(std::get<0>(event), std::get<1>(event), std::get<2>(event));
    QCOMPARE(ui()->pushButtonWarningWord->text(), warning);
    QCOMPARE(ui()->pushButtonWorkMode->text(), workMode);
    QCOMPARE(Global::instance()->m_maskWord1.load(), mask1);
}

void TstMainWindow::readOutsInChosenUnit()
{
    Global *g = Global::instance();
    // updateUI() shows values only while the link is open, as the end of this case proves, so the
    // state has to be set before the first reply.
    g->m_connectionState = Opened;
    g->m_protocolMode = NormalMode;
    QComboBox *unit = ui()->comboBoxSpeedReal;
    QVERIFY(unit->count() > 1);
    QCOMPARE(unit->currentText(), g->getODDefaultUnit(0x606C00));

    // The engine stores the value text, then hands the reply to the relay.
    g->setODValue(0x606C00, QStringLiteral("15000"));
    // Unlike relay(), updateUI() takes the raw number and leaves the conversion to the chosen
    // unit: 15000 is shown as 1500 in the default one.
    MySubject::instance()->updateUI(0x606C00, 15000, QByteArray(), true);
    const QString shownDefault = ui()->lineEditSpeedReal->text();
    QCOMPARE(shownDefault, QStringLiteral("1500"));

    // Another unit re-renders the stored value without a new reply.
    unit->setCurrentText(QStringLiteral("r/s"));
    // 1500 divided by 60 is 25, the step from turns per minute to turns per second. DEC below
    // shows the stored number without conversion.
    QCOMPARE(ui()->lineEditSpeedReal->text(), QStringLiteral("25"));
    unit->setCurrentText(QStringLiteral("DEC"));
    QCOMPARE(ui()->lineEditSpeedReal->text(), QStringLiteral("15000"));

    // The status word in its default unit.
    g->setODValue(0x604100, QStringLiteral("567"));
    MySubject::instance()->updateUI(0x604100, 567, QByteArray(), true);
    QVERIFY(!ui()->lineEditStatusWord->text().isEmpty());
    QVERIFY(ui()->lineEditStatusWord->text() != QLatin1String("0"));

    // Nothing is shown while the link is not open.
    g->m_connectionState = Closed;
    // In the unit DEC this reply would show as 30000, so the field still reading 15000 proves that
    // it was dropped.
    MySubject::instance()->updateUI(0x606C00, 30000, QByteArray(), true);
    QCOMPARE(ui()->lineEditSpeedReal->text(), QStringLiteral("15000"));
}

void TstMainWindow::versionSwitch_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("filePresent");
    QTest::addColumn<bool>("chosenByUser");
    QTest::addColumn<QString>("datFile");
    QTest::addColumn<int>("reloads");
    QTest::addColumn<bool>("checked");
    // The model name before the space selects the dictionary: RX1Y8 leads to vorin_RX1Y8.dat3. A
    // refused read is the one row that leaves the version unchecked, so a later reply can still
    // decide.
    QTest::newRow("other model") << "RX1Y8 V1.02" << true << true << false << "./vorin_RX1Y8.dat3" << 1 << true;
    QTest::newRow("file missing") << "RX1Y8 V1.02" << true << false << false << "./vorin.dat3" << 0 << true;
    QTest::newRow("same model") << "RX8 V3.10" << true << true << false << "./vorin.dat3" << 0 << true;
    QTest::newRow("refused read") << "Unknown_Error" << false << true << false << "./vorin.dat3" << 0 << false;
    // A file picked by the user outranks the version the drive reports, even though the matching
    // file exists; the check still counts as done.
    QTest::newRow("user's choice stands") << "RX1Y8 V1.02" << true << true << true << "./vorin.dat3" << 0 << true;
}

void TstMainWindow::versionSwitch()
{
    QFETCH(QString, version);
    QFETCH(bool, ok);
    QFETCH(bool, filePresent);
    QFETCH(bool, chosenByUser);
    QFETCH(QString, datFile);
    QFETCH(int, reloads);
    QFETCH(bool, checked);
    const QString other = QStringLiteral("vorin_RX1Y8.dat3");
    const QString aside = QStringLiteral("vorin_RX1Y8.dat3.aside");
    // The file is moved aside instead of deleted, since the work folder is shared by all rows, and
    // it is moved back at the end.
    if (!filePresent)
        QVERIFY(QFile::rename(other, aside));
    Global *g = Global::instance();
    g->m_datChosenByUser = chosenByUser;
    // The Change Dat window opened before must not add a second reload.
    ui()->actionChange_Dat->trigger();
    // Counts the chooser's own signal next to the log lines, so that a reload announced by one way
    // and not by the other is noticed.
    QSignalSpy chosen(ChangeDatWidget::instance(), &ChangeDatWidget::sigChangeDat);
    // Emptied only now, so that lines logged while the chooser was opened do not count.
    g_changeDatLines.clear();

    relay(0x100A00, version, ok);
    // A second version reply within the same check does nothing more.
    relay(0x100A00, version, ok);

    QCOMPARE(g->m_datFilePath, datFile);
    QCOMPARE(g_changeDatLines.size(), reloads);
    QCOMPARE(chosen.count(), reloads);
    // After a reload the flag is not compared, so the last column matters just for the rows with 0
    // reloads. Those rows have no new file in the chooser to look at either.
    if (reloads == 0)
        QCOMPARE(g->m_versionChecked.load(), checked);
    else {
        // The chooser shows the file now in use.
        auto *files = ChangeDatWidget::instance()->findChild<QComboBox *>(QStringLiteral("comboBoxFile"));
        QVERIFY(files);
        // cleanPath() removes the "./" in the middle of the joined path, because the chooser lists
        // the plain absolute path.
        QCOMPARE(files->currentText(), QDir::cleanPath(m_dir->filePath(datFile)));
        QVERIFY(g->hasOD(0x606C00));
    }

    if (!filePresent)
        QVERIFY(QFile::rename(aside, other));
    // The dictionary in Global outlives the window, so the standard file is loaded again for the
    // rows and cases that follow.
    g->m_datChosenByUser = false;
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
}

void TstMainWindow::linkText_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("connectionType");
    // Asked from Global instead of written out, so the rows do not depend on the wording. It has
    // to be the text for Closed, the state init() sets before each row.
    const QString closed = Global::instance()->connectionStateText();
    // An empty or unreadable type counts as 0 and so as RS232. A number without a known link, such
    // as 9, is kept as it is but gives an empty text.
    QTest::newRow("missing") << "" << "Current Connection: RS232 " + closed << 0;
    QTest::newRow("RS485") << "1" << "Current Connection: RS485 " + closed << 1;
    QTest::newRow("PeakCAN") << "2" << "Current Connection: PeakCAN " + closed << 2;
    QTest::newRow("ChuangXinCAN") << "3" << "Current Connection: ChuangXinCAN " + closed << 3;
    QTest::newRow("ZlgCAN") << "4" << "Current Connection: ZlgCAN " + closed << 4;
    QTest::newRow("unknown") << "9" << "" << 9;
    QTest::newRow("not a number") << "abc" << "Current Connection: RS232 " + closed << 0;
}

void TstMainWindow::linkText()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, connectionType);
    MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/sys/connection_type"), type);
    // The type is read again from the ini file by this call, so the value written above takes
    // effect without a new window.
    m_window->updateStatusBar();
    // The link tags are expected even around an empty text.
    QCOMPARE(m_window->connectionLabel()->text(), QStringLiteral("<a href='#'>%1</a>").arg(text));
    QCOMPARE(Global::instance()->m_connectionType.load(), connectionType);
    // The ini file serves the later cases too, so the type goes back to 0 here.
    MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/sys/connection_type"), QStringLiteral("0"));
}

void TstMainWindow::connectionStates()
{
    Global *g = Global::instance();
    QToolButton *button = m_window->connectButton();
    QSignalSpy clicked(m_window.get(), &MainWindow::sigConnectClicked);
    {
        // No port was ever chosen here: the button opens none and says so.
        PromptRecorder prompts;
        button->click();
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Warning")});
    }
    QCOMPARE(clicked.count(), 1);
    // A failed attempt ends in Offline and not in Closed: the two states differ in the button's
    // colour further down.
    QCOMPARE(g->m_connectionState.load(), int(Offline));

    // Both words read zero: green. A link that opens knows nothing yet: gray.
    relay(0x260100, QStringLiteral("0"));
    relay(0x260200, QStringLiteral("0"));
    QCOMPARE(shownLamp(ui()->actionError_Display), QStringLiteral("green"));
    // The state is written directly and updateConnectionState() called by hand, so the display is
    // tested without a real link.
    g->m_connectionState = Opened;
    m_window->updateConnectionState();
    QCOMPARE(shownLamp(ui()->actionError_Display), QStringLiteral("gray"));
    QCOMPARE(button->styleSheet(), QStringLiteral("background:#20E040;"));
    QCOMPARE(button->toolTip(), QStringLiteral("Connected"));
    QVERIFY(m_window->connectionLabel()->text().contains(g->connectionStateText()));

    g->m_connectionState = 7; // an error state leaves the button as it is
    m_window->updateConnectionState();
    // The state before was Opened, so the green here is the colour left untouched and not one set
    // for state 7.
    QCOMPARE(button->styleSheet(), QStringLiteral("background:#20E040;"));

    // Offline opens the Setting window, once; a second time brings it forward.
    g->m_connectionState = Offline;
    m_window->updateConnectionState();
    m_window->updateConnectionState();
    QCOMPARE(button->styleSheet(), QStringLiteral("background:#E02040;"));
    QCOMPARE(button->toolTip(), QStringLiteral("Disconnected"));
    int settings = 0;
    // The comparison adds 1 for each matching title, so a second Setting window would make the sum
    // 2.
    for (QMdiSubWindow *window : ui()->mdiArea->subWindowList())
        settings += window->windowTitle() == QLatin1String("Setting");
    QCOMPARE(settings, 1);

    g->m_connectionState = Closed;
    m_window->updateConnectionState();
    // Closed clears the style altogether, while Offline paints the button red; the tool tip reads
    // "Disconnected" in both.
    QCOMPARE(button->styleSheet(), QString());
    QCOMPARE(button->toolTip(), QStringLiteral("Disconnected"));
}

void TstMainWindow::dictionarySwitchRestartsReading_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("link open") << int(Opened);
    QTest::newRow("link closed") << int(Closed);
}

// A dictionary switch while the link runs starts reading over with the formula inputs of
// the new dictionary, under running supervision: a drive that then stays silent is
// reported lost. With the link closed nothing is sent.
void TstMainWindow::dictionarySwitchRestartsReading()
{
    QFETCH(int, state);
    Global *g = Global::instance();
    FakeEngine engine;
    // Takes the place of the serial engine and records what would be sent. It lives on the stack,
    // so both ways out of this case must unregister it before returning.
    g->setSerialEngine(&engine);
    g->m_connectionType = RS232;
    g->m_connectionState = state;
    g->m_protocolMode = NormalMode;
    // Stops the supervision beforehand, so a timer found running after changeDat() can only have
    // been started by it.
    g->stopConnectCheck();
    QSignalSpy lost(g, &Global::sigDisconnected);

    m_window->changeDat(QStringLiteral("./vorin_RX1Y8.dat3"));
    QCOMPARE(g->m_datFilePath, QStringLiteral("./vorin_RX1Y8.dat3"));
    if (state != Opened) {
        QVERIFY(engine.requests().isEmpty());
        QVERIFY(!g->m_connectTimer->isActive());
        g->setSerialEngine(nullptr);
        return;
    }
    QCOMPARE(g->m_protocolMode.load(), int(FormulaMode));
    bool haveInputs = false;
    {
        // The list is shared under this lock. The result is copied to a local in a block of its
        // own, so that the lock is released before the check, which may leave the function.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        haveInputs = !g->m_formulaODList.isEmpty();
    }
    QVERIFY(haveInputs);
    // The engine reads the new dictionary's inputs from the first: the latest start.
    const QList<FakeEngine::Request> requests = engine.requests();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.last().kind, FakeEngine::Request::ReadFormulaInputs);
    // The request carries the position at which reading starts, and it must match the start kept
    // in Global.
    QCOMPARE(requests.last().data, g->m_formulaStart.load());
    QVERIFY(g->m_connectTimer->isActive());
    // From here on the drive counts as silent: no reply is noted between the timeouts.
    g->m_replySeen = false;
    // Runs kMaxResends + 1 times, because the loop includes the limit: that many timeouts may
    // still resend, and the one after them gives the link up. The timer's signal is invoked by
    // name, so the case need not wait for real time to pass. The loss must be reported exactly
    // once.
    for (int i = 0; i <= Global::kMaxResends; ++i)
        QVERIFY(QMetaObject::invokeMethod(g->m_connectTimer.data(), "timeout"));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(g->m_connectionState.load(), int(Offline));
    g->setSerialEngine(nullptr);
    g->m_connectionState = Closed;
    // Brings back the standard dictionary and its objects for the cases that follow, as
    // changeDat() has replaced them in Global.
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
}

void TstMainWindow::readOutsNotCurrentWithoutLink_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("link closed") << int(Closed);
    QTest::newRow("link lost") << int(Offline);
}

// With the link gone, neither the lamp nor the read-outs claim to know the drive: the lamp
// turns gray and the read-outs keep their last value in a disabled look until a fresh one.
void TstMainWindow::readOutsNotCurrentWithoutLink()
{
    QFETCH(int, state);
    Global *g = Global::instance();
    QLineEdit *speed = ui()->lineEditSpeedReal;
    QLineEdit *status = ui()->lineEditStatusWord;
    // Nothing read since start.
    QVERIFY(!speed->isEnabled());

    g->m_connectionState = Opened;
    m_window->updateConnectionState();
    // An open link alone makes nothing current; the read-out waits for its first reply.
    QVERIFY(!speed->isEnabled());
    relay(0x606C00, QStringLiteral("150"));
    relay(0x604100, QStringLiteral("39"));
    relay(0x260100, QStringLiteral("0"));
    relay(0x260200, QStringLiteral("0"));
    QVERIFY(speed->isEnabled());
    QVERIFY(status->isEnabled());
    // A refused read is the drive's answer: its abort name shows, in the refused look.
    QVERIFY(!ui()->lineEdit_I_q->isEnabled());
    // The current read-out is still disabled at this point, although others have been filled: each
    // becomes current through its own object. The refusal then enables it and shows in red.
    relay(0x607800, QStringLiteral("Unknown_Error"), false);
    QVERIFY(ui()->lineEdit_I_q->isEnabled());
    QCOMPARE(ui()->lineEdit_I_q->text(), QStringLiteral("Unknown_Error"));
    QCOMPARE(ui()->lineEdit_I_q->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(shownLamp(ui()->actionError_Display), QStringLiteral("green"));

    g->m_connectionState = state;
    m_window->updateConnectionState();
    QCOMPARE(shownLamp(ui()->actionError_Display), QStringLiteral("gray"));
    QVERIFY(!speed->isEnabled());
    QVERIFY(!status->isEnabled());
    // Kept to prove below that reopening the link neither clears nor changes the old text; just
    // the disabled look tells that it is old.
    const QString lastSpeed = speed->text();

    // Open again: the first fresh value makes its read-out current, the others wait.
    g->m_connectionState = Opened;
    m_window->updateConnectionState();
    QVERIFY(!speed->isEnabled());
    QCOMPARE(speed->text(), lastSpeed);
    // The reply for the speed must not enable the status word, which has had none since the link
    // opened again.
    relay(0x606C00, QStringLiteral("20"));
    QVERIFY(speed->isEnabled());
    QVERIFY(!status->isEnabled());
    // For red, one error word with a bit set is enough, although it is the first to arrive since
    // the reopening; green would need both.
    relay(0x260200, QStringLiteral("4"));
    QCOMPARE(shownLamp(ui()->actionError_Display), QStringLiteral("red"));
    g->m_connectionState = Closed;
}

// The drive answers, but the reading no longer reaches a value (stuck behind an upload, or
// a scope capture that stops polling): the value looks stale once its object has gone
// unread for the stale age, while a value still read stays current; the read-out stays in
// service, and the next reply, a refusal too, makes it current again.
void TstMainWindow::readOutsNotCurrentWhenNoLongerRead()
{
    // Shortens the stale age to 1000 ms so the case need not wait out the normal one. The guard
    // below takes the override back on any way out, also when a check fails.
    MyReadOuts::setStaleOverride(1000);
    Global *g = Global::instance();
    const auto restore = qScopeGuard([g] {
        MyReadOuts::setStaleOverride(0);
        g->m_connectionState = Closed;
    });
    QLineEdit *pos = ui()->lineEditPosActual;
    QLineEdit *speed = ui()->lineEditSpeedReal;
    const auto textColor = [](QLineEdit *edit) { return edit->palette().color(QPalette::Text); };
    g->m_connectionState = Opened;
    m_window->updateConnectionState();
    relay(0x606C00, QStringLiteral("150"));
    // Repeats the position value every 50 ms, far below the stale age, while the speed gets a
    // single reply. The two fields thus show both outcomes at the same time.
    QTimer reading;
    connect(&reading, &QTimer::timeout, this, [] { relay(0x606300, QStringLiteral("123456")); });
    reading.start(50);
    // Needs the event loop, since the first position value comes from the timer.
    QTRY_VERIFY(pos->isEnabled());
    QVERIFY(speed->isEnabled());
    // Remembered while the value is fresh, as the reference for the colour that must come back
    // after a new reply.
    const QColor current = textColor(speed);
    QVERIFY(!MyReadOuts::looksStale(speed));

    QTRY_VERIFY_WITH_TIMEOUT(MyReadOuts::looksStale(speed), 10000);
    QVERIFY(speed->isEnabled());
    // The text takes the colour of the disabled palette group while the field itself stays
    // enabled. That sets an unread value apart from a lost link, where the field is disabled.
    QCOMPARE(textColor(speed), speed->palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(textColor(speed) != current);
    QVERIFY2(!MyReadOuts::looksStale(pos), "a value read all the time was taken for one no longer read");
    QCOMPARE(speed->text(), QStringLiteral("150"));
    relay(0x606C00, QStringLiteral("151"));
    QVERIFY(!MyReadOuts::looksStale(speed));
    QCOMPARE(textColor(speed), current);

    // Without the repeated replies the position ages as well, which shows that it was kept current
    // by them and not left out of the ageing.
    reading.stop();
    QTRY_VERIFY_WITH_TIMEOUT(MyReadOuts::looksStale(pos), 10000);
    QVERIFY(pos->isEnabled());
    // A refusal is an answer: the abort name in the refused look, current.
    relay(0x606300, QStringLiteral("Unknown_Error"), false);
    QVERIFY(!MyReadOuts::looksStale(pos));
    QCOMPARE(textColor(pos), QColor(Qt::red));
    relay(0x606300, QStringLiteral("777"));
    QVERIFY(!MyReadOuts::looksStale(pos));
    QCOMPARE(textColor(pos), current);
}

void TstMainWindow::everyActionOpensItsWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    // Window titles, which often differ from the menu texts in actions_data(): specialist pages
    // carry the suffix "Specialist", and DCF Converter opens "DCF Generator".
    const char *rows[][2] = {
        {"actionAbout", "About"},
        {"actionAbout_DCF", "About"},
        {"actionChange_Dat", "Change Dat"},
        {"actionObject_Dictionary", "Object Dictionary"},
        {"actionDigital_In", "Digital In"},
        {"actionDigital_Out", "Digital Out"},
        {"actionDCF_Converter", "DCF Generator"},
        {"actionScope", "Scope"},
        {"CommSetting", "Setting"},
        {"actionTPDO", "TPDOSetting Specialist"},
        {"actionRPDO", "RPDOSetting Specialist"},
        {"actionError_Display", "Error Display"},
        {"actionError_History", "Error History"},
        {"actionInit_Save_Reboot", "Init Save Reboot"},
        {"actionLoad_Firmware", "Load Firmware"},
        {"actionDriver_Properties", "Driver Properties"},
        {"actionModBusList", "ModBus List"},
        {"actionR_W_Driver_Configuration", "Transfer Settings"},
        {"actionBasicOperationSpecialist", "Basic Operation Specialist"},
        {"actionPositionLoopSpecialist", "Position Loop Specialist"},
        {"actionDINPositionModeSpecialist", "DIN Position mode Specialist"},
        {"actionDriverConfigurationSpecialist", "Driver Configuration Specialist"},
        {"actionMotorSettings", "Motor Settings Specialist"},
        {"actionECANSettings", "ECAN Settings Specialist"},
        {"actionF002Specialist", "(F002)Control Loop Setting Specialist"},
        {"actionF005Specialist", "(F005)Controller Setting Specialist"},
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void TstMainWindow::everyActionOpensItsWindow()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    auto *trigger = m_window->findChild<QAction *>(action, Qt::FindDirectChildrenOnly);
    QVERIFY(trigger);
    // As the user's choice does (also for the hidden DCF Converter, as a workspace does).
    emit trigger->triggered(false);
    // The second request must find the window of the first and bring it forward; a copy would make
    // the count below 2.
    emit trigger->triggered(false);
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : ui()->mdiArea->subWindowList())
        if (window->windowTitle() == title)
            windows << window;
    QCOMPARE(windows.size(), 1);
    QMdiSubWindow *window = windows.first();
    QVERIFY(window->isVisible());
    QVERIFY(window->widget());
    QCOMPARE(ui()->mdiArea->activeSubWindow(), window);
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    // The registry has to work in both directions. Both About actions use the same title, so the
    // name is what tells their windows apart.
    QCOMPARE(m_window->getSubWindowByActionName(action), window);
    QCOMPARE(m_window->getActionNameBySubWindow(window), action);
}

void TstMainWindow::keptAndDeletedWindows()
{
    // Scope is kept: closing hides it, the next request shows the same page.
    ui()->actionScope->trigger();
    QMdiSubWindow *scope = m_window->getSubWindowByActionName(QStringLiteral("actionScope"));
    QVERIFY(scope);
    // The page is compared by address later, to prove that the same widget comes back and not a
    // rebuilt one with the same look.
    QWidget *page = scope->widget();
    scope->close();
    QVERIFY(scope->isHidden());
    ui()->actionScope->trigger();
    QCOMPARE(m_window->getSubWindowByActionName(QStringLiteral("actionScope")), scope);
    QCOMPARE(scope->widget(), page);
    QVERIFY(scope->isVisible());

    // Digital Out is deleted on close and leaves the registry; the next request builds anew.
    ui()->actionDigital_Out->trigger();
    // A QPointer, because it turns null when the window is destroyed. The check has to wait with
    // the event loop running, as the deletion need not be done when close() returns.
    QPointer<QMdiSubWindow> out = m_window->getSubWindowByActionName(QStringLiteral("actionDigital_Out"));
    QVERIFY(out);
    out->close();
    QTRY_VERIFY(out.isNull());
    QVERIFY(!m_window->getSubWindowByActionName(QStringLiteral("actionDigital_Out")));
    ui()->actionDigital_Out->trigger();
    QVERIFY(m_window->getSubWindowByActionName(QStringLiteral("actionDigital_Out")));

    // New closes everything: kept windows hide, the others go.
    ui()->actionNew->trigger();
    QTRY_VERIFY(!m_window->getSubWindowByActionName(QStringLiteral("actionDigital_Out")));
    // The kept window is still registered after New, just hidden, so its page and state are there
    // for the next request.
    QVERIFY(scope->isHidden());
    QCOMPARE(m_window->getSubWindowByActionName(QStringLiteral("actionScope")), scope);
}

void TstMainWindow::maximizedWindowSettles_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("scope") << QStringLiteral("actionScope");
    QTest::newRow("error display") << QStringLiteral("actionError_Display");
}

// A maximized window fills the work area without scroll bars and stays so. The work area
// once offered less room than it gave its window, so the scroll bars came and went and the
// window was laid out and redrawn without end (a busy program whose timers ran late).
void TstMainWindow::maximizedWindowSettles()
{
    QFETCH(QString, action);
    // A fixed size makes the room in the work area the same on each run. The window must really be
    // exposed, since the layout steps under test happen for shown windows.
    m_window->resize(1366, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->findChild<QAction *>(action)->trigger();
    QMdiSubWindow *sub = m_window->getSubWindowByActionName(action);
    QVERIFY(sub);
    sub->showMaximized();
    QMdiArea *area = ui()->mdiArea;
    // Maximizing takes effect through events, so the size is waited for before the steady state is
    // examined.
    QTRY_COMPARE(sub->size(), area->viewport()->size());
    // Twenty rounds of event handling give a layout that keeps changing the chance to show itself;
    // a single look could fall on a moment when the bars happen to be hidden.
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::processEvents();
        QVERIFY2(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("scroll bars shown in pass %1").arg(pass)));
        QCOMPARE(sub->size(), area->viewport()->size());
    }
}

void TstMainWindow::tableWindowSizes()
{
    // The action and its object name are both kept, because the window is opened through the one
    // and looked up through the other. The width is that of the whole window.
    struct Row
    {
        QAction *action;
        QString name;
        int width;
    };
    const QList<Row> rows{{ui()->actionBasicOperationSpecialist, "actionBasicOperationSpecialist", 533},
                          {ui()->actionDriver_Properties, "actionDriver_Properties", 580},
                          {ui()->actionF004Specialist, "actionF004Specialist", 493}};
    for (const Row &row : rows) {
        row.action->trigger();
        QMdiSubWindow *window = m_window->getSubWindowByActionName(row.name);
        QVERIFY2(window, qPrintable(row.name));
        auto *table = qobject_cast<SpecialistTable *>(window->widget());
        QVERIFY(table);
        auto *model = qobject_cast<QStandardItemModel *>(table->model());
        QVERIFY(model);
        QVERIFY(model->rowCount() > 0);
        // The height is 23 per row plus a fixed 83: 3 rows give 152.
        QCOMPARE(window->size(), QSize(row.width, 23 * model->rowCount() + 83));
        // Rows added to or taken from the table resize its window at once, up to 27 rows.
        model->setRowCount(3);
        QCOMPARE(window->height(), 23 * 3 + 83);
        model->setRowCount(40);
        // 40 rows would need 23 x 40 + 83 = 1003, but growth ends at 27 rows: 23 x 27 + 83 = 704.
        QCOMPARE(window->height(), 704);
    }
    // The leading "action" and the trailing "Specialist" are taken off. A name without that
    // ending, as in the next check, loses just the front part.
    QCOMPARE(MainWindow::tableNameFromActionName(QStringLiteral("actionBasicOperationSpecialist")),
             QStringLiteral("BasicOperation"));
    QCOMPARE(MainWindow::tableNameFromActionName(QStringLiteral("actionMotorSettings")),
             QStringLiteral("MotorSettings"));
    // The underscore in the action's name does not appear in the table's name.
    QCOMPARE(qobject_cast<SpecialistTable *>(
                 m_window->getSubWindowByActionName(QStringLiteral("actionDriver_Properties"))->widget())
                 ->tableName(),
             QStringLiteral("DriverProperties"));
}

void TstMainWindow::transferButtonsChooseTheTab()
{
    TransferSettingsWidget *page = TransferSettingsWidget::instance();
    m_window->readSettingsButton()->click();
    // Tab 1 is reading and tab 0 is writing. Reading is chosen first so that the change to 0 is
    // really seen.
    QCOMPARE(page->currentTabIndex(), 1);
    m_window->writeSettingsButton()->click();
    QCOMPARE(page->currentTabIndex(), 0);
    // Leaves the page on tab 1, so a menu entry that wrongly went to the first tab would be
    // noticed below.
    m_window->readSettingsButton()->click();
    // The menu entry leaves the tab as it is.
    ui()->actionR_W_Driver_Configuration->trigger();
    QCOMPARE(page->currentTabIndex(), 1);
    int windows = 0;
    for (QMdiSubWindow *window : ui()->mdiArea->subWindowList())
        windows += window->windowTitle() == QLatin1String("Transfer Settings");
    // The buttons and the menu entry have to share one window, although three clicks and a menu
    // choice asked for it.
    QCOMPARE(windows, 1);
    // Opened from a button, the window is registered under its own action's name.
    QVERIFY(!m_window->getSubWindowByActionName(QString()));
    QVERIFY(m_window->getSubWindowByActionName(QStringLiteral("actionR_W_Driver_Configuration")));
}

void TstMainWindow::languageSwitch()
{
    const QString ini = QStringLiteral("./sys/sys.ini");
    QSignalSpy changed(m_window.get(), &MainWindow::sigLanguageChanged);
    // The language in use: nothing happens.
    ui()->actionEnglish->trigger();
    QCOMPARE(changed.count(), 0);

    ui()->actionChinese->trigger();
    QCOMPARE(changed.count(), 1);
    // The running value and the stored one must change together: 0 for Chinese in Global and in
    // the ini file.
    QCOMPARE(Global::instance()->m_language.load(), 0);
    QCOMPARE(MyIniFile::readValue(ini, QStringLiteral("/sys/language")), QStringLiteral("0"));
    QCOMPARE(ui()->actionChinese->text(), QString::fromUtf8("*中文"));
    QCOMPARE(ui()->actionEnglish->text(), QStringLiteral("English"));
    QVERIFY(m_window->connectionLabel()->text().startsWith(QLatin1String("<a href='#'>")));
    // The compiled-in catalogue translates the menus.
    QVERIFY(ui()->menuFile->title() != QLatin1String("&File"));

    ui()->actionEnglish->trigger();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(ui()->menuFile->title(), QStringLiteral("&File"));
    // The trailing blank belongs to the source text, and going back to English must restore it
    // exactly.
    QCOMPARE(ui()->actionAbout_DCF->text(), QStringLiteral("About "));
    QCOMPARE(ui()->actionEnglish->text(), QStringLiteral("*English"));
    QCOMPARE(m_window->writeSettingsButton()->toolTip(), QStringLiteral("Write Settings to Driver"));
    QCOMPARE(MyIniFile::readValue(ini, QStringLiteral("/sys/language")), QStringLiteral("1"));
}

void TstMainWindow::storedDeveloperMode()
{
    const QString ini = QStringLiteral("./sys/sys.ini");
    // A value other than 0 and 1. The new window takes it as developer mode and stores it as 1.
    // The window from init() read the file before this line, so another one has to be built.
    MyIniFile::writeValue(ini, QStringLiteral("/sys/dev_mode"), QStringLiteral("2"));
    m_window.reset(new MainWindow);
    QVERIFY(Global::instance()->m_isDevMode.load());
    QCOMPARE(ui()->actionSwitchMode->text(), QStringLiteral("Normal Mode"));
    QCOMPARE(MyIniFile::readValue(ini, QStringLiteral("/sys/dev_mode")), QStringLiteral("1"));
    // Leaving developer mode takes one click and no code.
    ui()->actionSwitchMode->trigger();
    QVERIFY(!Global::instance()->m_isDevMode.load());
    QCOMPARE(ui()->actionSwitchMode->text(), QStringLiteral("Dev Mode"));
    QCOMPARE(ui()->actionSwitchMode->toolTip(), QStringLiteral("Switch to Develop Mode"));
    // The stored 0 also makes later windows start in normal mode again, since the ini file is kept
    // between cases.
    QCOMPARE(MyIniFile::readValue(ini, QStringLiteral("/sys/dev_mode")), QStringLiteral("0"));
}

void TstMainWindow::paintAndCloseLeaveNoTrace_data()
{
    QTest::addColumn<bool>("foreignFile");
    // The column tells whether a file that the program did not create lies in the temporary
    // folder. In that case neither the file nor the folder may be removed.
    QTest::newRow("only table copies") << false;
    QTest::newRow("a file of someone else") << true;
}

void TstMainWindow::paintAndCloseLeaveNoTrace()
{
    QFETCH(bool, foreignFile);
    Global *g = Global::instance();
    const QString temporary = AppPaths::temporaryDir();
    QVERIFY(QDir(temporary).exists());
    // Puts a one-byte file in place and reports whether both opening and writing worked. The
    // content does not matter; the clean-up is judged by which files remain.
    auto write = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    QVERIFY(write(temporary + QStringLiteral("/BasicOperation.ini")));
    QVERIFY(write(temporary + QStringLiteral("/F002.ini")));
    if (foreignFile)
        QVERIFY(write(temporary + QStringLiteral("/notes.txt")));

    g->m_connectionState = Opened;
    g->startConnectCheck();
    QVERIFY(g->m_connectTimer && g->m_connectTimer->isActive());
    // Painting leaves the supervision alone.
    m_window->repaint();
    QVERIFY(g->m_connectTimer->isActive());

    // Closing stops the supervision but keeps the timer object, which a later window uses again.
    QVERIFY(m_window->close());
    QVERIFY(g->m_connectTimer);
    QVERIFY(!g->m_connectTimer->isActive());
    QVERIFY(!QFile::exists(temporary + QStringLiteral("/BasicOperation.ini")));
    QVERIFY(!QFile::exists(temporary + QStringLiteral("/F002.ini")));
    // Both outcomes follow the row: without the other file the emptied folder goes too, with it
    // both stay.
    QCOMPARE(QFile::exists(temporary + QStringLiteral("/notes.txt")), foreignFile);
    QCOMPARE(QDir(temporary).exists(), foreignFile);

    // A new window starts with an empty copy folder (copies left by a run that ended
    // without closing) and supervision that still works.
    m_window.reset();
    // In the first row close() has removed the folder, so it is made again to imitate the copies
    // left by an earlier run. For a folder that exists, mkpath() succeeds without doing anything.
    QVERIFY(QDir().mkpath(temporary));
    QVERIFY(write(temporary + QStringLiteral("/BasicOperation.ini")));
    m_window.reset(new MainWindow);
    QVERIFY(QDir(temporary).exists());
    QVERIFY(!QFile::exists(temporary + QStringLiteral("/BasicOperation.ini")));
    g->startConnectCheck();
    QVERIFY(g->m_connectTimer->isActive());
    g->stopConnectCheck();
    // Fails without effect in the row that never made the file; in the other it keeps the file
    // from staying behind.
    QFile::remove(temporary + QStringLiteral("/notes.txt"));
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
