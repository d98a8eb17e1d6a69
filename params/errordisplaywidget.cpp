#include "params/errordisplaywidget.h"
#include "ui_errordisplaywidget.h"

#include "core/global.h"
#include "core/mysubject.h"
#include "params/errorcomment.h"
#include "params/readonlydelegate.h"

#include <QCheckBox>
#include <QDebug>
#include <QHeaderView>
#include <QStandardItemModel>

namespace {

// The last value seen of 260100, 260200, 260501 and 260504, shared by every page. The
// start values cannot come from a 16-bit word, so the first real value is a change.
constexpr int kStateStart = 0xFFFFF;
constexpr int kMaskStart = 0x10000;
int s_lastState1 = kStateStart;
int s_lastState2 = kStateStart;
int s_lastMask1 = kMaskStart;
int s_lastMask2 = kMaskStart;

// Global's words before the main window has read them.
constexpr uint kErrorWordUnread = 0x0FFFFFFF;
constexpr uint kMaskWordUnread = 0x10000;

// A reply's text as a word: decimal, signed texts by their bits; false when it is no number.
bool readWord(const QString &text, quint32 *word)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const uint value = trimmed.toUInt(&ok, 10);
    if (ok) {
        *word = value;
        return true;
    }
    const int signedValue = trimmed.toInt(&ok, 10);
    if (ok)
        *word = quint32(signedValue);
    return ok;
}

// A state word as the header of the description column shows it: four upper-case hex digits.
QString wordText(quint32 word)
{
    return QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper();
}

bool bitSet(quint32 word, int bit)
{
    return bit >= 0 && bit < 32 && (word >> bit) & 1u;
}

const char *lampName(int lamp)
{
    static const char *const names[] = {"gray", "green", "red"};
    return names[lamp];
}

} // namespace

ErrorDisplayWidget::ErrorDisplayWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::ErrorDisplayWidget), m_delegate(new ReadOnlyDelegate(this))
{
    ui->setupUi(this);
    setCursor(Qt::ArrowCursor);
    for (int lamp = LampGray; lamp <= LampRed; ++lamp)
        m_lampIcons[lamp] = QIcon(QStringLiteral(":/Pictures/big_%1.png").arg(QLatin1String(lampName(lamp))));
    m_tables[0].stateOD = kStateWord1OD;
    m_tables[0].maskOD = kMaskWord1OD;
    m_tables[0].view = ui->tableViewError_State1;
    m_tables[1].stateOD = kStateWord2OD;
    m_tables[1].maskOD = kMaskWord2OD;
    m_tables[1].view = ui->tableViewError_State2;
    for (Table &table : m_tables) {
        table.model = new QStandardItemModel(this);
        table.view->setModel(table.model);
    }
    initTable(kStateWord1OD, true);
    initTable(kStateWord2OD, true);
    connect(MySubject::instance(), &MySubject::updateData, this, &ErrorDisplayWidget::dealReceiveData);
}

ErrorDisplayWidget::~ErrorDisplayWidget()
{
    delete ui;
}

void ErrorDisplayWidget::resetLastValues()
{
    s_lastState1 = kStateStart;
    s_lastState2 = kStateStart;
    s_lastMask1 = kMaskStart;
    s_lastMask2 = kMaskStart;
}

ErrorDisplayWidget::Table *ErrorDisplayWidget::tableOf(uint od)
{
    for (Table &table : m_tables) {
        if (table.stateOD == od || table.maskOD == od)
            return &table;
    }
    return nullptr;
}

void ErrorDisplayWidget::initTable(uint od, bool firstBuild)
{
    if (od != kStateWord1OD && od != kStateWord2OD) {
        qDebug() << "wrong od";
        return;
    }
    Global *g = Global::instance();
    Table &table = *tableOf(od);
    const bool firstTable = (od == kStateWord1OD);
    const quint32 mask = quint32(firstTable ? m_errorMask1 : m_errorMask2);

    // Clearing the model releases the mask boxes of the last build with their rows.
    table.model->clear();
    table.boxes.clear();
    QTableView *view = table.view;
    view->setShowGrid(false);
    view->setFont(QFont(QStringLiteral("Microsoft Yahei"), 10));
    view->horizontalHeader()->setStretchLastSection(true);

    quint32 shownWord = 0;
    if (!readWord(g->getODValue(od), &shownWord))
        shownWord = 0;
    table.model->setHorizontalHeaderLabels({tr("Mask"), tr("State"), wordText(shownWord)});

    const QString comment = g->getODComment(od);
    qDebug().noquote() << comment;
    const QMap<int, QString> rows = ErrorComment::parse(comment, g->getODBitLength(od));
    static const QStringList unmaskable = {QStringLiteral("0010"), QStringLiteral("0020"), QStringLiteral("0080"),
                                           QStringLiteral("0400")};
    for (auto row = rows.constBegin(); row != rows.constEnd(); ++row) {
        const int bit = row.key();
        if (table.model->rowCount() <= bit)
            table.model->setRowCount(bit + 1);
        if (table.boxes.size() <= bit)
            table.boxes.resize(bit + 1);

        auto *box = new QCheckBox(ErrorComment::maskBoxText(bit));
        box->setFont(QFont(QStringLiteral("Microsoft Yahei"), 10));
        if (firstTable && unmaskable.contains(box->text())) {
            box->setEnabled(false);
            box->setStyleSheet(QStringLiteral("QCheckBox:disabled { color: #BDBDBD; }"));
        }
        table.model->setItem(bit, 0, new QStandardItem);
        view->setIndexWidget(table.model->index(bit, 0), box);
        table.boxes[bit] = box;
        connect(box, &QCheckBox::clicked, this,
                [this, &table, bit, box](bool checked) { maskClicked(table, bit, box, checked); });

        auto *lampItem = new QStandardItem;
        table.model->setItem(bit, 1, lampItem);
        if (firstBuild) {
            box->setChecked(false);
            lampItem->setData(m_lampIcons[LampGray], Qt::DecorationRole);
            lampItem->setData(QLatin1String(lampName(LampGray)), kLampRole);
        } else {
            // The lamps wait for the next state word.
            box->setChecked(bitSet(mask, bit));
        }
        table.model->setItem(bit, 2, new QStandardItem(row.value()));
    }

    view->setItemDelegateForColumn(1, m_delegate);
    view->setItemDelegateForColumn(2, m_delegate);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    view->setColumnWidth(0, 55);
    view->setColumnWidth(1, 40);
    view->setAlternatingRowColors(true);
}

void ErrorDisplayWidget::dealReceiveData(uint od, QString strData, bool isReadSuccess)
{
    // An abort names its code instead of a value: the tables keep what they show.
    if (!isReadSuccess)
        return;
    switch (od) {
    case kStateWord1OD:
    case kStateWord2OD:
        updateErrorState(od, strData);
        break;
    case kMaskWord1OD:
    case kMaskWord2OD:
        updateErrorMask(od, strData);
        break;
    default:
        break;
    }
}

void ErrorDisplayWidget::updateErrorMask(uint od, QString strData)
{
    if (od != kMaskWord1OD && od != kMaskWord2OD) {
        qDebug() << "wrong od";
        return;
    }
    quint32 word = 0;
    if (!readWord(strData, &word))
        return;
    const int value = int(word);
    const bool first = (od == kMaskWord1OD);
    bool &drawn = first ? m_maskDrawn1 : m_maskDrawn2;
    int &last = first ? s_lastMask1 : s_lastMask2;
    if (!drawn && value == last)
        return;
    last = value;
    (first ? m_errorMask1 : m_errorMask2) = value;
    drawn = true;
    refreshMasks(*tableOf(od), word);
}

void ErrorDisplayWidget::updateErrorState(uint od, QString strData)
{
    if (od != kStateWord1OD && od != kStateWord2OD) {
        qDebug() << "wrong od";
        return;
    }
    quint32 word = 0;
    if (!readWord(strData, &word))
        return;
    const int value = int(word);
    const bool first = (od == kStateWord1OD);
    bool &drawn = first ? m_stateDrawn1 : m_stateDrawn2;
    int &last = first ? s_lastState1 : s_lastState2;
    if (!drawn && value == last)
        return;
    last = value;
    drawn = true;
    (first ? m_errorState1 : m_errorState2) = value;
    Table &table = *tableOf(od);
    // The description column's header shows the state word as last read.
    const QString header = wordText(word);
    if (table.model->headerData(2, Qt::Horizontal).toString() != header)
        table.model->setHeaderData(2, Qt::Horizontal, header);
    redrawLamps(table, word);
}

void ErrorDisplayWidget::refreshMasks(Table &table, quint32 mask)
{
    for (int bit = 0; bit < table.boxes.size(); ++bit) {
        if (QCheckBox *box = table.boxes.at(bit))
            box->setChecked(bitSet(mask, bit));
    }
}

void ErrorDisplayWidget::redrawLamps(Table &table, quint32 state)
{
    for (int bit = 0; bit < table.boxes.size(); ++bit) {
        const QCheckBox *box = table.boxes.at(bit);
        if (!box)
            continue;
        setLamp(table, bit, !box->isChecked() ? LampGray : bitSet(state, bit) ? LampRed : LampGreen);
    }
}

void ErrorDisplayWidget::setLamp(Table &table, int row, Lamp lamp)
{
    QStandardItem *item = table.model->item(row, 1);
    if (!item)
        return;
    // Every reply redraws: only a lamp that changes is touched, so nothing repaints
    // while the word stays the same.
    const QLatin1String name(lampName(lamp));
    if (item->data(kLampRole).toString() == name)
        return;
    item->setData(m_lampIcons[lamp], Qt::DecorationRole);
    item->setData(name, kLampRole);
}

void ErrorDisplayWidget::maskClicked(Table &table, int bit, QCheckBox *box, bool checked)
{
    Global *g = Global::instance();
    // The other bits come from the word last written (a quick second click keeps the
    // first) or as this drive reported it: without either a write would clear every other
    // mask bit in the drive, so nothing is written and the box goes back.
    quint32 oldWord = 0;
    if (!g->toggleBase(table.maskOD, &oldWord)) {
        qDebug() << "mask word" << QString::number(table.maskOD, 16).toUpper() << "not read yet: nothing written";
        box->setChecked(!checked);
        return;
    }
    qDebug().noquote() << "row is " << bit << "hex value is " << QString::number(oldWord, 16);
    const quint32 bitValue = quint32(1) << bit;
    const quint32 newWord = checked ? (oldWord | bitValue) : (oldWord & ~bitValue);
    qDebug().noquote() << "row is " << bit << "after click hex value is " << newWord
                       << QString::number(newWord, 16);
    // A write the queue does not take (no link) leaves the drive's mask as it was: so do
    // the box and the lamp.
    if (!g->insertWriteOD(table.maskOD, QString::number(newWord, 16), QStringLiteral("HEX"))) {
        box->setChecked(!checked);
        return;
    }
    // A cleared bit is no longer watched: its lamp is grey at once. A set bit's lamp
    // follows the next state word.
    if (!checked)
        setLamp(table, bit, LampGray);
}

void ErrorDisplayWidget::changeLanguage()
{
    initTable(kStateWord1OD, false);
    initTable(kStateWord2OD, false);
    ui->retranslateUi(this);
}

void ErrorDisplayWidget::showEvent(QShowEvent *event)
{
    Global *g = Global::instance();
    if (g->m_errorWord1.load() != kErrorWordUnread) {
        // A word the main window has not read yet is not applied.
        const uint masks[2] = {g->m_maskWord1.load(), g->m_maskWord2.load()};
        const uint states[2] = {g->m_errorWord1.load(), g->m_errorWord2.load()};
        if (masks[0] != kMaskWordUnread)
            updateErrorMask(kMaskWord1OD, QString::number(masks[0]));
        if (masks[1] != kMaskWordUnread)
            updateErrorMask(kMaskWord2OD, QString::number(masks[1]));
        updateErrorState(kStateWord1OD, QString::number(states[0]));
        if (states[1] != kErrorWordUnread)
            updateErrorState(kStateWord2OD, QString::number(states[1]));
    }
    QWidget::showEvent(event);
}
