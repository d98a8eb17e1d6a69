// The scope window's recordings: Save (".scope3"), Open (".scope3" and the older ".scope")
// into the import view, Copy to the clipboard, and leaving the import view.
#include "scope/scopewidget.h"

#include "core/apppaths.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/prompt.h"
#include "core/textbytes.h"
#include "params/supervisionpause.h"
#include "scope/scopeplotwidget.h"
#include "ui_scopewidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QtNumeric>
#include <cmath>

using namespace ScopeRecording;

namespace {

const QString kSysFile = QStringLiteral("./sys/sys.ini");
const QString kPathKey = QStringLiteral("/scope/filepath");
constexpr uint kMaskBit = 4;

// Where the file dialogs start: the last recording saved or opened, else the desktop or
// the home folder.
QString startPath()
{
    return AppPaths::dialogStart(MyIniFile::readValue(kSysFile, kPathKey));
}

// Remembers the recording's path; the settings file is written only when it changes (a
// write rewrites the whole file).
void rememberPath(const QString &path)
{
    if (MyIniFile::readValue(kSysFile, kPathKey) != path)
        MyIniFile::writeValue(kSysFile, kPathKey, path);
}

} // namespace

void ScopeWidget::initImportView()
{
    ui->labelSwitch->hide();
    ui->labelSwitch->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    ui->labelSwitch->setOpenExternalLinks(false);
}

void ScopeWidget::setWidgetEnableScope(bool enable)
{
    m_isImportView = !enable;
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButtonStart), static_cast<QWidget *>(ui->pushButtonReread),
                       static_cast<QWidget *>(ui->comboBoxSampleMode), static_cast<QWidget *>(ui->checkBoxSingle),
                       ui->widgetCH})
        w->setEnabled(enable);
    ui->labelSwitch->setVisible(!enable);
}

// ---- save and copy -----------------------------------------------------------------------

Record ScopeWidget::currentRecording() const
{
    Global *g = Global::instance();
    Record r;
    // The mode by the combo's position: the file says "Computer" in every language.
    r.computer = isComputerMode();
    if (!r.computer) {
        Trigger &t = r.trigger;
        t.control = g->getODValue(kTrigControlOD);
        t.sampleTime = ui->lineEditSampleTime->text();
        // A recording uploaded from the drive declares the rows it holds (an upload cut
        // short holds fewer than the drive's sample count).
        t.samples = m_uploadShown ? QString::number(heldRows()) : ui->lineEditSamples->text();
        t.sourceOn = ui->checkBoxTriggerSource->isChecked();
        if (t.sourceOn) {
            t.sourceOD = triggerSourceOD();
            t.levelUnit = ui->comboBoxTrigLevelUnit->currentText();
            t.level = ui->lineEditTrigLevel->text();
            t.offset = ui->lineEditTrigOffset->text();
            t.maskOn = t.control.toUInt() & kMaskBit;
            if (t.maskOn)
                t.mask = ui->lineEditMask->text();
        }
    }
    QList<uint> inputs;
    {
        MySpinLockGuard guard(&g->m_spinLock);
        inputs = g->m_formulaODList;
    }
    for (uint od : qAsConst(inputs)) {
        FormulaInput input;
        input.od = od;
        // The dictionary keeps no value of an object it lacks: the recording's stands.
        input.value = g->hasOD(od) ? g->getODValue(od) : m_recordingInputs.value(od);
        input.hasValue = !input.value.isEmpty();
        r.formula.append(input);
    }
    for (int i = 0; i < kChannels; ++i) {
        // The recording's own channels, as drawn: the panels may show others since (a link
        // reopened to a drive mapping other channels). A channel of the recording whose
        // object the dictionary lacks shows none in its panel.
        const bool on = m_recordingOn[size_t(i)];
        const uint od = on || !channelOD(i + 1) ? m_captureODs.value(i) : channelOD(i + 1);
        r.channels[i].od = od;
        if (on) {
            const QString name = g->getODNameEn(od);
            r.channels[i].label = name.isEmpty() ? m_recordingLabels.value(od, name) : name;
        }
        r.samples[i] = m_rawValues[i];
    }
    return r;
}

void ScopeWidget::on_pushButtonSave_clicked()
{
    const Record record = currentRecording();
    if (!record.hasSamples()) {
        Prompt::information(this, tr("Information"), tr("There is no data to save."), QMessageBox::Ok);
        return;
    }
    // Supervision waits for the dialog, and resumes only when no other pause is left.
    const SupervisionPause::Hold hold;
    // A name typed without a suffix gets the one the open dialog looks for.
    const QString path = Prompt::withDefaultSuffix(
        Prompt::getSaveFileName(this, tr("Save Data"), startPath(), tr("scope3 (*.scope3)")), QStringLiteral("scope3"));
    if (!path.isEmpty()) {
        rememberPath(path);
        // Written aside and put in place whole: a failed save leaves no partial file.
        QSaveFile file(path);
        bool saved = file.open(QIODevice::WriteOnly);
        if (saved) {
            saved = file.write(toScope3(record)) >= 0;
            saved = saved && file.commit();
        }
        if (!saved) {
            const QString reason = file.errorString();
            file.cancelWriting();
            Prompt::warning(this, tr("Error"), tr("Could not save the file %1: %2").arg(path, reason));
        }
    }
}

void ScopeWidget::on_pushButtonCopy_clicked()
{
    std::array<QVector<double>, kChannels> samples;
    for (int i = 0; i < kChannels; ++i)
        samples[i] = m_rawValues[i];
    QApplication::clipboard()->setText(toClipboardText(samples));
}

// ---- open ----------------------------------------------------------------------------------

void ScopeWidget::on_pushButtonOpenFile_clicked()
{
    const QString dir = startPath();
    // Supervision resumes (only while the link is open: an accepted file has just closed
    // it) when the hold ends and no other pause is left.
    const SupervisionPause::Hold hold;
    const QString path = Prompt::getOpenFileName(
        this, tr("Open File"), dir,
        tr("Scope Files (*.scope;*.scope3);;ZU+ Scope Files (*.scope);;RE3 Scope Files (*.scope3)"));
    if (!path.isEmpty())
        openRecording(path);
}

bool ScopeWidget::openRecording(const QString &path)
{
    // The whole file is checked before anything changes: a refused one leaves the view,
    // the panels, the plot, the formula inputs and the link as they were.
    const Kind kind = kindForPath(path);
    // The formula inputs are objects: a file's formula-input line is read for no more items
    // than the dictionary names objects (a line filling the file costs no more than that).
    int named = 0;
    {
        Global *g = Global::instance();
        MySpinLockGuard guard(&g->m_spinLock);
        named = QSet<uint>(g->m_odList.cbegin(), g->m_odList.cend()).size();
    }
    const ParseResult result = parseFile(path, named);
    if (result.fault == Fault::Unreadable) {
        qDebug() << "Error: could not open file" << path << result.detail;
        return false;
    }
    for (const QString &note : result.notes)
        qDebug() << "ScopeWidget:" << path << note;
    if (!result.ok()) {
        qDebug() << "ScopeWidget: refused" << path << "line" << result.line << result.detail;
        QString text = refusalText(kind);
        if (result.fault == Fault::NulByte)
            text += QLatin1Char('\n') + TextBytes::nulRefusal(result.line);
        else if (!boundText(result.fault).isEmpty())
            text += QLatin1Char('\n') + boundText(result.fault);
        Prompt::warning(this, tr("Warning"), text, QMessageBox::Ok);
        return false;
    }
    showRecording(result.record, path);
    return true;
}

void ScopeWidget::showRecording(const Record &record, const QString &path)
{
    Global *g = Global::instance();
    emit sigScopeFileOpen(true); // the link is closed while a recording is shown
    for (int i = 1; i <= kChannels; ++i) {
        QWidget *panel = findChild<QWidget *>(QStringLiteral("widget_ch%1").arg(i));
        panel->setEnabled(true);
        for (QWidget *w : panel->findChildren<QWidget *>())
            w->setEnabled(true);
    }
    setWidgetEnableScope(false);
    rememberPath(path);

    showRecordingHeader(record);

    // The unit formulas' inputs as the recording had them.
    QList<uint> inputs;
    for (const FormulaInput &input : record.formula)
        inputs.append(input.od);
    {
        MySpinLockGuard guard(&g->m_spinLock);
        g->m_formulaODList = inputs;
    }
    m_recordingInputs.clear();
    m_recordingLabels.clear();
    for (const FormulaInput &input : record.formula) {
        if (!input.hasValue)
            continue;
        if (g->hasOD(input.od))
            g->setODValue(input.od, input.value);
        else
            m_recordingInputs.insert(input.od, input.value);
    }

    for (int i = 0; i < kChannels; ++i) {
        const ChannelLine &line = record.channels[i];
        Channel &c = m_ch[i];
        const bool on = line.isOn();
        {
            const QSignalBlocker blocker(c.check);
            c.check->setEnabled(true);
            c.check->setChecked(on);
        }
        for (QWidget *w : {c.yOffsetRow, c.scaleRow, c.restoreRow, static_cast<QWidget *>(c.lineVisible)})
            w->setEnabled(on);
        plot()->setLineVisible(i + 1, on);
        if (!selectObject(c.combo, line.od)) {
            // "NULL,0", or an object the dictionary lacks: the channel names none.
            const QSignalBlocker blocker(c.combo);
            c.combo->setCurrentIndex(-1);
            if (line.od != 0 && on)
                m_recordingLabels.insert(line.od, line.label);
        }
        loadComboBoxCHUnit(i + 1);
    }

    // The samples: kept raw, plotted in each channel's unit (".scope" as they stand), and
    // converted with the recording's own objects when the unit changes.
    clearCustomPlot();
    m_captureODs.clear();
    for (int i = 0; i < kChannels; ++i) {
        m_captureODs.append(record.channels[i].od);
        m_recordingOn[size_t(i)] = record.channels[i].isOn();
    }
    ScopePlotWidget *p = plot();
    for (int i = 0; i < kChannels; ++i) {
        const QVector<double> &values = record.samples[i];
        const uint od = m_captureODs.at(i);
        const QString unit = m_ch[i].unit->currentText();
        // Raw values stand as they are in DEC (and always in ".scope").
        const bool raw = record.kind == Kind::Scope || unit.isEmpty() || unit == QLatin1String("DEC");
        // Kept once as numbers: a sample's text is its number's (sampleText).
        m_rawValues[i] = values;
        if (raw) {
            p->addSamples(i + 1, values);
            continue;
        }
        // The unit's formula compiled once for the whole channel.
        const Formula::DisplayConverter convert(od, unit);
        p->addSamples(i + 1, values, [&convert](double v) { return std::isfinite(v) ? convert(sampleText(v)) : qQNaN(); });
    }
    p->replot(QCustomPlot::rpRefreshHint);
    updateInfo();
}

void ScopeWidget::showRecordingHeader(const Record &record)
{
    const Trigger &t = record.trigger;
    if (record.kind == Kind::Scope) {
        updateSampleTime(t.sampleTime);
        ui->lineEditSamples->setText(t.samples);
        return;
    }
    ui->comboBoxSampleMode->setCurrentIndex(record.computer ? 1 : 0);
    if (record.computer)
        return;
    // The control word is what Save writes again: the cache holds it while the file is shown.
    Global::instance()->setODValue(kTrigControlOD, t.control);
    updateTriggerEdge(t.control);
    updateSampleTime(t.sampleTime);
    updateSamples(t.samples);
    {
        const QSignalBlocker blocker(ui->checkBoxTriggerSource);
        ui->checkBoxTriggerSource->setChecked(t.sourceOn);
    }
    setSourceWidgetsEnabled();
    if (!t.sourceOn)
        return;
    if (t.sourceOD != 0 && !Global::instance()->getODName(t.sourceOD).isEmpty())
        selectObject(ui->comboBoxTriggerSource, t.sourceOD);
    {
        QComboBox *unit = ui->comboBoxTrigLevelUnit;
        const QSignalBlocker blocker(unit);
        unit->clear();
        unit->addItems(Global::instance()->getODUnitList(triggerSourceOD()));
        if (unit->findText(t.levelUnit) < 0)
            unit->addItem(t.levelUnit);
        unit->setCurrentIndex(unit->findText(t.levelUnit));
    }
    ui->lineEditTrigLevel->setText(t.level);
    updateTriggerOffset(t.offset);
    {
        const QSignalBlocker blocker(ui->checkBoxMask);
        ui->checkBoxMask->setChecked(t.maskOn);
    }
    if (t.maskOn)
        ui->lineEditMask->setText(t.mask);
}

// ---- leaving the import view ------------------------------------------------------------

void ScopeWidget::on_labelSwitch_linkActivated(const QString &link)
{
    Q_UNUSED(link)
    for (int i = 1; i <= kChannels; ++i)
        findChild<QWidget *>(QStringLiteral("widget_ch%1").arg(i))->setEnabled(true);
    setWidgetEnableScope(true);
    emit sigScopeFileOpen(false);
    // Live values replace the ones the recording set.
    Global::instance()->updateFormulaODValue();
}
