// The connection dialog on its own: the form, what it reads from and writes to the
// settings, the node-ID rules and the answers to bad input. Links are opened on a
// pseudo-terminal without a drive behind it; the supervision is slowed down so that the
// silence does not close them during a test.
#include "comm/commdialog.h"
#include "comm/comchange.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "tests/comm/commtestutil.h"
#include "tests/comm/tst_commdialog_prompt.h"
#include "tests/support/testworkdir.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// Operates the connection dialog as a user would and checks the result in four places: the
// widgets, the settings file, the shared state in Global and the serial engine. The dialog, Global
// and the engine are single instances, so init() and cleanup() rebuild or reset them around every
// test. A test usually writes settings, calls freshDialog() so that they are read, presses a
// button and then counts commSignal, which tells of a step of the connection. The settings path is
// relative, so it leads into the temporary work folder, and the pseudo-terminal is listed as an
// extra port.
const QString kIni = QStringLiteral("./sys/sys.ini");

// Searches the dialog that exists at the moment. A pointer fetched before freshDialog() points to
// a destroyed widget afterwards and has to be fetched again.
template<typename T> T *child(const char *name)
{
    return CommDialog::instance()->findChild<T *>(QString::fromLatin1(name));
}

// Reads through the settings class and not through the dialog, so it shows what was really saved.
// A missing key compares equal to an empty text.
QString ini(const QString &key) { return MyIniFile::readValue(kIni, key); }

QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The widgets of one serial tab, by link type.
struct SerialWidgets
{
    // The pointers belong to the dialog and are good until it is replaced.
    QPushButton *open;
    QComboBox *ports;
    QComboBox *baud;
    QLineEdit *id;
    // The name of the tab's section in the settings, used as "/RS485/serial" and the like.
    QString group;
};

// Any type other than RS485 gives the widgets of the RS232 tab.
SerialWidgets serialWidgets(int type)
{
    if (type == RS485)
        return {child<QPushButton>("pushButtonOpenRS485"), child<QComboBox>("comboBoxRS485Ports"),
                child<QComboBox>("comboBoxRS485Baud"), child<QLineEdit>("lineEditRS485DriverID"),
                QStringLiteral("RS485")};
    return {child<QPushButton>("pushButtonOpenRS232"), child<QComboBox>("comboBoxRS232Ports"),
            child<QComboBox>("comboBoxRS232Baud"), child<QLineEdit>("lineEditRS232DriverID"),
            QStringLiteral("RS232")};
}

} // namespace

class TstCommDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void missingKeysKeepDefaults();
    void settingsSelectLink_data();
    void settingsSelectLink();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void tabsFollowRadios();
    void nodeIdRange_data();
    void nodeIdRange();
    void nodeIdRule();
    void badPort_data();
    void badPort();
    void openSecondLinkClosesFirst();
    void versionReadAgainAfterLinkChange_data();
    void versionReadAgainAfterLinkChange();
    void dealConnectUsesSavedChoice();
    void dealConnectWithoutSavedPort_data();
    void dealConnectWithoutSavedPort();
    void unknownTypeConnectsNothing();
    void scopeFileClosesAndRefuses();
    void languageSwitch();

private:
    // Fresh dialog over the current settings; the pseudo-terminal is the extra port.
    CommDialog *freshDialog();
    void setIni(const QList<QPair<QString, QString>> &keys);
    void openSerial(int type, const QString &id = QStringLiteral("1"));

    // Destroyed from last to first, which matches the order in cleanup(): recorder,
    // pseudo-terminal, work folder.
    std::unique_ptr<TestWorkDir> m_dir;
    std::unique_ptr<PtyPeer> m_peer;
    std::unique_ptr<DialogPromptRecorder> m_prompt;
};

void TstCommDialog::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    // Silence of the pseudo-terminal must not end the links under test.
    Global::setSupervisionIntervalOverride(3600 * 1000);
    ProtocolEngine::setPacingOverride(0, 0);
}

// The work folder comes first because the settings path is relative to it. The pseudo-terminal has
// to be named in the environment before a dialog is built, or its port would be missing from the
// lists. The values in Global are set to a known start, with node 0, so that a node ID found later
// was put there by the test.
void TstCommDialog::init()
{
    m_dir.reset(new TestWorkDir(false));
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(QStringLiteral("sys")));
    m_peer.reset(new PtyPeer);
    QVERIFY(m_peer->isValid());
    qputenv(MySerialPort::kExtraPortsVariable, m_peer->slavePath().toLocal8Bit());
    m_prompt.reset(new DialogPromptRecorder);
    Global *g = Global::instance();
    g->m_connectionState = Closed;
    g->m_connectionType = RS232;
    g->m_protocolMode = NormalMode;
    g->m_driverID = 0;
}

// The link is closed while the other end of the pseudo-terminal still exists, and the dialog goes
// before the recorder that catches its messages. The folder goes last, so a setting written on the
// way down still lands in it.
void TstCommDialog::cleanup()
{
    RS232Protocol::instance()->close();
    Global::instance()->stopConnectCheck();
    CommDialog::resetInstance();
    m_prompt.reset();
    m_peer.reset();
    qunsetenv(MySerialPort::kExtraPortsVariable);
    m_dir.reset();
}

CommDialog *TstCommDialog::freshDialog()
{
    // The saved choice is taken over when a dialog is built, so one that already exists would not
    // show settings written since.
    CommDialog::resetInstance();
    return CommDialog::instance();
}

void TstCommDialog::setIni(const QList<QPair<QString, QString>> &keys)
{
    for (const auto &kv : keys)
        MyIniFile::writeValue(kIni, kv.first, kv.second);
}

// Opens a serial link on the pseudo-terminal through the dialog, as the user does.
void TstCommDialog::openSerial(int type, const QString &id)
{
    // The port and rate boxes are not editable, so setCurrentText() selects a listed item and does
    // nothing for an unknown text. The button opens and closes in turn: on a link that is already
    // open this helper would close it.
    const SerialWidgets w = serialWidgets(type);
    w.ports->setCurrentText(m_peer->slavePath());
    w.baud->setCurrentText(QStringLiteral("115200"));
    w.id->setText(id);
    QTest::mouseClick(w.open, Qt::LeftButton);
}

void TstCommDialog::form()
{
    // Pins down the form as it appears before any setting is made, including the order of the
    // items. The saved rate is matched by its text, so a changed item text would no longer fit
    // settings saved earlier.
    CommDialog *d = freshDialog();
    QCOMPARE(d->size(), QSize(463, 191));
    QCOMPARE(d->font().family(), QStringLiteral("Microsoft YaHei"));
    QCOMPARE(d->font().pointSize(), 9);
    QCOMPARE(d->windowTitle(), QStringLiteral("Setting"));
    const QStringList bauds = {"4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200"};
    QCOMPARE(items(child<QComboBox>("comboBoxRS232Baud")), bauds);
    QCOMPARE(items(child<QComboBox>("comboBoxRS485Baud")), bauds);
    QCOMPARE(items(child<QComboBox>("comboBoxCANTypes")), QStringList({"peakCAN", "chuangxinCAN"}));
    QCOMPARE(items(child<QComboBox>("comboBoxCANBauds")),
             QStringList({"50 KBit/s", "125 KBit/s", "250 KBit/s", "500 KBit/s", "1000 KBit/s"}));
    QComboBox *protocol = child<QComboBox>("comboBoxRS485Protocol");
    QCOMPARE(items(protocol), QStringList({"MODBUS", "RS232"}));
    QCOMPARE(protocol->currentText(), QStringLiteral("RS232"));
    // The protocol of the RS485 tab is shown but cannot be chosen.
    QVERIFY(!protocol->isEnabled());
    QVERIFY(!child<QLabel>("labelRS485Protocol")->isEnabled());
    QCOMPARE(child<QLabel>("label_18")->text(), QStringLiteral("+ PL900"));
    QTabWidget *tabs = child<QTabWidget>("tabWidget");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(QStringList({tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}),
             QStringList({"RS232", "RS485", "CAN"}));
    for (const char *name : {"pushButtonOpenRS232", "pushButtonOpenRS485", "pushButtonOpenCAN"})
        QCOMPARE(child<QPushButton>(name)->text(), QStringLiteral("Open"));
    for (const char *name : {"comboBoxRS232Ports", "comboBoxRS232Baud", "comboBoxCANTypes"})
        QVERIFY(!child<QComboBox>(name)->isEditable());
}

void TstCommDialog::missingKeysKeepDefaults()
{
    QFile::remove(kIni);
    // A type that differs from the expected one, so that the next check shows the dialog setting
    // it and not a value left from init().
    Global::instance()->m_connectionType = PeakCAN;
    freshDialog();
    QCOMPARE(Global::instance()->m_connectionType.load(), int(RS232));
    QVERIFY(child<QRadioButton>("radioButtonRS232")->isChecked());
    QCOMPARE(child<QTabWidget>("tabWidget")->currentWidget()->objectName(), QStringLiteral("tab232"));
    const QStringList ports = MySerialPort::availablePortNames();
    // With no saved port the first one listed is shown. value(0) gives an empty text for an empty
    // list, where at(0) would fail.
    QCOMPARE(child<QComboBox>("comboBoxRS232Ports")->currentText(), ports.value(0));
    QCOMPARE(child<QComboBox>("comboBoxRS232Baud")->currentText(), QStringLiteral("4800"));
    QCOMPARE(child<QLineEdit>("lineEditRS232DriverID")->text(), QString());
    // The fields of the CAN tab are compared after show(), which settingsSelectLink() also calls
    // before it looks at them.
    CommDialog::instance()->show();
    QCOMPARE(child<QComboBox>("comboBoxCANPorts")->count(), 0); // no PEAK interface found
    QCOMPARE(child<QComboBox>("comboBoxCANBauds")->currentText(), QStringLiteral("50 KBit/s"));
    QCOMPARE(child<QLineEdit>("lineEditCANDriverID")->text(), QString());
}

void TstCommDialog::settingsSelectLink_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("canType");
    QTest::addColumn<QString>("canPort");
    QTest::addColumn<QString>("rs232Baud");

    QTest::newRow("RS232") << "0" << "tab232" << "radioButtonRS232" << "peakCAN" << "" << "57600";
    QTest::newRow("RS485") << "1" << "tab485" << "radioButtonRS485" << "peakCAN" << "" << "57600";
    // The saved adapter type also decides which ports the CAN tab offers, so "CAN 2" can be
    // selected here and is not looked at in the other rows.
    QTest::newRow("ControlCAN channel 2") << "3" << "tabCAN" << "radioButtonCAN" << "chuangxinCAN" << "CAN 2"
                                          << "57600";
    // An unknown type selects nothing: the form's RS485 tab stays.
    QTest::newRow("unknown type") << "4" << "tab485" << "" << "peakCAN" << "" << "57600";
    // A text that is no number counts as type 0 and leads to RS232. The number 4 above is valid
    // but belongs to no link, and so no radio button is set.
    QTest::newRow("bad text") << "x" << "tab232" << "radioButtonRS232" << "peakCAN" << "" << "57600";
}

void TstCommDialog::settingsSelectLink()
{
    QFETCH(QString, type);
    QFETCH(QString, tab);
    QFETCH(QString, radio);
    QFETCH(QString, canType);
    QFETCH(QString, canPort);
    QFETCH(QString, rs232Baud);
    setIni({{"/sys/connection_type", type},
            {"/RS232/baudrate", rs232Baud},
            {"/RS485/baudrate", "12345"}, // no such item: the box keeps its own
            {"/chuangxinCAN/port", "CAN 2"},
            {"/CAN/baudRate", "500 KBit/s"}});
    CommDialog *d = freshDialog();
    d->show();
    QCOMPARE(child<QTabWidget>("tabWidget")->currentWidget()->objectName(), tab);
    // An empty name matches none of the three, so the row with the unknown type demands that all
    // of them are off.
    for (const char *name : {"radioButtonRS232", "radioButtonRS485", "radioButtonCAN"})
        QCOMPARE(child<QRadioButton>(name)->isChecked(), radio == QLatin1String(name));
    QCOMPARE(child<QComboBox>("comboBoxCANTypes")->currentText(), canType);
    if (!canPort.isEmpty())
        QCOMPARE(child<QComboBox>("comboBoxCANPorts")->currentText(), canPort);
    QCOMPARE(child<QComboBox>("comboBoxCANBauds")->currentText(), QStringLiteral("500 KBit/s"));
    QCOMPARE(child<QComboBox>("comboBoxRS232Baud")->currentText(), rs232Baud);
    QCOMPARE(child<QComboBox>("comboBoxRS485Baud")->currentText(), QStringLiteral("4800"));
}

void TstCommDialog::settingsRoundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("RS232") << int(RS232);
    QTest::newRow("RS485") << int(RS485);
}

void TstCommDialog::settingsRoundTrip()
{
    QFETCH(int, type);
    QFile::remove(kIni);
    freshDialog();
    QSignalSpy comm(CommDialog::instance(), &CommDialog::commSignal);
    // The first of three stages: open and save, close, then show the saved choice in a new dialog.
    // Node 42 is unlike any default, so it can only come from here.
    openSerial(type, QStringLiteral("42"));
    QVERIFY(m_prompt->messages.isEmpty());
    QCOMPARE(comm.count(), 1);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QCOMPARE(Global::instance()->m_driverID.load(), 42);

    const SerialWidgets w = serialWidgets(type);
    QCOMPARE(w.open->text(), QStringLiteral("Close"));
    QVERIFY(!w.ports->isEnabled());
    QVERIFY(!w.baud->isEnabled());
    // The choice is saved as the link opens and not when the dialog closes.
    QCOMPARE(ini("/sys/connection_type"), QString::number(type));
    QCOMPARE(ini("/" + w.group + "/serial"), m_peer->slavePath());
    QCOMPARE(ini("/" + w.group + "/baudrate"), QStringLiteral("115200"));
    QCOMPARE(ini("/" + w.group + "/driverID"), QStringLiteral("42"));

    // The same button now closes. Each of the two steps gives one signal, which brings the count
    // to 2.
    QTest::mouseClick(w.open, Qt::LeftButton);
    QCOMPARE(comm.count(), 2);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Closed));
    QVERIFY(!RS232Protocol::instance()->isOpen());

    // A new dialog shows the saved choice; the other serial tab keeps its defaults.
    Global::instance()->m_connectionType = PeakCAN;
    freshDialog();
    QCOMPARE(Global::instance()->m_connectionType.load(), type);
    // The widgets of the first dialog are gone, so they are fetched anew and w must not be used
    // from here on.
    const SerialWidgets v = serialWidgets(type);
    QCOMPARE(v.ports->currentText(), m_peer->slavePath());
    QCOMPARE(v.baud->currentText(), QStringLiteral("115200"));
    QCOMPARE(v.id->text(), QStringLiteral("42"));
    QCOMPARE(v.open->text(), QStringLiteral("Open"));
    // Settings are kept by link type: saving one serial tab must not fill in the other, which
    // keeps the first rate and an empty node ID.
    const SerialWidgets other = serialWidgets(type == RS232 ? RS485 : RS232);
    QCOMPARE(other.baud->currentText(), QStringLiteral("4800"));
    QCOMPARE(other.id->text(), QString());
}

void TstCommDialog::tabsFollowRadios()
{
    CommDialog *d = freshDialog();
    QTabWidget *tabs = child<QTabWidget>("tabWidget");
    const int typeBefore = Global::instance()->m_connectionType;
    // The two directions are tried in turn: a radio button brings its tab to the front, and a tab
    // sets its radio button.
    QTest::mouseClick(child<QRadioButton>("radioButtonCAN"), Qt::LeftButton);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tabCAN"));
    tabs->setCurrentIndex(1);
    QVERIFY(child<QRadioButton>("radioButtonRS485")->isChecked());
    QVERIFY(!child<QRadioButton>("radioButtonCAN")->isChecked());
    // Looking at another tab is no decision. The link type stays until a link is opened.
    QCOMPARE(Global::instance()->m_connectionType.load(), typeBefore);
    Q_UNUSED(d)
}

// Serial nodes run from 0 to 255 and CAN nodes from 1 to 127. The numbers used lie one step
// outside: -1 and 256, 0 and 128. The text 1a shows that a number followed by a letter is not read
// as 1.
void TstCommDialog::nodeIdRange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");

    QTest::newRow("serial 256") << "lineEditRS232DriverID" << "pushButtonOpenRS232" << "256";
    QTest::newRow("serial -1") << "lineEditRS485DriverID" << "pushButtonOpenRS485" << "-1";
    QTest::newRow("serial no number") << "lineEditRS232DriverID" << "pushButtonOpenRS232"
                                      << "1a";
    QTest::newRow("CAN 0") << "lineEditCANDriverID" << "pushButtonOpenCAN" << "0";
    QTest::newRow("CAN 128") << "lineEditCANDriverID" << "pushButtonOpenCAN" << "128";
    QTest::newRow("CAN empty") << "lineEditCANDriverID" << "pushButtonOpenCAN" << "";
}

// A node ID out of range is refused before anything changes.
void TstCommDialog::nodeIdRange()
{
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, text);
    // Type 1 is saved beforehand so that a change can be noticed. The RS232 and CAN rows would
    // save another type if they got that far.
    setIni({{"/sys/connection_type", "1"}});
    freshDialog();
    QSignalSpy comm(CommDialog::instance(), &CommDialog::commSignal);
    // Both tabs get a port that would open, which leaves the node ID as the reason for the
    // refusal.
    child<QComboBox>("comboBoxRS232Ports")->setCurrentText(m_peer->slavePath());
    child<QComboBox>("comboBoxRS485Ports")->setCurrentText(m_peer->slavePath());
    child<QLineEdit>(qPrintable(field))->setText(text);
    QTest::mouseClick(child<QPushButton>(qPrintable(button)), Qt::LeftButton);

    QCOMPARE(m_prompt->messages.size(), 1);
    QCOMPARE(m_prompt->messages.first().title, QStringLiteral("Tips"));
    QVERIFY2(m_prompt->messages.first().text.contains(QStringLiteral("node ID")),
             qPrintable(m_prompt->messages.first().text));
    // No signal, no open port and an unchanged setting: the check of the node ID comes before the
    // dialog closes, opens or saves.
    QCOMPARE(comm.count(), 0);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Closed));
    QVERIFY(!RS232Protocol::instance()->isOpen());
    QCOMPARE(ini("/sys/connection_type"), QStringLiteral("1"));
    QCOMPARE(child<QPushButton>(qPrintable(button))->text(), QStringLiteral("Open"));
}

// Only the user's edit of the open link's own node-ID field retargets the link.
void TstCommDialog::nodeIdRule()
{
    // Two ways of changing a node-ID field are kept apart here: the program filling it from the
    // settings, which must not touch the running link, and the user typing into it, which must.
    freshDialog();
    openSerial(RS232, QStringLiteral("1"));
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QCOMPARE(Global::instance()->m_driverID.load(), 1);
    // The settings now differ from the link, which runs on node 1. Anything below that copied a
    // reloaded field into the link would turn the node into 9 or 8.
    setIni({{"/RS232/driverID", "9"}, {"/RS485/driverID", "8"}});

    CommDialog *d = CommDialog::instance();
    QTest::mouseClick(child<QPushButton>("pushButtonRefreshRS232"), Qt::LeftButton);
    // Stands for a port that was plugged in or out. Qt signals are public, so the test can raise
    // it without a real change.
    emit ComChange::instance()->plugSig();
    d->show();
    d->changeLanguage();
    // The field shows the saved 9 while the link still talks to node 1.
    QCOMPARE(child<QLineEdit>("lineEditRS232DriverID")->text(), QStringLiteral("9"));
    QCOMPARE(Global::instance()->m_driverID.load(), 1);
    QCOMPARE(child<QPushButton>("pushButtonOpenRS232")->text(), QStringLiteral("Close"));

    // The open port stays listed even when the system no longer names it.
    qunsetenv(MySerialPort::kExtraPortsVariable);
    // Losing the entry would let the box jump to another port while the link is still open on this
    // one.
    QTest::mouseClick(child<QPushButton>("pushButtonRefreshRS485"), Qt::LeftButton);
    QVERIFY(items(child<QComboBox>("comboBoxRS232Ports")).contains(m_peer->slavePath()));
    QCOMPARE(child<QComboBox>("comboBoxRS232Ports")->currentText(), m_peer->slavePath());

    // Another tab's field is not the open link's.
    QLineEdit *rs485 = child<QLineEdit>("lineEditRS485DriverID");
    // clear() changes the text from the program and the key clicks change it as a user does. Only
    // the second is an edit in the sense of this rule.
    rs485->clear();
    QTest::keyClicks(rs485, QStringLiteral("33"));
    QCOMPARE(Global::instance()->m_driverID.load(), 1);

    // The open link's field: each valid text takes effect, an invalid one is ignored.
    QLineEdit *rs232 = child<QLineEdit>("lineEditRS232DriverID");
    rs232->clear();
    QTest::keyClicks(rs232, QStringLiteral("7"));
    QCOMPARE(Global::instance()->m_driverID.load(), 7);
    // The field now reads 7x, which is no number, so the link stays on 7, the last valid node.
    QTest::keyClicks(rs232, QStringLiteral("x"));
    QCOMPARE(Global::instance()->m_driverID.load(), 7);

    // A language switch keeps what was typed.
    d->changeLanguage();
    QCOMPARE(rs232->text(), QStringLiteral("7x"));
    QCOMPARE(rs485->text(), QStringLiteral("33"));
}

void TstCommDialog::badPort_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("vanished") << "vanished";
    QTest::newRow("not a serial device") << "file";
}

// Two ports that can be chosen but not opened: one that is removed between listing and opening,
// and a plain file that opens but is no terminal. Both must end in one message, a closed engine
// and a dialog ready for another try.
void TstCommDialog::badPort()
{
    QFETCH(QString, kind);
    QFile::remove(kIni);
    QString port;
    if (kind == QLatin1String("file")) {
        port = m_dir->filePath(QStringLiteral("not-a-tty"));
        QFile f(port);
        QVERIFY(f.open(QIODevice::WriteOnly));
        qputenv(MySerialPort::kExtraPortsVariable, port.toLocal8Bit());
    } else {
        // A link of our own to the port, so that no other process can take its name over.
        port = m_dir->filePath(QStringLiteral("ttyGONE"));
        // The link has to exist while the dialog builds its list, otherwise the port could not be
        // selected at all. It is removed further down, just before the button is pressed.
        QVERIFY(QFile::link(m_peer->slavePath(), port));
        qputenv(MySerialPort::kExtraPortsVariable, port.toLocal8Bit());
    }
    freshDialog();
    QComboBox *ports = child<QComboBox>("comboBoxRS232Ports");
    ports->setCurrentText(port);
    // The box ignores an unknown text, so this makes sure that the bad port is really the one to
    // be opened.
    QCOMPARE(ports->currentText(), port);
    if (kind == QLatin1String("vanished"))
        QVERIFY(QFile::remove(port));

    QSignalSpy comm(CommDialog::instance(), &CommDialog::commSignal);
    child<QLineEdit>("lineEditRS232DriverID")->setText(QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>("pushButtonOpenRS232"), Qt::LeftButton);

    QCOMPARE(m_prompt->messages.size(), 1);
    const DialogPromptRecorder::Message m = m_prompt->messages.first();
    QCOMPARE(m.title, QStringLiteral("Tips"));
    QVERIFY(!m.hasParent);
    QVERIFY2(m.text.startsWith(QStringLiteral("Serial open failed!\n")), qPrintable(m.text));
    QVERIFY2(m.text.contains(port), qPrintable(m.text));
    // A failed attempt is announced as well. It leaves the state Offline, whereas a link closed by
    // the user is Closed.
    QCOMPARE(comm.count(), 1);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Offline));
    QVERIFY(!RS232Protocol::instance()->isOpen());
    QCOMPARE(child<QPushButton>("pushButtonOpenRS232")->text(), QStringLiteral("Open"));
    QVERIFY(ports->isEnabled());
    // The link type is saved although the opening failed, but the port and the node ID are not. A
    // port that did not open is thus not offered as the saved choice later.
    QCOMPARE(ini("/sys/connection_type"), QStringLiteral("0"));
    QCOMPARE(ini("/RS232/serial"), QString());
    QCOMPARE(ini("/RS232/driverID"), QString());
}

// Opening RS485 while RS232 is open closes RS232 first and announces both steps.
void TstCommDialog::openSecondLinkClosesFirst()
{
    // Both serial links run over the one RS232Protocol instance and here over the same
    // pseudo-terminal, so the first has to be closed before the second can open.
    freshDialog();
    openSerial(RS232);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QSignalSpy comm(CommDialog::instance(), &CommDialog::commSignal);
    openSerial(RS485, QStringLiteral("5"));
    // One signal for the closing of RS232 and one for the opening of RS485. The spy starts after
    // the first opening, which is not counted.
    QCOMPARE(comm.count(), 2);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QCOMPARE(Global::instance()->m_connectionType.load(), int(RS485));
    QCOMPARE(Global::instance()->m_driverID.load(), 5);
    QCOMPARE(child<QPushButton>("pushButtonOpenRS232")->text(), QStringLiteral("Open"));
    QVERIFY(child<QComboBox>("comboBoxRS232Ports")->isEnabled());
    QCOMPARE(child<QPushButton>("pushButtonOpenRS485")->text(), QStringLiteral("Close"));
    QVERIFY(RS232Protocol::instance()->isOpen());
}

void TstCommDialog::versionReadAgainAfterLinkChange_data()
{
    QTest::addColumn<bool>("lost");
    QTest::newRow("link opened") << false;
    QTest::newRow("link reported lost") << true;
}

// Whatever answers on a link just opened, or opened again after it was lost, may be another
// drive: its version is read before the windows take its replies.
void TstCommDialog::versionReadAgainAfterLinkChange()
{
    QFETCH(bool, lost);
    Global *g = Global::instance();
    freshDialog();
    // Set to true beforehand, because a flag that was already false would prove nothing.
    g->m_versionChecked = true;
    openSerial(RS232);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    if (lost) {
        // Opening has just cleared the flag. It is set again so that the loss of the link must
        // clear it by itself.
        g->m_versionChecked = true;
        // As a download's watchdog reports a drive that no longer answers.
        emit g->sigDisconnected();
        // A lost link is also closed on the serial side and left Offline, so a later press opens
        // it anew.
        QCOMPARE(g->m_connectionState.load(), int(Offline));
        QVERIFY(!RS232Protocol::instance()->isOpen());
    }
    QVERIFY(!g->m_versionChecked);
}

// The main window's connect button opens the saved link with the saved port, rate and
// node ID, and closes it on the next press.
void TstCommDialog::dealConnectUsesSavedChoice()
{
    // All values differ from the defaults of the form: RS485 in place of RS232, 57600 in place of
    // 4800, and node 3. A value that was not read from the settings would be noticed.
    setIni({{"/sys/connection_type", "1"},
            {"/RS485/serial", m_peer->slavePath()},
            {"/RS485/baudrate", "57600"},
            {"/RS485/driverID", "3"}});
    CommDialog *d = freshDialog();
    // Unsaved edits are not what the button opens.
    child<QLineEdit>("lineEditRS485DriverID")->setText(QStringLiteral("99"));
    QSignalSpy comm(d, &CommDialog::commSignal);
    d->dealConnect();
    QCOMPARE(comm.count(), 1);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QCOMPARE(Global::instance()->m_connectionType.load(), int(RS485));
    // The saved 3 counts and not the typed 99, since the typed one was never saved by opening a
    // link.
    QCOMPARE(Global::instance()->m_driverID.load(), 3);
    QCOMPARE(child<QComboBox>("comboBoxRS485Baud")->currentText(), QStringLiteral("57600"));
    QVERIFY(RS232Protocol::instance()->isOpen());
    d->dealConnect();
    QCOMPARE(comm.count(), 2);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Closed));
    QVERIFY(!RS232Protocol::instance()->isOpen());
}

void TstCommDialog::dealConnectWithoutSavedPort_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("named");
    // The last column is what the warning has to contain: the name of the missing port, or a
    // sentence when none was ever saved.
    QTest::newRow("RS232, port unplugged") << int(RS232) << "/dev/ttyUSB-unplugged" << "/dev/ttyUSB-unplugged";
    QTest::newRow("RS485, port unplugged") << int(RS485) << "/dev/ttyUSB-unplugged" << "/dev/ttyUSB-unplugged";
    QTest::newRow("RS232, nothing saved") << int(RS232) << "" << "No serial port has been chosen yet";
}

// The connect button never opens a port the user did not choose: with the saved port
// gone, the first listed port (here the pseudo-terminal) stays closed and the choice stays.
void TstCommDialog::dealConnectWithoutSavedPort()
{
    QFETCH(int, type);
    QFETCH(QString, saved);
    QFETCH(QString, named);
    const QString group = type == RS485 ? QStringLiteral("/RS485/") : QStringLiteral("/RS232/");
    setIni({{"/sys/connection_type", QString::number(type)}, {group + "baudrate", "115200"}, {group + "driverID", "3"}});
    // For the row without a saved port the key is left out altogether, so the dialog meets a
    // missing key and not an empty one.
    if (!saved.isEmpty())
        setIni({{group + "serial", saved}});
    CommDialog *d = freshDialog();
    // The dialog itself shows the first port present.
    QCOMPARE(serialWidgets(type).ports->currentText(), m_peer->slavePath());
    QSignalSpy comm(d, &CommDialog::commSignal);
    d->dealConnect();

    QVERIFY(!RS232Protocol::instance()->isOpen());
    QCOMPARE(m_prompt->messages.size(), 1);
    QCOMPARE(m_prompt->messages.first().title, QStringLiteral("Warning"));
    QVERIFY2(m_prompt->messages.first().text.contains(named), qPrintable(m_prompt->messages.first().text));
    // The saved port must not be replaced by the one the box happens to show. Once the missing
    // adapter is plugged in again, the old choice still works.
    QCOMPARE(ini(group + "serial"), saved);
    QCOMPARE(ini("/sys/connection_type"), QString::number(type));
    // The refusal is announced once and ends in Offline, the same as a port that fails to open.
    QCOMPARE(comm.count(), 1);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Offline));
    QCOMPARE(serialWidgets(type).open->text(), QStringLiteral("Open"));

    // Every later press says the same and opens nothing; the user's own Open does open.
    d->dealConnect();
    QVERIFY(!RS232Protocol::instance()->isOpen());
    QCOMPARE(m_prompt->messages.size(), 2);
    // Choosing the listed port and pressing Open is a decision by the user, so it opens and
    // replaces the saved port.
    openSerial(type);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QCOMPARE(ini(group + "serial"), m_peer->slavePath());
}

void TstCommDialog::unknownTypeConnectsNothing()
{
    // A saved number that stands for no link must not fall back to one of the known links.
    setIni({{"/sys/connection_type", "4"}});
    CommDialog *d = freshDialog();
    QSignalSpy comm(d, &CommDialog::commSignal);
    d->dealConnect();
    QCOMPARE(comm.count(), 0);
    QVERIFY(!RS232Protocol::instance()->isOpen());
    // closeConnection() sets the state to Closed and gives its signal even though nothing was
    // open.
    d->closeConnection();
    QCOMPARE(comm.count(), 1);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Closed));
}

void TstCommDialog::scopeFileClosesAndRefuses()
{
    CommDialog *d = freshDialog();
    openSerial(RS232);
    QSignalSpy comm(d, &CommDialog::commSignal);
    // A scope file and a live link exclude each other: opening the file closes the link and
    // announces it once.
    d->dealScopeFileOpen(true);
    QCOMPARE(comm.count(), 1);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Closed));
    QVERIFY(!RS232Protocol::instance()->isOpen());

    QTest::mouseClick(child<QPushButton>("pushButtonOpenRS232"), Qt::LeftButton);
    QCOMPARE(m_prompt->messages.size(), 1);
    QCOMPARE(m_prompt->messages.first().text, QStringLiteral("Please switch the scope mode to normal!"));
    // The refused press gives a message but no signal, because the connection did not change.
    QCOMPARE(comm.count(), 1);
    QVERIFY(!RS232Protocol::instance()->isOpen());

    // Closing the file lifts the ban, and the same button opens again.
    d->dealScopeFileOpen(false);
    openSerial(RS232);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
}

// The texts come back in the new language; the open link's button still says Close.
void TstCommDialog::languageSwitch()
{
    QTranslator cn;
    QVERIFY(cn.load(QStringLiteral(":/VorinTune3_CN.qm")));
    CommDialog *d = freshDialog();
    openSerial(RS232, QStringLiteral("12"));
    QCoreApplication::installTranslator(&cn);
    // Must follow the installation of the translator, since the texts are looked up at the moment
    // of the call. Afterwards the open tab says Close and the other Open, both in Chinese, so the
    // state is worked out anew and not just translated.
    d->changeLanguage();
    QCOMPARE(child<QPushButton>("pushButtonOpenRS232")->text(), QStringLiteral("关闭"));
    QCOMPARE(child<QPushButton>("pushButtonOpenRS485")->text(), QStringLiteral("打开"));
    QCOMPARE(child<QLabel>("label_8")->text(), QStringLiteral("站号："));
    QCOMPARE(d->windowTitle(), QStringLiteral("设置"));
    QCOMPARE(child<QLineEdit>("lineEditRS232DriverID")->text(), QStringLiteral("12"));
    // The items and what was typed survive the change of the texts, so the link can still be
    // closed and opened with the same values.
    QCOMPARE(child<QComboBox>("comboBoxRS485Protocol")->currentText(), QStringLiteral("RS232"));

    // Closing in the new language works on the translated text.
    QTest::mouseClick(child<QPushButton>("pushButtonOpenRS232"), Qt::LeftButton);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Closed));
    QCOMPARE(child<QPushButton>("pushButtonOpenRS232")->text(), QStringLiteral("打开"));

    // The translator is taken out before the second changeLanguage(), which then finds the English
    // texts again.
    QCoreApplication::removeTranslator(&cn);
    d->changeLanguage();
    QCOMPARE(child<QPushButton>("pushButtonOpenRS232")->text(), QStringLiteral("Open"));
}

// The dialog is made of widgets and gets mouse and key events, so the full application object is
// needed.
QTEST_MAIN(TstCommDialog)
#include "tst_commdialog.moc"
