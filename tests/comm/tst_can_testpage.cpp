// The CAN adapter test page on the fake adapter library: bit-rate items, opening step by
// step and at once, sending single frames with their checks and rows, the board
// information, and closing with the receive loop joined before the adapter closes.
#include "comm/canthread.h"
#include "comm/chuangxincantestwidget.h"
#include "core/global.h"
#include "tests/comm/cantestutil.h"
#include "tests/comm/tst_commdialog_prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>
#include <memory>

// Drives the adapter test page through its real buttons while a fake library takes the place of
// the adapter and a recorder takes the place of the message boxes. A test opens the page's device
// either step by step or with one press, then compares three views of the same action: the calls
// and frames the library recorded, the row added to the table and the texts of the buttons. The
// page works on the shared CANThread, so cleanup() has to close that after every test. Widgets are
// found by object name, and the buttons show by their text whether the device is open.
class TstCanTestPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bitRateFromText_data();
    void bitRateFromText();
    void everyRateItemInitialises_data();
    void everyRateItemInitialises();
    void versionText_data();
    void versionText();
    void sendFrame_data();
    void sendFrame();
    void hiddenListAddsNoRow();
    void sendThroughLinkPath();
    void receivedRow();
    void closeJoinsLoopFirst();
    void opensInChinese();

private:
    // Gives null when the page has no widget of that name and type, and the callers use the result
    // unchecked. A widget renamed in the form therefore ends the test run with a crash, not with a
    // failed comparison.
    template<typename T> T *w(const char *name) { return m_page->findChild<T *>(QString::fromLatin1(name)); }
    void click(const char *name) { QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton); }

    // Members are destroyed from last to first, so the page goes before the recorder and the
    // library it uses, in line with the order in cleanup().
    std::unique_ptr<FakeControlCan> m_lib;
    std::unique_ptr<DialogPromptRecorder> m_prompt;
    std::unique_ptr<ChuangxinCanTestWidget> m_page;
};

// The library must be in place before the page, which may reach for it. The board values are what
// everyRateItemInitialises() later expects on the labels, for example 0x0105 as V1.05.
void TstCanTestPage::init()
{
    m_lib.reset(new FakeControlCan);
    m_lib->board.hardwareVersion = 0x0105;
    m_lib->board.libraryVersion = 0x0210;
    m_lib->board.interruptNumber = 9;
    m_lib->board.canChannels = 2;
    m_prompt.reset(new DialogPromptRecorder);
    m_page.reset(new ChuangxinCanTestWidget);
    Global::instance()->m_driverID = 1;
}

// The page goes first, then the adapter is closed while the fake library can still take the call.
// Taking the library away earlier would leave a running receive loop without it.
void TstCanTestPage::cleanup()
{
    m_page.reset();
    CANThread::instance()->closeCAN();
    m_prompt.reset();
    m_lib.reset();
}

// The fraction is cut off, not rounded: 66.66 gives 66 and not 67. The whole number is what
// timingFor() is then asked for.
void TstCanTestPage::bitRateFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("kbit");
    QTest::newRow("125Kbps") << "125Kbps" << 125u;
    QTest::newRow("1000Kbps") << "1000Kbps" << 1000u;
    QTest::newRow("33.33Kbps") << "33.33Kbps" << 33u;
    QTest::newRow("66.66Kbps") << "66.66Kbps" << 66u;
    QTest::newRow("83.33Kbps") << "83.33Kbps" << 83u;
}

void TstCanTestPage::bitRateFromText()
{
    QFETCH(QString, text);
    QFETCH(uint, kbit);
    QCOMPARE(ChuangxinCanTestWidget::bitRateFromText(text), kbit);
}

void TstCanTestPage::everyRateItemInitialises_data()
{
    QTest::addColumn<int>("item");
    // QtTest calls the data function before init(), when m_page is empty, so the items are read
    // from a page of its own. Because the rows come from the combo box, a rate added to the form
    // is tested without a change here.
    ChuangxinCanTestWidget page;
    QComboBox *rates = page.findChild<QComboBox *>(QStringLiteral("comboBox_3"));
    QCOMPARE(rates->currentText(), QStringLiteral("500Kbps"));
    for (int i = 0; i < rates->count(); ++i)
        QTest::newRow(qPrintable(rates->itemText(i))) << i;
}

void TstCanTestPage::everyRateItemInitialises()
{
    QFETCH(int, item);
    w<QComboBox>("comboBox_3")->setCurrentIndex(item);
    // The step-by-step way: this button opens the device, and pushButton_2 then initialises it.
    // The rate has to be chosen before, since the box is locked as long as the device is open.
    click("pushButton");
    QCOMPARE(w<QPushButton>("pushButton")->text(), QStringLiteral("关闭设备"));
    QVERIFY(!w<QComboBox>("comboBox_3")->isEnabled());
    click("pushButton_2");
    QVERIFY2(m_prompt->messages.isEmpty(), qPrintable(m_prompt->messages.value(0).text));
    QVERIFY(w<QPushButton>("pushButton_3")->isEnabled());
    quint8 t0 = 0, t1 = 0;
    // Fails when the list offers a rate that has no timing values. The values found from the
    // item's text must be the ones that reached the library.
    QVERIFY(CANThread::timingFor(ChuangxinCanTestWidget::bitRateFromText(w<QComboBox>("comboBox_3")->currentText()), &t0, &t1));
    QCOMPARE(m_lib->initConfigs().size(), 2);
    QCOMPARE(m_lib->initConfigs().at(0).timing0, t0);
    QCOMPARE(m_lib->initConfigs().at(0).timing1, t1);
    // The board information reaches the page.
    QCOMPARE(w<QLabel>("label_9")->text(), QStringLiteral("2"));
    QCOMPARE(w<QLabel>("label_10")->text(), QStringLiteral("V1.05 "));
    QCOMPARE(w<QLabel>("label_12")->text(), QStringLiteral("V2.10 "));
    QCOMPARE(w<QLabel>("label_13")->text(), QStringLiteral("9"));
}

// The low half of the high byte stands before the point and the low byte behind it, both in
// hexadecimal: 0x0A1F is A and 1F. The text ends in a blank, which is part of the comparison.
void TstCanTestPage::versionText_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x0105") << 0x0105 << "V1.05 ";
    QTest::newRow("0x0A1F") << 0x0A1F << "VA.1F ";
    QTest::newRow("high nibble dropped") << 0x3200 << "V2.00 ";
}

void TstCanTestPage::versionText()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    QCOMPARE(ChuangxinCanTestWidget::versionText(quint16(version)), text);
}

// The identifier is read as hexadecimal, but the row keeps the digits as typed, leading zeros
// included, and only turns them to capitals: 7ff is shown as 0x7FF. The two refused rows use the
// first number beyond each range, 0x800 and 0x20000000.
void TstCanTestPage::sendFrame_data()
{
    QTest::addColumn<QString>("idText");
    QTest::addColumn<int>("format"); // 0 standard, 1 extended
    QTest::addColumn<int>("type");   // 0 data, 1 remote
    QTest::addColumn<QString>("dataText");
    QTest::addColumn<QString>("warning"); // empty: sent
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("cells"); // columns 5 to 9 of the row
    QTest::newRow("standard 601") << "00000601" << 0 << 0 << "40 56 1F 01 00 00 00 00" << QString()
                                  << QByteArray::fromHex("40561F0100000000")
                                  << QStringList{"0x00000601", "数据帧", "标准帧", "0x8", "x| 40 56 1F 01 00 00 00 00 "};
    QTest::newRow("800 as standard refused") << "800" << 0 << 0 << "01" << "发送失败，标准帧ID范围为0~0x7FF！"
                                             << QByteArray() << QStringList();
    QTest::newRow("800 as extended") << "800" << 1 << 0 << "01" << QString() << QByteArray::fromHex("01")
                                     << QStringList{"0x800", "数据帧", "扩展帧", "0x1", "x| 01 "};
    QTest::newRow("extended too large") << "20000000" << 1 << 0 << "01" << "发送失败，扩展帧ID范围为0~0x1FFFFFFF！"
                                        << QByteArray() << QStringList();
    // A frame holds eight bytes at most, so the ninth part is left out without a warning.
    QTest::newRow("nine parts") << "7ff" << 0 << 0 << "1 2 3 4 5 6 7 8 9" << QString()
                                << QByteArray::fromHex("0102030405060708")
                                << QStringList{"0x7FF", "数据帧", "标准帧", "0x8", "x| 01 02 03 04 05 06 07 08 "};
    // Two blanks enclose an empty part, and an empty part counts as the byte 00. Two typed bytes
    // thus become the three bytes 40 00 56.
    QTest::newRow("two blanks") << "601" << 0 << 0 << "40  56" << QString() << QByteArray::fromHex("400056")
                                << QStringList{"0x601", "数据帧", "标准帧", "0x3", "x| 40 00 56 "};
    // A remote frame asks for data and carries none, so the typed bytes appear neither in the
    // length nor in the last cell.
    QTest::newRow("remote") << "601" << 0 << 1 << "40 41" << QString() << QByteArray()
                            << QStringList{"0x601", "远程帧", "标准帧", "0x0", ""};
}

void TstCanTestPage::sendFrame()
{
    QFETCH(QString, idText);
    QFETCH(int, format);
    QFETCH(int, type);
    QFETCH(QString, dataText);
    QFETCH(QString, warning);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, cells);
    click("pushButtonOpen");
    QVERIFY(m_prompt->messages.isEmpty());
    // A click on a disabled button does nothing, so this check tells a page that did not open from
    // one that did not send.
    QVERIFY(w<QPushButton>("sendBtn")->isEnabled());
    w<QLineEdit>("sendIDEdit")->setText(idText);
    w<QComboBox>("comboBox_6")->setCurrentIndex(format);
    w<QComboBox>("comboBox_5")->setCurrentIndex(type);
    w<QComboBox>("comboBox_4")->setCurrentIndex(1);
    w<QLineEdit>("sendDataEdit")->setText(dataText);
    click("sendBtn");
    QTableWidget *table = w<QTableWidget>("tableWidget");
    // A refused identifier must stop everything behind the warning: no frame in the library and no
    // row in the table.
    if (!warning.isEmpty()) {
        QCOMPARE(m_prompt->messages.size(), 1);
        QCOMPARE(m_prompt->messages.at(0).title, QStringLiteral("警告"));
        QCOMPARE(m_prompt->messages.at(0).text, warning);
        QVERIFY(m_lib->sentFrames().isEmpty());
        QCOMPARE(table->rowCount(), 0);
        return;
    }
    QVERIFY(m_prompt->messages.isEmpty());
    const QList<VCI_CAN_OBJ> sent = m_lib->sentFrames();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).id, idText.toUInt(nullptr, 16));
    QCOMPARE(int(sent.at(0).externFlag), format);
    QCOMPARE(int(sent.at(0).remoteFlag), type);
    // The bytes are left out of the comparison for a remote frame, where they have no meaning.
    if (!type)
        QCOMPARE(frameData(sent.at(0)), data);
    QVERIFY(m_lib->calls().contains(QStringLiteral("transmit 4 0 1 1")));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("CH1"));
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("发送"));
    QStringList got;
    for (int c = 5; c < 10; ++c)
        got << table->item(0, c)->text();
    QCOMPARE(got, cells);
}

void TstCanTestPage::hiddenListAddsNoRow()
{
    // The identifier and data that the form starts with are enough to send. The check box decides
    // about the row alone, and the frame leaves all the same.
    click("pushButtonOpen");
    w<QCheckBox>("checkBox_4")->setChecked(false);
    click("sendBtn");
    QCOMPARE(m_lib->sentFrames().size(), 1);
    QCOMPARE(w<QTableWidget>("tableWidget")->rowCount(), 0);
}

void TstCanTestPage::sendThroughLinkPath()
{
    // The link path sends to the drive set in Global, so node 5 gives 0x600 + 5 = 0x605. The table
    // still shows the typed 0x123.
    Global::instance()->m_driverID = 5;
    click("pushButtonOpenNew");
    QVERIFY(m_prompt->messages.isEmpty());
    QCOMPARE(w<QPushButton>("pushButtonOpenNew")->text(), QStringLiteral("Close"));
    // All the open buttons work on one device, so opening it by one of them must change the texts
    // of the others too. Otherwise the next press there would try to open it again.
    QCOMPARE(w<QPushButton>("pushButtonOpen")->text(), QStringLiteral("Close"));
    QCOMPARE(w<QPushButton>("pushButton")->text(), QStringLiteral("关闭设备"));
    QVERIFY(CANThread::instance()->isRunning());
    w<QLineEdit>("sendIDEdit")->setText(QStringLiteral("123"));
    click("pushButtonSendNew");
    // The link path sends on the drive's request identifier, whatever was typed.
    QCOMPARE(m_lib->sentFrames().size(), 1);
    QCOMPARE(m_lib->sentFrames().at(0).id, 0x605u);
    QCOMPARE(w<QTableWidget>("tableWidget")->item(0, 5)->text(), QStringLiteral("0x123"));
    click("pushButtonOpenNew");
    QVERIFY(!CANThread::instance()->isRunning());
    QCOMPARE(w<QPushButton>("pushButton")->text(), QStringLiteral("打开设备"));
}

void TstCanTestPage::receivedRow()
{
    VCI_CAN_OBJ f = canObj(0x581, QByteArray::fromHex("4B41600037020000"), true);
    f.timeFlag = 1;
    f.timeStamp = 0x1234;
    QStringList row = ChuangxinCanTestWidget::receivedRow(f, 1);
    // The first cell is skipped. The time stamp 0x1234 is shown in hexadecimal and as a tenth of
    // its decimal value: 4660 gives 466. Unlike in a sent row, the identifier is filled up to
    // eight digits.
    QCOMPARE(row.mid(1), (QStringList{"0x00001234", "00000466", "CH1", "接收", "0x00000581", "数据帧", "扩展帧", "0x8",
                                      "x| 4B 41 60 00 37 02 00 00 "}));
    f.timeFlag = 0;
    f.remoteFlag = 1;
    row = ChuangxinCanTestWidget::receivedRow(f, 0);
    // Without the time flag both time cells say that there is none. The frame still holds its
    // eight bytes, but as a remote frame it is listed with length 0 and no data.
    QCOMPARE(row.mid(1), (QStringList{"无", "无", "CH0", "接收", "0x00000581", "远程帧", "扩展帧", "0x0", ""}));
}

void TstCanTestPage::closeJoinsLoopFirst()
{
    click("pushButtonOpen");
    CANThread *adapter = CANThread::instance();
    QVERIFY(adapter->isRunning());
    // Waits until the loop has really called the library. Closing before that would not show that
    // a loop in the middle of its work is stopped.
    QTRY_VERIFY(m_lib->receiveCalls() > 0);
    click("pushButtonOpen");
    QCOMPARE(w<QPushButton>("pushButtonOpen")->text(), QStringLiteral("Open"));
    QVERIFY(!adapter->isRunning());
    const QStringList calls = m_lib->calls();
    // Nothing may be recorded behind the closing call, and the thread has ended by the time the
    // click returns.
    QCOMPARE(calls.last(), QStringLiteral("close 4 0"));
    QVERIFY(w<QComboBox>("comboBox_3")->isEnabled());
    QVERIFY(!w<QPushButton>("sendBtn")->isEnabled());
}

void TstCanTestPage::opensInChinese()
{
    // The open buttons are told apart by their text, which stays the same in Chinese.
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/VorinTune3_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    // init() built its page before the translator was installed, so a new one is needed to get the
    // Chinese texts.
    m_page.reset(new ChuangxinCanTestWidget);
    QCOMPARE(w<QPushButton>("pushButton")->text(), QStringLiteral("打开设备"));
    click("pushButtonOpenNew");
    QVERIFY(m_prompt->messages.isEmpty());
    QVERIFY(CANThread::instance()->isRunning());
    click("pushButtonOpenNew");
    QVERIFY(!CANThread::instance()->isRunning());
    // The translator is a local object. If a check fails before this line, its destructor takes it
    // out of the application.
    QCoreApplication::removeTranslator(&chinese);
}

// The page consists of widgets, so this test needs the full application object.
QTEST_MAIN(TstCanTestPage)
#include "tst_can_testpage.moc"
