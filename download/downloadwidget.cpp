/*
 * Keeps one download page in the window and matches it to the link type held by Global. The
 * constructor places the first page, and each later commSignal runs the same slot again. That slot
 * maps the link type to a page class and rebuilds only when this differs from the class shown.
 */
#include "download/downloadwidget.h"
#include "ui_downloadwidget.h"

#include "comm/commdialog.h"
#include "core/global.h"
#include "download/candownloadwidget.h"
#include "download/rs232_downloadwidget.h"
#include "download/rs485downloadwidget.h"

#include <QHBoxLayout>

namespace {

// The page class for a link type; any type above the CAN ones gets the RS232 page.
const QMetaObject *pageClassFor(int connectionType)
{
    switch (uint(connectionType)) {
    case RS485:
        return &RS485DownloadWidget::staticMetaObject;
    case PeakCAN:
    case ChuangxinCAN:
    case ZlgCAN:
        return &CANDownloadWidget::staticMetaObject;
    default:
        return &RS232_DownloadWidget::staticMetaObject;
    }
}

} // namespace

DownloadWidget::DownloadWidget(QWidget *parent) : MyWidget(parent), ui(new Ui::DownloadWidget)
{
    ui->setupUi(this);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setDownloadWidget();
    connect(CommDialog::instance(), &CommDialog::commSignal, this, &DownloadWidget::setDownloadWidget);
}

DownloadWidget::~DownloadWidget() { delete ui; }

void DownloadWidget::setDownloadWidget()
{
    const QMetaObject *wanted = pageClassFor(Global::instance()->m_connectionType.load());
    // metaObject() is virtual and yields the page's real class: a change from PeakCAN to ZlgCAN
    // wants CANDownloadWidget both times and returns here.
    if (m_page && m_page->metaObject() == wanted)
        return;
    // takeAt only detaches the item, so page and item are both deleted here; m_page reads null
    // until the new page is set.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    DownloadPage *page = nullptr;
    if (wanted == &RS485DownloadWidget::staticMetaObject)
        page = new RS485DownloadWidget;
    else if (wanted == &CANDownloadWidget::staticMetaObject)
        page = new CANDownloadWidget;
    else
        page = new RS232_DownloadWidget;
    m_page = page;
    m_layout->addWidget(page);
    connect(this, &MyWidget::sigLanguageChanged, page, &MyWidget::changeLanguage);
}
