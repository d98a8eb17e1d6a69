#pragma once
#include <QList>
#include <QTableView>

class QStandardItemModel;

// The drive's error history: eight records (objects 2610..2617) of eight fields
// (subindexes 1..8), polled as one run in list B while the view is shown. Each reply
// goes to the fixed cell of its object; whenever the newest record's time (2610 sub 7)
// arrives, the view shows the records sorted by time, newest first.
class ErrorHistorySpecialistTableView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int kRecords = 8;
    static constexpr int kFields = 8;
    static constexpr int kModeColumn = 5;
    static constexpr int kTimeColumn = 7;

    explicit ErrorHistorySpecialistTableView(QWidget *parent = nullptr);
    ~ErrorHistorySpecialistTableView() override;

    // The 64 keys in poll order: per record 2610..2617 the subindexes 1, 2, 3, 4, 5, 6, 8, 7.
    const QList<uint> &odList() const { return m_odList; }
    // The text a field's reply shows: the default unit's display, two decimals when it
    // has a fraction, and the operation mode as a signed byte.
    static QString cellText(uint od, int column, const QString &strData);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

public slots:
    void dealReceiveData(uint od, QString strData, bool isReadSuccess = true);
    void updateTable(uint od, QString strData);

private:
    void initTable();
    void showSorted();

    QStandardItemModel *m_workModel;
    QStandardItemModel *m_viewModel;
    QList<uint> m_odList;
    bool m_runAdded = false; // this view's run stands in list B
};
