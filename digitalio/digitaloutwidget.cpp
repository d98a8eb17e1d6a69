#include "digitalio/digitaloutwidget.h"
#include "ui_digitaloutwidget.h"

#include "core/mysubject.h"

namespace {
constexpr int kFormRows = 8;
constexpr uint kPolarity = 0x20100D, kSimulate = 0x20100E, kRealState = 0x201014;

DigitalRows::Config outputRows()
{
    DigitalRows::Config c;
    c.kind = 1;
    c.formRows = kFormRows;
    c.polarityOD = kPolarity;
    c.simulateOD = kSimulate;
    c.states = {{kRealState, QStringLiteral("labelReal_%1")}};
    for (uint od = 0x20100F; od <= 0x201013; ++od)
        c.functionList.append(od);
    c.watchList = QList<uint>{kSimulate, kPolarity, kRealState} + c.functionList;
    c.clearAllButton = QStringLiteral("pushButtonDeleteOutput");
    return c;
}

// The form is built before the rows look for its widgets.
Ui::DigitalOutWidget *setUpForm(QWidget *page)
{
    auto *form = new Ui::DigitalOutWidget;
    form->setupUi(page);
    page->setCursor(Qt::ArrowCursor);
    return form;
}
} // namespace

DigitalOutWidget::DigitalOutWidget(QWidget *parent)
    : QWidget(parent), ui(setUpForm(this)), m_rows(this, outputRows())
{
    m_rows.hideUnusedRows();
    m_rows.fitLabelTexts();
    connect(MySubject::instance(), &MySubject::updateData, this, &DigitalOutWidget::dealReceiveData);
    m_rows.initConnections();
}

DigitalOutWidget::~DigitalOutWidget()
{
    delete ui;
}

void DigitalOutWidget::changeLanguage()
{
    // retranslateUi empties every function field; the rows are written again from their codes.
    ui->retranslateUi(this);
    m_rows.fitLabelTexts();
    m_rows.refreshFunctionTexts();
}

void DigitalOutWidget::showSelectWidget()
{
    m_rows.showSelectFor(sender());
}

void DigitalOutWidget::dealReceiveData(uint od, QString strData, bool isReadSuccess)
{
    m_rows.dealReceiveData(od, strData, isReadSuccess);
}

void DigitalOutWidget::updateLineEdit(uint od, int data)
{
    m_rows.updateLineEdit(od, data);
}

void DigitalOutWidget::dealConnect()
{
    m_rows.linkChanged();
}

void DigitalOutWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_rows.registerForReading();
}

void DigitalOutWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_rows.unregisterFromReading();
}
