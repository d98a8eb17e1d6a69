#include "params/dictionarywidget.h"
#include "ui_dictionarywidget.h"

#include "core/formula.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "core/prompt.h"
#include "mainwindow/mycombobox.h"
#include "mainwindow/mylineedit.h"
#include "mainwindow/widgetsingleton.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>

#include <mutex>

namespace {

const QString kHeaderStyle = QStringLiteral("QHeaderView::section{background:#F0F0F0;color: black;}");
const QString kListStyle = QStringLiteral("QTableView{selection-background-color:#0078D7; selection-color:white}");
const QString kScrollBarStyle = QStringLiteral(
    "QScrollBar:vertical{border-right:1px solid #ABABAB; background:#F1F1F1; padding-top:15px;"
    " padding-bottom:15px;}"
    "QScrollBar::handle:vertical{background:#5cacee; border-radius:4px; min-height:20px;}"
    "QScrollBar::handle:vertical:hover{background:#0064D0;}"
    "QScrollBar::handle:vertical:pressed{background:#0074D0;}");
const QString kReadOnlyStyle = QStringLiteral("background:#A0A0A4;");
const int kListRowHeight = 25;

} // namespace

DictionaryWidget *DictionaryWidget::instance()
{
    static QPointer<DictionaryWidget> s_instance;
    static QMutex s_mutex;
    return WidgetSingleton::instance(s_instance, s_mutex);
}

DictionaryWidget::DictionaryWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui_DictionaryWidget), m_listModel(new QStandardItemModel(this)),
      m_currentModel(new QStandardItemModel(this))
{
    ui->setupUi(this);
    setCursor(Qt::ArrowCursor);
    setUpViews();
    connect(ui->lineEditSearch, &QLineEdit::returnPressed, this, &DictionaryWidget::on_pushButtonSearch_clicked);
    connect(MySubject::instance(), &MySubject::updateData, this, &DictionaryWidget::dealRS232Data);
    initTableViewOD();
}

DictionaryWidget::~DictionaryWidget()
{
    // The entry this window put in front of list A goes with it.
    if (m_hasPolledOD)
        Global::instance()->removePollKey(Global::ListA, m_polledOD, this);
}

void DictionaryWidget::setUpViews()
{
    QTableView *list = ui->tableViewOD;
    list->setModel(m_listModel);
    list->horizontalHeader()->setSectionsClickable(false);
    list->horizontalHeader()->setStyleSheet(kHeaderStyle);
    list->setAlternatingRowColors(true);
    list->verticalHeader()->hide();
    // One height for every row, kept by the header instead of row by row.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setMinimumSectionSize(kListRowHeight);
    list->verticalHeader()->setDefaultSectionSize(kListRowHeight);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setStyleSheet(kListStyle);
    list->verticalScrollBar()->setStyleSheet(kScrollBarStyle);
    connect(list, &QAbstractItemView::clicked, this, &DictionaryWidget::onTableViewODClicked);
    connect(list, &QAbstractItemView::doubleClicked, this, &DictionaryWidget::handBack);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) { onSelectionChanged(selected); });

    QTableView *current = ui->tableViewCurrentOD;
    current->setModel(m_currentModel);
    current->horizontalHeader()->setSectionsClickable(false);
    current->horizontalHeader()->setStyleSheet(kHeaderStyle);
    current->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    current->verticalHeader()->hide();
    current->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    current->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void DictionaryWidget::initTableViewOD()
{
    Global *g = Global::instance();
    QList<uint> ods;
    QStringList texts;
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        ods = g->m_odList;
        texts = g->m_odTextList;
    }

    m_listModel->clear();
    m_listModel->setColumnCount(3);
    m_listModel->setHorizontalHeaderLabels({tr("Index"), tr("Sub."), tr("Name")});
    for (int column = 0; column < 3; ++column)
        ui->tableViewOD->setItemDelegateForColumn(column, &m_readOnlyDelegate);
    // The rows follow the copies, so a reload in between cannot shift them.
    m_rowODs = ods;
    m_rowTexts = texts;
    for (uint od : qAsConst(ods)) {
        m_listModel->appendRow({new QStandardItem(g->getODIndex(od)), new QStandardItem(g->getODSubIndex(od)),
                                new QStandardItem(g->getODName(od))});
    }
    ui->tableViewOD->setColumnWidth(0, 45);
    ui->tableViewOD->setColumnWidth(1, 36);
    ui->tableViewOD->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    initTableViewCurrentOD();
}

void DictionaryWidget::initTableViewCurrentOD()
{
    // Emptying the model releases the editor and selector placed in its row; those never
    // placed go the same way.
    m_currentModel->clear();
    if (m_valueEdit)
        m_valueEdit->deleteLater();
    if (m_unitBox)
        m_unitBox->deleteLater();
    m_currentModel->setColumnCount(2);
    m_currentModel->setHorizontalHeaderLabels({tr("Value"), tr("Unit")});

    QWidget *viewport = ui->tableViewCurrentOD->viewport();
    m_valueEdit = new MyLineEdit(viewport);
    m_valueEdit->setAlignment(Qt::AlignCenter);
    m_valueEdit->hide();
    m_unitBox = new MyComboBox(viewport);
    m_unitBox->hide();
    m_unitBoxStyle = m_unitBox->styleSheet();
    m_lastUnit.clear();
    connect(m_unitBox, &QComboBox::currentTextChanged, this, &DictionaryWidget::onUnitChanged);
    connect(m_valueEdit, &QLineEdit::returnPressed, this, &DictionaryWidget::writeValue);
}

void DictionaryWidget::onSelectionChanged(const QItemSelection &selected)
{
    const QModelIndexList indexes = selected.indexes();
    if (!indexes.isEmpty())
        onTableViewODClicked(indexes.first());
}

void DictionaryWidget::onTableViewODClicked(QModelIndex index)
{
    if (!index.isValid() || index.row() >= m_rowODs.size())
        return;
    const int row = index.row();
    const uint od = m_rowODs.at(row);
    Global *g = Global::instance();

    // The entry this window put into list A goes; an entry of the same object that
    // belongs to another window's run stays.
    if (m_hasPolledOD)
        g->removePollKey(Global::ListA, m_polledOD, this);
    g->prependPollKey(Global::ListA, od, this);
    m_polledOD = od;
    m_hasPolledOD = true;
    m_od = od;

    ui->lineEditIndex->setText(m_listModel->item(row, 0)->text());
    ui->lineEditSubIndex->setText(m_listModel->item(row, 1)->text());
    const QString name = g->getODName(od);
    ui->lineEditName->setText(name);
    ui->lineEditDatatype->setText(g->getODDataType(od));
    ui->lineEditAttribute->setText(g->getODAttribute(od));
    QString help = g->getODComment(od);
    if (help.isEmpty())
        help = name;
    ui->textEditComment->setPlainText(tr("Help: ") + help + QStringLiteral("\n\n") + tr("ModBus: ") + g->getODModbus(od));

    // Not clear(): that counts as the user's edit, and the new object's values would wait.
    m_valueEdit->setText(QString());
    if (m_currentModel->rowCount() == 0)
        m_currentModel->appendRow({new QStandardItem, new QStandardItem});
    m_unitBox->setItems(g->getODUnitList(od));
    const QString unit = g->getODDefaultUnit(od);
    const int unitIndex = m_unitBox->findText(unit);
    if (unitIndex >= 0)
        m_unitBox->setCurrentIndex(unitIndex);
    else
        m_unitBox->setEditText(unit);
    QTableView *current = ui->tableViewCurrentOD;
    if (current->indexWidget(m_currentModel->index(0, 0)) != m_valueEdit)
        current->setIndexWidget(m_currentModel->index(0, 0), m_valueEdit);
    if (current->indexWidget(m_currentModel->index(0, 1)) != m_unitBox)
        current->setIndexWidget(m_currentModel->index(0, 1), m_unitBox);
    setReadOnlyLook(g->isODReadOnly(od));
}

void DictionaryWidget::setReadOnlyLook(bool readOnly)
{
    m_valueEdit->setReadOnly(readOnly);
    m_valueEdit->setStyleSheet(readOnly ? kReadOnlyStyle : QString());
    m_unitBox->setStyleSheet(readOnly ? kReadOnlyStyle : m_unitBoxStyle);
}

QString DictionaryWidget::cachedValueText() const
{
    return Formula::lastReadDisplay(m_od, m_unitBox->currentText());
}

void DictionaryWidget::writeValue()
{
    if (!m_valueEdit || !m_unitBox || m_valueEdit->isReadOnly())
        return;
    const QString text = m_valueEdit->text();
    // A text the user did not change (the value read, perhaps rounded for display) writes
    // nothing, however the editor got the focus. An empty or blank text would be written
    // as 0; a refused one is not written at all and is explained. Each way the editor
    // shows the last value read again.
    QString refusal;
    if (!m_valueEdit->isModified() || text.trimmed().isEmpty()
        || !Global::instance()->insertWriteOD(m_od, text, m_unitBox->currentText(), &refusal))
        m_valueEdit->setText(cachedValueText());
    if (!refusal.isEmpty())
        Prompt::warning(this, tr("Warning"), refusal);
}

void DictionaryWidget::dealRS232Data(uint od, QString strData, bool isReadSuccess)
{
    if (od != m_od || !m_valueEdit || !m_unitBox)
        return;
    // A refused request names the abort: shown as it is, never read as a number. What the
    // user types stays (also while the window waits in the background).
    m_valueEdit->showFromDrive(isReadSuccess ? Formula::toDisplay(od, m_unitBox->currentText(), strData) : strData,
                               isReadSuccess);
}

void DictionaryWidget::onUnitChanged()
{
    if (!m_unitBox || !m_valueEdit)
        return;
    const QString unit = m_unitBox->currentText();
    if (unit == m_lastUnit)
        return;
    m_lastUnit = unit;
    m_valueEdit->setText(cachedValueText());
}

void DictionaryWidget::on_pushButtonSearch_clicked()
{
    const int count = m_rowTexts.size();
    if (count == 0)
        return;
    if (m_searchPos >= count)
        m_searchPos = 0;
    const QString text = ui->lineEditSearch->text();
    if (text != m_lastSearchText) {
        m_searchPos = 0;
        m_lastSearchText = text;
    }
    auto found = [&text](const QString &in) { return in.contains(text, Qt::CaseInsensitive); };

    Global *g = Global::instance();
    int hit = -1;
    {
        // One lock for the whole scan instead of one per lookup.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        // From the row after the last hit on: the names in both languages and the object text.
        while (m_searchPos < count) {
            const int row = m_searchPos++;
            const uint od = m_rowODs.at(row);
            if (found(m_rowTexts.at(row)) || found(g->getODNameCh(od)) || found(g->getODNameEn(od))) {
                hit = row;
                break;
            }
        }
        // Past the end: from the top again, in the current language's name and the object text.
        if (hit < 0) {
            for (int row = 0; row < count; ++row) {
                if (found(m_rowTexts.at(row)) || found(g->getODName(m_rowODs.at(row)))) {
                    hit = row;
                    m_searchPos = row + 1;
                    break;
                }
            }
        }
    }
    if (hit >= 0)
        selectRow(hit);
}

void DictionaryWidget::selectRow(int row)
{
    const QModelIndex index = m_listModel->index(row, 0);
    ui->tableViewOD->scrollTo(index);
    ui->tableViewOD->setCurrentIndex(index);
    onTableViewODClicked(index);
}

void DictionaryWidget::handBack(const QModelIndex &index)
{
    if (m_strODWindowName == QLatin1String("MainWindow"))
        return;
    if (!index.isValid() || index.row() >= m_rowODs.size())
        return;
    const uint od = m_rowODs.at(index.row());
    if (m_strODWindowName == QLatin1String("ScopeWidget")
        && Global::instance()->getODDataType(od) == QLatin1String("Visible String")) {
        Prompt::warning(nullptr, tr("Warning"), tr("Can't add a String!"), QMessageBox::Ok);
        return;
    }
    m_od = od;
    emit sigAddOD(od, m_lineNum, m_strODWindowName);
}

void DictionaryWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The object may have been chosen while the window was hidden, before the list had
    // its size: bring its row into view once the window is laid out.
    QTimer::singleShot(0, this, [this] { ui->tableViewOD->scrollTo(ui->tableViewOD->currentIndex()); });
}

void DictionaryWidget::showCurrentOD()
{
    if (m_rowODs.isEmpty())
        return;
    const int row = qMax(0, m_rowODs.indexOf(m_od));
    selectRow(row);
}

void DictionaryWidget::changeList()
{
    ui->retranslateUi(this);
    // The rebuild writes every name and both headers in the new language.
    initTableViewOD();
    showCurrentOD();
}
