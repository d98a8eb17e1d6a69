/*
 * Lets the user tick functions in a two-column table of check boxes and names, then turns the
 * ticks into one code and queues its write. setFunctionList must run before the user can press OK,
 * since it sets the target object, the rows and the starting ticks that OK compares against. The
 * check box texts carry the codes: OK parses them back instead of consulting the table again.
 */
#include "digitalio/selectdialog.h"
#include "ui_selectdialog.h"

#include "core/dataconvert.h"
#include "core/prompt.h"
#include "digitalio/digitalrows.h"
#include "digitalio/functioncodes.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QStandardItemModel>

namespace {
constexpr int kRowHeight = 25;
constexpr int kCodeColumnWidth = 60;
} // namespace

SelectDialog::SelectDialog(QWidget *parent) : QDialog(parent), ui(new Ui::SelectDialog)
{
    // setupUi wires the three slots by name; one click in the view toggles a box once.
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    initTable();
}

SelectDialog::~SelectDialog()
{
    // The form object is no QObject child and needs its own delete; the widgets it points to
    // belong to the dialog.
    delete ui;
}

void SelectDialog::initTable()
{
    QTableView *view = ui->tableView;
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->setFont(QFont(QStringLiteral("Microsoft Yahei"), 10));
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({tr("ID"), tr("Item")});
    view->setModel(m_model);
    // A single section's mode can be set only once that section exists, so this follows setModel;
    // the name column keeps stretching.
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    view->setColumnWidth(0, kCodeColumnWidth);
    setStyleSheet(QStringLiteral("border:1px solid black; background-color: rgb(240, 240, 240);"));
}

void SelectDialog::setFunctionList(uint od, int kind, QStringList selectedNames)
{
    m_od = od;
    const FunctionCodes::Table table = FunctionCodes::tableOf(kind);
    m_model->setRowCount(table.names.size());
    for (int r = 0; r < table.names.size(); ++r) {
        const QString &name = table.names.at(r);
        ui->tableView->setRowHeight(r, kRowHeight);
        auto *box = new QCheckBox(FunctionCodes::codeText(table.codes.value(name, 0)));
        box->setStyleSheet(QStringLiteral(" border-width: 0px; font: 11pt 'Microsoft Yahei'"));
        box->setChecked(selectedNames.contains(name));
        // The view takes ownership of the box, as the model does of the item.
        ui->tableView->setIndexWidget(m_model->index(r, 0), box);
        auto *item = new QStandardItem(name);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_model->setItem(r, 1, item);
    }
    m_initialTicks = ticks();
}

QCheckBox *SelectDialog::checkBoxAt(int row) const
{
    return qobject_cast<QCheckBox *>(ui->tableView->indexWidget(m_model->index(row, 0)));
}

int SelectDialog::rowCount() const
{
    return m_model->rowCount();
}

QVector<bool> SelectDialog::ticks() const
{
    QVector<bool> out;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QCheckBox *box = checkBoxAt(r);
        // A row without a box counts as unticked, so the result has one entry per row.
        out.append(box && box->isChecked());
    }
    return out;
}

void SelectDialog::on_tableView_clicked(QModelIndex index)
{
    // The box in column 0 toggles itself; only a click on the name is handled here.
    if (index.column() != 1)
        return;
    if (QCheckBox *box = checkBoxAt(index.row()))
        box->setChecked(!box->isChecked());
}

void SelectDialog::on_pushButtonOK_clicked()
{
    // With 0x0009 on the line and only 0x0001 in the table, one box starts ticked; composing it
    // would drop bit 3.
    const QVector<bool> now = ticks();
    // The ticks as they came: the line keeps its code, also bits no entry names.
    if (now == m_initialTicks) {
        close();
        return;
    }
    QList<int> codes;
    for (int r = 0; r < now.size(); ++r) {
        if (now.at(r))
            codes.append(DataConvert::hexToInt(checkBoxAt(r)->text()));
    }
    int code = 0;
    // On a clash nothing is written and the dialog stays open with its ticks, so the choice can be
    // corrected.
    if (!FunctionCodes::compose(codes, &code)) {
        Prompt::warning(nullptr, tr("Tips"), tr("Can't configure like this!"), QMessageBox::Ok);
        return;
    }
    DigitalRows::writeHex(m_od, DataConvert::intToHex(code));
    close();
}

void SelectDialog::on_pushButtonCancel_clicked()
{
    close();
}

void SelectDialog::changeLanguage()
{
    ui->retranslateUi(this);
}

void SelectDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

void SelectDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
}
