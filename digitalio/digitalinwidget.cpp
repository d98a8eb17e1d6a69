#include "digitalio/digitalinwidget.h"
#include "ui_digitalinwidget.h"

#include "core/mysubject.h"

namespace {
constexpr int kFormRows = 16;
constexpr uint kPolarity = 0x201001, kSimulate = 0x201002, kRealState = 0x20100A, kInternalState = 0x20100B;

DigitalRows::Config inputRows()
{
    DigitalRows::Config c;
    c.kind = 0;
    c.formRows = kFormRows;
    c.polarityOD = kPolarity;
    c.simulateOD = kSimulate;
    c.states = {{kRealState, QStringLiteral("labelReal_%1")}, {kInternalState, QStringLiteral("labelInternal_%1")}};
    for (uint od = 0x201003; od <= 0x201009; ++od)
        c.functionList.append(od);
    c.watchList = QList<uint>{kSimulate, kPolarity, kRealState, kInternalState} + c.functionList;
    c.clearAllButton = QStringLiteral("pushButtonDeleteInput");
    c.logSelect = true;
    return c;
}

// The form is built before the rows look for its widgets.
Ui::DigitalInWidget *setUpForm(QWidget *page)
{
    auto *form = new Ui::DigitalInWidget;
    form->setupUi(page);
    return form;
}
} // namespace

DigitalInWidget::DigitalInWidget(QWidget *parent)
    : MyWidget(parent), ui(setUpForm(this)), m_rows(this, inputRows())
{
    m_rows.hideUnusedRows();
    m_rows.fitLabelTexts();
    connect(MySubject::instance(), &MySubject::updateData, this, &DigitalInWidget::dealReceiveData);
    m_rows.initConnections();
}

DigitalInWidget::~DigitalInWidget()
{
    delete ui;
}

void DigitalInWidget::changeLanguage()
{
    // retranslateUi empties every function field; the rows are written again from their codes.
    ui->retranslateUi(this);
    m_rows.fitLabelTexts();
    m_rows.refreshFunctionTexts();
}

void DigitalInWidget::showSelectWidget()
{
    m_rows.showSelectFor(sender());
}

void DigitalInWidget::dealReceiveData(uint od, QString strData, bool isReadSuccess)
{
    m_rows.dealReceiveData(od, strData, isReadSuccess);
}

void DigitalInWidget::updateLineEdit(uint od, int data)
{
    m_rows.updateLineEdit(od, data);
}

void DigitalInWidget::dealConnect()
{
    m_rows.linkChanged();
}

void DigitalInWidget::showEvent(QShowEvent *event)
{
    MyWidget::showEvent(event);
    m_rows.registerForReading();
}

void DigitalInWidget::hideEvent(QHideEvent *event)
{
    MyWidget::hideEvent(event);
    m_rows.unregisterFromReading();
}
