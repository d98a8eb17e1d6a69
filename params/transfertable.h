#pragma once
#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class MyProgressBar;

// What the read and the write page share: the table of all rows and the table of the
// failed rows, the progress bar with its failed share, the "Fail Only" switch and the
// result label. A run goes row by row; each judged row moves the progress on.
class TransferTable : public QObject
{
    Q_OBJECT
public:
    // fixedWidths: (column, pixels) pairs; the other columns stretch.
    TransferTable(QTableView *view, MyProgressBar *progressBar, QCheckBox *failOnly, QLabel *label,
                  const QList<QPair<int, int>> &fixedWidths, QObject *parent = nullptr);

    QStandardItemModel *fullModel() const { return m_full; }
    QStandardItemModel *failModel() const { return m_fail; }
    int failCount() const { return m_failCount; }
    int rowCount() const;

    // Header texts of both models (re-applied on a language switch).
    void setHeaders(const QStringList &headers);
    // Header modes and fixed widths of the view.
    void applySizing();
    // Shows the failed rows only (true) or all rows.
    void showFailOnly(bool failOnly);

    // Empties both tables for a new file: progress 0, label empty,
    // all rows shown, "Fail Only" hidden and unchecked.
    void clearForLoad();
    // A new file's rows: texts per row, one per column; the cell of nameColumn shows
    // "NONE" in red when empty.
    void fill(const QList<QStringList> &rows, int nameColumn);
    // Start of a run: no failures, all rows shown, progress 0, label empty, "Fail Only"
    // hidden and unchecked.
    void startRun();

    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text, const QColor &foreground = QColor());
    // Paints the row's cells (an invalid colour clears the background).
    void setRowBackground(int row, const QColor &color);

    // The row's result: "True" in green, or "False" in red with the row's background red
    // made lighter by 180 and a copy of the row in the failed table.
    void judge(int row, int resultColumn, bool ok);
    // A row the run passed over, neither read nor written: it counts among the failures
    // and a copy goes to the failed table; its texts stay, its cells take background
    // (none: they keep theirs).
    void passOver(int row, int resultColumn, const QColor &background = QColor());
    // Progress after the row: (row + 1) * 100 / rows, failed share at least 1 with any failure.
    void showProgress(int row);
    // Every tenth and the last row: scrolls ten rows ahead.
    void scrollAfter(int row);
    // End of a run: the label text and "Fail Only" shown when a row failed. A run that
    // went through every row (complete) leaves the bar at 100 with its failed share.
    void finish(const QString &labelText, bool complete);

    // The failed share in percent: 0 without failures, else failures * 100 / rows, at least 1.
    static int failedShare(int failures, int rows);

private:
    QStandardItem *item(int row, int column) const;
    // Counts the row as failed and copies it into the failed table.
    void countFailed(int row, int resultColumn);

    QPointer<QTableView> m_view;
    QPointer<MyProgressBar> m_progressBar;
    QPointer<QCheckBox> m_failOnly;
    QPointer<QLabel> m_label;
    QStandardItemModel *m_full = nullptr;
    QStandardItemModel *m_fail = nullptr;
    QList<QPair<int, int>> m_fixedWidths;
    int m_failCount = 0;
};
