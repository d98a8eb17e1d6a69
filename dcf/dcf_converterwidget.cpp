/*
 * Drives a window that loads an object list into a table, asks the drive for its rows one after
 * another and saves the result as a DCF file. A successful load fills both the set used for saving
 * and the rows shown; a pass then takes the object of each requested row from the table. A reply
 * to the awaited object is entered in its row, stored in a scratch table and followed by the next
 * request, so replies alone keep the pass moving. Saving reads the scratch table again and hands
 * set, header and readings to DcfWriter. A list must be loaded before reading or saving.
 */
#include "dcf/dcf_converterwidget.h"
#include "ui_dcf_converterwidget.h"

#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "core/prompt.h"
#include "dcf/scratchtable.h"
#include "params/supervisionpause.h"

#include <QBrush>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>

namespace {

const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kCdoPathKey = QStringLiteral("/DCF/cdoFilePath");
const QString kDcfFolderKey = QStringLiteral("/DCF/dcfFolderDir");
// 16 MiB, or 16,777,216 bytes; compared with the file size before the content is read into memory.
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;

// The first six digits are index and subindex, the last two the size: "10080008" gives 0x100800.
// Empty or unreadable text gives 0.
uint odOfLine(const QString &line)
{
    bool ok = false;
    const uint od = line.left(6).toUInt(&ok, 16);
    return ok ? od : 0;
}

// Pure red already has full brightness, so lighter(150) takes away saturation instead and yields a
// pale red.
QBrush lightRed()
{
    return QBrush(QColor(Qt::red).lighter(150));
}

} // namespace

DCF_ConverterWidget::DCF_ConverterWidget(QWidget *parent) : QWidget(parent), ui(new Ui::DCF_ConverterWidget)
{
    ui->setupUi(this);
    connect(MySubject::instance(), &MySubject::updateData, this, &DCF_ConverterWidget::dealRS232Data);
    // Thirty empty rows stand in the table until fillTable() replaces them. The widget is the
    // model's parent and deletes it.
    m_model = new QStandardItemModel(30, 4, this);
    // The baud rate of the DCF is read all the time the window exists.
    m_addedBaudrateRead = Global::instance()->appendPollRun(Global::ListA, {kBaudrateOD}, this);
    // Needs m_model, so it comes after the model is made.
    initTable();
}

DCF_ConverterWidget::~DCF_ConverterWidget()
{
    // Withdraws a key still waiting in the poll list under this object's pointer before the object
    // goes away.
    endPass();
    // The run is taken out only if the constructor's appendPollRun() reported true, which keeps
    // the two calls paired.
    if (m_addedBaudrateRead)
        Global::instance()->removePollRun(Global::ListA, {kBaudrateOD}, this);
    delete ui;
}

void DCF_ConverterWidget::initTable()
{
    ui->progressBar->setValue(0);
    setCursor(Qt::ArrowCursor);
    ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tableView->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section {background-color:#f0f0f0;}"));
    ui->tableView->setAlternatingRowColors(true);
    const QStringList headers{QStringLiteral("Index"), QStringLiteral("Name"), QStringLiteral("Driver Value"),
                              QStringLiteral("Result")};
    // The headers belong to the columns, and fillTable() removes only rows, so setting them once
    // is enough.
    for (int c = 0; c < headers.size(); ++c)
        m_model->setHeaderData(c, Qt::Horizontal, headers.at(c), Qt::EditRole);
    ui->tableView->setModel(m_model);
}

// A cell without an item gives an empty text, which odOfLine() turns into 0.
QString DCF_ConverterWidget::cellText(int row, int column) const
{
    const QStandardItem *item = m_model->item(row, column);
    return item ? item->text() : QString();
}

// Hiding the window does not end a pass; replies go on being handled.
void DCF_ConverterWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
}

// ---- object list ------------------------------------------------------------------------

void DCF_ConverterWidget::on_pushButtonOpenFile_clicked()
{
    // Supervision waits for the dialog and the load; it resumes on every way out, once no
    // other pause is left.
    const SupervisionPause::Hold hold;
    const QString start = AppPaths::dialogStart(MyIniFile::readValue(kSysIni, kCdoPathKey));
    const QString path = Prompt::getOpenFileName(this, tr("Select CDO File"), start, tr("cdo(*.cdo)"));
    qDebug() << "object list:" << path;

    // Everything is built aside; a cancelled or failed load changes nothing.
    QFile file(path);
    // An empty path means the dialog was cancelled. The test comes first, so open() is not tried
    // without a name.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (!path.isEmpty())
            qDebug() << "Error opening cdo file!";
        return;
    }
    // A list of exactly the limit still passes.
    if (file.size() > kMaxListBytes) {
        Prompt::warning(this, tr("Warning"), tr("The file is too large!"));
        return;
    }
    DcfObjectSet set;
    QString message;
    if (!DcfObjects::parse(file.readAll(), &set, &message)) {
        Prompt::warning(this, tr("Warning"), message);
        return;
    }

    // The pass's row number and object refer to the old table, so it ends before the rows change.
    // This also releases its scratch table before another one is opened below.
    endPass();
    {
        ScratchTable scratch;
        scratch.reset();
    }
    m_set = set;
    m_rowList = set.rows;
    fillTable();
    // Stored only after a successful load, so a refused file does not become the next dialog's
    // starting point.
    MyIniFile::writeValue(kSysIni, kCdoPathKey, path);
    m_isCdoLoaded = true;
}

void DCF_ConverterWidget::fillTable()
{
    Global *g = Global::instance();
    ui->progressBar->setValue(0);
    // Filled while no view watches it: one layout for the whole table, not one per cell.
    ui->tableView->setModel(nullptr);
    // Removing all rows first also drops the old values and results; setRowCount() alone would
    // keep the items of surviving rows.
    m_model->removeRows(0, m_model->rowCount());
    m_model->setRowCount(m_rowList.size());
    for (int i = 0; i < m_rowList.size(); ++i) {
        const QString &line = m_rowList.at(i);
        m_model->setItem(i, 0, new QStandardItem(line));
        const QString name = g->getODName(odOfLine(line));
        // "NONE" is more than display text: dealRS232Data() passes over rows with this name when
        // it looks for the next one to request.
        auto *nameItem = new QStandardItem(name.isEmpty() ? QStringLiteral("NONE") : name);
        if (name.isEmpty())
            nameItem->setForeground(QBrush(Qt::red));
        m_model->setItem(i, 1, nameItem);
    }
    ui->tableView->setModel(m_model);
}

// ---- reading pass -----------------------------------------------------------------------

void DCF_ConverterWidget::on_pushButtonReadFromDriver_clicked()
{
    Global *g = Global::instance();
    // The flag is asked, not the row count, because the table has thirty empty rows before the
    // first load.
    if (!m_isCdoLoaded) {
        Prompt::warning(this, tr("Warning"), tr("You should load cdo file first!"));
        return;
    }
    if (g->m_connectionState.load() != Opened) {
        Prompt::warning(this, tr("Warning"), tr("You should connect to driver first!"));
        return;
    }
    endPass(); // a second click starts again from the first row
    // Built aside and moved into the member only once it is open and reset; on failure no pass is
    // running and the table is unchanged.
    auto scratch = std::make_unique<ScratchTable>();
    if (!scratch->isOpen() || !scratch->reset()) {
        Prompt::warning(this, tr("Warning"), tr("The scratch database cannot be written: %1").arg(scratch->lastError()));
        return;
    }
    m_scratch = std::move(scratch);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        m_model->setItem(row, 2, new QStandardItem(QString()));
        m_model->setItem(row, 3, new QStandardItem(QString()));
    }
    ui->progressBar->setValue(0);
    // Set before the request, since dealRS232Data() fills no row while this flag is false.
    m_isReading = true;
    m_currentRow = 0;
    requestCurrentRow();
}

// Takes the object from column 0 of the current row and puts it at the front of list A.
// m_requestPending records that the key is there, so endPass() knows whether to remove it.
void DCF_ConverterWidget::requestCurrentRow()
{
    m_currentOD = odOfLine(cellText(m_currentRow, 0));
    Global::instance()->prependPollKey(Global::ListA, m_currentOD, this);
    m_requestPending = true;
}

// Also valid when no pass runs: without a pending request it only resets the state. The key must
// be removed before m_currentOD is cleared, as that value names it.
void DCF_ConverterWidget::endPass()
{
    if (m_requestPending)
        Global::instance()->removePollKey(Global::ListA, m_currentOD, this);
    m_requestPending = false;
    m_isReading = false;
    m_currentOD = 0;
    m_currentRow = 0;
    m_scratch.reset();
}

// Receives the updates of other objects too, so it works in two stages: header values are
// collected first, then a reply that does not belong to the awaited row is dropped.
void DCF_ConverterWidget::dealRS232Data(uint od, QString strData, bool isReadSuccess)
{
    // Header values come from successful replies only, in or out of a pass.
    if (isReadSuccess) {
        switch (od) {
        case 0x100800:
            m_header.deviceName = strData;
            break;
        case 0x100900:
            m_header.hardwareVersion = strData;
            break;
        case 0x100A00:
            m_header.softwareVersion = strData;
            break;
        case 0x101802:
            m_header.productCode = strData;
            break;
        case 0x101803:
            m_header.revisionNumber = strData;
            break;
        case 0x2F8000:
            m_header.nodeID = strData;
            break;
        case kBaudrateOD:
            // The reply is read as a decimal number and multiplied by 100: "5" becomes "500". Text
            // that is no number becomes "0".
            m_header.baudrate = QString::number(strData.trimmed().toInt() * 100);
            break;
        default:
            break;
        }
    }
    if (!m_isReading || od != m_currentOD || m_currentRow >= m_model->rowCount())
        return;

    // Every row, listed or added by the generator, shows what the drive answered: its
    // value, or the abort of a refused read as a failure. Nothing stands in for a value
    // the drive did not give.
    const QString &value = strData;
    const QString result = isReadSuccess ? QStringLiteral("TRUE") : QStringLiteral("FALSE");

    // At least 1 here, because the check above requires m_currentRow to be below it; the division
    // for the progress is therefore defined.
    const int rows = m_model->rowCount();
    m_model->setItem(m_currentRow, 2, new QStandardItem(value));
    // Whole percent, rounded down: row 0 of 40 gives 100 / 40 = 2, the last row 100.
    ui->progressBar->setValue((m_currentRow + 1) * 100 / rows);
    if (m_currentRow % 10 == 0 || m_currentRow == rows - 1)
        ui->tableView->scrollTo(m_model->index(m_currentRow, 0), QAbstractItemView::EnsureVisible);
    auto *resultItem = new QStandardItem(result);
    resultItem->setForeground(QBrush(result == QLatin1String("TRUE") ? Qt::green : Qt::red));
    m_model->setItem(m_currentRow, 3, resultItem);
    if (result == QLatin1String("FALSE")) {
        for (int c = 0; c < 4; ++c) {
            if (QStandardItem *item = m_model->item(m_currentRow, c))
                item->setBackground(lightRed());
        }
    }
    // The entry this pass put in front of list A goes, wherever it stands now.
    Global::instance()->removePollKey(Global::ListA, m_currentOD, this);
    // Cleared right after the removal, so that endPass() below does not remove the key a second
    // time.
    m_requestPending = false;
    if (m_scratch)
        m_scratch->store(od, cellText(m_currentRow, 1), value, result);

    // With rows 8 and 9 named "NONE", the reply for row 7 leads straight to row 10.
    int next = m_currentRow + 1;
    while (next < rows && cellText(next, 1) == QLatin1String("NONE"))
        ++next;
    if (next >= rows) {
        endPass();
        return;
    }
    m_currentRow = next;
    requestCurrentRow();
}

// ---- saving -----------------------------------------------------------------------------

void DCF_ConverterWidget::on_pushButtonSave_clicked()
{
    if (!m_isCdoLoaded) {
        Prompt::warning(this, tr("Warning"), tr("You should load cdo file first!"));
        return;
    }
    const SupervisionPause::Hold hold;
    const QString start = AppPaths::dialogStart(MyIniFile::readValue(kSysIni, kDcfFolderKey));
    QString path = Prompt::getSaveFileName(this, tr("Save DCF File"), start, QStringLiteral("DCF Files (*.DCF)"));
    if (path.isEmpty())
        return;
    // The comparison is case-sensitive: "a.DCF" stays as it is, "a.dcf" becomes "a.dcf.DCF".
    if (QFileInfo(path).suffix() != QLatin1String("DCF")) {
        path += QStringLiteral(".DCF");
        // The dialog asked about the name it was given, not about this one.
        if (QFileInfo::exists(path)
            && Prompt::question(this, tr("Warning"), tr("%1 already exists. Replace it?").arg(path),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes) {
            return;
        }
    }
    // The folder is remembered before writing, so it is kept even when the write fails.
    MyIniFile::writeValue(kSysIni, kDcfFolderKey, QFileInfo(path).absolutePath());

    QHash<uint, DcfReading> readings;
    {
        // A table object of its own, because endPass() has already released the pass's one. The
        // block closes it before the file is written.
        ScratchTable scratch;
        readings = scratch.readAll();
    }
    const QList<IniGroup> groups =
        DcfWriter::generatorFile(m_set, m_header, readings, QFileInfo(path).fileName(), DcfWriter::now());
    QString error;
    if (DcfWriter::write(path, groups, &error))
        Prompt::information(this, tr("Success"), tr("File saved successfully!"));
    else
        Prompt::warning(this, tr("Error"), tr("Failed to write the DCF file %1.").arg(path) + QLatin1Char('\n') + error);
}
