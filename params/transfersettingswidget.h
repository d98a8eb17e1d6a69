#pragma once
#include <QWidget>

namespace Ui {
class TransferSettingsWidget;
}
class ReadSettingsWidget;
class WriteSettingsWidget;

// The window "Transfer Settings": tab 0 writes a parameter set to the drive, tab 1 reads
// one from it. One instance lives until the program ends.
class TransferSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    static TransferSettingsWidget *instance();
    explicit TransferSettingsWidget(QWidget *parent = nullptr);
    ~TransferSettingsWidget() override;

    int currentTabIndex() const;
    WriteSettingsWidget *writePage() const { return m_writePage; }
    ReadSettingsWidget *readPage() const { return m_readPage; }

public slots:
    void setCurrentTabIndex(int index);
    void changeLanguage();
    // The link was opened or closed (relayed by the main window): a run ends when the link
    // is not open.
    void dealConnect();

private:
    Ui::TransferSettingsWidget *ui;
    WriteSettingsWidget *m_writePage = nullptr;
    ReadSettingsWidget *m_readPage = nullptr;
};
