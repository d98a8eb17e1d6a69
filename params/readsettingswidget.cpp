/*
 * Loads a list of object keys, reads the objects from the drive one at a time and saves the values
 * as a parameter set. Opening a file fills the table; starting a read queues the first row's
 * object through readOD, and each matching reply in dealRS232Data fills its row and queues the
 * next. finishRead ends the run, after the last row or when the link goes. m_readState ties the
 * steps together: replies count only while Reading, and saving needs Finished. m_currentRow and
 * m_currentOD name the row that awaits its reply.
 */
#include "params/readsettingswidget.h"
#include "ui_readsettingswidget.h"

#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "core/prompt.h"
#include "core/textbytes.h"
#include "params/paramsetcodec.h"
#include "params/transferfiles.h"
#include "params/transfertable.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardItemModel>

using namespace TransferFiles;

namespace {
// The order here is also that of the headers and of the cells handed to the table when a list is
// loaded.
enum Column { IndexColumn = 0, NameColumn = 1, ValueColumn = 2, ResultColumn = 3 };
}

ReadSettingsWidget::ReadSettingsWidget(QWidget *parent) : QWidget(parent), ui(new Ui::ReadSettingsWidget)
{
    // setupUi also connects the on_..._clicked slots by their names, so renaming a slot or its
    // widget breaks the connection without a compile error.
    ui->setupUi(this);
    m_table = new TransferTable(ui->tableView, ui->progressBar, ui->checkBoxFailOnly, ui->labelResult,
                                {{IndexColumn, 100}, {ResultColumn, 60}}, this);
    applyHeaders();
    connect(MySubject::instance(), &MySubject::updateData, this, &ReadSettingsWidget::dealRS232Data);
    connect(Global::instance(), &Global::sigDisconnected, this, &ReadSettingsWidget::dealConnect);
}

ReadSettingsWidget::~ReadSettingsWidget()
{
    // A page destroyed during a read takes its key out of the poll list, which would otherwise
    // keep an entry for a page that is gone.
    if (m_keyInList)
        Global::instance()->removePollKey(Global::ListA, m_currentOD, this);
    delete ui;
}

MyProgressBar *ReadSettingsWidget::progressBar() const { return ui->progressBar; }
QStandardItemModel *ReadSettingsWidget::model() const { return m_table->fullModel(); }
QStandardItemModel *ReadSettingsWidget::failModel() const { return m_table->failModel(); }

// Called again on a language switch, because tr gives the text of the language in use at the time
// of the call.
void ReadSettingsWidget::applyHeaders()
{
    m_table->setHeaders({tr("Index"), tr("Name"), tr("Driver Value"), tr("Result")});
}

// Off while a read runs, so neither a new list nor a second read can change the rows under
// m_currentRow.
void ReadSettingsWidget::setButtonsEnabled(bool enabled)
{
    ui->pushButtonSave->setEnabled(enabled);
    ui->pushButtonOpenFile->setEnabled(enabled);
    ui->pushButtonReadFromDriver->setEnabled(enabled);
}

void ReadSettingsWidget::on_pushButtonOpenFile_clicked()
{
    SupervisionHold hold;
    QByteArray bytes;
    QString path;
    const QString pathKey = QStringLiteral("/TransferSettings/cdoFilePath");
    const ReadResult read = askAndRead(this, pathKey, tr("Select CDO File"),
                                       tr("cdo(*.cdo)"), &bytes, &path);
    if (read == ReadResult::Cancelled)
        return;
    if (read == ReadResult::OpenFailed) {
        qDebug() << "Error opening cdo file!";
        return;
    }
    if (read == ReadResult::TooLarge) {
        Prompt::warning(this, tr("Warning"), tr("The file is too large!"));
        return;
    }
    // Up to the last check below nothing of the page has changed: a refused file leaves the former
    // list, its values and the read state as they were.
    const ParamSetCodec::ObjectList list = ParamSetCodec::parseObjectList(bytes);
    if (!list.ok) {
        Prompt::warning(this, tr("Warning"),
                        list.nulByte ? TextBytes::nulRefusal(list.badLine)
                                     : tr("The length of %1 in line %2 is not 8!")
                                           .arg(ParamSetCodec::lineForMessage(list.badText))
                                           .arg(list.badLine));
        return;
    }
    // An empty file, or one of blank lines only, parses without a refusal and is caught here.
    if (list.keys.isEmpty()) {
        Prompt::warning(this, tr("Warning"), tr("The file holds no rows!"));
        return;
    }

    m_table->clearForLoad();
    // Back to Loaded, so the new list cannot be saved before it has been read.
    m_readState = Loaded;
    m_notRead = 0;
    m_lines = list.keys;
    QList<QStringList> rows;
    rows.reserve(m_lines.size());
    Global *g = Global::instance();
    for (const QString &line : qAsConst(m_lines))
        rows.append({line, g->getODName(ParamSetCodec::odFromKey(line))});
    m_table->fill(rows, NameColumn);
    // Remembered only for a file that was really loaded.
    rememberPath(pathKey, path);
}

void ReadSettingsWidget::on_pushButtonReadFromDriver_clicked()
{
    if (m_lines.isEmpty()) {
        Prompt::warning(this, tr("Warning"), tr("You should load cdo file first!"));
        return;
    }
    if (Global::instance()->m_connectionState.load() != Opened) {
        Prompt::warning(this, tr("Warning"), tr("You should connect to driver first!"));
        return;
    }
    setButtonsEnabled(false);
    // Values, results and colours of an earlier run go first, so a row still empty after a stop is
    // one that got no value in this run.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        m_table->setText(r, ValueColumn, QString());
        m_table->setText(r, ResultColumn, QString());
        m_table->setRowBackground(r, QColor());
    }
    m_table->startRun();
    // Set before the key is queued, because dealRS232Data drops replies in every other state.
    m_readState = Reading;
    m_notRead = 0;
    m_currentRow = 0;
    // The first row is read whatever its name.
    readOD();
}

void ReadSettingsWidget::readOD()
{
    Global *g = Global::instance();
    // The old key is removed by m_currentOD, so this has to come before m_currentOD takes the new
    // object.
    if (m_keyInList)
        g->removePollKey(Global::ListA, m_currentOD, this); // one entry of this page at a time
    m_currentOD = ParamSetCodec::odFromKey(m_table->text(m_currentRow, IndexColumn));
    g->prependPollKey(Global::ListA, m_currentOD, this);
    m_keyInList = true;
}

void ReadSettingsWidget::dealRS232Data(uint od, QString strData, bool isReadSuccess)
{
    if (m_readState != Reading)
        return;
    m_table->applySizing();
    // Replies to other polls arrive here as well. One call fills one row, so two neighbouring rows
    // of the same object each wait for a reply of their own.
    if (od != m_currentOD)
        return;
    const int row = m_currentRow;
    // The text is stored for a failed read too; only the result column tells the two apart.
    m_table->setText(row, ValueColumn, strData);
    m_table->judge(row, ResultColumn, isReadSuccess);
    m_table->showProgress(row);
    m_table->scrollAfter(row);
    // This page's own entry, wherever it stands now.
    if (m_keyInList) {
        Global::instance()->removePollKey(Global::ListA, m_currentOD, this);
        m_keyInList = false;
    }

    const int rows = m_table->rowCount();
    // With 5 rows, row 2 just filled and row 3 named "NONE", next ends at 4. If only such rows
    // remain, it reaches the row count and the read finishes.
    int next = row + 1;
    // An object the dictionary lacks is not asked for: the row stays unread and counts
    // as failed.
    while (next < rows && m_table->text(next, NameColumn) == QLatin1String("NONE")) {
        m_table->passOver(next, ResultColumn, QColor(Qt::red).lighter(180));
        ++next;
    }
    if (next < rows) {
        // readOD takes its key from m_currentRow, so the row moves on first.
        m_currentRow = next;
        readOD();
        return;
    }
    finishRead(false);
}

void ReadSettingsWidget::dealConnect()
{
    // Without this a lost link would leave the page waiting for a reply, with its buttons
    // disabled.
    if (m_readState == Reading && Global::instance()->m_connectionState.load() != Opened)
        finishRead(true);
}

void ReadSettingsWidget::finishRead(bool stopped)
{
    if (m_keyInList) {
        Global::instance()->removePollKey(Global::ListA, m_currentOD, this);
        m_keyInList = false;
    }
    // A stopped read never reads as a clean one: the rows from the one awaiting its reply
    // on were not read.
    m_notRead = stopped ? m_table->rowCount() - m_currentRow : 0;
    m_readState = Finished;
    m_currentOD = 0;
    // Reset only after m_notRead was worked out from it: with 10 rows and the row at index 4
    // waiting, 10 - 4 gives 6 rows not read.
    m_currentRow = 0;
    setButtonsEnabled(true);
    m_table->finish(stopped ? tr("Stopped! Fail: %1, not read: %2").arg(m_table->failCount()).arg(m_notRead)
                            : tr("Finished! Fail: %1").arg(m_table->failCount()),
                    !stopped);
}

void ReadSettingsWidget::on_checkBoxFailOnly_clicked(bool checked)
{
    m_table->showFailOnly(checked);
}

void ReadSettingsWidget::on_pushButtonSave_clicked()
{
    // A stopped read counts as Finished too, so its partial values can be saved after the question
    // below.
    if (m_readState != Finished) {
        Prompt::warning(this, tr("Warning"), tr("Please read data first!"));
        return;
    }
    if (m_notRead > 0) {
        // The rows of a stopped read that have no value are saved as a key alone.
        int empty = 0;
        // Every row without a value counts, not just those behind the stop: with 6 rows not read
        // and one "NONE" row passed over earlier, the question says 7.
        for (int r = 0; r < m_table->rowCount(); ++r)
            empty += m_table->text(r, ValueColumn).isEmpty();
        const QString question = tr("The read was stopped: %1 of %2 rows have no value and are saved without one. "
                                    "Save anyway?")
                                     .arg(empty)
                                     .arg(m_table->rowCount());
        // No is the default button, and any answer but Yes saves nothing.
        if (Prompt::question(this, tr("Warning"), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    SupervisionHold hold;
    const QString ini = QString::fromLatin1(kSysIni);
    const QString folderKey = QStringLiteral("/TransferSettings/cdiFolderDir");
    const QString chosen = Prompt::getSaveFileName(this, tr("Save cdi File"),
                                                   AppPaths::dialogStart(MyIniFile::readValue(ini, folderKey)),
                                                   QStringLiteral("cdi Files (*.cdi)"));
    if (chosen.isEmpty())
        return;
    // The checks and the write below use this name, not the chosen one: "set" is saved as
    // "set.cdi".
    const QString path = ParamSetCodec::cdiFileName(chosen);
    const QFileInfo info(path);
    // The old file stays whole until the new one is complete; one marked read-only is
    // left alone (also for a user whom the system would let write it).
    if (info.exists() && info.isFile() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        Prompt::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to clear the existing file."));
        return;
    }
    QList<ParamSetCodec::ParamRow> rows;
    rows.reserve(m_table->rowCount());
    for (int r = 0; r < m_table->rowCount(); ++r)
        rows.append({m_table->text(r, IndexColumn), m_table->text(r, ValueColumn), m_table->text(r, ResultColumn)});
    QSaveFile file(path);
    const QByteArray bytes = ParamSetCodec::writeParameterSet(rows);
    // The order matters: commit puts the new file in place of the old one, so it is reached only
    // after all bytes were accepted. A short write stops before it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        Prompt::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to open the file for writing."));
        return;
    }
    rememberPath(folderKey, info.absolutePath());
    // Only a warning, given after the file is in place: the values are saved with their commas.
    const QStringList commaKeys = ParamSetCodec::keysWithCommaValues(rows);
    if (!commaKeys.isEmpty())
        Prompt::warning(this, tr("Warning"),
                        tr("The values of %1 hold a comma and will not read back as saved!")
                            .arg(commaKeys.join(QStringLiteral(", "))));
}

void ReadSettingsWidget::changeLanguage()
{
    ui->retranslateUi(this);
    // The summary was put together in the former language and is not built again, so it is
    // cleared.
    ui->labelResult->clear();
    applyHeaders();
}
