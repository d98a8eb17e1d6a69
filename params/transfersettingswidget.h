#pragma once
#include <QWidget>

class QTabWidget;
class ReadSettingsWidget;
class WriteSettingsWidget;

// The parameter-set transfer page: tab 0 writes settings to the drive, tab 1 reads them.
class TransferSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    static TransferSettingsWidget *instance();
    explicit TransferSettingsWidget(QWidget *parent = nullptr);

    int currentTabIndex() const;

public slots:
    void setCurrentTabIndex(int index);
    void changeLanguage();

private:
    QTabWidget *m_tabWidget = nullptr;
    WriteSettingsWidget *m_writePage = nullptr;
    ReadSettingsWidget *m_readPage = nullptr;
};
