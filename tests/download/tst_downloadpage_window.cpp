// The "Load Firmware" window as the main window opens it: closing hides it and takes the
// watch run out of poll list A, opening it again shows the same page with its log and puts
// the run back; a language switch re-titles it and reaches the page.
#include "core/global.h"
#include "core/myinifile.h"
#include "download/downloadwidget.h"
#include "tests/download/downloadpagetestutil.h"
#include "tests/mainwindow/mainwindowfixture.h"

#include <QtTest>
#include <memory>

using namespace DownloadPageTest;

// Runs the firmware download page inside a real main window, with a new fixture for each test and
// data row. init prepares the settings and a firmware file before the main window opens, and the
// tests then reach the page through openWindow, which goes by way of the menu action. From the
// sub-window they go on to the page, its engine and its controls. The connection type lives in the
// Global singleton, so it outlasts the fixture and must be set before openWindow.
class TstDownloadPageWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closeAndReopen();
    void languageSwitch();
    void clockShowsEveryDigit_data();
    void clockShowsEveryDigit();

private:
    QMdiSubWindow *openWindow();
    std::unique_ptr<MainWindowFixture> m_fx;
};

void TstDownloadPageWindow::init()
{
    m_fx.reset(new MainWindowFixture);
    QVERIFY(m_fx->isValid());
    const QString path = m_fx->path() + QStringLiteral("/fw.vorin");
    QVERIFY(writeFile(path, firmwareText(64)));
    MyIniFile::writeValue(MainWindowFixture::sysIni(), QStringLiteral("/Firmware/firmwareFilePath"), path);
    MyIniFile::writeValue(MainWindowFixture::sysIni(), QStringLiteral("/sys/connection_type"), QStringLiteral("1"));
    // The fixture leaves the connection type alone and clockShowsEveryDigit changes it, so without
    // this line a test could start with the value of the one before.
    Global::instance()->m_connectionType = RS485;
    m_fx->open();
}

// The old fixture must go before init builds the next: its destructor clears the program folder
// override, which would otherwise undo the one the new constructor had just set.
void TstDownloadPageWindow::cleanup() { m_fx.reset(); }

QMdiSubWindow *TstDownloadPageWindow::openWindow()
{
    m_fx->ui()->actionLoad_Firmware->trigger();
    const QList<QMdiSubWindow *> windows = m_fx->titled(QStringLiteral("Load Firmware"));
    // Null when no sub-window or more than one bears the title, so a duplicate window fails the
    // callers' checks too. The title is matched in English, so call this before switching
    // language.
    return windows.size() == 1 ? windows.first() : nullptr;
}

void TstDownloadPageWindow::closeAndReopen()
{
    Global *g = Global::instance();
    QMdiSubWindow *sub = openWindow();
    QVERIFY(sub);
    auto *window = qobject_cast<DownloadWidget *>(sub->widget());
    QVERIFY(window);
    // A QPointer turns null if the page is deleted, so the check after reopening fails cleanly
    // instead of following a dangling pointer.
    QPointer<DownloadPage> page = window->page();
    QCOMPARE(QString::fromLatin1(page->metaObject()->className()), QStringLiteral("RS485DownloadWidget"));
    QTRY_VERIFY(page->isVisible());
    QCOMPARE(g->pollList(Global::ListA).count(0x1F5601), 1);
    // No download runs; the 30 is a marker that must still be on the bar after the window is
    // reopened.
    emit page->engine()->sigProgress(30);
    QTRY_COMPARE(bar(page)->value(), 30);

    sub->close();
    QVERIFY(sub->isHidden());
    QCOMPARE(g->pollList(Global::ListA).count(0x1F5601), 0);
    QCOMPARE(g->pollList(Global::ListA).count(0x100A00), 0);

    QCOMPARE(openWindow(), sub);
    QTRY_VERIFY(page && page->isVisible());
    QCOMPARE(window->page(), page.data());
    QCOMPARE(bar(page)->value(), 30);
    QVERIFY(log(page)->toPlainText().startsWith(QStringLiteral("VT100")));
    QCOMPARE(g->pollList(Global::ListA).count(0x1F5601), 1);
}

void TstDownloadPageWindow::languageSwitch()
{
    QMdiSubWindow *sub = openWindow();
    QVERIFY(sub);
    auto *window = qobject_cast<DownloadWidget *>(sub->widget());
    m_fx->ui()->actionChinese->trigger();
    QCOMPARE(sub->windowTitle(), QStringLiteral("固件下载"));
    QCOMPARE(downloadButton(window->page())->text(), QStringLiteral("下载"));
    QCOMPARE(loadButton(window->page())->text(), QStringLiteral("加载文件"));
    m_fx->ui()->actionEnglish->trigger();
    QCOMPARE(sub->windowTitle(), QStringLiteral("Load Firmware"));
    QCOMPARE(downloadButton(window->page())->text(), QStringLiteral("Download"));
}

void TstDownloadPageWindow::clockShowsEveryDigit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("time");
    QTest::newRow("RS232") << int(RS232) << "0.643";
    QTest::newRow("RS485") << int(RS485) << "0.643";
    QTest::newRow("CAN") << int(PeakCAN) << "0.643";
    QTest::newRow("CAN, long download") << int(PeakCAN) << "999.999";
}

// The download clock at the size the window opens with: its last digit stands inside the
// frame, clear of it, not half hidden under it.
void TstDownloadPageWindow::clockShowsEveryDigit()
{
    QFETCH(int, type);
    QFETCH(QString, time);
    Global::instance()->m_connectionType = type;
    m_fx->window->resize(1366, 768);
    m_fx->window->show();
    QMdiSubWindow *sub = openWindow();
    QVERIFY(sub);
    auto *window = qobject_cast<DownloadWidget *>(sub->widget());
    QTRY_VERIFY(window->page()->isVisible());
    QLCDNumber *clock = lcd(window->page());
    clock->display(time);
    QVERIFY(!clock->checkOverflow(time.toDouble()));
    const QImage image = clock->grab().toImage();
    // The digits are drawn light on the dark blue ground; the frame is dark.
    int rightmost = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) > 128)
                rightmost = qMax(rightmost, x);
        }
    }
    // With no light pixel, rightmost stays -1 and would pass the next check, so a blank picture is
    // ruled out first.
    QVERIFY(rightmost > 0);
    // With a right edge of 100 the last lit column may be 98 at most, which keeps columns 99 and
    // 100 dark.
    QVERIFY2(rightmost < clock->contentsRect().right() - 1,
             qPrintable(QStringLiteral("digits reach x %1, the frame starts after x %2")
                            .arg(rightmost)
                            .arg(clock->contentsRect().right())));
}

QTEST_MAIN(TstDownloadPageWindow)
#include "tst_downloadpage_window.moc"
