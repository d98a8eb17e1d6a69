#pragma once
#include "params/readonlydelegate.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class MyComboBox;
class MyLineEdit;
class QItemSelection;
class QStandardItemModel;
class Ui_DictionaryWidget;

// The "Object Dictionary" window: every object of the loaded dictionary, the details and
// help text of the chosen one, its live value (written on Return) in a unit of the
// object, and a search. Other windows use it as an object chooser: a double click hands
// the object back to the window that asked (sigAddOD).
class DictionaryWidget : public QWidget
{
    Q_OBJECT
public:
    static DictionaryWidget *instance();
    explicit DictionaryWidget(QWidget *parent = nullptr);
    ~DictionaryWidget() override;

    // The request being served, set by the main window before showCurrentOD(): the
    // asking window ("MainWindow", "ScopeWidget", a table's title or "Help"), its line,
    // and the object to show (afterwards the object shown; 0 until one was shown).
    QString m_strODWindowName;
    int m_lineNum = 0;
    uint m_od = 0;

signals:
    void sigAddOD(uint od, int lineNum, QString strODWindowName);

public slots:
    void showCurrentOD();
    void changeList();
    void initTableViewOD();
    void onTableViewODClicked(QModelIndex index);
    void on_pushButtonSearch_clicked();
    void dealRS232Data(uint od, QString strData, bool isReadSuccess);
    void onUnitChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setUpViews();
    void initTableViewCurrentOD();
    void onSelectionChanged(const QItemSelection &selected);
    void selectRow(int row);
    void handBack(const QModelIndex &index);
    void writeValue();
    // The cached last value of m_od in the chosen unit; empty when none was read.
    QString cachedValueText() const;
    void setReadOnlyLook(bool readOnly);

    std::unique_ptr<Ui_DictionaryWidget> ui;
    QStandardItemModel *m_listModel = nullptr;
    QStandardItemModel *m_currentModel = nullptr;
    ReadOnlyDelegate m_readOnlyDelegate;
    QPointer<MyLineEdit> m_valueEdit;
    QPointer<MyComboBox> m_unitBox;
    QString m_unitBoxStyle; // the selector's own look, restored for writable objects

    // The rows as built: object and object text per row (the dictionary's order).
    QList<uint> m_rowODs;
    QStringList m_rowTexts;
    // The entry this window put at the front of poll list A (the next one replaces it).
    uint m_polledOD = 0;
    bool m_hasPolledOD = false;
    // The unit last handled by onUnitChanged.
    QString m_lastUnit;
    // Search state: the row after the last hit, and the text searched for.
    int m_searchPos = 0;
    QString m_lastSearchText;
};
