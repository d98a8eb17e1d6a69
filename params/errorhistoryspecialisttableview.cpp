#include "params/errorhistoryspecialisttableview.h"

#include "core/formula.h"
#include "core/global.h"
#include "core/mysubject.h"

#include <QDebug>
#include <QHeaderView>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

namespace {

constexpr Qt::Alignment kCellAlignment = Qt::AlignCenter;

QStringList headerLabels(bool sorted)
{
    return {QStringLiteral("Code"),
            QStringLiteral("DC V"),
            QStringLiteral("RPM"),
            QStringLiteral("Ap"),
            QStringLiteral("℃"),
            sorted ? QStringLiteral("OperationMode") : QStringLiteral("Operation Mode"),
            QStringLiteral("PWM State"),
            QStringLiteral("Time Min")};
}

// The cell of a position in the poll order: record 2610 is the bottom row.
int rowOf(int pos)
{
    return ErrorHistorySpecialistTableView::kRecords - 1 - pos / ErrorHistorySpecialistTableView::kFields;
}

int columnOf(int pos)
{
    return pos % ErrorHistorySpecialistTableView::kFields;
}

} // namespace

ErrorHistorySpecialistTableView::ErrorHistorySpecialistTableView(QWidget *parent)
    : QTableView(parent), m_workModel(new QStandardItemModel(kRecords, kFields, this)),
      m_viewModel(new QStandardItemModel(kRecords, kFields, this))
{
    setMinimumSize(500, 270);
    static const int subindexes[kFields] = {1, 2, 3, 4, 5, 6, 8, 7};
    for (uint index = 0x2610; index <= 0x2617; ++index) {
        for (int sub : subindexes)
            m_odList.append((index << 8) | uint(sub));
    }
    initTable();
    connect(MySubject::instance(), &MySubject::updateData, this, &ErrorHistorySpecialistTableView::dealReceiveData);
}

ErrorHistorySpecialistTableView::~ErrorHistorySpecialistTableView()
{
    // A view destroyed while shown takes its run along.
    if (m_runAdded)
        Global::instance()->removePollRun(Global::ListB, m_odList, this);
}

void ErrorHistorySpecialistTableView::initTable()
{
    setModel(m_viewModel);
    setCursor(Qt::ArrowCursor);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    horizontalHeader()->setStretchLastSection(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_viewModel->setHorizontalHeaderLabels(headerLabels(false));
    // Both models start with "0" in every cell, so the first sort compares real items.
    for (int row = 0; row < kRecords; ++row) {
        for (int column = 0; column < kFields; ++column) {
            m_workModel->setItem(row, column, new QStandardItem(QStringLiteral("0")));
            auto *item = new QStandardItem(QStringLiteral("0"));
            item->setTextAlignment(kCellAlignment);
            m_viewModel->setItem(row, column, item);
        }
    }
}

void ErrorHistorySpecialistTableView::dealReceiveData(uint od, QString strData, bool isReadSuccess)
{
    // Nothing counts before the drive's version is known, and an abort is no value.
    if (!Global::instance()->m_versionChecked.load() || !isReadSuccess)
        return;
    if (m_odList.contains(od))
        updateTable(od, strData);
}

QString ErrorHistorySpecialistTableView::cellText(uint od, int column, const QString &strData)
{
    Global *g = Global::instance();
    QString text = Formula::toDisplay(od, g->getODDefaultUnit(od), strData);
    if (text.contains(QLatin1Char('.'))) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok)
            text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    }
    if (column == kModeColumn) {
        // The operation mode is a signed byte.
        bool ok = false;
        int mode = text.toInt(&ok, 10);
        if (ok) {
            if (mode > 127)
                mode -= 256;
            text = QString::number(mode);
        }
    }
    return text;
}

void ErrorHistorySpecialistTableView::updateTable(uint od, QString strData)
{
    const int pos = m_odList.indexOf(od);
    if (pos < 0)
        return;
    const int row = rowOf(pos);
    const int column = columnOf(pos);
    m_workModel->item(row, column)->setData(cellText(od, column, strData), Qt::EditRole);
    // The newest record's time closes a cycle of the poll: the records are shown sorted.
    if (row == kRecords - 1 && column == kTimeColumn)
        showSorted();
}

void ErrorHistorySpecialistTableView::showSorted()
{
    // The work model keeps every record in its own row, so a reply that comes out of
    // turn still lands in its record; the view gets the rows ordered by time, newest
    // first (equal times keep the records' order).
    QVector<int> order(kRecords);
    QVector<double> times(kRecords);
    for (int row = 0; row < kRecords; ++row) {
        order[row] = row;
        times[row] = m_workModel->item(row, kTimeColumn)->text().toDouble();
    }
    std::stable_sort(order.begin(), order.end(), [&times](int a, int b) { return times[a] > times[b]; });

    bool differs = false;
    for (int row = 0; row < kRecords && !differs; ++row) {
        for (int column = 0; column < kFields && !differs; ++column) {
            const QStandardItem *shown = m_viewModel->item(row, column);
            differs = !shown || shown->text() != m_workModel->item(order[row], column)->text();
        }
    }
    if (!differs)
        return;
    m_viewModel->setHorizontalHeaderLabels(headerLabels(true));
    for (int row = 0; row < kRecords; ++row) {
        for (int column = 0; column < kFields; ++column) {
            QStandardItem *copy = m_workModel->item(order[row], column)->clone();
            copy->setTextAlignment(kCellAlignment);
            m_viewModel->setItem(row, column, copy);
        }
    }
}

void ErrorHistorySpecialistTableView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    Global *g = Global::instance();
    // The run goes in once, just after the cursor, so the history is read next.
    if (g->appendPollRun(Global::ListB, m_odList, this)) {
        m_runAdded = true;
        qDebug() << "error history polled:" << g->pollList(Global::ListB);
    }
}

void ErrorHistorySpecialistTableView::hideEvent(QHideEvent *event)
{
    QTableView::hideEvent(event);
    if (!m_runAdded)
        return;
    Global *g = Global::instance();
    if (g->removePollRun(Global::ListB, m_odList, this)) {
        qDebug() << "SpecialistTable::hideEvent remove success!";
        qDebug() << g->pollList(Global::ListB);
    }
    m_runAdded = false;
}
