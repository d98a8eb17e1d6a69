#pragma once
#include "params/readonlydelegate.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

class MyLineEdit;
class MyReadOuts;
class OperComboBox;
class QMenu;
class QStandardItemModel;
class UnitComboBox;

// A grouped parameter table: one drive object per row (Index, Name, Value, Unit).
// The rows come from the template "./sys/<name>.ini" or from the user's copy of the
// table in the "Temporary" folder, which the table writes back when it is closed.
// While shown, the table keeps its objects in the poll lists (read-only objects in
// list A, writable ones in list B, both once in the read-once list); replies arrive
// through MySubject and show in each row's unit; Return in a writable row writes the
// typed value. The row of object 606000 (operation mode) opens a mode chooser.
// Without an open link the values are not current: they keep showing in a greyed look,
// each row until its own object is read again.
class SpecialistTable : public QTableView
{
    Q_OBJECT
public:
    explicit SpecialistTable(QString tableName, QWidget *parent = nullptr);
    ~SpecialistTable() override;

    QString tableName() const { return m_tableName; }
    // The value editor and unit chooser of a row (nullptr where the cell holds another
    // widget, e.g. the open mode chooser). A row's fields are made when the row first
    // comes into view, or when they are asked for here: a table of many rows costs only
    // the fields of the rows looked at.
    MyLineEdit *valueEditor(int row) const;
    UnitComboBox *unitChooser(int row) const;
    OperComboBox *modeChooser() const;
    // The object of a row, read from its Index text.
    uint rowOD(int row) const;
    // Builds the context menu for a request from source (the table or a row editor);
    // the caller runs it. Tests look at its entries.
    QMenu *buildContextMenu(QObject *source);

    // Rows a table takes at most from a template or copy; the rest is skipped.
    static constexpr int kMaxRows = 2000;

signals:
    void sigShowDictionary(uint od, int lineNum, QString strWindowName);

public slots:
    void dealReceiveData(uint od, QString strData, bool isReadSuccess);
    void on_operModeClicked();
    void showContextMenu(QPoint pos);
    void addOD(uint od, int lineNum, QString strODWindowName);
    void updateTable();
    void changeLanguage();
    void updateTableColor();
    // The link opened or closed.
    void dealConnect();
    // Queued writes that never left (a new link dropped them): their rows show the last
    // value read again.
    void dealWritesDropped(const QList<uint> &ods);

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    void loadTable(const QString &tableName);
    void loadTemporaryTable(const QString &path);
    void addRow(int row, uint od, const QString &unit = QString());
    // The fields of a row: made once, when the row comes into view or is asked for.
    bool rowMade(int row) const;
    void makeRow(int row);
    void ensureRowMade(int row);
    void makeRowsInView();
    MyLineEdit *madeEditor(int row) const;
    UnitComboBox *madeChooser(int row) const;
    QString rowUnit(int row) const;
    void colourRow(int row);
    int fieldRowHeight() const;
    void appendRowOD(uint od);
    void saveTable();
    void commitRowValue(MyLineEdit *editor);
    void commitOperMode(OperComboBox *box, const QString &text, const char *how);
    void removeFromPollLists();
    void appendToPollLists();
    MyLineEdit *newModeEditor(const QString &text);
    int rowOfWidget(const QWidget *widget, int column) const;
    void runContextMenu(QObject *source, const QPoint &pos);
    void moveOffModeRow(int row);
    QString odText(uint od) const;

    QStandardItemModel *m_model = nullptr;
    ReadOnlyDelegate m_readOnlyDelegate;
    QStringList m_rowODTexts;
    QList<uint> m_readOnlyODs;
    QList<uint> m_writableODs;
    bool m_enterEdits = true;
    int m_operModeRow = -1;
    uint m_od = 0;
    QString m_tableName;

    // Object -> first row showing it, rebuilt by updateTable.
    QHash<uint, int> m_rowOfOD;
    // Rows that carry the read-only delegate (row delegates do not move with rows).
    QList<int> m_readOnlyRows;
    // The runs this table appended to the poll lists and removes again when hidden.
    QList<uint> m_appendedA;
    QList<uint> m_appendedB;
    QList<uint> m_appendedOnceReadOnly;
    QList<uint> m_appendedOnceWritable;
    // Mode value shown before the chooser opened; it returns when a choice is refused.
    QString m_operModePrevious;
    // Set while rows are built in bulk: colouring and sizing run once at the end.
    bool m_loading = false;
    bool m_makingRows = false;
    // The value cells (the mode chooser too), each greyed until its object is read again.
    MyReadOuts *m_readOuts = nullptr;
};
