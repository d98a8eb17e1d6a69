#include "params/writesettingswidget.h"
#include "ui_writesettingswidget.h"

#include "core/global.h"
#include "core/mysubject.h"
#include "core/prompt.h"
#include "core/textbytes.h"
#include "params/commandreply.h"
#include "params/paramsetcodec.h"
#include "params/supervisionpause.h"
#include "params/transferfiles.h"
#include "params/transfertable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTimer>

using namespace TransferFiles;

namespace {
enum Column { IndexColumn = 0, NameColumn = 1, SourceColumn = 2, CheckColumn = 3, ResultColumn = 4 };
const QString kInvalid = QStringLiteral("Invalid");
// Rows that go out to no drive are judged in passes of this length, the window's events
// handled between them.
constexpr int kPassMs = 20;
}

WriteSettingsWidget::WriteSettingsWidget(QWidget *parent) : QWidget(parent), ui(new Ui::WriteSettingsWidget)
{
    ui->setupUi(this);
    m_table = new TransferTable(ui->tableView, ui->progressBar, ui->checkBoxFailOnly, ui->labelResult,
                                {{IndexColumn, 90}, {NameColumn, 180}, {ResultColumn, 55}}, this);
    applyHeaders();
    m_pause = new SupervisionPause(this);
    m_pause->setButtons(
        {ui->pushButtonReboot, ui->pushButtonOpenFile, ui->pushButtonSaveEEPROM, ui->pushButtonWrite2Driver});
    // Only the drive's answer to a write is judged: a poll of the same object that was on
    // its way before the write carries the old value.
    connect(MySubject::instance(), &MySubject::writeReplied, this, &WriteSettingsWidget::dealRS232Data);
    connect(Global::instance(), &Global::sigDisconnected, this, &WriteSettingsWidget::dealConnect);
    connect(Global::instance(), &Global::sigWritesDropped, this, &WriteSettingsWidget::dealWritesDropped);
    m_reply = new CommandReply(this);
}

WriteSettingsWidget::~WriteSettingsWidget()
{
    delete ui;
}

MyProgressBar *WriteSettingsWidget::progressBar() const { return ui->progressBar; }
QStandardItemModel *WriteSettingsWidget::model() const { return m_table->fullModel(); }
QStandardItemModel *WriteSettingsWidget::failModel() const { return m_table->failModel(); }

void WriteSettingsWidget::applyHeaders()
{
    m_table->setHeaders({tr("Index"), tr("Name"), tr("Source Value"), tr("Check Value"), tr("Result")});
}

void WriteSettingsWidget::setButtonsEnabled(bool enabled)
{
    ui->pushButtonReboot->setEnabled(enabled);
    ui->pushButtonOpenFile->setEnabled(enabled);
    ui->pushButtonSaveEEPROM->setEnabled(enabled);
    ui->pushButtonWrite2Driver->setEnabled(enabled);
}

bool WriteSettingsWidget::isInvalid(int row) const
{
    return m_table->text(row, ResultColumn) == kInvalid;
}

void WriteSettingsWidget::on_pushButtonOpenFile_clicked()
{
    SupervisionHold hold;
    QByteArray bytes;
    QString path;
    const QString pathKey = QStringLiteral("/TransferSettings/cdiFilePath");
    const ReadResult read = askAndRead(this, pathKey, tr("Select CDI File"),
                                       tr("cdi(*.cdi)"), &bytes, &path);
    if (read == ReadResult::Cancelled)
        return;
    if (read == ReadResult::OpenFailed) {
        qDebug() << "Error opening cdi file!";
        return;
    }
    if (read == ReadResult::TooLarge) {
        Prompt::warning(this, tr("Warning"), tr("The file is too large!"));
        return;
    }
    const ParamSetCodec::ParamSet set = ParamSetCodec::parseParameterSet(bytes);
    if (!set.ok) {
        // A key of the wrong length gets the object list's message.
        Prompt::warning(this, tr("Warning"),
                        set.keyRefused
                            ? QCoreApplication::translate("ReadSettingsWidget", "The length of %1 in line %2 is not 8!")
                                  .arg(ParamSetCodec::lineForMessage(set.badKey))
                                  .arg(set.badLine)
                            : set.nulByte ? TextBytes::nulRefusal(set.badLine)
                                          : tr("Line %1 does not hold a key, a value and a result!").arg(set.badLine));
        return;
    }
    if (set.rows.isEmpty()) {
        // Loaded, it would write nothing and finish as a clean write.
        Prompt::warning(this, tr("Warning"), tr("The file holds no rows!"));
        return;
    }

    m_table->clearForLoad();
    m_writeState = Idle;
    QList<QStringList> rows;
    rows.reserve(set.rows.size());
    Global *g = Global::instance();
    for (const ParamSetCodec::ParamRow &r : set.rows) {
        // A row that failed when it was read, or was not read at all (no value: written,
        // it would be 0), is not written.
        const bool invalid = r.result == QLatin1String("False") || r.value.isEmpty();
        rows.append({r.key, g->getODName(ParamSetCodec::odFromKey(r.key)), r.value, QString(),
                     invalid ? kInvalid : QString()});
    }
    m_table->fill(rows, NameColumn);
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).at(ResultColumn) == kInvalid)
            m_table->setRowBackground(r, QColor(Qt::red).lighter(150));
    }
    m_fileLoaded = true;
    rememberPath(pathKey, path);
}

void WriteSettingsWidget::on_pushButtonWrite2Driver_clicked()
{
    if (!m_fileLoaded) {
        Prompt::warning(this, tr("Warning"), tr("You should load cdi file first!"), QMessageBox::Ok);
        return;
    }
    if (Global::instance()->m_connectionState.load() != Opened) {
        Prompt::warning(this, tr("Warning"), tr("You should connect to driver first!"));
        return;
    }
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (isInvalid(r))
            continue;
        m_table->setText(r, CheckColumn, QString());
        m_table->setText(r, ResultColumn, QString());
        m_table->setRowBackground(r, QColor());
    }
    m_table->startRun();
    ++m_run;
    m_currentRow = 0;
    m_writeState = Writing;
    setButtonsEnabled(false);
    writeOD();
}

void WriteSettingsWidget::writeOD()
{
    Global *g = Global::instance();
    const int rows = m_table->rowCount();
    // A loop, not a recursion: a file of refused rows finishes without deep calls, and in
    // passes, so that the window stays responsive however many rows are refused.
    QElapsedTimer pass;
    pass.start();
    while (m_writeState == Writing && m_currentRow < rows) {
        if (pass.elapsed() >= kPassMs) {
            m_currentOD = 0; // nothing is on its way
            const int run = m_run;
            QTimer::singleShot(0, this, [this, run] {
                if (run == m_run)
                    writeOD();
            });
            return;
        }
        if (isInvalid(m_currentRow)) {
            // Not written: it counts as failed, and keeps its "Invalid" look.
            m_table->passOver(m_currentRow, ResultColumn);
            ++m_currentRow;
            continue;
        }
        m_currentOD = ParamSetCodec::odFromKey(m_table->text(m_currentRow, IndexColumn));
        QString refusal;
        if (g->insertWriteOD(m_currentOD, m_table->text(m_currentRow, SourceColumn), QStringLiteral("DEC"), &refusal))
            return; // judged when the drive answers the write
        // Not a number, a value the object does not take, or an object without a write
        // command: nothing goes out and no answer will come. The row says why.
        judgeRow(m_currentRow, refusal, false);
        ++m_currentRow;
    }
    if (m_writeState == Writing)
        finishWrite(false);
}

bool WriteSettingsWidget::sameValue(uint od, const QString &source, const QString &answer)
{
    // As numbers of the object's type: a file's "05", "+5" or "-0" is written as 5 or 0,
    // and the drive's answer shows it so.
    Global *g = Global::instance();
    quint32 written = 0;
    quint32 answered = 0;
    return g->writeValue(od, source, QStringLiteral("DEC"), &written)
        && g->writeValue(od, answer, QStringLiteral("DEC"), &answered) && written == answered;
}

void WriteSettingsWidget::judgeRow(int row, const QString &checkValue, bool ok)
{
    m_table->setText(row, CheckColumn, checkValue);
    m_table->judge(row, ResultColumn, ok && sameValue(m_currentOD, m_table->text(row, SourceColumn), checkValue));
    m_table->showProgress(row);
    m_table->scrollAfter(row);
}

void WriteSettingsWidget::dealRS232Data(uint od, QString strData, bool isReadSuccess)
{
    if (m_writeState != Writing)
        return;
    m_table->applySizing();
    if (od != m_currentOD)
        return;
    judgeRow(m_currentRow, strData, isReadSuccess);
    ++m_currentRow;
    writeOD();
}

void WriteSettingsWidget::dealConnect()
{
    if (m_writeState == Writing && Global::instance()->m_connectionState.load() != Opened)
        finishWrite(true);
}

void WriteSettingsWidget::dealWritesDropped(const QList<uint> &ods)
{
    if (m_writeState != Writing || !ods.contains(m_currentOD))
        return;
    // Never sent: the row counts as not written.
    judgeRow(m_currentRow, QString(), false);
    finishWrite(true);
}

void WriteSettingsWidget::finishWrite(bool stopped)
{
    // A stopped write never reads as a clean one: the rows from the one awaiting its answer
    // on were not written.
    const int notWritten = stopped ? m_table->rowCount() - m_currentRow : 0;
    m_writeState = Finished;
    ++m_run;
    m_currentOD = 0;
    m_currentRow = 0;
    setButtonsEnabled(true);
    const int fails = m_table->failCount();
    m_table->finish(stopped ? tr("Stopped! Fail: %1, not written: %2").arg(fails).arg(notWritten)
                            : tr("Finished! Fail: %1").arg(fails),
                    !stopped);
    if (stopped)
        return;

    QStringList motors;
    QStandardItemModel *failed = m_table->failModel();
    for (int r = 0; r < failed->rowCount(); ++r) {
        const QStandardItem *key = failed->item(r, IndexColumn);
        const QString text = key ? key->text() : QString();
        if (text == QLatin1String("64100C10") && !motors.contains(QLatin1String("L_Motor")))
            motors.append(QStringLiteral("L_Motor"));
        else if (text == QLatin1String("64100D08") && !motors.contains(QLatin1String("R_Motor")))
            motors.append(QStringLiteral("R_Motor"));
    }
    std::sort(motors.begin(), motors.end()); // L_Motor before R_Motor
    if (!motors.isEmpty())
        Prompt::warning(this, tr("Warning"), tr("Writing to %1 failed!").arg(motors.join(QStringLiteral(" and "))));
}

void WriteSettingsWidget::on_checkBoxFailOnly_clicked(bool checked)
{
    m_table->showFailOnly(checked);
}

void WriteSettingsWidget::sendCommand(const QString &question, const QString &what, uint od, const QString &hexValue,
                                      bool reboot)
{
    Global *g = Global::instance();
    if (g->m_connectionState.load() != Opened) {
        Prompt::warning(this, tr("Warning"), tr("You should connect to driver first!"));
        return;
    }
    if (Prompt::question(this, tr("Warning"), question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (g->insertWriteOD(od, hexValue, QStringLiteral("HEX")))
        m_reply->await(od, what);
    else
        qDebug() << "command write refused:" << QString::number(od, 16).toUpper() << hexValue;
    m_pause->start(reboot);
}

void WriteSettingsWidget::on_pushButtonSaveEEPROM_clicked()
{
    sendCommand(tr("Are you sure about saving parameters to EEPROM?"), tr("Saving the parameters to EEPROM"),
                0x101001, QStringLiteral("65766173"), false);
}

void WriteSettingsWidget::on_pushButtonReboot_clicked()
{
    sendCommand(tr("Are you sure about rebooting?"), tr("Rebooting"), 0x2FFF00, QStringLiteral("AA55"), true);
}

void WriteSettingsWidget::changeLanguage()
{
    ui->retranslateUi(this);
    ui->labelResult->clear();
    applyHeaders();
}
