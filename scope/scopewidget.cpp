// The scope window: construction, the channel panels and their recorder mapping,
// language switch, show and close.
#include "scope/scopewidget.h"

#include "core/dataconvert.h"
#include "core/desktop.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mycolorcombobox.h"
#include "params/dictionarywidget.h"
#include "scope/scopeformat.h"
#include "scope/scopeplotwidget.h"
#include "ui_scopewidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QUrl>

namespace {

// The ./sys paths are relative, so they resolve against the working directory of the process.
const QString kSettingsFile = QStringLiteral("./sys/Oscilloscope.ini");
const QString kSysFile = QStringLiteral("./sys/sys.ini");
const char *const kDefaultColors[ScopeWidget::kChannels] = {"#ff0000", "#ffb45b", "#c79579", "#af92fb"};

// The objects of one group of the settings file, in key order ("group/1".."group/N").
QList<uint> readObjectGroup(const QString &group)
{
    // The keys are read by counting from 1, so a group has to be numbered without holes: with keys
    // 1, 2 and 4 the count is 3 and key 4 is not reached.
    QList<uint> ods;
    const int n = MyIniFile::childKeyCount(kSettingsFile, group);
    for (int i = 1; i <= n; ++i) {
        const QString text = MyIniFile::readValue(kSettingsFile, group + QLatin1Char('/') + QString::number(i));
        // 0 means "no object" throughout this window, so an entry that converts to 0 is dropped
        // instead of becoming an item.
        const uint od = DataConvert::hexToUInt(text);
        if (od != 0)
            ods.append(od);
    }
    return ods;
}

} // namespace

bool ScopeWidget::s_stoppedByUser = false;

// The order matters. setupUi creates the widgets that findChild looks up, the panels are filled
// before initConnections so that filling them does not reach the channel slots, and the timers
// exist before anything can start them. The on_... slots are already connected by name inside
// setupUi, which is why code that fills widgets later still blocks signals.
ScopeWidget::ScopeWidget(QWidget *parent) : QWidget(parent), ui(new Ui::ScopeWidget)
{
    ui->setupUi(this);
    // The form's object names must keep these patterns with the channel number: findChild returns
    // null for a name it does not find, and the results are dereferenced without a check.
    for (int i = 0; i < kChannels; ++i) {
        const QString n = QString::number(i + 1);
        Channel &c = m_ch[i];
        c.check = findChild<QCheckBox *>(QStringLiteral("checkBoxCH") + n);
        c.combo = findChild<QComboBox *>(QStringLiteral("comboBoxScope_OD") + n);
        c.unit = findChild<QComboBox *>(QStringLiteral("comboBoxUnit") + n);
        c.color = findChild<MyColorComboBox *>(QStringLiteral("comboBoxColor") + n);
        c.yOffsetRow = findChild<QWidget *>(QStringLiteral("widget_YOffsetCH") + n);
        c.scaleRow = findChild<QWidget *>(QStringLiteral("widget_scaleCH") + n);
        c.restoreRow = findChild<QWidget *>(QStringLiteral("widget_RestoreCH") + n);
        c.tag = findChild<QCheckBox *>(QStringLiteral("checkBoxTag") + n);
        c.lineVisible = findChild<QCheckBox *>(QStringLiteral("checkBoxLineVisible") + n);
        c.yOffset = findChild<QLineEdit *>(QStringLiteral("lineEditYOffset") + n);
        c.ySpacing = findChild<QLineEdit *>(QStringLiteral("lineEditYGridSpacing") + n);
        c.smallScale = findChild<QCheckBox *>(QStringLiteral("checkBoxSmallScale") + n);
        c.label = findChild<QLabel *>(QStringLiteral("labelCh") + n);
        c.labelY1 = findChild<QLabel *>(QStringLiteral("labelCh%1Y1").arg(n));
        c.labelY2 = findChild<QLabel *>(QStringLiteral("labelCh%1Y2").arg(n));
        c.labeldY = findChild<QLabel *>(QStringLiteral("labelCh%1_dY").arg(n));
        c.valueY1 = findChild<QLabel *>(QStringLiteral("labelValueCh%1Y1").arg(n));
        c.valueY2 = findChild<QLabel *>(QStringLiteral("labelValueCh%1Y2").arg(n));
        c.valuedY = findChild<QLabel *>(QStringLiteral("labelValueCh%1_dY").arg(n));
        c.lineVisible->hide();
        // The number is 1-based, like the num that updateLabelColor and the plot's setLineColor
        // take, while m_ch is indexed from 0.
        c.color->m_num = i + 1;
        // The spacing reads like 3.8E+01: its edit is kept wide enough for that in the font in
        // use, or a narrow panel cuts the first digit off.
        QStyleOptionFrame option;
        option.initFrom(c.ySpacing);
        option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, c.ySpacing);
        // 8.8E+88 serves as a sample of the widest text and 4 pixels are spare; the style then
        // adds its own frame and margins to get the width of the whole edit.
        const QSize text(c.ySpacing->fontMetrics().horizontalAdvance(QStringLiteral("8.8E+88")) + 4,
                         c.ySpacing->fontMetrics().height());
        const int least = style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, c.ySpacing).width();
        c.ySpacing->setMinimumWidth(qMax(c.ySpacing->minimumWidth(), least));
    }
    ui->pushButtonHelp->hide();

    m_plotTimer = new QTimer(this);
    connect(m_plotTimer, &QTimer::timeout, this, &ScopeWidget::drawCapture);
    m_startTimer = new QTimer(this);
    // One start of this timer gives one call of startSampling; a further capture has to start it
    // again.
    m_startTimer->setSingleShot(true);
    m_startTimer->setTimerType(Qt::PreciseTimer);
    connect(m_startTimer, &QTimer::timeout, this, &ScopeWidget::startSampling);

    initWidgets();
    initDriveFields();
    initImportView();
    // The arming object 0x230007 is not part of this list. showEvent, closeEvent and the
    // destructor hand over the same list with the same owner, so it should not change while the
    // run is registered.
    m_scopeSettingsList = {0x23000C, 0x23000B, 0x23000E, 0x23000A, 0x230008, 0x230009, 0x23000D,
                           0x230001, 0x230002, 0x230003, 0x230004, 0x230005, 0x230006};
    initConnections();
    // The ranges of an empty plot are what the restore buttons give before any capture.
    plot()->clearData();
    keepAxisRanges();
    updateInfo();
}

ScopeWidget::~ScopeWidget()
{
    // A window that goes while capturing hands the link back to normal polling.
    if (m_state != CaptureIdle)
        stopCapture();
    // closeEvent clears the flag after a successful removal, so this applies to a window destroyed
    // while its poll run is still registered.
    if (m_pollRunAdded)
        Global::instance()->removePollRun(Global::ListB, m_scopeSettingsList, this);
    // This frees only the struct of pointers; the widgets are children of the window and go with
    // the QWidget base. It comes last because stopCapture above may still need ui.
    delete ui;
}

ScopePlotWidget *ScopeWidget::plot() const { return ui->customplotWidget; }

void ScopeWidget::initWidgets()
{
    setCursor(Qt::ArrowCursor);
    for (int i = 0; i < kChannels; ++i)
        applyChannelColor(m_ch[i].color, QString::fromLatin1(kDefaultColors[i]), i + 1);
    for (int i = 1; i <= kChannels; ++i)
        plot()->setTagVisible(i, false);

    m_triggerODList = readObjectGroup(QStringLiteral("trigger"));
    m_channelODList = readObjectGroup(QStringLiteral("channel"));
    fillObjectCombo(ui->comboBoxTriggerSource, m_triggerODList);
    for (int i = 0; i < kChannels; ++i) {
        fillObjectCombo(m_ch[i].combo, m_channelODList);
        loadComboBoxCHUnit(i + 1);
        // The checks start as the form sets them, so the rows are brought in line here; later
        // changes go through the click slot or the code that sets a check.
        const bool on = m_ch[i].check->isChecked();
        // The cast gives the braced list a single element type; without it the QCheckBox pointer
        // would keep the list from being deduced.
        for (QWidget *w : {m_ch[i].yOffsetRow, m_ch[i].scaleRow, m_ch[i].restoreRow,
                           static_cast<QWidget *>(m_ch[i].lineVisible)})
            w->setEnabled(on);
    }
    setSourceWidgetsEnabled();
}

// Rebuilds the items with the names Global gives now, the object key as item data. The selection
// is kept by position, not by object, so a caller that wants the same object selected must pass
// the keys in the same order. Signals are blocked, so no slot writes to the drive or reloads the
// units; the caller does what is needed.
void ScopeWidget::fillObjectCombo(QComboBox *combo, const QList<uint> &ods)
{
    const QSignalBlocker blocker(combo);
    const int current = combo->currentIndex();
    combo->clear();
    Global *g = Global::instance();
    for (uint od : ods)
        combo->addItem(g->getODName(od), od);
    if (current >= 0 && current < combo->count())
        combo->setCurrentIndex(current);
}

// The check boxes are connected through clicked, which setChecked does not emit. The combos use
// currentIndexChanged, which does fire when code changes the index, so code that selects an item
// must block signals to avoid writing to the drive.
void ScopeWidget::initConnections()
{
    for (int i = 0; i < kChannels; ++i) {
        const Channel &c = m_ch[i];
        connect(c.color, &MyColorComboBox::sig_ColorChanged, plot(), &ScopePlotWidget::setLineColor);
        connect(c.color, &MyColorComboBox::sig_ColorChanged, this, &ScopeWidget::updateLabelColor);
        connect(c.check, &QCheckBox::clicked, this, &ScopeWidget::checkBoxCH_clicked_slot);
        connect(c.combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &ScopeWidget::comboBoxScope_OD_currentIndexChanged_slot);
        connect(c.unit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &ScopeWidget::comboBoxUnit_currentIndexChanged_slot);
        connect(c.tag, &QCheckBox::clicked, this, &ScopeWidget::checkBoxTag_clicked_slot);
        connect(c.lineVisible, &QCheckBox::clicked, this, &ScopeWidget::checkBoxLineVisible_clicked_slot);
        // The slots shared by the four channels get no channel argument; those that need it take
        // it from the digits in the sender's object name.
        const QString n = QString::number(i + 1);
        for (const QString &name : {QStringLiteral("pushButtonYOffsetUp"), QStringLiteral("pushButtonYOffsetDown")})
            connect(findChild<QPushButton *>(name + n), &QPushButton::clicked, this, &ScopeWidget::updateYOffset);
        for (const QString &name :
             {QStringLiteral("pushButtonYGridSpacingUp"), QStringLiteral("pushButtonYGridSpacingDown")})
            connect(findChild<QPushButton *>(name + n), &QPushButton::clicked, this,
                    &ScopeWidget::updateYGridSpacing);
        connect(findChild<QPushButton *>(QStringLiteral("restoreButton") + n), &QPushButton::clicked, this,
                &ScopeWidget::restoreButton_clicked_slot);
        connect(c.yOffset, &QLineEdit::editingFinished, this, &ScopeWidget::onYOffsetInputComplete);
    }
    for (int i = 1; i <= kChannels + 1; ++i)
        connect(findChild<QPushButton *>(QStringLiteral("pushButtonAddOD") + QString::number(i)),
                &QPushButton::clicked, this, &ScopeWidget::showDictionary);
    connect(ui->pushButtonXGridSpacingUp, &QPushButton::clicked, this, &ScopeWidget::updateXGridSpacing);
    connect(ui->pushButtonXGridSpacingDown, &QPushButton::clicked, this, &ScopeWidget::updateXGridSpacing);
    connect(ui->restoreButton, &QPushButton::clicked, this, &ScopeWidget::restoreAxisRanges);

    // The dictionary is a shared instance that may serve other windows too, so addOD checks the
    // window name that comes with the object.
    connect(DictionaryWidget::instance(), &DictionaryWidget::sigAddOD, this, &ScopeWidget::addOD);
    MySubject *subject = MySubject::instance();
    connect(subject, &MySubject::updateData, this, &ScopeWidget::dealReceiveData);
    connect(subject, &MySubject::writeReplied, this, &ScopeWidget::dealWriteReply);
    connect(subject, &MySubject::sigDriverSampleFinished, this, &ScopeWidget::dealDriverSampleFinish);
    connect(plot(), &ScopePlotWidget::sigUpdateScopeInfo, this, &ScopeWidget::plotMoved);
    // The values are read when the plot calls the function, so a later change of mode or sample
    // period is picked up without setting the provider again.
    plot()->setTimeBaseProvider([this] {
        ScopePlotWidget::TimeBase base;
        base.modeText = getCurrentSampleModeText();
        base.samplePeriodUs = m_samplePeriodUs;
        return base;
    });
}

// ---- colours ----------------------------------------------------------------------------

void ScopeWidget::applyChannelColor(MyColorComboBox *combo, const QString &defaultColor, int num)
{
    QString name = MyIniFile::readValue(kSysFile, QStringLiteral("/scope/ch%1_color").arg(num));
    QColor color(name);
    // An empty text or one QColor cannot parse falls back to the default, which updateLabelColor
    // below then stores, so the next start finds a valid entry.
    if (name.isEmpty() || !color.isValid())
        color = QColor(defaultColor);
    combo->setColor(color);
    plot()->setLineColor(color, num);
    updateLabelColor(color, num);
}

void ScopeWidget::updateLabelColor(QColor color, int num)
{
    if (num < 1 || num > kChannels)
        return;
    const Channel &c = m_ch[num - 1];
    c.label->setStyleSheet(QStringLiteral("background-color: %1; color: %2;").arg(color.name(), QStringLiteral("#075075")));
    const QString text = QStringLiteral("color: %1;").arg(color.name());
    c.labelY1->setStyleSheet(text);
    c.labelY2->setStyleSheet(text);
    c.labeldY->setStyleSheet(text);
    // The colour is saved under the key applyChannelColor reads, so a colour the user picks comes
    // back at the next start.
    MyIniFile::writeValue(kSysFile, QStringLiteral("/scope/ch%1_color").arg(num), color.name());
}

// ---- channels ---------------------------------------------------------------------------

QString ScopeWidget::channelMapping(uint od)
{
    if (od == 0)
        return QStringLiteral("0");
    const int bits = Global::instance()->getODBitLength(od);
    // Two padded digits keep the length field fixed: 8 bits give "08", 16 bits "10", 32 bits "20".
    // The toUpper call covers only this suffix, not the key before it.
    return DataConvert::uintToHex(od) + QStringLiteral("%1").arg(bits, 2, 16, QLatin1Char('0')).toUpper();
}

int ScopeWidget::mappingSub(uint od, int lineNum)
{
    if (lineNum == 5)
        return 0x0C;
    if (Global::instance()->getODBitLength(od) <= 16)
        return lineNum;
    return lineNum <= 2 ? 5 : 6;
}

// The combo's object is returned whether or not the channel is checked; checkedChannelODs is the
// one that counts a channel that is off as 0.
uint ScopeWidget::channelOD(int lineNum) const
{
    if (lineNum < 1 || lineNum > kChannels)
        return 0;
    const QComboBox *combo = m_ch[lineNum - 1].combo;
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toUInt();
}

bool ScopeWidget::isComputerMode() const { return ui->comboBoxSampleMode->currentIndex() == 1; }

// Takes the first run of digits in the object name, so "comboBoxScope_OD2" gives 2, and a digit
// earlier in a name would be taken instead. 0 means no sender (a slot called directly) or no
// digits; callers that index m_ch check the range first.
int ScopeWidget::senderNumber(QObject *sender)
{
    if (!sender)
        return 0;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\d+")).match(sender->objectName());
    return m.hasMatch() ? m.captured(0).toInt() : 0;
}

// The numeric twin of channelMapping, used to compare with what the drive reports: 0x606300 with
// 32 bits gives 0x60630020. The key must fit in 24 bits or the shift loses its top.
uint ScopeWidget::mappingValue(uint od)
{
    return od == 0 ? 0 : (od << 8) | uint(Global::instance()->getODBitLength(od) & 0xFF);
}

QList<uint> ScopeWidget::checkedChannelODs() const
{
    QList<uint> ods;
    // The list has one entry per line even for channels that are off, because recorderSlots takes
    // the line number from the position.
    for (int i = 1; i <= kChannels; ++i)
        ods.append(m_ch[i - 1].check->isChecked() ? channelOD(i) : 0);
    return ods;
}

std::array<uint, 6> ScopeWidget::recorderSlots(const QList<uint> &ods, int preferred)
{
    std::array<uint, 6> objects{};
    for (int line = 1; line <= kChannels; ++line) {
        const uint od = ods.value(line - 1);
        if (od == 0)
            continue;
        uint &slot = objects[size_t(mappingSub(od, line) - 1)];
        // Two wide objects of one pair: the line the user acted on keeps the shared slot.
        if (slot == 0 || line == preferred)
            slot = od;
    }
    return objects;
}

// A write still on its way wins over the last value read, which may date from before it. When the
// result is false, *value must not be used.
bool ScopeWidget::expectedSlotValue(int sub, uint *value) const
{
    const uint slot = 0x230000u | uint(sub);
    const auto pending = m_pendingSlots.constFind(slot);
    if (pending != m_pendingSlots.constEnd()) {
        *value = pending.value();
        return true;
    }
    bool known = false;
    *value = Global::instance()->getODValue(slot).toUInt(&known);
    return known;
}

bool ScopeWidget::writeSlot(int sub, uint od)
{
    const uint slot = 0x230000u | uint(sub);
    // The write is noted as pending only once it is queued. Noting one that was not sent would
    // make updateComboBoxScope_OD discard the drive's differing reports while waiting for an
    // answer that cannot come.
    if (!Global::instance()->insertWriteOD(slot, channelMapping(od), QStringLiteral("HEX"))) {
        qDebug() << "ScopeWidget: recorder slot" << sub << "not queued";
        return false;
    }
    // Until the drive has answered, its read-backs of the slot are older than this write.
    m_pendingSlots.insert(slot, mappingValue(od));
    return true;
}

void ScopeWidget::writeScope_OD(int lineNum)
{
    // The slot the line's object records through gets what the panels ask for: the line's
    // mapping, or when the line is off 0 unless the pair's other line records its wide object
    // there. The other slot the line may use (its own 16-bit slot, or the pair's wide one)
    // follows when the drive holds something else there: a line moved between a 16-bit and
    // a 32-bit object leaves no old mapping behind.
    const std::array<uint, 6> wanted = recorderSlots(checkedChannelODs(), lineNum);
    const int target = mappingSub(channelOD(lineNum), lineNum);
    const int other = target == lineNum ? (lineNum <= 2 ? 5 : 6) : lineNum;
    writeSlot(target, wanted[size_t(target - 1)]);
    const uint otherWanted = mappingValue(wanted[size_t(other - 1)]);
    uint held = 0;
    // When nothing is known of the other slot, it is written only if it is to hold an object; an
    // unknown slot that should be empty is left alone.
    if (expectedSlotValue(other, &held) ? held != otherWanted : otherWanted != 0)
        writeSlot(other, wanted[size_t(other - 1)]);
}

// The units depend on the selected object, so this has to follow each change of it, including
// those made with signals blocked. lineNum must be 1 to 4; it is not checked here.
void ScopeWidget::loadComboBoxCHUnit(int lineNum)
{
    QComboBox *unit = m_ch[lineNum - 1].unit;
    const QSignalBlocker blocker(unit);
    unit->clear();
    unit->addItems(Global::instance()->getODUnitList(channelOD(lineNum)));
}

void ScopeWidget::checkBoxCH_clicked_slot(bool checked)
{
    const int n = senderNumber(sender());
    if (n < 1 || n > kChannels)
        return;
    const Channel &c = m_ch[n - 1];
    for (QWidget *w : {c.yOffsetRow, c.scaleRow, c.restoreRow, static_cast<QWidget *>(c.lineVisible)})
        w->setEnabled(checked);
    // The box already has its new state when clicked is emitted, so writeScope_OD sees the channel
    // as the user left it. In computer mode the recorder slots are not touched.
    if (!isComputerMode() && channelOD(n) != 0)
        writeScope_OD(n);
    updateInfo();
}

void ScopeWidget::comboBoxScope_OD_currentIndexChanged_slot(int index)
{
    Q_UNUSED(index)
    const int n = senderNumber(sender());
    if (n < 1 || n > kChannels)
        return;
    // This also runs for a channel that is off. writeScope_OD then counts the line as 0, so
    // choosing an object does not start recording it.
    if (!isComputerMode() && channelOD(n) != 0)
        writeScope_OD(n);
    loadComboBoxCHUnit(n);
}

bool ScopeWidget::selectObject(QComboBox *combo, uint od)
{
    const QSignalBlocker blocker(combo);
    int index = combo->findData(od);
    if (index < 0) {
        const QString name = Global::instance()->getODName(od);
        if (od == 0 || name.isEmpty())
            return false; // nothing to name it by: no blank item
        // The added item stays in the combo and can be chosen again later.
        combo->addItem(name, od);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
    return true;
}

// The object is selected first, so that a refusal leaves the check and the rows as they were.
// Nothing is written to the drive here, because the slots are kept quiet: addOD writes afterwards,
// while updateComboBoxScope_OD must not, as its value came from the drive.
bool ScopeWidget::setChannelProperties(int lineNum, uint od)
{
    Channel &c = m_ch[lineNum - 1];
    if (channelOD(lineNum) != od) {
        if (!selectObject(c.combo, od)) {
            qDebug() << "ScopeWidget: channel" << lineNum << "object" << QString::number(od, 16)
                     << "is not in the dictionary";
            return false;
        }
        loadComboBoxCHUnit(lineNum);
    }
    if (!c.check->isChecked()) {
        const QSignalBlocker blocker(c.check);
        c.check->setChecked(true);
    }
    for (QWidget *w : {c.yOffsetRow, c.scaleRow, c.restoreRow, static_cast<QWidget *>(c.lineVisible)})
        w->setEnabled(true);
    return true;
}

// Brings the panels in line with a slot value the drive reports. Subs 1 to 4 belong to one line
// each; subs 5 and 6 are shared by a pair, so the line meant has to be worked out from what the
// panels hold.
void ScopeWidget::updateComboBoxScope_OD(uint od, const QString &strData)
{
    if (isComputerMode())
        return;
    bool ok = false;
    // The text is read as decimal: "1617100832" is 0x60630020, which the shift below turns into
    // object 0x606300 by dropping the bit length.
    const uint value = strData.toUInt(&ok);
    if (!ok)
        return;
    // A read answered before the drive took this window's write is older than the panels.
    const auto pending = m_pendingSlots.constFind(od);
    if (pending != m_pendingSlots.constEnd() && pending.value() != value)
        return;
    const uint mapped = value >> 8;
    const int sub = int(od & 0xFF);
    Global *g = Global::instance();
    auto isWide = [g](uint o) { return g->getODBitLength(o) > 16; };
    // Only a checked line claims the wide slot; a wide object left in the combo of a channel that
    // is off does not count.
    auto holdsWide = [&](int line) { return m_ch[line - 1].check->isChecked() && isWide(channelOD(line)); };
    auto uncheck = [this](int line) {
        Channel &c = m_ch[line - 1];
        if (!c.check->isChecked())
            return;
        const QSignalBlocker blocker(c.check);
        c.check->setChecked(false);
        for (QWidget *w : {c.yOffsetRow, c.scaleRow, c.restoreRow, static_cast<QWidget *>(c.lineVisible)})
            w->setEnabled(false);
    };

    if (sub >= 1 && sub <= 4) {
        if (mapped != 0)
            setChannelProperties(sub, mapped);
        else if (!holdsWide(sub))
            uncheck(sub); // a wide object of this line is mapped by sub 5 or 6, not here
        return;
    }
    if (sub == 5 || sub == 6) {
        const int first = sub == 5 ? 1 : 3;
        const int second = first + 1;
        QList<int> claims;
        for (int line : {first, second}) {
            if (holdsWide(line))
                claims.append(line);
        }
        // Both lines of the pair hold a wide object: the slot can show only one of them, and
        // neither panel gives way (Start refuses the pair).
        if (claims.size() == 2)
            return;
        if (claims.size() == 1) {
            // The slot is the line's own: it follows the drive; the other line is left alone.
            if (mapped == 0)
                uncheck(claims.first());
            else if (channelOD(claims.first()) != mapped)
                setChannelProperties(claims.first(), mapped);
            return;
        }
        // Neither line holds a wide object at this point, so an empty slot already agrees with the
        // panels.
        if (mapped == 0)
            return;
        // The pair's wide slot feeds the first line unless that one records a 16-bit object.
        const bool firstNarrow = m_ch[first - 1].check->isChecked() && !isWide(channelOD(first));
        setChannelProperties(firstNarrow ? second : first, mapped);
    }
}

void ScopeWidget::showDictionary()
{
    // The line number and window name travel to the dictionary so that its answer can find its way
    // back to addOD; 5 stands for the trigger source.
    const int lineNum = senderNumber(sender());
    emit sigShowDictionary(0, lineNum, QStringLiteral("ScopeWidget"));
}

void ScopeWidget::addOD(uint od, int lineNum, QString strODWindowName)
{
    if (strODWindowName != QLatin1String("ScopeWidget") || od == 0)
        return;
    if (m_state != CaptureIdle)
        return; // the channels of a running capture stay as they are
    if (lineNum >= 1 && lineNum <= kChannels) {
        // setChannelProperties selects with signals blocked, so the combo's slot does not run and
        // the write has to be made here. It is skipped when the object was refused.
        if (setChannelProperties(lineNum, od) && !isComputerMode())
            writeScope_OD(lineNum);
        updateInfo();
    } else if (lineNum == 5) {
        selectObject(ui->comboBoxTriggerSource, od);
        {
            // The blocker keeps the stateChanged slot from running. setChecked would not emit
            // clicked in any case, so the click handler is called by hand below, once the object
            // is selected and the box is checked.
            const QSignalBlocker blocker(ui->checkBoxTriggerSource);
            ui->checkBoxTriggerSource->setChecked(true);
        }
        setSourceWidgetsEnabled();
        on_checkBoxTriggerSource_clicked(true);
    }
}

void ScopeWidget::checkBoxTag_clicked_slot(bool checked)
{
    plot()->setTagVisible(senderNumber(sender()), checked);
}

void ScopeWidget::checkBoxLineVisible_clicked_slot(bool checked)
{
    plot()->setLineVisible(senderNumber(sender()), checked);
}

void ScopeWidget::on_pushButtonHelp_clicked()
{
    const QFileInfo help(QStringLiteral("./sys/ScopeHelp.doc"));
    if (help.exists())
        Desktop::openUrl(QUrl::fromLocalFile(help.absoluteFilePath()));
}

// ---- language, show, close ----------------------------------------------------------------

void ScopeWidget::changeLanguage()
{
    // retranslateUi puts the form's own texts back over those set at run time, so the object
    // names, button texts, sample time and read-outs are all renewed after it.
    ui->retranslateUi(this);
    // The keys come from the combo itself, not from the settings file, so objects added through
    // the dictionary or reported by the drive survive. The list is complete before fillObjectCombo
    // clears the combo, and its order is unchanged, so the restored index still means the same
    // object.
    fillObjectCombo(ui->comboBoxTriggerSource, [this] {
        QList<uint> ods;
        for (int i = 0; i < ui->comboBoxTriggerSource->count(); ++i)
            ods.append(ui->comboBoxTriggerSource->itemData(i).toUInt());
        return ods;
    }());
    for (int i = 0; i < kChannels; ++i) {
        QList<uint> ods;
        for (int k = 0; k < m_ch[i].combo->count(); ++k)
            ods.append(m_ch[i].combo->itemData(k).toUInt());
        fillObjectCombo(m_ch[i].combo, ods);
    }
    applyButtonTexts();
    ui->labelSampleTime->setText(formatTimeWithUnit(m_samplePeriodUs));
    updateInfo();
}

void ScopeWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event can come more than once without a close between, for example after minimising.
    // The flag is only set here, so a later append that returns false does not lose the earlier
    // registration.
    if (Global::instance()->appendPollRun(Global::ListB, m_scopeSettingsList, this)) {
        m_pollRunAdded = true;
        qDebug() << "ScopeWidget::showEvent: append success!";
    }
}

void ScopeWidget::closeEvent(QCloseEvent *event)
{
    // Closed while capturing: the capture ends (the engine would go on sampling unseen).
    if (m_state != CaptureIdle)
        stopCapture();
    Global *g = Global::instance();
    // The flag falls only when the removal succeeded; otherwise the destructor tries again. After
    // a successful removal the next show registers the run anew.
    if (m_pollRunAdded && g->removePollRun(Global::ListB, m_scopeSettingsList, this)) {
        m_pollRunAdded = false;
        qDebug() << "ScopeWidget::hideEvent: remove success!" << g->pollList(Global::ListB);
    }
    QWidget::closeEvent(event);
}
