#include "params/modbustable.h"

#include "core/global.h"
#include "params/changedatwidget.h"

#include <QHeaderView>
#include <QIcon>
#include <QStandardItemModel>

#include <mutex>

namespace {
const int kRowHeight = 23;
// Fixed texts: the headers are not translated.
const QStringList kHeaders = {QStringLiteral("ModBus"), QStringLiteral("Index"), QStringLiteral("Name"),
                              QStringLiteral("ATTR"), QStringLiteral("Type")};
const int kWidths[] = {70, 65, 180, 75, 100};
const int kIndexColumn = 1;
const int kNameColumn = 2;
} // namespace

ModBusTable::ModBusTable(QWidget *parent) : QTableView(parent), m_model(new QStandardItemModel(0, 5, this))
{
    setCursor(Qt::ArrowCursor);
    setWindowIcon(QIcon(QStringLiteral(":/Pictures/rezadidiv.ico")));
    setModel(m_model);
    m_model->setHorizontalHeaderLabels(kHeaders);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section{background:#F0F0F0;color: black;}"));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFont(QFont(QStringLiteral("Microsoft Yahei"), 11));
    // The widths are fixed, but the six digits of an object key always fit, whichever
    // font stands in for the one asked for.
    const int keyWidth = fontMetrics().horizontalAdvance(QStringLiteral("DDDDDD")) + 12;
    for (int column = 0; column < kHeaders.size(); ++column) {
        setColumnWidth(column, column == kIndexColumn ? qMax(kWidths[column], keyWidth) : kWidths[column]);
        setItemDelegateForColumn(column, &m_readOnlyDelegate);
    }
    // One height for every row, kept by the header (after the font, which sets its minimum).
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No menu is offered; the request goes nowhere.
    setContextMenuPolicy(Qt::CustomContextMenu);

    initTable();
    // Queued: the refill runs after the switch has loaded the new file, whichever
    // receiver of the signal was connected first.
    connect(ChangeDatWidget::instance(), &ChangeDatWidget::sigChangeDat, this, &ModBusTable::initTable,
            Qt::QueuedConnection);
}

void ModBusTable::initTable()
{
    Global *g = Global::instance();
    QList<uint> ods;
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        ods = g->m_modbusODList;
    }
    m_listedRows.clear();
    m_model->removeRows(0, m_model->rowCount());
    // The rows keep the positions of the list: an object without an address (its
    // record says "N" or nothing) leaves its row empty.
    m_model->setRowCount(ods.size());
    for (int row = 0; row < ods.size(); ++row) {
        const uint od = ods.at(row);
        const QString modbus = g->getODModbus(od);
        if (modbus.isEmpty() || modbus == QLatin1String("N"))
            continue;
        m_listedRows.append({row, od});
        addRow(row, od);
    }
}

void ModBusTable::addRow(int row, uint od)
{
    Global *g = Global::instance();
    const QStringList cells = {g->getODModbus(od), g->getODText(od), g->getODName(od), g->getODAttribute(od),
                               g->getODDataType(od)};
    for (int column = 0; column < cells.size(); ++column)
        m_model->setItem(row, column, new QStandardItem(cells.at(column)));
}

void ModBusTable::changeLanguage()
{
    // Each filled row from its own object.
    Global *g = Global::instance();
    for (const auto &listed : qAsConst(m_listedRows))
        m_model->setItem(listed.first, kNameColumn, new QStandardItem(g->getODName(listed.second)));
}
