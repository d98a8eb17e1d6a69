#pragma once
#include <QString>
#include <QTableView>

class QStandardItemModel;

// Page of one parameter table (columns Index, Name, Value, Unit).
// Placeholder: shows the table's columns without rows until the table page is built.
class SpecialistTable : public QTableView
{
    Q_OBJECT
public:
    explicit SpecialistTable(QString tableName, QWidget *parent = nullptr);

    QString tableName() const { return m_tableName; }

signals:
    void sigShowDictionary(uint od, int lineNum, QString strWindowName);

public slots:
    void changeLanguage();
    void updateTableColor();
    void dealReceiveData(uint od, QString strData, bool isReadSuccess);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_tableName;
    QStandardItemModel *m_model = nullptr;
};
