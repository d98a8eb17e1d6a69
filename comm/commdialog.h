#pragma once
#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class Ui_CommDialog;

// The page on which the user chooses how the PC reaches the drive (RS232, RS485 or CAN
// through a PEAK or a ControlCAN adapter), with port, bit rate and node ID, and opens or
// closes that link. It is the only place where a link is opened. The choice is kept in
// Global and in "./sys/sys.ini"; every opening and closing is announced by commSignal().
class CommDialog : public QDialog
{
    Q_OBJECT
public:
    static CommDialog *instance();
    // Test seam: deletes the instance; the next instance() builds a fresh dialog.
    static void resetInstance();
    ~CommDialog() override;

    // Closes the link of Global's current connection type. Callers set the state first.
    void closeConnection();
    // Title, icon and link selection from the settings.
    void initFromSettings();
    void showCANTab();

    // Valid node-ID ranges by link: CAN 1..127, serial 0..255.
    static int minDriverID(int connectionType);
    static int maxDriverID(int connectionType);

signals:
    void commSignal();

public slots:
    void on_radioButtonRS232_clicked(bool checked);
    void on_radioButtonCAN_clicked(bool checked);
    void on_radioButtonRS485_clicked(bool checked);
    void on_tabWidget_currentChanged(int index);
    void on_pushButtonOpenRS232_clicked();
    void on_pushButtonOpenRS485_clicked();
    void on_comboBoxCANTypes_currentTextChanged(const QString &arg1);
    void on_pushButtonOpenCAN_clicked();
    void updateSerialPort();
    void updateCANPort();
    void dealConnect();
    void dealScopeFileOpen(bool isOpen);
    void dealDisconnect();
    void changeLanguage();
    void peakCanOpenBtn_clicked();
    void chuangxinCanOpenBtn_clicked();
    void dealDriverIDChanged(const QString &driverID);
    void switchMode(bool isDevMode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    explicit CommDialog(QWidget *parent = nullptr);

    // The widgets and settings group of one serial tab.
    struct SerialTab
    {
        int type;
        const char *group;
        QPushButton *openButton;
        QComboBox *ports;
        QComboBox *baud;
        QLineEdit *driverID;
    };
    SerialTab serialTab(int type) const;
    void openCloseSerial(int type);
    // Before the connect button opens a serial link: false (with a warning, and the link
    // Offline) when the port the user saved is not present.
    bool savedSerialPortPresent(int type);
    void fillSerialTab(const SerialTab &tab, const QStringList &names);
    void setCanBoxesEnabled(bool enabled);
    void applyOpenButtonText();
    bool scopeFileRefuses();
    void resetFormulaList();
    // Reads a node-ID field; false (with a message) when the text is no valid ID for the link.
    bool takeDriverID(int connectionType, const QString &text, int *id);
    // After a successful open: resumes a pending firmware download or starts reading.
    void startOnLink(int connectionType);

    Ui_CommDialog *ui;
    bool m_isScopeFileOpen = false;
};
