#pragma once
#include <QWidget>

namespace Ui {
class WriteSettingsWidget;
}
class CommandReply;
class MyProgressBar;
class QStandardItemModel;
class SupervisionPause;
class TransferTable;

// The page "Write Settings to Driver": loads a parameter set (".cdi"), writes every valid
// row's value to the drive one row at a time and judges each row by the drive's reply to
// that write, shows the progress with the failed share, can show the failures only, and
// offers saving to EEPROM and a reboot.
class WriteSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    // Write state: idle (after a load), writing, finished (or stopped).
    enum WriteState { Idle = 0, Writing = 1, Finished = 2 };

    explicit WriteSettingsWidget(QWidget *parent = nullptr);
    ~WriteSettingsWidget() override;

    MyProgressBar *progressBar() const;
    QStandardItemModel *model() const;
    QStandardItemModel *failModel() const;
    int writeState() const { return m_writeState; }
    uint currentOD() const { return m_currentOD; }
    SupervisionPause *pause() const { return m_pause; }

public slots:
    void changeLanguage();
    void on_pushButtonWrite2Driver_clicked();
    void on_pushButtonSaveEEPROM_clicked();
    void on_pushButtonReboot_clicked();
    void on_pushButtonOpenFile_clicked();
    // Judges the current row by the drive's reply to its write.
    void dealRS232Data(uint od, QString strData, bool isReadSuccess);
    // Writes the current row, or the next valid one; a write the queue refuses fails its
    // row at once. After the last row the run finishes.
    void writeOD();
    void on_checkBoxFailOnly_clicked(bool checked);
    // The link was opened, closed or lost: a write under way ends when the link is not open.
    void dealConnect();
    // A new link dropped queued writes: when the current row's write was among them it was
    // not written, and the run stops (the next link may reach another drive).
    void dealWritesDropped(const QList<uint> &ods);

private:
    void judgeRow(int row, const QString &checkValue, bool ok);
    // Whether the drive's answer to a write of source to od carries the value written.
    static bool sameValue(uint od, const QString &source, const QString &answer);
    void finishWrite(bool stopped);
    void setButtonsEnabled(bool enabled);
    bool isInvalid(int row) const;
    // Asks before a command that may leave the drive silent; queues it and pauses the
    // supervision. reboot: the unit-formula inputs are read again when the pause ends.
    // what names the command when the drive refuses it.
    void sendCommand(const QString &question, const QString &what, uint od, const QString &hexValue, bool reboot);
    void applyHeaders();

    Ui::WriteSettingsWidget *ui;
    TransferTable *m_table = nullptr;
    SupervisionPause *m_pause = nullptr;
    CommandReply *m_reply = nullptr;
    uint m_currentOD = 0;
    int m_currentRow = 0;
    int m_writeState = Idle;
    // Counts the runs: a pass queued for a run that has ended does nothing.
    int m_run = 0;
    bool m_fileLoaded = false;
};
