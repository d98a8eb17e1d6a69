#pragma once
#include "dcf/dcfobjects.h"
#include "dcf/dcfwriter.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QStandardItemModel;
class ScratchTable;
namespace Ui {
class DCF_ConverterWidget;
}

// The "DCF Generator" window: loads an object list into its table, reads every object of
// the table from the drive one request at a time, and saves a DCF file of the objects with
// the values read.
class DCF_ConverterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DCF_ConverterWidget(QWidget *parent = nullptr);
    ~DCF_ConverterWidget() override;

    // The object read while a pass runs (0 when none), for tests and diagnostics.
    uint currentOD() const { return m_currentOD; }
    bool isReading() const { return m_isReading; }
    const DcfHeader &header() const { return m_header; }

    static constexpr uint kBaudrateOD = 0x2F8100;

private slots:
    void on_pushButtonOpenFile_clicked();
    void on_pushButtonReadFromDriver_clicked();
    void dealRS232Data(uint od, QString strData, bool isReadSuccess);
    void on_pushButtonSave_clicked();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void initTable();
    void fillTable();
    void requestCurrentRow();
    void endPass();
    QString cellText(int row, int column) const;

    Ui::DCF_ConverterWidget *ui;
    QStandardItemModel *m_model;
    QStringList m_rowList;
    uint m_currentOD = 0;
    int m_currentRow = 0;
    DcfObjectSet m_set;
    bool m_isCdoLoaded = false;
    bool m_isReading = false;
    DcfHeader m_header;
    std::unique_ptr<ScratchTable> m_scratch; // open while a pass runs
    bool m_requestPending = false;           // the pass's key stands in poll list A
    bool m_addedBaudrateRead = false;
};
