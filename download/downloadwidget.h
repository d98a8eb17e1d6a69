#pragma once
#include "download/downloadpage.h"
#include "mainwindow/mywidget.h"

#include <QPointer>

class QHBoxLayout;

namespace Ui {
class DownloadWidget;
}

// The "Load Firmware" window: holds the download page of the current link family (RS232,
// RS485 or CAN) and replaces it when a link of another family is opened or closed. A link
// of the same family keeps the page with its log, progress and state.
class DownloadWidget : public MyWidget
{
    Q_OBJECT
public:
    explicit DownloadWidget(QWidget *parent = nullptr);
    ~DownloadWidget() override;

    // The page shown now.
    DownloadPage *page() const { return m_page; }

public slots:
    // Places the page that serves Global's link type, unless it is shown already.
    void setDownloadWidget();
    // The pages follow the language through sigLanguageChanged.
    void changeLanguage() override {}

private:
    Ui::DownloadWidget *ui;
    QHBoxLayout *m_layout = nullptr;
    QPointer<DownloadPage> m_page;
};
