#pragma once
#include <QStringList>
#include <QWidget>

namespace Ui {
class ReadSettingsWidget;
}
class MyProgressBar;
class QStandardItemModel;
class TransferTable;

// The page "Read Settings from Driver": loads an object list (".cdo"), reads every listed
// object from the drive one after another, shows each value with its result, can show the
// failures only, and saves the values as a parameter set (".cdi").
//
// One object at a time is read: its key goes to the front of poll list A with the cursor
// at the end, so the poll cycle's next turn of list A reads it; the reply (of any poll of
// that object) fills the row, and the key leaves the list again.
class ReadSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    // Read state: a list loaded (or nothing), reading, read finished (or stopped).
    enum ReadState { Loaded = 0, Reading = 1, Finished = 2 };

    explicit ReadSettingsWidget(QWidget *parent = nullptr);
    ~ReadSettingsWidget() override;

    MyProgressBar *progressBar() const;
    QStandardItemModel *model() const;
    QStandardItemModel *failModel() const;
    int readState() const { return m_readState; }
    uint currentOD() const { return m_currentOD; }

public slots:
    void on_pushButtonOpenFile_clicked();
    void on_pushButtonReadFromDriver_clicked();
    void on_pushButtonSave_clicked();
    void on_checkBoxFailOnly_clicked(bool checked);
    void readOD();
    void dealRS232Data(uint od, QString strData, bool isReadSuccess);
    // The link was opened, closed or lost: a read under way ends when the link is not open.
    void dealConnect();
    void changeLanguage();

private:
    // Ends the read: stopped (link gone) or finished after the last row.
    void finishRead(bool stopped);
    void setButtonsEnabled(bool enabled);
    void applyHeaders();

    Ui::ReadSettingsWidget *ui;
    TransferTable *m_table = nullptr;
    QStringList m_lines;
    uint m_currentOD = 0;
    int m_currentRow = 0;
    int m_readState = Loaded;
    // The key this page put at the front of poll list A and has not removed yet.
    bool m_keyInList = false;
    // Rows the last read did not reach (it was stopped); 0 after a whole read.
    int m_notRead = 0;
};
