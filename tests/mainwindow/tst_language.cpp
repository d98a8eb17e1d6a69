/*
 * Checks that a language switch reaches the whole running program: menu entries, window titles,
 * page texts, tool tips, Qt's own messages and the stored setting. The fixture opens a main window
 * before each case; kWindows then names the actions whose windows are opened and the titles
 * expected in both languages. The switch is made by triggering the language actions, and a signal
 * spy tells a real switch from a choice that changes nothing. The stored values are "0" for
 * Chinese and "1" for English.
 */
#include "tests/mainwindow/mainwindowfixture.h"

#include "params/specialisttable.h"
#include "update/updatenetwork.h"
#include "update/updaterdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTextBrowser>

namespace {

// One window of the switch test. The action is given by its object name, which also serves as the
// key for finding the window again, whatever its title says at the time. A null Chinese title
// means that this title is not compared, while the window itself must still be found.
struct WindowRow
{
    const char *action;
    const char *english;
    const char *chinese;
};

// Windows open during the switch, with their titles in both languages.
const WindowRow kWindows[] = {
    {"actionScope", "Scope", "示波器"},
    {"actionDigital_In", "Digital In", "数字输入"},
    {"actionDigital_Out", "Digital Out", "数字输出"},
    {"actionError_History", "Error History", "错误历史"},
    {"actionError_Display", "Error Display", "错误显示"},
    {"actionBasicOperationSpecialist", "Basic Operation Specialist", "基本操作 专家参数"},
    {"actionDriver_Properties", "Driver Properties", "驱动器属性"},
    {"actionR_W_Driver_Configuration", "Transfer Settings", "参数传输"},
    {"actionModBusList", "ModBus List", "ModBus列表"},
    {"actionObject_Dictionary", "Object Dictionary", "对象字典"},
    {"CommSetting", "Setting", "设置"},
    {"actionLoad_Firmware", "Load Firmware", "固件下载"},
    {"actionDCF_Converter", "DCF Generator", "DCF生成器"},
    {"actionChange_Dat", "Change Dat", "切换字典文件"},
    {"actionTPDO", "TPDOSetting Specialist", nullptr},
};

} // namespace

class TstLanguage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void switchBothWaysWithWindowsOpen();
    void currentLanguageDoesNothing();
    void qtTextsFollowTheLanguage();
    void startsInTheStoredLanguage_data();
    void startsInTheStoredLanguage();

private:
    void openAll();
    std::unique_ptr<MainWindowFixture> m_fx;
};

void TstLanguage::init()
{
    m_fx.reset(new MainWindowFixture);
    QVERIFY(m_fx->isValid());
    m_fx->open();
}

void TstLanguage::cleanup()
{
    m_fx.reset();
}

void TstLanguage::openAll()
{
    for (const WindowRow &row : kWindows) {
        QAction *action = m_fx->action(QString::fromLatin1(row.action));
        QVERIFY2(action, row.action);
        // Emits the signal instead of calling trigger(), which does nothing on a disabled action.
        // The DCF Converter entry is hidden and therefore disabled, yet its window belongs to the
        // table.
        emit action->triggered(false);
    }
}

void TstLanguage::switchBothWaysWithWindowsOpen()
{
    openAll();
    const int windows = m_fx->mdi()->subWindowList().size();
    // One window for each of the 15 rows. It also catches a row that openAll() could not open,
    // because a failed check there leaves only the helper and not this case.
    QCOMPARE(windows, int(std::size(kWindows)));
    QSignalSpy changed(m_fx->window.get(), &MainWindow::sigLanguageChanged);

    m_fx->ui()->actionChinese->trigger();
    QCOMPARE(changed.count(), 1);
    // The star marks the language in use, so both entries have to change in the same switch.
    QCOMPARE(m_fx->ui()->actionChinese->text(), QString::fromUtf8("*中文"));
    QCOMPARE(m_fx->ui()->actionEnglish->text(), QStringLiteral("English"));
    QCOMPARE(MyIniFile::readValue(MainWindowFixture::sysIni(), QStringLiteral("/sys/language")), QStringLiteral("0"));
    for (const WindowRow &row : kWindows) {
        QMdiSubWindow *window = m_fx->window->getSubWindowByActionName(QString::fromLatin1(row.action));
        QVERIFY2(window, row.action);
        if (row.chinese)
            QCOMPARE(window->windowTitle(), QString::fromUtf8(row.chinese));
    }
    // The pages re-applied their own texts as well.
    auto *scopeStart = m_fx->window->getSubWindowByActionName(QStringLiteral("actionScope"))
                           ->findChild<QPushButton *>(QStringLiteral("pushButtonStart"));
    QVERIFY(scopeStart);
    QCOMPARE(scopeStart->text(), QString::fromUtf8("开始"));
    // The cast proves that the page is a SpecialistTable; its own title must be translated too,
    // not just that of the window around it.
    auto *table = qobject_cast<SpecialistTable *>(
        m_fx->window->getSubWindowByActionName(QStringLiteral("actionBasicOperationSpecialist"))->widget());
    QVERIFY(table);
    QCOMPARE(table->windowTitle(), QString::fromUtf8("基本操作 专家参数"));
    QCOMPARE(m_fx->window->writeSettingsButton()->toolTip(), QString::fromUtf8("将参数写入驱动器"));

    // Every window is found again: no second copy opens.
    for (const WindowRow &row : kWindows)
        emit m_fx->action(QString::fromLatin1(row.action))->triggered(false);
    QCOMPARE(m_fx->mdi()->subWindowList().size(), windows);

    m_fx->ui()->actionEnglish->trigger();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_fx->ui()->actionChinese->text(), QString::fromUtf8("中文"));
    QCOMPARE(m_fx->ui()->actionEnglish->text(), QStringLiteral("*English"));
    // On the way back the rows without a Chinese title are compared as well. A text that was
    // translated but not set anew would still be Chinese here.
    for (const WindowRow &row : kWindows)
        QCOMPARE(m_fx->window->getSubWindowByActionName(QString::fromLatin1(row.action))->windowTitle(),
                 QString::fromLatin1(row.english));
    QCOMPARE(scopeStart->text(), QStringLiteral("Start"));
    for (const WindowRow &row : kWindows)
        emit m_fx->action(QString::fromLatin1(row.action))->triggered(false);
    QCOMPARE(m_fx->mdi()->subWindowList().size(), windows);
}

void TstLanguage::currentLanguageDoesNothing()
{
    const QString ini = MainWindowFixture::sysIni();
    // A marker that is neither of the values a switch stores. If choosing the current language
    // wrote the setting again, the 7 would turn into a 1. It is written after the window has
    // opened, so the running language remains English.
    MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("7"));
    QSignalSpy changed(m_fx->window.get(), &MainWindow::sigLanguageChanged);
    m_fx->ui()->actionEnglish->trigger();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(MyIniFile::readValue(ini, QStringLiteral("/sys/language")), QStringLiteral("7"));
}

// Qt's own texts, here a network error of the update check, come in the chosen language.
void TstLanguage::qtTextsFollowTheLanguage()
{
    // Listening without a port number lets the system pick a free one, which is given up again
    // before it is used.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/updates.json").arg(closed.serverPort());
    closed.close(); // nobody answers there any more: the connection is refused
    // With a system proxy in between, the error could come from the proxy instead of the refused
    // local connection.
    UpdateNetwork::setSystemProxyUsed(false);
    UpdaterDialog::setManifestUrlsOverride(address, address);
    // Runs one complete check in a new dialog, so its texts are made in the language chosen just
    // before. If no result comes within ten seconds it returns an empty string, which fails the
    // comparison. The QPointer turns null should the dialog be deleted earlier, and deleting null
    // does nothing.
    auto checkText = [] {
        QPointer<UpdaterDialog> dialog = new UpdaterDialog(nullptr);
        QSignalSpy finished(dialog.data(), &UpdaterDialog::checkingFinished);
        dialog->show();
        dialog->checkForUpdates();
        const QString text = finished.wait(10000)
                                 ? dialog->findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText()
                                 : QString();
        delete dialog.data();
        return text;
    };
    m_fx->ui()->actionChinese->trigger();
    const QString chinese = checkText();
    m_fx->ui()->actionEnglish->trigger();
    const QString english = checkText();
    // Cleared before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the override would stay for later cases.
    UpdaterDialog::setManifestUrlsOverride(QString(), QString());
    QCOMPARE(chinese, QString::fromUtf8("无法检查更新：连接被拒绝"));
    QCOMPARE(english, QStringLiteral("Cannot check for updates: Connection refused"));
}

void TstLanguage::startsInTheStoredLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("english");
    // The second column is the number kept in Global, the third the text of the English entry.
    // Stored 2 stays 2 but shows English, and an empty value counts as 0.
    QTest::newRow("0: Chinese") << "0" << 0 << "English";
    QTest::newRow("1: English") << "1" << 1 << "*English";
    QTest::newRow("2: English") << "2" << 2 << "*English";
    QTest::newRow("empty: Chinese") << "" << 0 << "English";
}

void TstLanguage::startsInTheStoredLanguage()
{
    QFETCH(QString, stored);
    QFETCH(int, language);
    QFETCH(QString, english);
    // init() has already opened one window. The value must be in the ini file before this second
    // open(), which starts from it.
    MyIniFile::writeValue(MainWindowFixture::sysIni(), QStringLiteral("/sys/language"), stored);
    m_fx->open();
    QCOMPARE(Global::instance()->m_language.load(), language);
    QCOMPARE(m_fx->ui()->actionEnglish->text(), english);
    // Choosing English switches whenever the stored value is not 1, and stores 1.
    QSignalSpy changed(m_fx->window.get(), &MainWindow::sigLanguageChanged);
    m_fx->ui()->actionEnglish->trigger();
    // In the row with 2 the entry carries the star already, yet the choice still switches once,
    // because 2 is not 1.
    QCOMPARE(changed.count(), language == 1 ? 0 : 1);
    QCOMPARE(MyIniFile::readValue(MainWindowFixture::sysIni(), QStringLiteral("/sys/language")),
             QStringLiteral("1"));
}

QTEST_MAIN(TstLanguage)
#include "tst_language.moc"
