// The drive recorder's trigger and sampling settings (2300h sub 8 to 0Eh): written on the
// user's own actions, shown from the values read back.
#include "scope/scopewidget.h"

#include "core/dataconvert.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/prompt.h"
#include "mainwindow/mylineedit.h"
#include "ui_scopewidget.h"

#include <QDebug>
#include <QMenu>
#include <QRegularExpression>

#include <memory>

namespace {

constexpr uint kRisingBit = 0x1;
constexpr uint kUnsignedBit = 0x2;
constexpr uint kMaskBit = 0x4;
constexpr uint kBothEdgesBit = 0x8;

// What to enter when nothing was: a whole number in the object's range.
QString rangeText(uint od)
{
    qint64 min = 0, max = 0;
    Global::dataTypeRange(Global::instance()->getODDataType(od), &min, &max);
    return ScopeWidget::tr("Please enter a whole number from %1 to %2.").arg(min).arg(max);
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------

void ScopeWidget::initDriveFields()
{
    for (MyLineEdit *edit : {ui->lineEditSampleTime, ui->lineEditTrigOffset, ui->lineEditSamples,
                             ui->lineEditTrigLevel, ui->lineEditMask}) {
        // The drive's texts are shown as they come (a level is rounded where it is shown).
        edit->setNumberReformat(false);
        // The usual edit menu: a value cell leaves its menu to its owner.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this, [edit](const QPoint &pos) {
            const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            Prompt::execMenu(menu.get(), edit->mapToGlobal(pos));
        });
    }
}

uint ScopeWidget::triggerSourceOD() const
{
    return ui->comboBoxTriggerSource->currentIndex() < 0 ? 0 : ui->comboBoxTriggerSource->currentData().toUInt();
}

void ScopeWidget::setSourceWidgetsEnabled()
{
    const bool on = ui->checkBoxTriggerSource->isChecked();
    ui->comboBoxTriggerSource->setEnabled(on);
    ui->pushButtonAddOD5->setEnabled(on);
    ui->widget_27->setEnabled(on);
}

void ScopeWidget::setEdgeIcon(uint value)
{
    QString icon = QStringLiteral(":/Pictures/down.png");
    if (value & kBothEdgesBit)
        icon = QStringLiteral(":/Pictures/up_down.png");
    else if (value & kRisingBit)
        icon = QStringLiteral(":/Pictures/up.png");
    ui->pushButtonTriggerEdge->setIcon(QIcon(icon));
    ui->pushButtonTriggerEdge->setProperty("edgeIcon", icon);
}

bool ScopeWidget::controlWord(uint *value) const
{
    // Until the drive's word is known a word built here would wipe its other bits.
    if (!m_edgeKnown)
        return false;
    bool ok = false;
    *value = Global::instance()->getODValue(kTrigControlOD).toUInt(&ok);
    return ok;
}

void ScopeWidget::writeControlWord(uint value)
{
    if (!Global::instance()->insertWriteOD(kTrigControlOD, QString::number(value), QStringLiteral("DEC")))
        qDebug() << "ScopeWidget: trigger control not queued";
}

bool ScopeWidget::writeCheckedNumber(MyLineEdit *edit, uint od)
{
    Global *g = Global::instance();
    // A Return without typing writes nothing: the field shows the drive's value.
    if (!edit->isModified()) {
        edit->clearFocus();
        return false;
    }
    const QString typed = edit->text().trimmed();
    // Nothing typed would be written as 0; a value the object does not take is refused
    // by the write path, which says why.
    QString refusal = typed.isEmpty() ? rangeText(od) : QString();
    const bool queued = refusal.isEmpty() && g->insertWriteOD(od, typed, QStringLiteral("DEC"), &refusal);
    edit->clearFocus();
    if (!queued)
        edit->setText(g->getODValue(od));
    if (!refusal.isEmpty())
        Prompt::information(this, tr("Notice"), refusal);
    return queued;
}

// ---- writes -------------------------------------------------------------------------------

void ScopeWidget::on_lineEditSampleTime_returnPressed() { writeCheckedNumber(ui->lineEditSampleTime, kSampleTimeOD); }

void ScopeWidget::on_lineEditTrigOffset_returnPressed() { writeCheckedNumber(ui->lineEditTrigOffset, kTrigOffsetOD); }

void ScopeWidget::on_lineEditSamples_returnPressed() { writeCheckedNumber(ui->lineEditSamples, kSamplesOD); }

void ScopeWidget::on_pushButtonTriggerEdge_clicked()
{
    uint v = 0;
    if (!controlWord(&v))
        return;
    // Both edges -> rising -> falling -> both edges.
    if (v & kBothEdgesBit)
        v = (v & ~kBothEdgesBit) | kRisingBit;
    else if (v & kRisingBit)
        v &= ~kRisingBit;
    else
        v |= kBothEdgesBit;
    setEdgeIcon(v);
    writeControlWord(v);
}

void ScopeWidget::on_comboBoxComparison_currentIndexChanged(int index)
{
    uint v = 0;
    if (!controlWord(&v))
        return;
    v = index == 0 ? (v & ~kUnsignedBit) : (v | kUnsignedBit);
    writeControlWord(v);
}

void ScopeWidget::on_checkBoxMask_clicked(bool checked)
{
    uint v = 0;
    if (!controlWord(&v))
        return;
    v = checked ? (v | kMaskBit) : (v & ~kMaskBit);
    writeControlWord(v);
}

void ScopeWidget::on_checkBoxTriggerSource_clicked(bool checked)
{
    const uint od = triggerSourceOD();
    const QString value = checked && od ? channelMapping(od) : QStringLiteral("0");
    if (!Global::instance()->insertWriteOD(kTrigSourceOD, value, QStringLiteral("HEX")))
        qDebug() << "ScopeWidget: trigger source not queued";
}

void ScopeWidget::on_checkBoxTriggerSource_stateChanged(int state)
{
    Q_UNUSED(state)
    setSourceWidgetsEnabled();
}

void ScopeWidget::on_comboBoxTriggerSource_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    if (!ui->checkBoxTriggerSource->isChecked())
        return;
    const uint od = triggerSourceOD();
    if (od && !Global::instance()->insertWriteOD(kTrigSourceOD, channelMapping(od), QStringLiteral("HEX")))
        qDebug() << "ScopeWidget: trigger source not queued";
}

void ScopeWidget::on_lineEditTrigLevel_returnPressed()
{
    Global *g = Global::instance();
    MyLineEdit *edit = ui->lineEditTrigLevel;
    // A level the user did not change shows the value read, rounded for display: a Return
    // there writes nothing.
    if (!edit->isModified()) {
        edit->clearFocus();
        return;
    }
    edit->clearFocus();
    // The edit ends here: the level read may show again.
    const QString typed = edit->text().trimmed();
    edit->setModified(false);
    // The level is in the source's units: until the drive's source is known nothing is
    // written, and the user is told so; the field shows the level read, not the text typed.
    if (!m_sourceKnown) {
        updateTriggerLevel(g->getODValue(kTrigLevelOD));
        Prompt::information(this, tr("Notice"),
                            g->m_connectionState.load() != Opened
                                ? Global::noLinkRefusal()
                                : tr("The trigger source has not been read from the drive yet: nothing was written."));
        return;
    }
    const uint od = g->getODValue(kTrigSourceOD).toUInt() >> 8;
    const QString unit = ui->comboBoxTrigLevelUnit->currentText();
    // An empty text would be written as 0: the level read comes back, as in the tables.
    // Any other text is converted by the write path in the source's units and must fit
    // the level object; a refusal gives the level's range in the unit typed.
    QString refusal;
    const bool queued = !typed.isEmpty()
        && g->insertWriteODInUnitsOf(kTrigLevelOD, od, typed, unit.isEmpty() ? QStringLiteral("DEC") : unit,
                                     &refusal);
    if (!queued)
        updateTriggerLevel(g->getODValue(kTrigLevelOD));
    if (!refusal.isEmpty())
        Prompt::information(this, tr("Notice"), refusal);
}

void ScopeWidget::on_lineEditMask_returnPressed()
{
    Global *g = Global::instance();
    MyLineEdit *edit = ui->lineEditMask;
    if (!edit->isModified()) {
        edit->clearFocus();
        return;
    }
    const QString text = edit->text().trimmed();
    edit->setModified(false);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]*$"));
    if (!hex.match(text).hasMatch() || text.size() > 8) {
        Prompt::information(this, tr("Notice"), tr("Please input a Hex Value, and the value cannot greater than FFFFFFFF!"));
        edit->clearFocus();
        updateTriggerMask(g->getODValue(kTrigMaskOD));
        return;
    }
    // An empty mask is 0 (a mask of 0 shows as an empty line).
    QString refusal;
    const bool queued = g->insertWriteOD(kTrigMaskOD, text.isEmpty() ? QStringLiteral("0") : text,
                                         QStringLiteral("HEX"), &refusal);
    edit->clearFocus();
    if (!queued)
        updateTriggerMask(g->getODValue(kTrigMaskOD));
    if (!refusal.isEmpty())
        Prompt::information(this, tr("Notice"), refusal);
}

void ScopeWidget::on_comboBoxTrigLevelUnit_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    const QString cached = Global::instance()->getODValue(kTrigLevelOD);
    if (!cached.isEmpty())
        updateTriggerLevel(cached);
}

// ---- read-backs ---------------------------------------------------------------------------

void ScopeWidget::updateSampleTime(const QString &strData)
{
    ui->lineEditSampleTime->showFromDrive(strData);
    m_samplePeriodUs = strData.toUInt() * kSampleTickUs;
    ui->labelSampleTime->setText(formatTimeWithUnit(m_samplePeriodUs));
}

void ScopeWidget::updateTriggerOffset(const QString &strData) { ui->lineEditTrigOffset->showFromDrive(strData); }

void ScopeWidget::updateSamples(const QString &strData) { ui->lineEditSamples->showFromDrive(strData); }

void ScopeWidget::updateTriggerEdge(const QString &strData)
{
    bool ok = false;
    const uint v = strData.toUInt(&ok);
    if (!ok)
        return;
    m_edgeKnown = true;
    setEdgeIcon(v);
    {
        const QSignalBlocker blocker(ui->checkBoxMask);
        ui->checkBoxMask->setChecked(v & kMaskBit);
    }
    const QSignalBlocker blocker(ui->comboBoxComparison);
    ui->comboBoxComparison->setCurrentIndex((v & kUnsignedBit) ? 1 : 0);
}

void ScopeWidget::updateTriggerMask(const QString &strData)
{
    QString text = Formula::stringToValue(kTrigMaskOD, strData);
    text.remove(QRegularExpression(QStringLiteral("^0+")));
    ui->lineEditMask->showFromDrive(text);
}

void ScopeWidget::updateTriggerLevel(const QString &strData)
{
    const uint od = triggerSourceOD();
    const QString unit = ui->comboBoxTrigLevelUnit->currentText();
    QString text = unit.isEmpty() || unit == QLatin1String("DEC") ? strData : Formula::toDisplay(od, unit, strData);
    if (text.contains(QLatin1Char('.')))
        text = QString::number(text.toDouble(), 'f', 2);
    ui->lineEditTrigLevel->showFromDrive(text);
}

void ScopeWidget::updateTriggerSource(const QString &strData)
{
    if (isComputerMode())
        return;
    bool ok = false;
    const uint value = strData.toUInt(&ok);
    if (!ok)
        return;
    m_sourceKnown = true;
    const uint od = value >> 8;
    if (od == 0) {
        const QSignalBlocker blocker(ui->checkBoxTriggerSource);
        ui->checkBoxTriggerSource->setChecked(false);
        setSourceWidgetsEnabled();
        return;
    }
    selectObject(ui->comboBoxTriggerSource, od);
    {
        const QSignalBlocker blocker(ui->checkBoxTriggerSource);
        ui->checkBoxTriggerSource->setChecked(true);
    }
    setSourceWidgetsEnabled();
    Global *g = Global::instance();
    const QStringList units = g->getODUnitList(od);
    QStringList shown;
    for (int i = 0; i < ui->comboBoxTrigLevelUnit->count(); ++i)
        shown << ui->comboBoxTrigLevelUnit->itemText(i);
    if (shown != units) {
        const QSignalBlocker blocker(ui->comboBoxTrigLevelUnit);
        ui->comboBoxTrigLevelUnit->clear();
        ui->comboBoxTrigLevelUnit->addItems(units);
        ui->comboBoxTrigLevelUnit->setCurrentText(g->getODDefaultUnit(od));
    }
}
