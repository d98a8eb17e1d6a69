#pragma once
#include "comm/controlcan/controlcan.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

class Ui_ChuangxinCanTestWidget;

// A page for exercising the ControlCAN adapter by hand: open and close it, set up, start
// and reset its channels, send single frames and list them, show the board information.
// Nothing in the program opens it.
class ChuangxinCanTestWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChuangxinCanTestWidget(QWidget *parent = nullptr);
    ~ChuangxinCanTestWidget() override;

    // kbit/s of a bit-rate item; "33.33Kbps", "66.66Kbps" and "83.33Kbps" count by their
    // integer part, the adapter's codes for those rates.
    static quint32 bitRateFromText(const QString &text);
    // "V", major digit, ".", two minor digits, a blank: 0x0105 gives "V1.05 ".
    static QString versionText(quint16 version);
    // Data bytes of a text of hexadecimal parts split at single blanks (empty parts kept,
    // a part that is no number gives 0); at most the first 8 parts.
    static QByteArray dataFromText(const QString &text);
    // The ten cells of a received frame's row.
    static QStringList receivedRow(const VCI_CAN_OBJ &frame, uint channel);

public slots:
    void onBoardInfo(VCI_BOARD_INFO vbi);
    void AddDataToList(QStringList strList);
    void onGetProtocolData(VCI_CAN_OBJ *vci, uint dwRel, uint channel);
    void on_pushButton_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_sendBtn_clicked();
    void on_pushButtonOpen_clicked();
    void on_pushButtonOpenNew_clicked();
    void on_pushButtonSendNew_clicked();

private:
    quint32 bitRate() const;
    // The identifier typed, checked against the frame format; false (with a message) when
    // it is out of range.
    bool typedId(const QString &standardText, const QString &extendedText, quint32 *id);
    // Puts the page back in its closed state, ends the receive loop, waits for it, then
    // closes the adapter.
    void closeAdapter();
    void setSettingsEnabled(bool enabled);
    QStringList sentRow(uint channel, bool remote, bool extended, const QByteArray &data, bool hideRemoteData) const;

    Ui_ChuangxinCanTestWidget *ui;
};
