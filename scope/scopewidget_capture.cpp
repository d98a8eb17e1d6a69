// The scope window's capture control: Start/Stop and Reread, sampling by the PC or by the
// drive, the samples as they arrive and the end or repetition of a recording.
#include "scope/scopewidget.h"

#include "comm/protocolengine.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/prompt.h"
#include "scope/scopeplotwidget.h"
#include "ui_scopewidget.h"

#include <QDebug>
#include <QMap>
#include <QTime>
#include <QTimer>
#include <QtNumeric>
#include <algorithm>
#include <mutex>

namespace {

QString clockText() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")); }

} // namespace

bool ScopeWidget::isCapturing() const { return m_state != CaptureIdle; }

QVector<double> ScopeWidget::rawValues(int lineNum) const
{
    return lineNum >= 1 && lineNum <= kChannels ? m_rawValues[lineNum - 1] : QVector<double>();
}

QStringList ScopeWidget::rawTexts(int lineNum) const
{
    QStringList texts;
    if (lineNum < 1 || lineNum > kChannels)
        return texts;
    texts.reserve(m_rawValues[lineNum - 1].size());
    for (int row = 0; row < m_rawValues[lineNum - 1].size(); ++row)
        texts.append(rawText(lineNum - 1, row));
    return texts;
}

QString ScopeWidget::rawText(int channel, int row) const
{
    const auto odd = m_rawOddTexts[channel].constFind(row);
    return odd != m_rawOddTexts[channel].cend() ? odd.value()
                                                 : ScopeRecording::sampleText(m_rawValues[channel].at(row));
}

void ScopeWidget::applyButtonTexts()
{
    ui->pushButtonStart->setText(m_state == CapturePending || m_state == CaptureRunning ? tr("Stop") : tr("Start"));
    ui->pushButtonReread->setText(m_state == CaptureRereading ? tr("Stop") : tr("Reread"));
}

// ---- checks before a capture --------------------------------------------------------------

bool ScopeWidget::checkDuplicateChannels()
{
    // Object -> the channels showing it (the objects are compared, the names only shown).
    QMap<uint, QList<int>> byObject;
    for (int i = 1; i <= kChannels; ++i) {
        if (m_ch[i - 1].check->isChecked() && channelOD(i) != 0)
            byObject[channelOD(i)].append(i);
    }
    QMap<QString, QString> entries; // in text order
    for (auto it = byObject.cbegin(); it != byObject.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        QStringList numbers;
        for (int n : it.value())
            numbers << QString::number(n);
        const QString text = m_ch[it.value().first() - 1].combo->currentText();
        entries.insert(text, tr("%1 in channels CH%2").arg(text, numbers.join(QStringLiteral(", CH"))));
    }
    if (entries.isEmpty())
        return false;
    Prompt::warning(this, tr("Warning"),
                    tr("Duplicate channels detected: %1.").arg(QStringList(entries.values()).join(QStringLiteral("; "))));
    return true;
}

bool ScopeWidget::checkWideChannelPairs()
{
    Global *g = Global::instance();
    QStringList pairs;
    for (int first : {1, 3}) {
        const int second = first + 1;
        const bool bothWide = m_ch[first - 1].check->isChecked() && m_ch[second - 1].check->isChecked() &&
                              g->getODBitLength(channelOD(first)) > 16 && g->getODBitLength(channelOD(second)) > 16;
        if (bothWide)
            pairs << tr("CH%1 and CH%2").arg(first).arg(second);
    }
    if (pairs.isEmpty())
        return false;
    Prompt::warning(this, tr("Warning"),
                    tr("%1 cannot both record a 32-bit object: the drive records one 32-bit object for "
                       "CH1 and CH2 and one for CH3 and CH4.")
                        .arg(pairs.join(QStringLiteral(", "))));
    return true;
}

int ScopeWidget::rowBytes(const QList<uint> &ods)
{
    Global *g = Global::instance();
    int bytes = 0;
    for (uint od : ods) {
        if (od != 0)
            bytes += g->getODBitLength(od) / 8;
    }
    return bytes;
}

bool ScopeWidget::buildChannelList()
{
    Global *g = Global::instance();
    const QList<uint> ods = checkedChannelODs();
    const int rowBytes = ScopeWidget::rowBytes(ods);
    m_captureODs = ods;
    for (int i = 0; i < kChannels; ++i)
        m_recordingOn[size_t(i)] = ods.value(i) != 0;
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_scopeODList = ods;
    }
    g->m_scopeRowBytes = rowBytes;
    return rowBytes > 0;
}

void ScopeWidget::syncRecorderMapping()
{
    // Compared with what the drive reported: a write still on its way is only queued again.
    Global *g = Global::instance();
    const std::array<uint, 6> wanted = recorderSlots(m_captureODs, 0);
    for (int sub = 1; sub <= 6; ++sub) {
        bool known = false;
        const uint reported = g->getODValue(0x230000u | uint(sub)).toUInt(&known);
        if (known && reported == mappingValue(wanted[size_t(sub - 1)]))
            continue;
        writeSlot(sub, wanted[size_t(sub - 1)]);
    }
}

void ScopeWidget::armRecorder()
{
    Global *g = Global::instance();
    // The recorder counts as armed once the drive has answered this write: a 0 read of
    // 2300h sub 7 answered before it would start an upload of the previous recording.
    g->m_driverScopeState = Idle;
    m_uploadBegun = false;
    m_uploadRefusal.clear();
    m_awaitingArm = g->insertWriteOD(kArmOD, QStringLiteral("1"), QStringLiteral("DEC"));
    if (!m_awaitingArm)
        qDebug() << "ScopeWidget: arm write not queued";
    if (g->appendPollRun(Global::ListA, {kArmOD}, this))
        m_armPolled = true;
}

// ---- Start, Stop, Reread -------------------------------------------------------------------

void ScopeWidget::on_pushButtonStart_clicked()
{
    if (m_state == CapturePending || m_state == CaptureRunning) {
        // Stop.
        s_stoppedByUser = true;
        stopCapture();
        return;
    }
    if (m_state != CaptureIdle)
        return;
    Global *g = Global::instance();
    if (g->m_connectionState.load() != Opened) {
        Prompt::warning(this, tr("Warning"), tr("You should connect driver first!"));
        return;
    }
    // Nothing to record: said at once, and the window stays as it is.
    if (rowBytes(checkedChannelODs()) == 0) {
        Prompt::warning(this, tr("Warning"), tr("You should select at least one channel"));
        return;
    }
    if (checkDuplicateChannels())
        return;
    if (!isComputerMode() && checkWideChannelPairs())
        return;
    resetCursorLines();
    m_state = CapturePending;
    applyButtonTexts();
    setWidgetEnable(false);
    ui->pushButtonStart->setEnabled(true);
    plot()->clearData();
    m_startTimer->start(s_stoppedByUser ? kRestartDelayMs : kStartDelayMs);
    s_stoppedByUser = false;
    updateInfo();
}

void ScopeWidget::startSampling()
{
    if (m_state != CapturePending)
        return;
    m_state = CaptureRunning;
    clearCustomPlot();
    Global *g = Global::instance();
    if (!buildChannelList()) {
        // The channels are checked at the press and cannot change meanwhile.
        endCapture();
        Prompt::warning(this, tr("Warning"), tr("You should select at least one channel"));
        return;
    }
    m_elapsedTimer.start();
    qDebug().noquote() << "Start at:" << clockText();
    g->m_isScopeRunning = true;
    if (isComputerMode()) {
        g->m_scopeChannelIndex = 0;
        g->m_protocolMode = PcScopeMode;
    } else {
        g->m_isScopeSingle = ui->checkBoxSingle->isChecked();
        syncRecorderMapping();
        armRecorder();
    }
    m_plotTimer->start(kPlotIntervalMs);
}

void ScopeWidget::stopCapture()
{
    Global *g = Global::instance();
    m_startTimer->stop();
    m_awaitingArm = false;
    if (m_armPolled) {
        g->removePollKey(Global::ListA, kArmOD, this);
        m_armPolled = false;
    }
    g->m_isScopeRunning = false;
    g->m_isScopeSingle = true;
    // An upload under way ends here with the rows received so far.
    m_uploadStopped = m_uploadBegun;
    dealDriverSampleFinish();
    m_uploadStopped = false;
    updateInfo();
}

void ScopeWidget::on_pushButtonReread_clicked()
{
    if (m_state == CaptureRereading) {
        stopCapture();
        return;
    }
    if (m_state != CaptureIdle)
        return;
    Global *g = Global::instance();
    if (g->m_connectionState.load() != Opened) {
        Prompt::warning(this, tr("Warning"), tr("You should connect driver first!"));
        return;
    }
    if (checkDuplicateChannels())
        return;
    if (checkWideChannelPairs())
        return;
    resetCursorLines();
    clearCustomPlot();
    if (!buildChannelList()) {
        Prompt::warning(this, tr("Warning"), tr("You should select at least one channel"));
        return;
    }
    m_state = CaptureRereading;
    applyButtonTexts();
    setWidgetEnable(false);
    ui->pushButtonReread->setEnabled(true);
    m_elapsedTimer.start();
    qDebug().noquote() << "Start at:" << clockText();
    g->m_isScopeRunning = true;
    g->m_isScopeSingle = true;
    // No arm write: the recorder is idle, so the next read of sub 7 starts the upload.
    m_uploadBegun = false;
    m_uploadRefusal.clear();
    g->m_driverScopeState = ControlRead;
    if (g->appendPollRun(Global::ListA, {kArmOD}, this))
        m_armPolled = true;
    m_plotTimer->start(kPlotIntervalMs);
}

void ScopeWidget::dealWriteReply(uint od, QString strData, bool isWriteSuccess)
{
    const auto pending = m_pendingSlots.find(od);
    if (pending != m_pendingSlots.end()) {
        // The answer to this window's last write of the slot, a refusal, or the answer to
        // an earlier write with none queued after it (another window's write took the
        // place of ours): the drive's read-backs count again.
        bool queued = false;
        for (const auto &write : Global::instance()->pendingWrites())
            queued = queued || write.first == od;
        if (!isWriteSuccess || strData.toUInt() == pending.value() || !queued)
            m_pendingSlots.erase(pending);
        return;
    }
    if (od != kArmOD || !m_awaitingArm)
        return;
    m_awaitingArm = false;
    if (!isWriteSuccess) {
        qDebug() << "ScopeWidget: the drive refused to record:" << strData;
        stopCapture();
        Prompt::warning(this, tr("Warning"), tr("The drive refused to start the recording: %1").arg(strData));
        return;
    }
    Global::instance()->m_driverScopeState = ControlRead;
}

void ScopeWidget::dealDriverSampleFinish()
{
    Global *g = Global::instance();
    const bool engineFailed = g->m_scopeUploadFailed.exchange(false);
    const int engineFault = g->m_scopeUploadFault.exchange(ScopeUploadFine);
    if (m_state == CaptureIdle) {
        // A late end of an upload that was stopped: only its bytes go.
        g->resetScopeBuffers();
        return;
    }
    plot()->replot(QCustomPlot::rpRefreshHint);
    keepAxisRanges();
    g->resetScopeBuffers();
    // An upload that ends with the link gone is cut, one the user stopped is stopped, one
    // the engine found faulty or whose rows differ from those the recorder was set to
    // record failed: the window says so with the rows received.
    const int rows = heldRows();
    const bool cut = m_uploadBegun && g->m_connectionState.load() != Opened;
    const bool stopped = m_uploadBegun && m_uploadStopped;
    const bool failed = m_uploadBegun && (engineFailed || (m_uploadRowsExpected > 0 && rows != m_uploadRowsExpected));
    m_uploadBegun = false;
    // A refused upload ends a continuous recording too: the next would be refused alike.
    const QString refusal = m_uploadRefusal;
    m_uploadRefusal.clear();
    // So does a failed one: its rows stay on screen with the word about them.
    if (refusal.isEmpty() && !failed && !g->m_isScopeSingle && g->m_isScopeRunning && m_state == CaptureRunning
        && !isComputerMode()) {
        // Continuous recording: arm the recorder again. The recording just uploaded stays
        // drawn, to be looked at and saved, until the next one begins to arrive.
        g->m_protocolMode = NormalMode;
        syncRecorderMapping();
        armRecorder();
    } else {
        endCapture();
    }
    g->updateFormulaODValue();
    updateInfo();
    if (!refusal.isEmpty()) {
        Prompt::warning(this, tr("Warning"), tr("The drive refused to upload the recording: %1").arg(refusal));
        return;
    }
    const bool known = m_uploadRowsExpected > 0;
    QString text;
    if (cut)
        text = known ? tr("The upload of the recording was cut: %1 of %2 rows received.")
                     : tr("The upload of the recording was cut after %1 rows.");
    else if (stopped)
        text = known ? tr("The upload of the recording was stopped: %1 of %2 rows received.")
                     : tr("The upload of the recording was stopped after %1 rows.");
    else if (failed)
        text = known ? tr("The upload of the recording failed: %1 of %2 rows received.")
                     : tr("The upload of the recording failed after %1 rows.");
    if (text.isEmpty())
        return;
    text = known ? text.arg(rows).arg(m_uploadRowsExpected) : text.arg(rows);
    // The user's own Stop is no fault: said as information. A failure says why.
    if (stopped && !cut) {
        Prompt::information(this, tr("Information"), text);
        return;
    }
    if (failed && !cut)
        text += QLatin1Char('\n') + uploadFaultText(engineFailed ? engineFault : ScopeUploadFine);
    Prompt::warning(this, tr("Warning"), text);
}

QString ScopeWidget::uploadFaultText(int fault)
{
    switch (fault) {
    case ScopeUploadOutOfPlace:
        return tr("The drive sent a segment out of place.");
    case ScopeUploadPastRecording:
        return tr("The drive sent more bytes than the recording holds.");
    case ScopeUploadShort:
        return tr("The drive announced more bytes than it sent.");
    case ScopeUploadAnnouncedTooLarge:
        return tr("The drive announced more bytes than the recording holds.");
    case ScopeUploadStalled:
        return tr("The drive sent nothing that moved the upload on for %1 s.")
            .arg(ProtocolEngine::kScopeStallMs / 1000);
    default:
        // The engine took the upload whole: the drive recorded other rows than it was set to.
        return tr("The drive's recording holds other rows than its sample count says.");
    }
}

void ScopeWidget::endCapture()
{
    Global *g = Global::instance();
    m_startTimer->stop();
    m_awaitingArm = false;
    m_plotTimer->stop();
    if (m_armPolled) {
        g->removePollKey(Global::ListA, kArmOD, this);
        m_armPolled = false;
    }
    g->startConnectCheck();
    m_state = CaptureIdle;
    setWidgetEnable(true);
    applyButtonTexts();
    qDebug().noquote() << "Stop at:" << clockText();
    qDebug().noquote() << "Function took" << (m_elapsedTimer.isValid() ? m_elapsedTimer.elapsed() : 0)
                       << "ms to run.";
    g->m_isScopeRunning = false;
    g->m_driverScopeState = Idle;
    g->m_protocolMode = NormalMode;
    updateInfo();
}

void ScopeWidget::dealConnect()
{
    if (Global::instance()->m_connectionState.load() == Opened)
        return;
    // Writes of a closed link are answered never.
    m_pendingSlots.clear();
    if (m_state != CaptureIdle) {
        if (m_state != CaptureRereading)
            s_stoppedByUser = true;
        stopCapture();
    }
}

void ScopeWidget::on_comboBoxSampleMode_currentIndexChanged(int index)
{
    Global *g = Global::instance();
    if (m_state != CaptureIdle)
        stopCapture();
    m_startTimer->stop();
    plot()->clearData();
    g->m_driverScopeState = Idle;
    const int mode = g->m_protocolMode.load();
    if (mode == PcScopeMode || mode == DriverScopeMode)
        g->m_protocolMode = NormalMode;
    g->m_isScopeRunning = false;
    g->m_isScopeSingle = false;
    for (int i = 0; i < kChannels; ++i) {
        m_rawValues[i].clear();
        m_rawOddTexts[i].clear();
    }
    m_uploadShown = false;
    m_uploadRowsExpected = -1;
    const bool computer = index == 1;
    ui->widgetDriverSetting->setEnabled(!computer);
    ui->pushButtonReread->setVisible(!computer);
    ui->checkBoxSingle->setVisible(!computer);
    updateInfo();
}

void ScopeWidget::setWidgetEnable(bool enable)
{
    for (int i = 0; i < kChannels; ++i) {
        m_ch[i].check->setEnabled(enable);
        m_ch[i].combo->setEnabled(enable);
        findChild<QWidget *>(QStringLiteral("pushButtonAddOD") + QString::number(i + 1))->setEnabled(enable);
    }
    ui->widgetCH->setEnabled(enable);
    ui->comboBoxSampleMode->setEnabled(enable);
    ui->checkBoxSingle->setEnabled(enable);
    ui->pushButtonStart->setEnabled(enable);
    ui->pushButtonReread->setEnabled(enable);
    ui->pushButtonOpenFile->setEnabled(enable);
}

// ---- samples ------------------------------------------------------------------------------

void ScopeWidget::dealReceiveData(uint od, QString strData, bool isReadSuccess)
{
    if (m_isImportView)
        return;
    Global *g = Global::instance();
    const int mode = g->m_protocolMode.load();
    if (!isReadSuccess) {
        // A refused request is neither a sample nor a setting. The recording's buffer
        // refused: the end of the upload, which follows, says so.
        if (od == kBufferOD && mode == DriverScopeMode && m_state != CaptureIdle)
            m_uploadRefusal = strData;
        // A channel read of PC sampling that failed leaves its place in the row empty.
        if (mode == PcScopeMode && m_state == CaptureRunning && m_captureODs.contains(od))
            appendRoundSample(m_captureODs.indexOf(od), od, QString());
        return;
    }
    if (mode != PcScopeMode && mode != DriverScopeMode) {
        switch (od) {
        case 0x230001:
        case 0x230002:
        case 0x230003:
        case 0x230004:
        case 0x230005:
        case 0x230006:
            // While a capture is pending or running the channels stay as Start found them
            // (the user cannot change them either): a read answered before the drive took
            // a mapping write would otherwise add or move a channel after the duplicate
            // check, and the recording would be cut into the wrong rows.
            if (m_state == CaptureIdle)
                updateComboBoxScope_OD(od, strData);
            break;
        case kSampleTimeOD:
            updateSampleTime(strData);
            break;
        case kTrigOffsetOD:
            updateTriggerOffset(strData);
            break;
        case kSamplesOD:
            updateSamples(strData);
            break;
        case kTrigControlOD:
            updateTriggerEdge(strData);
            break;
        case kTrigSourceOD:
            updateTriggerSource(strData);
            break;
        case kTrigLevelOD:
            updateTriggerLevel(strData);
            break;
        case kTrigMaskOD:
            updateTriggerMask(strData);
            break;
        default:
            break;
        }
        return;
    }
    if (m_state == CaptureIdle)
        return;
    if (mode == DriverScopeMode && od == kBufferOD) {
        // A new recording arrives: the one shown before it goes (a continuous capture
        // keeps each recording until then).
        if (!m_uploadBegun && heldRows() > 0)
            clearCustomPlot();
        m_uploadBegun = true;
        // The drive records as many rows as its sample count says: the count it reported, not
        // the field's text.
        bool known = false;
        const int expected = Global::instance()->getODValue(kSamplesOD).toInt(&known);
        m_uploadRowsExpected = known && expected > 0 ? expected : -1;
        m_uploadShown = true;
        return;
    }
    const int channel = m_captureODs.indexOf(od);
    if (channel < 0)
        return;
    // The stage is read as the reply arrives here, after the engine may have moved on: rows
    // decoded before a request interleaved into the upload arrive while that request is
    // out (ReadWrite). The engine keeps requests of channel objects out of the upload, so
    // any channel reply after the buffer's is a sample.
    const int stage = g->m_driverScopeState.load();
    if (mode == PcScopeMode)
        appendRoundSample(channel, od, strData);
    else if (m_uploadBegun && (stage == Read60 || stage == Read70 || stage == ReadWrite))
        appendLineData(channel, od, strData);
}

void ScopeWidget::appendRoundSample(int channel, uint od, const QString &strData)
{
    if (channel <= m_roundChannel)
        ++m_roundRow;
    m_roundChannel = channel;
    while (m_rawValues[channel].size() < m_roundRow)
        appendGap(channel);
    if (strData.isEmpty())
        appendGap(channel);
    else
        appendLineData(channel, od, strData);
}

void ScopeWidget::appendGap(int channel)
{
    m_rawValues[channel].append(qQNaN());
    plot()->addData(channel + 1, qQNaN());
}

double ScopeWidget::displayValue(int channel, uint od, const QString &strData) const
{
    const QString unit = m_ch[channel].unit->currentText();
    if (unit.isEmpty() || unit == QLatin1String("DEC"))
        return strData.toDouble();
    // NaN (no point) for a value whose formula was refused.
    return Formula::toDisplayNumber(od, unit, strData);
}

void ScopeWidget::appendLineData(int channel, uint od, const QString &strData)
{
    const double value = strData.toDouble();
    if (ScopeRecording::sampleText(value) != strData)
        m_rawOddTexts[channel].insert(m_rawValues[channel].size(), strData);
    m_rawValues[channel].append(value);
    plot()->addData(channel + 1, displayValue(channel, od, strData));
}

void ScopeWidget::comboBoxUnit_currentIndexChanged_slot(int index)
{
    Q_UNUSED(index)
    // The stored samples of the channel whose unit changed again, in its new unit (of
    // every channel when no channel's list asks); the other channels keep their points.
    int changed = -1;
    for (int i = 0; i < kChannels; ++i) {
        if (sender() == m_ch[i].unit)
            changed = i;
    }
    ScopePlotWidget *p = plot();
    for (int i = 0; i < kChannels; ++i) {
        if (changed >= 0 && i != changed)
            continue;
        const uint od = m_captureODs.value(i) ? m_captureODs.value(i) : channelOD(i + 1);
        const QString unit = m_ch[i].unit->currentText();
        const QVector<double> &values = m_rawValues[i];
        // DEC: the samples' own numbers (a gap's NaN draws no point).
        if (unit.isEmpty() || unit == QLatin1String("DEC")) {
            p->setSamples(i + 1, values);
            continue;
        }
        // The unit's formula is compiled once for the whole channel; each sample from its
        // text as received.
        const Formula::DisplayConverter convert(od, unit);
        int row = 0;
        p->setSamples(i + 1, values, [&](double) {
            const QString text = rawText(i, row++);
            return text.isEmpty() ? qQNaN() : convert(text);
        });
    }
    p->replot(QCustomPlot::rpRefreshHint);
    updateInfo();
}

int ScopeWidget::heldRows() const
{
    int rows = 0;
    for (int i = 0; i < kChannels; ++i)
        rows = qMax(rows, m_rawValues[i].size());
    return rows;
}

void ScopeWidget::clearCustomPlot()
{
    plot()->clearData();
    for (int i = 0; i < kChannels; ++i) {
        m_rawValues[i].clear();
        m_rawOddTexts[i].clear();
    }
    m_uploadShown = false;
    m_uploadRowsExpected = -1;
    m_roundRow = -1;
    m_roundChannel = kChannels;
    updateInfo();
}

void ScopeWidget::keepAxisRanges()
{
    m_keptRanges[0] = plot()->xAxis->range();
    for (int i = 1; i <= kChannels; ++i)
        m_keptRanges[i] = valueAxis(i)->range();
}
