/*
 * A manual test page for the ControlCAN adapter: it opens and starts the device, sends typed
 * frames and lists traffic in a table. There are three ways to open: pushButton with pushButton_2
 * to pushButton_4 for the single steps, pushButtonOpen for the same steps in one click, and
 * pushButtonOpenNew through openCAN(). They all work on the one CANThread instance, which the CAN
 * engine uses as well. Whether a click opens or closes is decided by the button's own caption, so
 * captions must change together with the device state.
 */
#include "comm/chuangxincantestwidget.h"
#include "ui_chuangxincantestwidget.h"

#include "comm/canthread.h"
#include "core/prompt.h"

#include <QHeaderView>
#include <QTableWidgetItem>
#include <QTime>

namespace {

// Bytes 0x40 and 0x0A become "x| 40 0A ". The cast to quint8 keeps bytes from 0x80 up from turning
// negative, and only the digits are put in upper case, so the leading x stays small.
QString hexBytes(const QByteArray &data)
{
    QString out = QStringLiteral("x| ");
    for (char b : data)
        out += QStringLiteral("%1 ").arg(quint8(b), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString now() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss zzz")); }

const QString kWarning = QStringLiteral("警告");

} // namespace

ChuangxinCanTestWidget::ChuangxinCanTestWidget(QWidget *parent) : QWidget(parent), ui(new Ui_ChuangxinCanTestWidget)
{
    ui->setupUi(this);
    ui->comboBox_3->setCurrentIndex(10);
    const QStringList headers{QStringLiteral("系统时间"), QStringLiteral("时间标识"), QStringLiteral("时间标识(s)"),
                              QStringLiteral("CAN通道"),  QStringLiteral("传输方向"), QStringLiteral("ID号"),
                              QStringLiteral("帧类型"),   QStringLiteral("帧格式"),   QStringLiteral("长度"),
                              QStringLiteral("数据")};
    ui->tableWidget->setColumnCount(headers.size());
    ui->tableWidget->setHorizontalHeaderLabels(headers);
    // One width for each header: the loop below runs over the headers, so a new column needs an
    // entry here too. receivedRow() and sentRow() must deliver their cells in the same column
    // order.
    const int widths[] = {120, 120, 120, 100, 80, 120, 90, 90, 80, 250};
    for (int i = 0; i < headers.size(); ++i)
        ui->tableWidget->setColumnWidth(i, widths[i]);
    ui->tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);

    CANThread *adapter = CANThread::instance();
    connect(adapter, &CANThread::getProtocolData, this, &ChuangxinCanTestWidget::onGetProtocolData);
    connect(adapter, &CANThread::boardInfo, this, &ChuangxinCanTestWidget::onBoardInfo);
    ui->pushButtonOpen->setEnabled(true);
}

ChuangxinCanTestWidget::~ChuangxinCanTestWidget() { delete ui; }

// ---- helpers ------------------------------------------------------------------------------

quint32 ChuangxinCanTestWidget::bitRateFromText(const QString &text)
{
    // The fraction is cut off because the adapter's timing table knows whole numbers only:
    // "33.33Kbps" gives 33 and "500Kbps" gives 500. Text that is no number gives 0, a rate
    // timingFor() refuses.
    if (text.contains(QLatin1String("Kbps"))) {
        QString number = text;
        number.remove(QStringLiteral("Kbps"));
        const int dot = number.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            number.truncate(dot);
        return number.trimmed().toUInt();
    }
    QString number = text;
    number.remove(QStringLiteral("Mbps"));
    return quint32(qMax(0.0, number.toDouble()));
}

// The major number is the low half of the upper byte, the minor number the lower byte as two hex
// digits. 0x0310 becomes "V3.10 ", and the top four bits are dropped.
QString ChuangxinCanTestWidget::versionText(quint16 version)
{
    return QStringLiteral("V%1.%2 ")
        .arg(QString::number((version >> 8) & 0xF, 16).toUpper())
        .arg(version & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Reads hex bytes separated by single spaces: "01 0A ff" gives three bytes. Parts after the eighth
// are ignored, a part that is no hex number counts as 0, and a larger value keeps its low byte, so
// "1FF" gives 0xFF. An empty part counts as 0 too, so empty text yields one zero byte.
QByteArray ChuangxinCanTestWidget::dataFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    QByteArray data;
    for (int i = 0; i < parts.size() && i < 8; ++i)
        data.append(char(parts.at(i).toUInt(nullptr, 16) & 0xFF));
    return data;
}

QStringList ChuangxinCanTestWidget::receivedRow(const VCI_CAN_OBJ &frame, uint channel)
{
    // The time stamp is shown only when the frame marks it as present; otherwise both time cells
    // hold the word for none. A stamp of 12345 appears as 0x00003039 and, after the factor 0.1
    // with the fraction cut off, as 00001234.
    const bool stamped = frame.timeFlag == 1;
    // A remote frame requests data and carries none, so its length cell is fixed to 0x0 and its
    // data cell stays empty whatever the structure holds.
    const bool remote = frame.remoteFlag != 0;
    // The limit keeps the copy inside the frame's 8 data bytes should the reported length be
    // larger.
    const QByteArray data(reinterpret_cast<const char *>(frame.data), qMin<int>(frame.dataLen, 8));
    return {now(),
            stamped ? QStringLiteral("0x") + QStringLiteral("%1").arg(frame.timeStamp, 8, 16, QLatin1Char('0')).toUpper()
                    : QStringLiteral("无"),
            stamped ? QStringLiteral("%1").arg(uint(frame.timeStamp * 0.1), 8, 10, QLatin1Char('0')) : QStringLiteral("无"),
            QStringLiteral("CH%1").arg(channel),
            QStringLiteral("接收"),
            QStringLiteral("0x") + QStringLiteral("%1").arg(frame.id, 8, 16, QLatin1Char('0')).toUpper(),
            remote ? QStringLiteral("远程帧") : QStringLiteral("数据帧"),
            frame.externFlag ? QStringLiteral("扩展帧") : QStringLiteral("标准帧"),
            remote ? QStringLiteral("0x0") : QStringLiteral("0x") + QString::number(frame.dataLen, 16).toUpper(),
            remote ? QString() : hexBytes(data)};
}

QStringList ChuangxinCanTestWidget::sentRow(uint channel, bool remote, bool extended, const QByteArray &data,
                                            bool hideRemoteData) const
{
    // The two send buttons differ here. For a remote frame with 4 typed bytes,
    // on_sendBtn_clicked() lists length 0x0 and no data, while on_pushButtonSendNew_clicked()
    // lists 0x4 and the bytes.
    const bool hide = remote && hideRemoteData;
    return {now(),
            QStringLiteral("无"),
            QStringLiteral("无"),
            QStringLiteral("CH%1").arg(channel),
            QStringLiteral("发送"),
            QStringLiteral("0x") + ui->sendIDEdit->text().toUpper(),
            remote ? QStringLiteral("远程帧") : QStringLiteral("数据帧"),
            extended ? QStringLiteral("扩展帧") : QStringLiteral("标准帧"),
            hide ? QStringLiteral("0x0") : QStringLiteral("0x") + QString::number(data.size(), 16).toUpper(),
            hide ? QString() : hexBytes(data)};
}

quint32 ChuangxinCanTestWidget::bitRate() const { return bitRateFromText(ui->comboBox_3->currentText()); }

bool ChuangxinCanTestWidget::typedId(const QString &standardText, const QString &extendedText, quint32 *id)
{
    *id = ui->sendIDEdit->text().toUInt(nullptr, 16);
    // The format box decides the limit: standard identifiers have 11 bits, extended ones 29. 0x800
    // is therefore refused as standard but accepted as extended. The output is written before the
    // check, so callers must go by the result; text that is no hex number reads as 0 and passes.
    const bool extended = ui->comboBox_6->currentIndex() == 1;
    if (!extended && *id > 0x7FF) {
        Prompt::warning(this, kWarning, standardText);
        return false;
    }
    if (extended && *id > 0x1FFFFFFF) {
        Prompt::warning(this, kWarning, extendedText);
        return false;
    }
    return true;
}

// Brings the controls back to the closed state, then ends the receive loop and closes the device.
// The captions are left to the callers, as each has its own button. wait() blocks the user
// interface until the loop's current receive call returns, and returns at once if the loop never
// ran.
void ChuangxinCanTestWidget::closeAdapter()
{
    setSettingsEnabled(true);
    ui->comboBox_4->setEnabled(true);
    ui->sendBtn->setEnabled(false);
    ui->pushButton_2->setEnabled(false);
    ui->pushButton_3->setEnabled(false);
    ui->pushButton_4->setEnabled(false);
    CANThread *adapter = CANThread::instance();
    adapter->stop();
    adapter->wait(); // the loop must not receive from a closed adapter
    adapter->closeDevice();
}

// Locks the boxes that must not change while the device is open. The channel box, comboBox_4, is
// not among them, since on_sendBtn_clicked() reads it for each frame.
void ChuangxinCanTestWidget::setSettingsEnabled(bool enabled)
{
    ui->comboBox->setEnabled(enabled);
    ui->comboBox_2->setEnabled(enabled);
    ui->comboBox_3->setEnabled(enabled);
}

// ---- slots --------------------------------------------------------------------------------

void ChuangxinCanTestWidget::onBoardInfo(VCI_BOARD_INFO vbi)
{
    ui->label_9->setText(QString::number(vbi.canChannels));
    ui->label_10->setText(versionText(vbi.hardwareVersion));
    ui->label_12->setText(versionText(vbi.libraryVersion));
    ui->label_13->setText(QString::number(vbi.interruptNumber));
}

void ChuangxinCanTestWidget::AddDataToList(QStringList strList)
{
    // While the box is unchecked, rows are dropped, not kept for later.
    if (!ui->checkBox_4->isChecked())
        return;
    QTableWidget *table = ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    for (int col = 0; col < strList.size() && col < table->columnCount(); ++col) {
        auto *item = new QTableWidgetItem(strList.at(col));
        // The last column, the data bytes, keeps the default alignment so that rows of different
        // length line up at the left.
        if (col < strList.size() - 1)
            item->setTextAlignment(Qt::AlignCenter);
        // The table takes ownership of the item.
        table->setItem(row, col, item);
    }
    table->scrollToBottom();
}

void ChuangxinCanTestWidget::onGetProtocolData(VCI_CAN_OBJ *vci, uint dwRel, uint channel)
{
    // vci points at dwRel consecutive frames, all from the same channel; each becomes one row.
    if (!vci)
        return;
    for (uint i = 0; i < dwRel; ++i)
        AddDataToList(receivedRow(vci[i], channel));
}

void ChuangxinCanTestWidget::on_pushButton_clicked()
{
    CANThread *adapter = CANThread::instance();
    // The caption is compared with the same translated text that is set below, so the strings must
    // stay identical in both places.
    if (ui->pushButton->text() == tr("打开设备")) {
        if (!adapter->openDevice(4, quint32(ui->comboBox_2->currentIndex()), bitRate())) {
            Prompt::warning(this, kWarning, QStringLiteral("打开设备失败！"));
            return;
        }
        setSettingsEnabled(false);
        // Only the initialise button is released now. Each step enables the next one, which keeps
        // the order open, initialise, start.
        ui->pushButton_2->setEnabled(true);
        ui->pushButton->setText(tr("关闭设备"));
        return;
    }
    if (ui->pushButton->text() == tr("关闭设备")) {
        ui->pushButton->setText(tr("打开设备"));
        closeAdapter();
    }
}

void ChuangxinCanTestWidget::on_pushButton_2_clicked()
{
    // A failure leaves the button enabled and the device open, so the step can be tried again. On
    // success the adapter also emits boardInfo, which fills the version labels.
    if (!CANThread::instance()->initCAN()) {
        Prompt::warning(this, kWarning, QStringLiteral("CAN初始化失败！"));
        return;
    }
    ui->pushButton_3->setEnabled(true);
    ui->pushButton_2->setEnabled(false);
}

void ChuangxinCanTestWidget::on_pushButton_3_clicked()
{
    CANThread *adapter = CANThread::instance();
    if (!adapter->startCAN()) {
        Prompt::warning(this, kWarning, QStringLiteral("CAN启动失败！"));
        return;
    }
    ui->pushButton_3->setEnabled(false);
    ui->pushButton_4->setEnabled(true);
    ui->sendBtn->setEnabled(true);
    // Needed only for the first start after opening: a reset leaves the loop running, and start()
    // on a running thread does nothing. The loop stays alive because openDevice() has already set
    // the running flag.
    adapter->start(QThread::InheritPriority);
}

void ChuangxinCanTestWidget::on_pushButton_4_clicked()
{
    // Resets the channels but keeps the device open and the receive loop running, so the start
    // button is released again without a new initialisation.
    if (!CANThread::instance()->resetCAN()) {
        Prompt::warning(this, kWarning, QStringLiteral("CAN复位失败！"));
        return;
    }
    ui->pushButton_4->setEnabled(false);
    ui->sendBtn->setEnabled(false);
    ui->pushButton_3->setEnabled(true);
}

void ChuangxinCanTestWidget::on_sendBtn_clicked()
{
    // The identifier is checked first, so a refused one sends nothing and adds no row.
    quint32 id = 0;
    if (!typedId(QStringLiteral("发送失败，标准帧ID范围为0~0x7FF！"), QStringLiteral("发送失败，扩展帧ID范围为0~0x1FFFFFFF！"),
                 &id))
        return;
    const QByteArray data = dataFromText(ui->sendDataEdit->text());
    const uint channel = uint(ui->comboBox_4->currentIndex());
    const bool remote = ui->comboBox_5->currentIndex() == 1;
    const bool extended = ui->comboBox_6->currentIndex() == 1;
    // Everything is passed as an argument, so the adapter's own channel, identifier and flag
    // members stay untouched. dataFromText() never returns more than 8 bytes, so the length fits.
    if (!CANThread::instance()->transmit(channel, id, quint8(remote), quint8(extended),
                                         reinterpret_cast<const quint8 *>(data.constData()), quint8(data.size()))) {
        Prompt::warning(this, kWarning, QStringLiteral("数据发送失败！"));
        return;
    }
    // Listed only after the library has accepted the frame.
    AddDataToList(sentRow(channel, remote, extended, data, true));
}

void ChuangxinCanTestWidget::on_pushButtonOpen_clicked()
{
    CANThread *adapter = CANThread::instance();
    if (ui->pushButtonOpen->text() == QLatin1String("Open")) {
        if (!adapter->openDevice(4, quint32(ui->comboBox_2->currentIndex()), bitRate())) {
            Prompt::warning(this, QStringLiteral("Warning"), QStringLiteral("Failed to open device!"));
            return;
        }
        setSettingsEnabled(false);
        // The device is open from here on, so the caption changes before the remaining steps. If
        // one of them fails, the next click closes the device.
        ui->pushButtonOpen->setText(QStringLiteral("Close"));
        if (!adapter->initCAN()) {
            Prompt::warning(this, QStringLiteral("Warning"), QStringLiteral("Failed to initialize CAN!"));
            return;
        }
        if (!adapter->startCAN()) {
            Prompt::warning(this, QStringLiteral("Warning"), QStringLiteral("Failed to start CAN!"));
            return;
        }
        ui->pushButton_4->setEnabled(true);
        ui->sendBtn->setEnabled(true);
        adapter->start(QThread::InheritPriority);
        return;
    }
    // Reached with any caption other than "Open", including one set by
    // on_pushButtonOpenNew_clicked().
    ui->pushButtonOpen->setText(QStringLiteral("Open"));
    closeAdapter();
}

void ChuangxinCanTestWidget::on_pushButtonOpenNew_clicked()
{
    CANThread *adapter = CANThread::instance();
    if (ui->pushButtonOpenNew->text() == QLatin1String("Open")) {
        // openCAN() takes no arguments and reads these members, so they must be written first. The
        // channel set here is the one the receive loop listens on and sendData() uses.
        adapter->m_devType = 4;
        adapter->m_devIndex = quint32(ui->comboBox_2->currentIndex());
        adapter->m_baudRate = bitRate();
        adapter->m_channel = quint32(ui->comboBox_4->currentIndex());
        if (!adapter->openCAN()) {
            Prompt::warning(this, QStringLiteral("Warning"), QStringLiteral("Failed to open CAN device!"));
            // openCAN() has already closed the device after a failed step, so the controls can
            // stay as they are.
            return;
        }
        setSettingsEnabled(false);
        // All three open buttons act on the same adapter, so each caption has to show that it is
        // open now.
        ui->pushButtonOpenNew->setText(QStringLiteral("Close"));
        ui->pushButtonOpen->setText(QStringLiteral("Close"));
        ui->pushButton->setText(tr("关闭设备"));
        ui->pushButtonSendNew->setEnabled(true);
        return;
    }
    // Ends and joins the receive loop before closing the device, so the controls are released only
    // once the adapter is closed.
    adapter->closeCAN();
    setSettingsEnabled(true);
    ui->comboBox_4->setEnabled(true);
    ui->pushButtonSendNew->setEnabled(false);
    ui->pushButtonOpenNew->setText(QStringLiteral("Open"));
    ui->pushButtonOpen->setText(QStringLiteral("Open"));
    ui->pushButton->setText(tr("打开设备"));
}

void ChuangxinCanTestWidget::on_pushButtonSendNew_clicked()
{
    quint32 id = 0;
    if (!typedId(QStringLiteral("发送失败,标准帧ID范围为0~0x7FF！"), QStringLiteral("发送失败,扩展帧ID范围为0~0x1FFFFFFF！"), &id))
        return;
    CANThread *adapter = CANThread::instance();
    adapter->m_sendId = id;
    // sendData() accepts only the bytes, so the frame kind travels through the adapter's members.
    // The box indexes serve directly as flags: 0 for a data or standard frame, 1 for a remote or
    // extended one.
    adapter->m_remoteFlag = quint8(ui->comboBox_5->currentIndex());
    adapter->m_externFlag = quint8(ui->comboBox_6->currentIndex());
    const QByteArray data = dataFromText(ui->sendDataEdit->text());
    adapter->sendData(data);
    // sendData() returns no result, so the row records the attempt and not a confirmed
    // transmission.
    AddDataToList(sentRow(adapter->m_channel, adapter->m_remoteFlag != 0, adapter->m_externFlag != 0, data, false));
}
