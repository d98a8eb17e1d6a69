#include "digitalio/digitalrows.h"

#include "core/dataconvert.h"
#include "core/global.h"
#include "digitalio/functioncodes.h"
#include "digitalio/selectdialog.h"
#include "mainwindow/myreadouts.h"

#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

DigitalRows::DigitalRows(QWidget *page, const Config &config)
    : m_page(page),
      m_config(config),
      m_bitSet(QStringLiteral(":/Pictures/S_on.ico")),
      m_bitClear(QStringLiteral(":/Pictures/S_off.ico")),
      m_lampOn(QStringLiteral(":/Pictures/on.png")),
      m_lampOff(QStringLiteral(":/Pictures/off.png")),
      m_readOuts(new MyReadOuts(page, MyReadOuts::TakenByOwner))
{
    if (!m_config.watchList.isEmpty()) {
        m_firstOD = *std::min_element(m_config.watchList.cbegin(), m_config.watchList.cend());
        m_lastOD = *std::max_element(m_config.watchList.cbegin(), m_config.watchList.cend());
    }
    const int used = qMin(m_config.functionList.size(), m_config.formRows);
    m_rows.resize(used);
    for (int i = 0; i < used; ++i) {
        const QString n = QString::number(i + 1);
        Row &row = m_rows[i];
        row.function = page->findChild<QLineEdit *>(QStringLiteral("lineEditSelect_") + n);
        row.select = page->findChild<QPushButton *>(QStringLiteral("pushButtonSelect_") + n);
        row.clear = page->findChild<QPushButton *>(QStringLiteral("pushButtonDelete_") + n);
        row.polarity = page->findChild<QPushButton *>(QStringLiteral("pushButtonPolarity_") + n);
        row.simulate = page->findChild<QPushButton *>(QStringLiteral("pushButtonSimulate_") + n);
        for (const StateLamps &state : m_config.states)
            row.lamps.append(page->findChild<QLabel *>(state.labelPattern.arg(i + 1)));
        m_readOuts->add(m_config.functionList.at(i), row.function);
        m_readOuts->add(m_config.polarityOD, row.polarity);
        m_readOuts->add(m_config.simulateOD, row.simulate);
        for (int s = 0; s < m_config.states.size(); ++s)
            m_readOuts->add(m_config.states.at(s).od, row.lamps.at(s));
    }
}

DigitalRows::~DigitalRows()
{
    unregisterFromReading();
}

void DigitalRows::linkChanged()
{
    m_readOuts->linkChanged();
}

void DigitalRows::hideUnusedRows()
{
    for (int n = m_config.functionList.size() + 1; n <= m_config.formRows; ++n) {
        if (QWidget *row = m_page->findChild<QWidget *>(QStringLiteral("widget_%1").arg(n)))
            row->hide();
    }
}

void DigitalRows::initConnections()
{
    for (const Row &row : qAsConst(m_rows)) {
        if (row.select)
            QObject::connect(row.select, SIGNAL(clicked()), m_page, SLOT(showSelectWidget()));
    }
    if (auto *clearAll = m_page->findChild<QPushButton *>(m_config.clearAllButton))
        QObject::connect(clearAll, &QPushButton::clicked, m_page, [this] { clearAllFunctions(); });
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].clear)
            QObject::connect(m_rows[i].clear, &QPushButton::clicked, m_page, [this, i] { clearFunction(i + 1); });
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].polarity)
            QObject::connect(m_rows[i].polarity, &QPushButton::clicked, m_page, [this, i] { togglePolarity(i + 1); });
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].simulate)
            QObject::connect(m_rows[i].simulate, &QPushButton::clicked, m_page, [this, i] { toggleSimulate(i + 1); });
    }
}

void DigitalRows::registerForReading()
{
    Global *g = Global::instance();
    g->appendPollRun(Global::ListB, m_config.watchList, this);
    g->appendPollRun(Global::ReadOnce, m_config.watchList, this);
}

void DigitalRows::unregisterFromReading()
{
    Global *g = Global::instance();
    g->removePollRun(Global::ListB, m_config.watchList, this);
    g->removePollRun(Global::ReadOnce, m_config.watchList, this);
}

void DigitalRows::dealReceiveData(uint od, const QString &strData, bool isReadSuccess)
{
    // Every reply of the program passes here: objects of other windows leave at once.
    if (od < m_firstOD || od > m_lastOD || !isReadSuccess)
        return;
    if (!Global::instance()->m_versionChecked.load())
        return;
    bool isNumber = false;
    const int value = strData.toInt(&isNumber, 10);
    if (!isNumber)
        return;
    m_readOuts->taken(od, true);
    if (m_config.functionList.contains(od)) {
        updateLineEdit(od, value);
        return;
    }
    const bool isPolarity = od == m_config.polarityOD;
    const bool isSimulate = od == m_config.simulateOD;
    int state = -1;
    for (int i = 0; i < m_config.states.size(); ++i) {
        if (m_config.states.at(i).od == od)
            state = i;
    }
    if (!isPolarity && !isSimulate && state < 0)
        return;
    const auto painted = m_painted.constFind(od);
    if (painted != m_painted.constEnd() && painted.value() == value)
        return;
    m_painted.insert(od, value);
    if (isSimulate)
        paintButtons(value, &Row::simulate);
    if (isPolarity)
        paintButtons(value, &Row::polarity);
    if (state >= 0)
        paintLamps(value, state);
}

void DigitalRows::paintButtons(int value, QPushButton *Row::*button)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (QPushButton *b = m_rows[i].*button)
            b->setIcon((value >> i) & 1 ? m_bitSet : m_bitClear);
    }
}

void DigitalRows::paintLamps(int value, int state)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (QLabel *lamp = m_rows[i].lamps.value(state))
            lamp->setPixmap((value >> i) & 1 ? m_lampOn : m_lampOff);
    }
}

void DigitalRows::updateLineEdit(uint od, int data)
{
    const int index = m_config.functionList.indexOf(od);
    if (index < 0)
        return;
    // A row that never had a code counts as code 0.
    auto stored = m_functionCodes.find(od);
    if (stored == m_functionCodes.end())
        stored = m_functionCodes.insert(od, 0);
    if (stored.value() == data)
        return;
    stored.value() = data;
    showRow(index, data);
}

void DigitalRows::refreshFunctionTexts()
{
    for (int i = 0; i < m_config.functionList.size(); ++i)
        showRow(i, m_functionCodes.value(m_config.functionList.at(i), 0));
}

void DigitalRows::fitLabelTexts()
{
    static const char *const kFormPointSize = "formPointSize";
    constexpr qreal kSmallest = 6.0;
    for (QLabel *label : m_page->findChildren<QLabel *>()) {
        if (label->text().isEmpty() || label->maximumWidth() >= QWIDGETSIZE_MAX)
            continue;
        QFont font = label->font();
        if (!label->property(kFormPointSize).isValid())
            label->setProperty(kFormPointSize, font.pointSizeF());
        font.setPointSizeF(label->property(kFormPointSize).toReal());
        const QMargins m = label->contentsMargins();
        const int room = label->maximumWidth() - m.left() - m.right() - 2 * label->margin();
        while (font.pointSizeF() > kSmallest && QFontMetrics(font).horizontalAdvance(label->text()) > room)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
}

void DigitalRows::showRow(int index, int code)
{
    const uint od = m_config.functionList.at(index);
    const QStringList names = FunctionCodes::decode(code, FunctionCodes::tableOf(m_config.kind));
    m_functionNames.insert(od, names);
    QLineEdit *edit = index < m_rows.size() ? m_rows.at(index).function : nullptr;
    if (!edit)
        return;
    edit->clear();
    if (!names.isEmpty()) {
        edit->setText(FunctionCodes::displayText(names));
        // The beginning of a long text stays in view.
        edit->setCursorPosition(0);
    }
}

void DigitalRows::showSelectFor(const QObject *sender)
{
    const QString name = sender ? sender->objectName() : QString();
    const int number = DataConvert::firstNumber(name);
    const int index = number > 0 ? number - 1 : 0;
    if (index >= m_config.functionList.size())
        return;
    const uint od = m_config.functionList.at(index);
    if (m_config.logSelect)
        qDebug() << "==========================" << name << index;
    SelectDialog dialog;
    dialog.setFunctionList(od, m_config.kind, m_functionNames.value(od));
    dialog.exec();
}

bool DigitalRows::writeHex(uint od, const QString &text)
{
    const bool queued = Global::instance()->insertWriteOD(od, text, QStringLiteral("HEX"));
    if (!queued)
        qDebug().noquote() << "write of" << DataConvert::uintToHex(od) << "=" << text << "not queued";
    return queued;
}

void DigitalRows::clearFunction(int row)
{
    if (row >= 1 && row <= m_config.functionList.size())
        writeHex(m_config.functionList.at(row - 1), QStringLiteral("0"));
}

void DigitalRows::clearAllFunctions()
{
    for (uint od : qAsConst(m_config.functionList))
        writeHex(od, QStringLiteral("0"));
}

void DigitalRows::togglePolarity(int row)
{
    toggleBit(m_config.polarityOD, row);
}

void DigitalRows::toggleSimulate(int row)
{
    toggleBit(m_config.simulateOD, row);
}

void DigitalRows::toggleBit(uint maskOD, int row)
{
    // Starts from the value last written (a quick second click keeps the first), else
    // from what this drive reported. A mask not read on this link writes nothing: its
    // other bits are unknown.
    quint32 value = 0;
    if (!Global::instance()->toggleBase(maskOD, &value)) {
        qDebug().noquote() << "toggle of" << DataConvert::uintToHex(maskOD) << "skipped: the mask has not been read";
        return;
    }
    writeHex(maskOD, DataConvert::uintToHex(value ^ (1u << (row - 1))));
}
