/*
 * Lets the user choose a serial or CAN link, opens and closes it through CommLink, and keeps
 * Global's connection type, state and node ID in step. The fields are filled from sys.ini; an Open
 * click checks the node ID, closes a link that is still open, opens the new one, calls
 * startOnLink() and then saves the fields. The text of an Open button doubles as state: any text
 * other than the translated "Open" makes a click close the link. commSignal tells listeners of the
 * outcome, so the state in Global has to be set before it is emitted.
 */
#include "comm/commdialog.h"
#include "ui_commdialog.h"

#include "comm/commdialoglink.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/myspinlock.h"
#include "core/prompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QMutex>
#include <QPointer>
#include <QShowEvent>

namespace {

const QString kSysIni = QStringLiteral("./sys/sys.ini");

// Becomes null by itself when the dialog is deleted, so a later instance() builds a new one and a
// second delete does nothing.
QPointer<CommDialog> g_instance;

void deleteInstanceAtExit()
{
    delete g_instance.data();
}

// The text of a node-ID field as unsigned decimal; ok false when it is no number.
// An empty field reads as 0, as a field emptied by missing settings always has.
uint driverIDFromText(const QString &text, bool *ok)
{
    // Blanks around the number are dropped: " 12 " gives 12. A minus sign, letters or a value too
    // big for uint leave ok false.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *ok = true;
        return 0;
    }
    return trimmed.toUInt(ok, 10);
}

bool isCanType(int type)
{
    return type == PeakCAN || type == ChuangxinCAN;
}

// The bit rate of a CAN rate item ("500 KBit/s") in kbit/s.
int canKbit(const QString &baudText)
{
    QString number = baudText;
    // "500 KBit/s" becomes "500" and then 500. If what is left is no plain number, toInt() gives
    // 0.
    number.remove(QStringLiteral(" KBit/s"));
    return number.toInt();
}

} // namespace

CommDialog *CommDialog::instance()
{
    static QMutex s_mutex;
    if (g_instance.isNull()) {
        QMutexLocker locker(&s_mutex);
        if (g_instance.isNull()) {
            g_instance = new CommDialog;
            // Static, so that a dialog built again after resetInstance() does not register the
            // exit routine a second time.
            static bool s_hooked = false;
            if (!s_hooked) {
                // Runs as the application object goes, while widgets may still be deleted.
                qAddPostRoutine(deleteInstanceAtExit);
                s_hooked = true;
            }
        }
    }
    return g_instance.data();
}

// Deleting the dialog clears g_instance, so the next instance() call builds a fresh one from the
// settings. Pointers to the old dialog kept elsewhere are dangling from here on.
void CommDialog::resetInstance()
{
    delete g_instance.data();
}

CommDialog::CommDialog(QWidget *parent) : QDialog(parent), ui(new Ui_CommDialog)
{
    m_isScopeFileOpen = false;
    // setupUi() also connects the on_<object>_<signal> slots by their names, so the handlers for
    // the tab and the adapter type already run while initFromSettings() fills the page.
    ui->setupUi(this);

    initFromSettings();

    connect(ui->pushButtonRefreshRS232, &QPushButton::clicked, this, &CommDialog::updateSerialPort);
    connect(ui->pushButtonRefreshRS485, &QPushButton::clicked, this, &CommDialog::updateSerialPort);
    connect(ui->pushButtonRefreshCAN, &QPushButton::clicked, this, &CommDialog::updateCANPort);
    // Only what the user types retargets a link; refills from the settings do not.
    connect(ui->lineEditCANDriverID, &QLineEdit::textEdited, this, &CommDialog::dealDriverIDChanged);
    connect(ui->lineEditRS232DriverID, &QLineEdit::textEdited, this, &CommDialog::dealDriverIDChanged);
    connect(ui->lineEditRS485DriverID, &QLineEdit::textEdited, this, &CommDialog::dealDriverIDChanged);
    CommLink::connectReceivePaths();
    if (QObject *watcher = CommLink::portWatcher())
        connect(watcher, SIGNAL(plugSig()), this, SLOT(updateSerialPort()));
    connect(Global::instance(), &Global::sigDisconnected, this, &CommDialog::dealDisconnect);

    // An RS485 link always carries the program's own serial frame.
    ui->labelRS485Protocol->setEnabled(false);
    ui->comboBoxRS485Protocol->setEnabled(false);
    ui->comboBoxRS485Protocol->setCurrentIndex(1);
}

CommDialog::~CommDialog()
{
    delete ui;
}

// Serial links take node IDs 0 to 255, CAN links 1 to 127. As an empty field reads as 0, it passes
// on a serial tab and is refused on the CAN tab.
int CommDialog::minDriverID(int connectionType)
{
    return isCanType(connectionType) ? 1 : 0;
}

int CommDialog::maxDriverID(int connectionType)
{
    return isCanType(connectionType) ? 127 : 255;
}

// ---- selection ----------------------------------------------------------------------

void CommDialog::initFromSettings()
{
    setCursor(Qt::ArrowCursor);
    setWindowTitle(tr("Setting"));
    setWindowIcon(QIcon(QStringLiteral(":/Pictures/rezadidiv.ico")));

    Global *g = Global::instance();
    bool ok = false;
    // A missing or non-decimal entry falls back to RS232.
    uint type = MyIniFile::readValue(kSysIni, QStringLiteral("/sys/connection_type")).toUInt(&ok, 10);
    if (!ok)
        type = RS232;
    // An open link keeps its type: only an Open click changes the link in use.
    if (g->m_connectionState != Opened)
        g->m_connectionType = int(type);
    else
        type = uint(g->m_connectionType.load());

    switch (type) {
    case RS232:
        ui->radioButtonRS232->setChecked(true);
        ui->tabWidget->setCurrentWidget(ui->tab232);
        break;
    case RS485:
        ui->radioButtonRS485->setChecked(true);
        ui->tabWidget->setCurrentWidget(ui->tab485);
        break;
    case PeakCAN:
        ui->radioButtonCAN->setChecked(true);
        ui->tabWidget->setCurrentWidget(ui->tabCAN);
        ui->comboBoxCANTypes->setCurrentText(QStringLiteral("peakCAN"));
        break;
    case ChuangxinCAN:
        ui->radioButtonCAN->setChecked(true);
        ui->tabWidget->setCurrentWidget(ui->tabCAN);
        ui->comboBoxCANTypes->setCurrentText(QStringLiteral("chuangxinCAN"));
        break;
    default:
        break;
    }
    applyOpenButtonText();
    updateSerialPort();
}

// The Open button of the link of Global's connection type reads "Close" while that link
// is open.
void CommDialog::applyOpenButtonText()
{
    // RS232 and RS485 share one serial port in CommLink, so serialIsOpen() alone does not tell
    // which button to mark; Global's type does. The buttons of the other tabs are left alone.
    switch (Global::instance()->m_connectionType) {
    case RS232:
        ui->pushButtonOpenRS232->setText(CommLink::serialIsOpen() ? tr("Close") : tr("Open"));
        break;
    case RS485:
        ui->pushButtonOpenRS485->setText(CommLink::serialIsOpen() ? tr("Close") : tr("Open"));
        break;
    case PeakCAN:
        ui->pushButtonOpenCAN->setText(CommLink::peakIsOpen() ? tr("Close") : tr("Open"));
        break;
    case ChuangxinCAN:
        ui->pushButtonOpenCAN->setText(CommLink::controlCanRunning() ? tr("Close") : tr("Open"));
        break;
    default:
        break;
    }
}

void CommDialog::showCANTab()
{
    ui->tabWidget->setCurrentWidget(ui->tabCAN);
}

void CommDialog::showEvent(QShowEvent *event)
{
    // The fields are read again each time the dialog is shown, so a node ID that was typed but not
    // saved by a successful open gives way to the one in the settings.
    initFromSettings();
    updateSerialPort();
    updateCANPort();
    QDialog::showEvent(event);
}

// setChecked() does not emit clicked, so the radio updates in on_tabWidget_currentChanged() do not
// call back into a tab change.
void CommDialog::on_radioButtonRS232_clicked(bool checked)
{
    if (checked)
        ui->tabWidget->setCurrentWidget(ui->tab232);
}

void CommDialog::on_radioButtonCAN_clicked(bool checked)
{
    if (checked)
        showCANTab();
}

void CommDialog::on_radioButtonRS485_clicked(bool checked)
{
    if (checked)
        ui->tabWidget->setCurrentWidget(ui->tab485);
}

void CommDialog::on_tabWidget_currentChanged(int index)
{
    // Pages are matched by widget, so the order of the tabs is free. For index -1 widget() returns
    // null and all three buttons end unchecked.
    QWidget *page = ui->tabWidget->widget(index);
    const struct
    {
        QWidget *tab;
        QRadioButton *radio;
    } pairs[] = {{ui->tab232, ui->radioButtonRS232},
                 {ui->tab485, ui->radioButtonRS485},
                 {ui->tabCAN, ui->radioButtonCAN}};
    for (const auto &p : pairs) {
        // Exclusive radio buttons cannot be unchecked one by one.
        p.radio->setAutoExclusive(false);
        p.radio->setChecked(p.tab == page);
        p.radio->setAutoExclusive(true);
    }
}

// ---- port lists ---------------------------------------------------------------------

CommDialog::SerialTab CommDialog::serialTab(int type) const
{
    // Any type but RS485 gets the RS232 widgets. The group name is also the section of sys.ini in
    // which the tab is saved.
    if (type == RS485)
        return {RS485, "RS485", ui->pushButtonOpenRS485, ui->comboBoxRS485Ports, ui->comboBoxRS485Baud,
                ui->lineEditRS485DriverID};
    return {RS232, "RS232", ui->pushButtonOpenRS232, ui->comboBoxRS232Ports, ui->comboBoxRS232Baud,
            ui->lineEditRS232DriverID};
}

void CommDialog::fillSerialTab(const SerialTab &tab, const QStringList &names)
{
    // For RS232 the keys become "/RS232/serial", "/RS232/driverID" and "/RS232/baudrate".
    const QString group = QLatin1Char('/') + QLatin1String(tab.group) + QLatin1Char('/');
    const QString savedPort = MyIniFile::readValue(kSysIni, group + QStringLiteral("serial"));
    tab.ports->clear();
    tab.ports->addItems(names);
    // If the saved port is not listed, the box stays on its first item, which may be another
    // device. savedSerialPortPresent() therefore looks up the saved name and not the current item.
    const int index = names.indexOf(savedPort);
    if (index >= 0)
        tab.ports->setCurrentIndex(index);
    // setText does not count as an edit: the node ID of an open link stays.
    tab.driverID->setText(MyIniFile::readValue(kSysIni, group + QStringLiteral("driverID")));
    const QString savedBaud = MyIniFile::readValue(kSysIni, group + QStringLiteral("baudrate"));
    if (!savedBaud.isEmpty()) {
        const int baudIndex = tab.baud->findText(savedBaud);
        if (baudIndex >= 0)
            tab.baud->setCurrentIndex(baudIndex);
    }
}

void CommDialog::updateSerialPort()
{
    QStringList names = CommLink::serialPortNames();
    // The port of an open link stays selectable even when the system no longer lists it.
    const QString openPort = CommLink::serialOpenPortName();
    if (!openPort.isEmpty() && !names.contains(openPort))
        names.append(openPort);
    // Both tabs offer the same ports, then each selects its own saved one. plugSig() also lands
    // here, so a port picked but not yet opened is dropped in favour of the saved one or the
    // first.
    fillSerialTab(serialTab(RS232), names);
    fillSerialTab(serialTab(RS485), names);
}

void CommDialog::updateCANPort()
{
    const QString type = ui->comboBoxCANTypes->currentText();
    if (type == QLatin1String("peakCAN")) {
        const QStringList found = CommLink::peakScan();
        const QString saved = MyIniFile::readValue(kSysIni, QStringLiteral("/peakCAN/port"));
        ui->comboBoxCANPorts->clear();
        ui->comboBoxCANPorts->addItems(found);
        // The saved port is selected if the scan lists it. If the scan finds nothing while the
        // link is open, the saved name is added so that the box still names a port.
        const int index = found.indexOf(saved);
        if (index >= 0)
            ui->comboBoxCANPorts->setCurrentIndex(index);
        else if (CommLink::peakIsOpen() && found.isEmpty())
            ui->comboBoxCANPorts->addItem(saved);
        ui->lineEditCANDriverID->setText(MyIniFile::readValue(kSysIni, QStringLiteral("/peakCAN/driverID")));
    } else if (type == QLatin1String("chuangxinCAN")) {
        ui->comboBoxCANPorts->clear();
        // The order counts: the index of the chosen item goes to controlCanOpen(), 0 for "CAN 1"
        // and 1 for "CAN 2".
        ui->comboBoxCANPorts->addItems({QStringLiteral("CAN 1"), QStringLiteral("CAN 2")});
        const int index =
            ui->comboBoxCANPorts->findText(MyIniFile::readValue(kSysIni, QStringLiteral("/chuangxinCAN/port")));
        if (index >= 0)
            ui->comboBoxCANPorts->setCurrentIndex(index);
        ui->lineEditCANDriverID->setText(
            MyIniFile::readValue(kSysIni, QStringLiteral("/chuangxinCAN/driverID")));
    }
    // Both adapter types share this one saved bit rate. A rate that is not in the list leaves the
    // current choice as it is.
    const QString baud = MyIniFile::readValue(kSysIni, QStringLiteral("/CAN/baudRate"));
    if (!baud.isEmpty()) {
        const int index = ui->comboBoxCANBauds->findText(baud);
        if (index >= 0)
            ui->comboBoxCANBauds->setCurrentIndex(index);
    }
}

void CommDialog::on_comboBoxCANTypes_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
    updateCANPort();
}

// ---- node ID ------------------------------------------------------------------------

bool CommDialog::takeDriverID(int connectionType, const QString &text, int *id)
{
    // *id is written only when the text passes. "200" is taken for a serial link and refused for
    // CAN with a message that names the range 1 to 127.
    bool ok = false;
    const uint value = driverIDFromText(text, &ok);
    const int lo = minDriverID(connectionType);
    const int hi = maxDriverID(connectionType);
    if (!ok || value < uint(lo) || value > uint(hi)) {
        Prompt::warning(nullptr, tr("Tips"),
                        tr("The node ID \"%1\" is not valid: enter a number from %2 to %3!")
                            .arg(text)
                            .arg(lo)
                            .arg(hi));
        return false;
    }
    *id = int(value);
    return true;
}

void CommDialog::dealDriverIDChanged(const QString &driverID)
{
    // Only the field of the link in use sets the node ID; the next request goes there.
    const int type = Global::instance()->m_connectionType;
    // This slot has to be reached through a signal: sender() is what tells the three fields apart.
    QObject *field = sender();
    const bool ownField = (type == RS232 && field == ui->lineEditRS232DriverID)
                          || (type == RS485 && field == ui->lineEditRS485DriverID)
                          || (isCanType(type) && field == ui->lineEditCANDriverID);
    if (!ownField)
        return;
    // Typing 128 while the type is a CAN one stores 1, then 12, and keeps 12, as 128 is above 127.
    // Clearing the field of a serial link stores 0.
    bool ok = false;
    const uint value = driverIDFromText(driverID, &ok);
    // Half-typed or out-of-range text leaves the node ID as it was.
    if (!ok || value < uint(minDriverID(type)) || value > uint(maxDriverID(type)))
        return;
    Global::instance()->m_driverID = int(value);
}

// ---- open and close -----------------------------------------------------------------

bool CommDialog::scopeFileRefuses()
{
    // While a link is open the click passes, because it may be the one that closes it:
    // dealScopeFileOpen() closes the link with the flag already set.
    if (m_isScopeFileOpen && Global::instance()->m_connectionState != Opened) {
        Prompt::warning(nullptr, tr("Tips"), tr("Please switch the scope mode to normal!"));
        return true;
    }
    return false;
}

void CommDialog::resetFormulaList()
{
    Global *g = Global::instance();
    // Held for the whole copy and released when the function returns, so keep slow work out of
    // this scope.
    MySpinLockGuard guard(&g->m_spinLock);
    g->m_formulaODList = g->m_formulaReadList;
}

void CommDialog::on_pushButtonOpenRS232_clicked()
{
    openCloseSerial(RS232);
}

void CommDialog::on_pushButtonOpenRS485_clicked()
{
    openCloseSerial(RS485);
}

void CommDialog::openCloseSerial(int type)
{
    const SerialTab tab = serialTab(type);
    Global *g = Global::instance();
    if (scopeFileRefuses())
        return;
    // Decided from this tab's button and not from m_connectionState: with RS232 open, a click on
    // the RS485 button still means open, and the RS232 link is closed further down.
    const bool closing = tab.openButton->text() != tr("Open");
    int driverID = 0;
    // Checked before anything changes, so a refused node ID leaves an open link, the formula list
    // and the settings as they are.
    if (!closing && !takeDriverID(type, tab.driverID->text(), &driverID))
        return;

    resetFormulaList();
    // Saved even if the open then fails, so the next time the dialog is shown without an open link
    // it comes back to this tab.
    MyIniFile::writeValue(kSysIni, QStringLiteral("/sys/connection_type"), QString::number(type));

    if (closing) {
        tab.openButton->setText(tr("Open"));
        tab.ports->setEnabled(true);
        tab.baud->setEnabled(true);
        CommLink::serialClose();
        g->stopConnectCheck();
        g->m_connectionState = Closed;
        emit commSignal();
        return;
    }

    // closeConnection() goes by m_connectionType, so it has to run while that still holds the old
    // link's type. The state is set first because closeConnection() emits commSignal.
    if (g->m_connectionState == Opened) {
        g->m_connectionState = Closed;
        closeConnection();
    }
    g->m_connectionType = type;
    const QString portName = tab.ports->currentText();
    const QString baudText = tab.baud->currentText();
    g->m_driverID = driverID;

    QString error;
    if (!CommLink::serialOpen(portName, baudText.toInt(), &error)) {
        QString text = tr("Serial open failed!");
        if (portName.isEmpty())
            text += QLatin1Char('\n') + tr("No serial port is selected.");
        else
            text += QLatin1Char('\n') + portName + QStringLiteral(": ") + error;
        Prompt::warning(nullptr, tr("Tips"), text);
        // After a failed open the type and node ID in Global are those of the attempt, while the
        // button still reads "Open" and the saved port is untouched.
        g->m_connectionState = Offline;
        emit commSignal();
        return;
    }

    CommLink::resetEngineBuffers(type);
    g->m_connectionState = Opened;
    tab.openButton->setText(tr("Close"));
    tab.ports->setEnabled(false);
    tab.baud->setEnabled(false);
    g->m_versionChecked = false;

    startOnLink(type);

    // Written only after a successful open, so the section keeps the last port that could be
    // opened; dealConnect() reconnects to that one.
    const QString group = QLatin1Char('/') + QLatin1String(tab.group) + QLatin1Char('/');
    MyIniFile::writeValue(kSysIni, group + QStringLiteral("serial"), portName);
    MyIniFile::writeValue(kSysIni, group + QStringLiteral("baudrate"), baudText);
    MyIniFile::writeValue(kSysIni, group + QStringLiteral("driverID"), tab.driverID->text());
    emit commSignal();
}

void CommDialog::on_pushButtonOpenCAN_clicked()
{
    if (scopeFileRefuses())
        return;
    const QString type = ui->comboBoxCANTypes->currentText();
    const bool closing = ui->pushButtonOpenCAN->text() != tr("Open");
    int driverID = 0;
    // PeakCAN stands for both adapter types here, as they share one range. The call serves as a
    // check: the open functions read the field again.
    if (!closing && !takeDriverID(PeakCAN, ui->lineEditCANDriverID->text(), &driverID))
        return;
    resetFormulaList();
    if (type == QLatin1String("peakCAN"))
        peakCanOpenBtn_clicked();
    else if (type == QLatin1String("chuangxinCAN"))
        chuangxinCanOpenBtn_clicked();
    // Emitted here for open, close and failure alike, since neither of the two functions emits it
    // for its own result.
    emit commSignal();
}

void CommDialog::setCanBoxesEnabled(bool enabled)
{
    // The adapter type is locked while the link is open because the next click picks the adapter
    // to close by this box.
    ui->comboBoxCANTypes->setEnabled(enabled);
    ui->comboBoxCANPorts->setEnabled(enabled);
    ui->comboBoxCANBauds->setEnabled(enabled);
}

void CommDialog::peakCanOpenBtn_clicked()
{
    Global *g = Global::instance();
    // initFromSettings() reads this back as a number and compares it with PeakCAN, so the literal
    // and the enum value have to agree.
    MyIniFile::writeValue(kSysIni, QStringLiteral("/sys/connection_type"), QStringLiteral("2"));
    MyIniFile::writeValue(kSysIni, QStringLiteral("/CAN/type"), QStringLiteral("2"));

    if (ui->pushButtonOpenCAN->text() != tr("Open")) {
        CommLink::peakClose();
        ui->pushButtonOpenCAN->setText(tr("Open"));
        setCanBoxesEnabled(true);
        g->stopConnectCheck();
        g->m_connectionState = Closed;
        return;
    }
    if (g->m_connectionState == Opened) {
        g->m_connectionState = Closed;
        closeConnection();
    }
    g->m_connectionType = PeakCAN;
    const QString port = ui->comboBoxCANPorts->currentText();
    const QString baudText = ui->comboBoxCANBauds->currentText();
    QString error;
    // The rate goes in as bit/s: "500 KBit/s" gives 500 and then 500000.
    if (!CommLink::peakOpen(port, canKbit(baudText) * 1000, &error)) {
        Prompt::warning(this, tr("Tips"), tr("Connection failed, please check device!") + QLatin1Char('\n') + error);
        g->m_connectionState = Offline;
        return;
    }
    bool ok = false;
    // ok is not looked at, as on_pushButtonOpenCAN_clicked() has already checked this text. The
    // node ID has to be in place before startOnLink(), which may send a request.
    g->m_driverID = int(driverIDFromText(ui->lineEditCANDriverID->text(), &ok));
    CommLink::resetEngineBuffers(PeakCAN);
    g->m_connectionState = Opened;
    ui->pushButtonOpenCAN->setText(tr("Close"));
    setCanBoxesEnabled(false);
    qDebug() << "connect device success";
    g->m_versionChecked = false;
    startOnLink(PeakCAN);
    MyIniFile::writeValue(kSysIni, QStringLiteral("/peakCAN/port"), port);
    MyIniFile::writeValue(kSysIni, QStringLiteral("/CAN/baudRate"), baudText);
    MyIniFile::writeValue(kSysIni, QStringLiteral("/peakCAN/driverID"), ui->lineEditCANDriverID->text());
}

void CommDialog::chuangxinCanOpenBtn_clicked()
{
    Global *g = Global::instance();
    MyIniFile::writeValue(kSysIni, QStringLiteral("/sys/connection_type"), QStringLiteral("3"));
    MyIniFile::writeValue(kSysIni, QStringLiteral("/CAN/type"), QStringLiteral("3"));

    if (ui->pushButtonOpenCAN->text() != tr("Open")) {
        CommLink::controlCanClose();
        ui->pushButtonOpenCAN->setText(tr("Open"));
        setCanBoxesEnabled(true);
        g->stopConnectCheck();
        g->m_connectionState = Closed;
        // Stopped explicitly if it still reports running after the close; otherwise
        // applyOpenButtonText() would go on showing "Close".
        if (CommLink::controlCanRunning())
            CommLink::controlCanStop();
        return;
    }
    if (g->m_connectionState == Opened) {
        g->m_connectionState = Closed;
        closeConnection();
    }
    g->m_connectionType = ChuangxinCAN;
    const QString port = ui->comboBoxCANPorts->currentText();
    const QString baudText = ui->comboBoxCANBauds->currentText();
    bool ok = false;
    // Set before the open, unlike in peakCanOpenBtn_clicked(), so a failed attempt also changes
    // the node ID in Global.
    g->m_driverID = int(driverIDFromText(ui->lineEditCANDriverID->text(), &ok));
    QString error;
    // The rate goes in as kbit/s here, 500 and not 500000, and the last number is the index of the
    // port box.
    if (!CommLink::controlCanOpen(4, 0, canKbit(baudText), ui->comboBoxCANPorts->currentIndex(), &error)) {
        Prompt::warning(this, tr("Tips"), tr("Connection failed, please check device!") + QLatin1Char('\n') + error);
        g->m_connectionState = Offline;
        return;
    }
    CommLink::resetEngineBuffers(ChuangxinCAN);
    g->m_connectionState = Opened;
    ui->pushButtonOpenCAN->setText(tr("Close"));
    setCanBoxesEnabled(false);
    qDebug() << "connect device success";
    g->m_versionChecked = false;
    startOnLink(ChuangxinCAN);
    MyIniFile::writeValue(kSysIni, QStringLiteral("/chuangxinCAN/port"), port);
    MyIniFile::writeValue(kSysIni, QStringLiteral("/CAN/baudRate"), baudText);
    MyIniFile::writeValue(kSysIni, QStringLiteral("/chuangxinCAN/driverID"), ui->lineEditCANDriverID->text());
}

void CommDialog::startOnLink(int connectionType)
{
    Global *g = Global::instance();
    // Perhaps another drive: nothing read or written before is a base for its writes.
    g->beginLinkSession();
    // A download that waits for this kind of link goes on from here, and the normal reading at the
    // end is skipped. The callers have set type, state and node ID by now.
    if (g->m_protocolMode == DownloadMode && CommLink::downloadPending(connectionType)) {
        if (connectionType == RS232) {
            CommLink::resumeRS232Download();
        } else {
            // RS485 and both CAN types go on with a single request, sent with the connect check
            // stopped; RS232 has a resume call of its own.
            g->stopConnectCheck();
            CommLink::sendRequest(connectionType, 0x1F5601, 0x40, 0);
        }
        return;
    }
    // No download waits for this link (none was armed, it was armed for a link of another
    // family, or it is over): download mode ends as a Stop ends it, and the link reads.
    CommLink::abandonDownload();
    g->updateFormulaODValue();
}

// Leaves m_connectionState alone. The callers set it first, to Closed when another link takes over
// and to Offline in dealDisconnect(), so that listeners of commSignal read the right one.
void CommDialog::closeConnection()
{
    Global *g = Global::instance();
    g->stopConnectCheck();
    switch (g->m_connectionType) {
    case RS232:
    case RS485: {
        const SerialTab tab = serialTab(g->m_connectionType);
        tab.openButton->setText(tr("Open"));
        tab.ports->setEnabled(true);
        tab.baud->setEnabled(true);
        CommLink::serialClose();
        break;
    }
    case PeakCAN:
        CommLink::peakClose();
        ui->pushButtonOpenCAN->setText(tr("Open"));
        setCanBoxesEnabled(true);
        break;
    case ChuangxinCAN:
        CommLink::controlCanClose();
        ui->pushButtonOpenCAN->setText(tr("Open"));
        setCanBoxesEnabled(true);
        if (CommLink::controlCanRunning())
            CommLink::controlCanStop();
        break;
    default:
        break;
    }
    emit commSignal();
}

void CommDialog::dealDisconnect()
{
    // The drive found when the link is back may be another one: its version is read again.
    Global::instance()->m_versionChecked = false;
    Global::instance()->m_connectionState = Offline;
    closeConnection();
}

bool CommDialog::savedSerialPortPresent(int type)
{
    const SerialTab tab = serialTab(type);
    // Closing needs no port; an open link's port is always listed.
    if (tab.openButton->text() != tr("Open"))
        return true;
    const QString group = QLatin1Char('/') + QLatin1String(tab.group) + QLatin1Char('/');
    // The exact name is looked up: with "ttyUSB1" saved and just "ttyUSB0" listed, findText()
    // gives -1 and the user is warned.
    const QString saved = MyIniFile::readValue(kSysIni, group + QStringLiteral("serial"));
    if (!saved.isEmpty() && tab.ports->findText(saved) >= 0)
        return true;
    // The first listed port is some other device: nothing is opened and the user's
    // choice stays. Like a failed open, the link reads Offline and the Setting window
    // comes up, where a port can be chosen.
    const QString text = saved.isEmpty()
                             ? tr("No serial port has been chosen yet. Choose one in the Setting window and press Open.")
                             : tr("The serial port %1 is not present. Check the cable, or choose another port in the "
                                  "Setting window.")
                                   .arg(saved);
    Prompt::warning(nullptr, tr("Warning"), text);
    Global::instance()->m_connectionState = Offline;
    emit commSignal();
    return false;
}

void CommDialog::dealConnect()
{
    // Acts like a click on the Open button of the current type, so it closes a link that is open
    // and opens one that is not. The lists are refreshed first, so a saved port plugged in
    // meanwhile can be selected. The presence check applies to the serial types; the CAN types go
    // straight to the click.
    switch (Global::instance()->m_connectionType) {
    case RS232:
        updateSerialPort();
        if (savedSerialPortPresent(RS232))
            on_pushButtonOpenRS232_clicked();
        break;
    case RS485:
        updateSerialPort();
        if (savedSerialPortPresent(RS485))
            on_pushButtonOpenRS485_clicked();
        break;
    case PeakCAN:
    case ChuangxinCAN:
        updateCANPort();
        on_pushButtonOpenCAN_clicked();
        break;
    default:
        break;
    }
}

void CommDialog::dealScopeFileOpen(bool isOpen)
{
    // Set before the close below; from then on scopeFileRefuses() blocks opening until this is
    // called with false.
    m_isScopeFileOpen = isOpen;
    // dealConnect() toggles, hence the test: with no link open it would try to open one.
    if (isOpen && Global::instance()->m_connectionState == Opened)
        dealConnect();
}

void CommDialog::changeLanguage()
{
    // The form's texts come back in the new language; the typed node IDs stay.
    const QString id232 = ui->lineEditRS232DriverID->text();
    const QString id485 = ui->lineEditRS485DriverID->text();
    const QString idCan = ui->lineEditCANDriverID->text();
    ui->retranslateUi(this);
    setWindowTitle(tr("Setting"));
    ui->lineEditRS232DriverID->setText(id232);
    ui->lineEditRS485DriverID->setText(id485);
    ui->lineEditCANDriverID->setText(idCan);
    // retranslateUi() puts the form's own button texts back. A click reads the button to tell open
    // from close, so an open link needs its "Close" again.
    applyOpenButtonText();
}

void CommDialog::switchMode(bool isDevMode)
{
    Q_UNUSED(isDevMode)
}
