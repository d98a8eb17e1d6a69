/*
 * Keeps two models behind one view: the full list and copies of the rows that failed. The expected
 * order is setHeaders(), then clearForLoad() and fill() for a file, then startRun(), the row
 * results and finish(). Each failure goes through countFailed(), which keeps the failed model and
 * the failure count in step, and the progress bar's failed share and the "Fail Only" switch follow
 * from that count.
 */
#include "params/transfertable.h"

#include "mainwindow/myprogressbar.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>

TransferTable::TransferTable(QTableView *view, MyProgressBar *progressBar, QCheckBox *failOnly, QLabel *label,
                             const QList<QPair<int, int>> &fixedWidths, QObject *parent)
    : QObject(parent), m_view(view), m_progressBar(progressBar), m_failOnly(failOnly), m_label(label),
      m_fixedWidths(fixedWidths)
{
    // Thirty blank rows stand in until a file is loaded, so rowCount() returns 30 and not 0 before
    // that.
    m_full = new QStandardItemModel(30, 0, this);
    m_fail = new QStandardItemModel(this);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_progressBar->setProgress(0, 0);
    m_view->setCursor(Qt::ArrowCursor);
    m_view->setAlternatingRowColors(true);
    m_view->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section {background-color:#f0f0f0;}"));
    m_view->setModel(m_full);
    m_failOnly->hide();
}

int TransferTable::rowCount() const { return m_full->rowCount(); }

void TransferTable::setHeaders(const QStringList &headers)
{
    m_full->setColumnCount(headers.size());
    m_full->setHorizontalHeaderLabels(headers);
    m_fail->setColumnCount(headers.size());
    m_fail->setHorizontalHeaderLabels(headers);
    applySizing();
}

void TransferTable::applySizing()
{
    QHeaderView *header = m_view->horizontalHeader();
    // This sets the mode of the whole header, so it has to come before the fixed columns are
    // singled out.
    header->setSectionResizeMode(QHeaderView::Stretch);
    for (const QPair<int, int> &w : qAsConst(m_fixedWidths)) {
        // QHeaderView needs an existing section here, so a column the model does not have is
        // skipped.
        if (w.first >= header->count())
            continue;
        header->setSectionResizeMode(w.first, QHeaderView::Fixed);
        header->resizeSection(w.first, w.second);
    }
}

void TransferTable::showFailOnly(bool failOnly)
{
    m_view->setModel(failOnly ? m_fail : m_full);
    // The header sets up its sections anew for the other model, so the widths are applied after
    // each switch.
    applySizing();
}

void TransferTable::clearForLoad()
{
    // Only rows are removed; the columns and their header texts stay for the next fill().
    m_full->removeRows(0, m_full->rowCount());
    // The bar paints its stored shares: both go back to 0, or the last run's bar stays.
    m_progressBar->setProgress(0, 0);
    m_label->clear();
    showFailOnly(false);
    m_fail->removeRows(0, m_fail->rowCount());
    m_failOnly->hide();
    m_failOnly->setChecked(false);
    m_failCount = 0;
}

void TransferTable::fill(const QList<QStringList> &rows, int nameColumn)
{
    // The width comes from the model, so setHeaders() must have run: with no columns no cell would
    // be made.
    const int columns = m_full->columnCount();
    // Filled while the view looks at the (empty) failed table: one reset instead of a
    // signal per cell keeps a list of ten thousand rows quick.
    m_view->setModel(m_fail);
    m_full->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &texts = rows.at(r);
        for (int c = 0; c < columns; ++c) {
            // value() gives an empty text where a row has fewer texts than there are columns.
            auto *cell = new QStandardItem(texts.value(c));
            if (c == nameColumn && cell->text().isEmpty()) {
                cell->setText(QStringLiteral("NONE"));
                cell->setForeground(QColor(Qt::red));
            }
            // The model takes ownership of the cell and deletes the one it replaces.
            m_full->setItem(r, c, cell);
        }
    }
    showFailOnly(false);
}

void TransferTable::startRun()
{
    m_failCount = 0;
    // Called directly because unchecking the box in code emits no clicked signal, so a page that
    // listens for clicks would not switch the view back.
    showFailOnly(false);
    m_fail->removeRows(0, m_fail->rowCount());
    m_label->clear();
    m_progressBar->setProgress(0, 0);
    m_failOnly->hide();
    m_failOnly->setChecked(false);
}

// Returns the cell and creates it when the model has none there, so callers can write to it
// without a null check. text() only looks and leaves the model unchanged.
QStandardItem *TransferTable::item(int row, int column) const
{
    QStandardItem *cell = m_full->item(row, column);
    if (!cell) {
        cell = new QStandardItem;
        m_full->setItem(row, column, cell);
    }
    return cell;
}

QString TransferTable::text(int row, int column) const
{
    const QStandardItem *cell = m_full->item(row, column);
    return cell ? cell->text() : QString();
}

void TransferTable::setText(int row, int column, const QString &text, const QColor &foreground)
{
    QStandardItem *cell = item(row, column);
    cell->setText(text);
    if (foreground.isValid())
        cell->setForeground(foreground);
    else
        cell->setData(QVariant(), Qt::ForegroundRole);
}

void TransferTable::setRowBackground(int row, const QColor &color)
{
    for (int c = 0; c < m_full->columnCount(); ++c) {
        if (color.isValid())
            item(row, c)->setBackground(color);
        else
            item(row, c)->setData(QVariant(), Qt::BackgroundRole);
    }
}

void TransferTable::judge(int row, int resultColumn, bool ok)
{
    if (ok) {
        setText(row, resultColumn, QStringLiteral("True"), QColor(Qt::green));
        return;
    }
    setText(row, resultColumn, QStringLiteral("False"), QColor(Qt::red));
    setRowBackground(row, QColor(Qt::red).lighter(180));
    // Comes last because the copy takes the texts as they stand; made earlier, it would lack the
    // "False".
    countFailed(row, resultColumn);
}

void TransferTable::passOver(int row, int resultColumn, const QColor &background)
{
    if (background.isValid())
        setRowBackground(row, background);
    countFailed(row, resultColumn);
}

void TransferTable::countFailed(int row, int resultColumn)
{
    // The copy is a snapshot: later changes to the full row do not reach it, and the row's
    // background is not taken over.
    QList<QStandardItem *> copy;
    for (int c = 0; c < m_full->columnCount(); ++c) {
        auto *cell = new QStandardItem(text(row, c));
        if (c == resultColumn)
            cell->setForeground(QColor(Qt::red));
        copy.append(cell);
    }
    m_fail->appendRow(copy);
    ++m_failCount;
}

int TransferTable::failedShare(int failures, int rows)
{
    if (failures <= 0 || rows <= 0)
        return 0;
    // Whole-number division would hide a few failures in a long list: 2 of 300 gives 0 and is
    // raised to 1, while 45 of 300 gives 15.
    return qMax(1, failures * 100 / rows);
}

void TransferTable::showProgress(int row)
{
    const int rows = rowCount();
    if (rows <= 0)
        return;
    // Uses the current failure count, so the row must be judged first. With 3 rows the bar goes
    // 33, 66, 100.
    m_progressBar->setProgress((row + 1) * 100 / rows, failedShare(m_failCount, rows));
}

void TransferTable::scrollAfter(int row)
{
    const int last = rowCount() - 1;
    // Rows count from 0, so this acts on rows 0, 10, 20 and so on, and on the last one.
    if (last < 0 || (row % 10 != 0 && row != last))
        return;
    // The index belongs to the full model, so nothing scrolls while the failed rows are shown. The
    // target stops at the end: with 95 rows, row 20 scrolls to 30 and row 90 to 94.
    if (m_view->model() == m_full)
        m_view->scrollTo(m_full->index(qMin(row + 10, last), 0));
}

void TransferTable::finish(const QString &labelText, bool complete)
{
    // A stopped run skips this, so the bar stays where the last showProgress() left it.
    if (complete && rowCount() > 0)
        m_progressBar->setProgress(100, failedShare(m_failCount, rowCount()));
    m_label->setText(labelText);
    m_failOnly->setVisible(m_failCount > 0);
}
