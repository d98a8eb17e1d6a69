#include "params/specialisttable.h"

#include "core/apppaths.h"
#include "core/dataconvert.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "core/prompt.h"
#include "mainwindow/mylineedit.h"
#include "mainwindow/myreadouts.h"
#include "mainwindow/unitcombobox.h"
#include "params/dictionarywidget.h"
#include "params/opercombobox.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegExpValidator>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>

#include <algorithm>

namespace {

const uint kOperModeOD = 0x606000;

const QString kEditorIdleStyle = QStringLiteral("background:none; border:0px");
const QString kEditorFocusStyle = QStringLiteral("border-style: outset; border-width: 2px; border-color:#0078D7;");
const QString kCommittedStyle = QStringLiteral("background:#0078D7; border:0px; color:white;");
const QString kReadOnlyStyle = QStringLiteral("background:#A0A0A4; border:0px");
const QString kEvenStyle = QStringLiteral("border:0px");
const QString kOddStyle = QStringLiteral("background:#E9E7E3; border:0px");

// What a row whose fields are not made yet keeps for them: the value shown (on the value
// cell's item, with whether it was read or refused) and the unit chosen (on the unit
// cell's item).
constexpr int kShownRole = Qt::UserRole + 1;
constexpr int kShownOkRole = Qt::UserRole + 2;
constexpr int kUnitRole = Qt::UserRole + 1;
// Rows below the view that get their fields with the rows in view, so a short scroll
// finds them made.
constexpr int kRowsAhead = 8;

// The unit a row starts with: the one given if the object offers it, else the object's
// default, else the first the object offers.
QString startUnit(uint od, const QString &given)
{
    Global *g = Global::instance();
    const QStringList units = g->getODUnitList(od);
    if (!given.isEmpty() && units.contains(given))
        return given;
    const QString fallback = g->getODDefaultUnit(od);
    if (units.contains(fallback))
        return fallback;
    return units.isEmpty() ? QString() : units.first();
}

QFont tableFont(int pointSize)
{
    return QFont(QStringLiteral("Microsoft Yahei"), pointSize);
}

// The numbered keys of a group in numeric order (keys that are no decimal number, or
// below first, are not rows). At most limit keys are returned.
QList<QPair<int, QString>> numberedKeys(QSettings &settings, int first, int limit)
{
    QList<QPair<int, QString>> keys;
    const QStringList names = settings.childKeys();
    for (const QString &name : names) {
        bool ok = false;
        const int n = name.toInt(&ok);
        if (!ok || n < first || name.isEmpty() || !name.at(0).isDigit())
            continue;
        keys.append({n, name});
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    if (keys.size() > limit) {
        qDebug() << "table file holds" << keys.size() << "rows; the first" << limit << "are read";
        keys = keys.mid(0, limit);
    }
    return keys;
}

// An object text of a template or copy: hexadecimal, "0x" and blanks allowed.
bool readObjectText(const QString &text, uint *od)
{
    QString clean = text;
    clean.remove(QLatin1Char(' '));
    if (clean.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        clean = clean.mid(2);
    if (clean.isEmpty() || clean.size() > 8)
        return false;
    bool ok = false;
    const uint value = clean.toUInt(&ok, 16);
    if (!ok)
        return false;
    *od = value;
    return true;
}

// The table's font on a row's field: a field that already shows it (from the table) is
// left as it is.
void setTableFont(QWidget *widget)
{
    const QFont font = tableFont(11);
    if (widget->font() != font)
        widget->setFont(font);
}

void setStyleIfChanged(QWidget *widget, const QString &style)
{
    if (widget && widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

void setBackgroundIfChanged(QStandardItem *item, const QBrush &brush)
{
    if (item && item->background() != brush)
        item->setBackground(brush);
}

// The operation-mode entries; the number before ":" is the value written.
QStringList operModeItems()
{
    return {
        SpecialistTable::tr("-4:Pulse train Control"), SpecialistTable::tr("-3:Speed Control"),
        SpecialistTable::tr("1:Position Control"),     SpecialistTable::tr("3:Speed Control"),
        SpecialistTable::tr("4:Torque Control"),       SpecialistTable::tr("6:Homing mode"),
        SpecialistTable::tr("7:Interpolation mode"),   SpecialistTable::tr("8:CSP"),
        SpecialistTable::tr("9:CSV"),                  SpecialistTable::tr("10:CST"),
    };
}

} // namespace

SpecialistTable::SpecialistTable(QString tableName, QWidget *parent)
    : QTableView(parent),
      m_model(new QStandardItemModel(0, 4, this)),
      m_tableName(tableName),
      m_readOuts(new MyReadOuts(this, MyReadOuts::TakenByOwner))
{
    setWindowIcon(QIcon(QStringLiteral(":/Pictures/rezadidiv.ico")));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section{background:#F0F0F0;color: black;}"));
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    setFont(tableFont(11));
    // Every row is as high as its fields, made or not yet.
    const int rowHeight = fieldRowHeight();
    verticalHeader()->setMinimumSectionSize(qMin(verticalHeader()->minimumSectionSize(), rowHeight));
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical {    background: #F1F1F1;    padding-top: 15px;    padding-bottom: 15px;}"
        "QScrollBar::handle:vertical {    background-color: #5cacee;    border-radius: 4px;    min-height: 20px;}"
        "QScrollBar::handle:vertical:hover {    background-color: #0064D0;}"
        "QScrollBar::handle:vertical:pressed {    background-color: #0074D0;}"));

    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Index"), QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Unit")});
    setModel(m_model);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    // 65 pixels hold six digits in the table's own font; a wider substitute font gets room.
    setColumnWidth(0, qMax(65, fontMetrics().horizontalAdvance(QStringLiteral("DDDDDD")) + 8));
    setColumnWidth(1, 180);
    setColumnWidth(3, 85);
    horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    setItemDelegateForColumn(0, &m_readOnlyDelegate);
    setItemDelegateForColumn(1, &m_readOnlyDelegate);
    setContextMenuPolicy(Qt::CustomContextMenu);

    loadTable(tableName);

    connect(this, &QWidget::customContextMenuRequested, this, &SpecialistTable::showContextMenu);
    connect(DictionaryWidget::instance(), &DictionaryWidget::sigAddOD, this, &SpecialistTable::addOD);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SpecialistTable::updateTableColor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SpecialistTable::makeRowsInView);
    connect(Global::instance(), &Global::sigWritesDropped, this, &SpecialistTable::dealWritesDropped);
}

SpecialistTable::~SpecialistTable()
{
    removeFromPollLists();
    // The row widgets outlive this part of the object (the base destructor hides and
    // deletes them, which ends their focus): nothing of theirs may call back in here.
    const QList<QObject *> parts = findChildren<QObject *>();
    for (QObject *part : parts)
        part->disconnect(this);
    // The delegate is a member: the view must not keep it past this point.
    setItemDelegateForColumn(0, nullptr);
    setItemDelegateForColumn(1, nullptr);
    for (int row : qAsConst(m_readOnlyRows))
        setItemDelegateForRow(row, nullptr);
}

// ---- rows ---------------------------------------------------------------------------

QString SpecialistTable::odText(uint od) const
{
    // An object the dictionary lacks still shows (and is saved by) its six-digit key.
    const QString text = Global::instance()->getODText(od);
    return text.isEmpty() ? QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper() : text;
}

uint SpecialistTable::rowOD(int row) const
{
    const QStandardItem *item = m_model->item(row, 0);
    return item ? DataConvert::hexToUInt(item->text()) : 0;
}

MyLineEdit *SpecialistTable::valueEditor(int row) const
{
    const_cast<SpecialistTable *>(this)->ensureRowMade(row);
    return madeEditor(row);
}

UnitComboBox *SpecialistTable::unitChooser(int row) const
{
    const_cast<SpecialistTable *>(this)->ensureRowMade(row);
    return madeChooser(row);
}

void SpecialistTable::ensureRowMade(int row)
{
    if (row >= 0 && row < m_model->rowCount() && !rowMade(row))
        makeRow(row);
}

MyLineEdit *SpecialistTable::madeEditor(int row) const
{
    return qobject_cast<MyLineEdit *>(indexWidget(m_model->index(row, 2)));
}

UnitComboBox *SpecialistTable::madeChooser(int row) const
{
    return qobject_cast<UnitComboBox *>(indexWidget(m_model->index(row, 3)));
}

bool SpecialistTable::rowMade(int row) const
{
    // The unit chooser is made with the row and stays; the value cell may hold the mode
    // chooser for a while.
    return madeChooser(row) != nullptr;
}

QString SpecialistTable::rowUnit(int row) const
{
    if (const UnitComboBox *chooser = madeChooser(row))
        return chooser->currentText();
    const QStandardItem *item = m_model->item(row, 3);
    return item ? item->data(kUnitRole).toString() : QString();
}

int SpecialistTable::fieldRowHeight() const
{
    // Measured on a pair of fields as the rows show them.
    MyLineEdit editor;
    setTableFont(&editor);
    editor.setStyleSheet(kEvenStyle);
    UnitComboBox chooser;
    setTableFont(&chooser);
    chooser.setStyleSheet(kEvenStyle);
    return qMax(editor.sizeHint().height(), chooser.sizeHint().height()) + (showGrid() ? 1 : 0);
}

OperComboBox *SpecialistTable::modeChooser() const
{
    if (m_operModeRow < 0)
        return nullptr;
    return qobject_cast<OperComboBox *>(indexWidget(m_model->index(m_operModeRow, 2)));
}

int SpecialistTable::rowOfWidget(const QWidget *widget, int column) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (indexWidget(m_model->index(row, column)) == widget)
            return row;
    }
    return -1;
}

void SpecialistTable::appendRowOD(uint od)
{
    if (Global::instance()->isODReadOnly(od))
        m_readOnlyODs.append(od);
    else
        m_writableODs.append(od);
}

void SpecialistTable::loadTable(const QString &tableName)
{
    m_rowODTexts.clear();
    m_tableName = tableName;
    const QString copyPath = QDir(AppPaths::temporaryDir()).filePath(tableName + QStringLiteral(".ini"));
    m_loading = true;
    if (QFileInfo::exists(copyPath)) {
        loadTemporaryTable(copyPath);
    } else {
        // Rows in the numeric order of their keys, one after the other: a missing or
        // empty key leaves no gap, and no line count decides how many are read.
        QSettings settings(QStringLiteral("./sys/") + tableName + QStringLiteral(".ini"), QSettings::IniFormat);
        settings.beginGroup(tableName);
        const QList<QPair<int, QString>> keys = numberedKeys(settings, 1, kMaxRows);
        for (const auto &key : keys) {
            const QString value = settings.value(key.second).toString();
            uint od = 0;
            if (value.trimmed().isEmpty() || !readObjectText(value, &od))
                continue;
            addRow(m_model->rowCount(), od);
            appendRowOD(od);
        }
    }
    m_loading = false;
    updateTable();
    updateTableColor();
    makeRowsInView();
}

void SpecialistTable::loadTemporaryTable(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QFileInfo(path).baseName());
    const QList<QPair<int, QString>> keys = numberedKeys(settings, 0, kMaxRows);
    for (const auto &key : keys) {
        // A value with a comma may come back as a list (written without quotes).
        const QVariant raw = settings.value(key.second);
        const QString value =
            raw.type() == QVariant::StringList ? raw.toStringList().join(QLatin1Char(',')) : raw.toString();
        const QStringList parts = value.split(QLatin1Char(','));
        if (parts.size() < 2)
            continue;
        uint od = 0;
        if (!readObjectText(parts.at(0).trimmed(), &od))
            continue;
        addRow(m_model->rowCount(), od, parts.at(1).trimmed());
        appendRowOD(od);
    }
}

void SpecialistTable::addRow(int row, uint od, const QString &unit)
{
    Global *g = Global::instance();
    row = qBound(0, row, m_model->rowCount());
    // The value and unit cells are the fields' own: their items only keep what a row
    // whose fields are not made yet shows, and open no editor of the view's.
    auto *value = new QStandardItem;
    value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    auto *unitItem = new QStandardItem;
    unitItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    unitItem->setData(startUnit(od, unit), kUnitRole);
    m_model->insertRow(row, {new QStandardItem(odText(od)), new QStandardItem(g->getODName(od)), value, unitItem});
    if (g->isODReadOnly(od)) {
        m_model->item(row, 0)->setBackground(QBrush(Qt::gray));
        m_model->item(row, 1)->setBackground(QBrush(Qt::gray));
    }
    if (!m_loading) {
        updateTable();
        updateTableColor();
        makeRowsInView();
    }
}

void SpecialistTable::makeRowsInView()
{
    if (m_loading || m_makingRows || m_model->rowCount() == 0)
        return;
    const int first = qMax(0, rowAt(0));
    // Before the view is laid out rowAt knows no rows: the row height tells how many fit.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = first + viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize());
    last = qMin(m_model->rowCount() - 1, last + kRowsAhead);
    for (int row = first; row <= last; ++row)
        ensureRowMade(row);
}

void SpecialistTable::makeRow(int row)
{
    // Making a field places it, which may lay the view out again: that asks for no rows.
    const QScopedValueRollback<bool> making(m_makingRows, true);
    Global *g = Global::instance();
    const uint od = rowOD(row);
    const bool readOnly = g->isODReadOnly(od);

    // Made where they stay, in the table's font: a field moved there afterwards, or given
    // a font of its own, works out its style, palette and font again (a unit chooser with
    // its list).
    auto *editor = new MyLineEdit(viewport());
    setTableFont(editor);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    if (readOnly)
        editor->setReadOnly(true);
    const QStandardItem *value = m_model->item(row, 2);
    if (value && value->data(kShownRole).isValid())
        editor->showFromDrive(value->data(kShownRole).toString(), value->data(kShownOkRole).toBool());
    setIndexWidget(m_model->index(row, 2), editor);
    m_readOuts->add(od, editor, MyReadOuts::TakesObjectsLook);
    if (od == kOperModeOD) {
        connect(editor, &MyLineEdit::getFocus, this, &SpecialistTable::on_operModeClicked, Qt::UniqueConnection);
    } else if (!readOnly) {
        connect(editor, &MyLineEdit::getFocus, editor, [editor] { setStyleIfChanged(editor, kEditorFocusStyle); });
    }
    connect(editor, &MyLineEdit::lostFocus, this, &SpecialistTable::updateTableColor, Qt::DirectConnection);
    connect(editor, &QWidget::customContextMenuRequested, this, &SpecialistTable::showContextMenu);

    auto *chooser = new UnitComboBox(viewport());
    setTableFont(chooser);
    chooser->addItems(g->getODUnitList(od));
    const QStandardItem *unitItem = m_model->item(row, 3);
    chooser->setCurrentText(unitItem ? unitItem->data(kUnitRole).toString() : g->getODDefaultUnit(od));
    chooser->setContextMenuPolicy(Qt::CustomContextMenu);
    setIndexWidget(m_model->index(row, 3), chooser);
    connect(chooser, &UnitComboBox::getFocus, chooser,
            [chooser] { chooser->setStyleSheet(QStringLiteral("background:#0078D7; border:0px; color:white;")); });
    connect(chooser, &UnitComboBox::lostFocus, chooser, [chooser] { chooser->setStyleSheet(kEditorIdleStyle); });
    connect(chooser, &QWidget::customContextMenuRequested, this, &SpecialistTable::showContextMenu);
    connect(chooser, &UnitComboBox::sig_hidPopup, this, &SpecialistTable::updateTableColor);
    connect(chooser, &QComboBox::currentTextChanged, this, [this, chooser, od](const QString &chosen) {
        const int at = rowOfWidget(chooser, 3);
        if (at < 0)
            return;
        if (QStandardItem *item = m_model->item(at, 3))
            item->setData(chosen, kUnitRole);
        if (MyLineEdit *rowEditor = madeEditor(at))
            rowEditor->setText(Formula::lastReadDisplay(od, chosen));
        updateTableColor();
    });
    if (!readOnly)
        connect(editor, &QLineEdit::returnPressed, this, [this, editor] { commitRowValue(editor); });
    // Each field gets its look once, as made.
    colourRow(row);
}

// ---- writing ------------------------------------------------------------------------

void SpecialistTable::commitRowValue(MyLineEdit *editor)
{
    const int row = rowOfWidget(editor, 2);
    if (row < 0)
        return;
    const uint od = rowOD(row);
    const QString unit = rowUnit(row);
    const QString text = editor->text();
    // A text the user did not change shows the value read, perhaps rounded for display:
    // a Return there writes nothing, however the editor got the focus.
    const bool untouched = !editor->isModified();
    if (!untouched)
        setStyleIfChanged(editor, kCommittedStyle);
    // An empty or blank text would be written as 0, and a text the unit cannot convert
    // or that does not fit the object writes nothing: either way the last value read
    // returns, and a refused value is explained.
    QString refusal;
    if (untouched || text.trimmed().isEmpty() || !Global::instance()->insertWriteOD(od, text, unit, &refusal))
        editor->setText(Formula::lastReadDisplay(od, unit));
    setFocus(Qt::OtherFocusReason);
    m_enterEdits = false;
    if (!refusal.isEmpty())
        Prompt::warning(this, tr("Warning"), refusal);
}

MyLineEdit *SpecialistTable::newModeEditor(const QString &text)
{
    auto *editor = new MyLineEdit;
    editor->setFont(tableFont(11));
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    editor->setText(text);
    m_readOuts->add(kOperModeOD, editor);
    connect(editor, &MyLineEdit::getFocus, this, &SpecialistTable::on_operModeClicked, Qt::UniqueConnection);
    connect(editor, &MyLineEdit::lostFocus, this, &SpecialistTable::updateTableColor, Qt::DirectConnection);
    connect(editor, &QWidget::customContextMenuRequested, this, &SpecialistTable::showContextMenu);
    return editor;
}

void SpecialistTable::on_operModeClicked()
{
    if (m_operModeRow < 0)
        return;
    const QModelIndex cell = m_model->index(m_operModeRow, 2);
    auto *editor = qobject_cast<MyLineEdit *>(indexWidget(cell));
    if (!editor)
        return;
    const QString current = editor->text();
    m_operModePrevious = current;

    auto *box = new OperComboBox;
    box->setEditable(true);
    box->setCompleter(nullptr);
    box->setFont(tableFont(10));
    box->lineEdit()->setFont(tableFont(10));
    box->lineEdit()->setAlignment(Qt::AlignLeft);
    box->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^[-]?[0-9]*[:]?[\\w\\s]*$"), Qt::CaseSensitive), box));
    const QStringList items = operModeItems();
    box->addItems(items);
    // The list may be wider than the cell, so no entry is cut.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 8);
    int shown = -1;
    for (int i = 0; i < items.size() && shown < 0; ++i) {
        if (items.at(i).section(QLatin1Char(':'), 0, 0) == current.trimmed())
            shown = i;
    }
    // The old editor is deleted later by the view: this runs inside its focus handler.
    setIndexWidget(cell, box);
    m_readOuts->add(kOperModeOD, box);
    // The list opens at the mode shown. A mode it does not list (0 before any was set,
    // -128) opens it at no entry: a Return in the open list then chooses nothing.
    box->setCurrentIndex(shown);
    box->setEditText(shown >= 0 ? items.at(shown) : current);
    box->lineEdit()->setFocus(Qt::OtherFocusReason);
    box->lineEdit()->selectAll();

    QPointer<OperComboBox> guarded(box);
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this, guarded] {
        if (guarded)
            commitOperMode(guarded, guarded->currentText(), "----returnPressed------");
    });
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, guarded](int index) {
        if (guarded)
            commitOperMode(guarded, guarded->itemText(index), "----activated------");
    });
}

void SpecialistTable::commitOperMode(OperComboBox *box, const QString &text, const char *how)
{
    // One Return can both activate an entry and confirm the text: the first wins.
    if (m_operModeRow < 0 || indexWidget(m_model->index(m_operModeRow, 2)) != box)
        return;
    const QString value = text.section(QLatin1Char(':'), 0, 0).trimmed();
    // The mode shown confirmed again, however the chooser was opened, is no choice.
    const bool unchanged = value == m_operModePrevious.trimmed();
    // Only a mode of the list is written, whatever keys reached the chooser: another text
    // (words, 77, 300) writes nothing and is explained; like an empty number, it brings
    // back the value shown before.
    QString refusal;
    bool listed = false;
    for (const QString &item : operModeItems())
        listed = listed || item.section(QLatin1Char(':'), 0, 0) == value;
    if (!value.isEmpty() && !unchanged && !listed)
        refusal = tr("%1 (606000): %2 is not one of the listed modes. Nothing was written.")
                      .arg(Global::instance()->getODName(kOperModeOD), value);
    const bool valid = !value.isEmpty()
                       && (unchanged
                           || (listed
                               && (Global::instance()->insertWriteOD(kOperModeOD, value, QStringLiteral("DEC"),
                                                                     &refusal)
                                   || refusal.isEmpty())));
    MyLineEdit *editor = newModeEditor(valid ? value : m_operModePrevious);
    editor->clearFocus();
    setIndexWidget(m_model->index(m_operModeRow, 2), editor);
    if (!unchanged)
        editor->setStyleSheet(kCommittedStyle);
    setFocus(Qt::OtherFocusReason);
    m_enterEdits = false;
    qDebug() << how;
    if (!refusal.isEmpty())
        Prompt::warning(this, tr("Warning"), refusal);
}

// ---- replies ------------------------------------------------------------------------

void SpecialistTable::dealReceiveData(uint od, QString strData, bool isReadSuccess)
{
    Global *g = Global::instance();
    if (!g->m_versionChecked.load())
        return;
    if (g->m_protocolMode.load() == DriverScopeMode && g->m_driverScopeState.load() != ReadWrite)
        return;
    const auto found = m_rowOfOD.constFind(od);
    if (found == m_rowOfOD.constEnd())
        return;
    const int row = found.value();
    m_readOuts->taken(od, isReadSuccess);
    const QString shown = isReadSuccess ? Formula::toDisplay(od, rowUnit(row), strData) : strData;
    if (!rowMade(row)) {
        // Kept for the row's fields, made when it comes into view.
        if (QStandardItem *value = m_model->item(row, 2)) {
            value->setData(shown, kShownRole);
            value->setData(isReadSuccess, kShownOkRole);
        }
        return;
    }
    MyLineEdit *editor = madeEditor(row);

    if (od == kOperModeOD) {
        // The user is choosing: the open chooser stays. Once the choice is committed the
        // cursor may still stand on the mode cell, and replies show again at once.
        const QModelIndex current = currentIndex();
        if (modeChooser() && current.isValid() && current.row() == m_operModeRow && current.column() == 2)
            return;
        if (!editor) {
            editor = newModeEditor(QString());
            setIndexWidget(m_model->index(row, 2), editor);
        }
        editor->setFont(tableFont(11));
    }
    if (!editor)
        return;
    // A refused read shows its abort name; what the user typed stays (MyLineEdit's rule).
    editor->showFromDrive(shown, isReadSuccess);
}

void SpecialistTable::updateTable()
{
    disconnect(MySubject::instance(), &MySubject::updateData, this, &SpecialistTable::dealReceiveData);
    m_rowODTexts.clear();
    m_rowOfOD.clear();
    m_operModeRow = -1;
    for (int row : qAsConst(m_readOnlyRows))
        setItemDelegateForRow(row, nullptr);
    m_readOnlyRows.clear();
    Global *g = Global::instance();
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QStandardItem *item = m_model->item(row, 0);
        const QString text = item ? item->text().toUpper() : QString();
        m_rowODTexts.append(text);
        const uint od = DataConvert::hexToUInt(text);
        if (!m_rowOfOD.contains(od))
            m_rowOfOD.insert(od, row);
        if (od == kOperModeOD)
            m_operModeRow = row;
        if (g->isODReadOnly(od)) {
            setItemDelegateForRow(row, &m_readOnlyDelegate);
            m_readOnlyRows.append(row);
        }
    }
    connect(MySubject::instance(), &MySubject::updateData, this, &SpecialistTable::dealReceiveData,
            Qt::UniqueConnection);
}

void SpecialistTable::changeLanguage()
{
    Global *g = Global::instance();
    for (int row = 0; row < m_rowODTexts.size() && row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row, 1);
        const QString name = g->getODName(DataConvert::hexToUInt(m_rowODTexts.at(row)));
        if (!item)
            m_model->setItem(row, 1, new QStandardItem(name));
        else if (item->text() != name)
            item->setText(name);
    }
    updateTableColor();
}

void SpecialistTable::updateTableColor()
{
    // Runs on every focus and selection change: only what differs is set.
    if (!styleSheet().isEmpty())
        setStyleSheet(QString());
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row)
        colourRow(row);
}

void SpecialistTable::colourRow(int row)
{
    static const QBrush readOnlyBrush(Qt::gray);
    static const QBrush evenBrush(QColor(0, 0, 0, 0));
    static const QBrush oddBrush(QColor(QStringLiteral("#E9E7E3")));
    MyLineEdit *editor = madeEditor(row);
    UnitComboBox *chooser = madeChooser(row);
    // A row whose value cell holds the open mode chooser keeps its look until it closes.
    if (!editor && chooser)
        return;
    const uint od = row < m_rowODTexts.size() ? DataConvert::hexToUInt(m_rowODTexts.at(row)) : rowOD(row);
    const QBrush *brush = nullptr;
    const QString *style = nullptr;
    if (Global::instance()->isODReadOnly(od)) {
        brush = &readOnlyBrush;
        style = &kReadOnlyStyle;
    } else if (row % 2 == 0) {
        brush = &evenBrush;
        style = &kEvenStyle;
    } else {
        brush = &oddBrush;
        style = &kOddStyle;
    }
    setBackgroundIfChanged(m_model->item(row, 0), *brush);
    setBackgroundIfChanged(m_model->item(row, 1), *brush);
    setStyleIfChanged(editor, *style);
    setStyleIfChanged(chooser, *style);
}

void SpecialistTable::dealConnect()
{
    m_readOuts->linkChanged();
}

void SpecialistTable::dealWritesDropped(const QList<uint> &ods)
{
    Global *g = Global::instance();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // A row whose fields are not made typed nothing.
        MyLineEdit *editor = madeEditor(row);
        if (!editor)
            continue;
        const uint od = rowOD(row);
        if (!ods.contains(od))
            continue;
        editor->showFromDrive(od == kOperModeOD ? g->getODValue(od) : Formula::lastReadDisplay(od, rowUnit(row)));
    }
    updateTableColor();
}

// ---- context menu -------------------------------------------------------------------

QMenu *SpecialistTable::buildContextMenu(QObject *source)
{
    auto *menu = new QMenu(tr("Context menu"), this);
    menu->addAction(tr("Add Row"))->setObjectName(QStringLiteral("addRow"));
    menu->addAction(tr("Delete Row"))->setObjectName(QStringLiteral("deleteRow"));
    menu->addAction(tr("Help"))->setObjectName(QStringLiteral("help"));
    if (qobject_cast<MyLineEdit *>(source)) {
        menu->addSeparator();
        menu->addAction(tr("Cut"))->setObjectName(QStringLiteral("cut"));
        menu->addAction(tr("Copy"))->setObjectName(QStringLiteral("copy"));
        menu->addAction(tr("Paste"))->setObjectName(QStringLiteral("paste"));
        menu->addAction(tr("Delete"))->setObjectName(QStringLiteral("clear"));
    }
    return menu;
}

void SpecialistTable::showContextMenu(QPoint pos)
{
    runContextMenu(sender(), pos);
}

void SpecialistTable::runContextMenu(QObject *source, const QPoint &pos)
{
    QPointer<MyLineEdit> editor = qobject_cast<MyLineEdit *>(source);
    if (editor)
        editor->setFocus(Qt::OtherFocusReason);
    // The request's position, in the viewport's coordinates.
    QPoint at = pos;
    if (auto *widget = qobject_cast<QWidget *>(source); widget && widget != this && widget != viewport())
        at = widget->mapTo(viewport(), pos);

    QMenu *menu = buildContextMenu(editor.data());
    QAction *chosen = Prompt::execMenu(menu, QCursor::pos());
    const QString what = chosen ? chosen->objectName() : QString();
    delete menu;

    if (what == QLatin1String("addRow")) {
        const uint current = DictionaryWidget::instance()->m_od;
        if (current != 0)
            m_od = current;
        const int lineNum = indexAt(at).isValid() ? currentIndex().row() : m_model->rowCount() - 1;
        emit sigShowDictionary(m_od, lineNum, windowTitle());
    } else if (what == QLatin1String("help")) {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return;
        m_od = rowOD(current.row());
        emit sigShowDictionary(m_od, -1, QStringLiteral("Help"));
    } else if (what == QLatin1String("deleteRow")) {
        const QModelIndex current = currentIndex();
        if (m_model->rowCount() <= 1 || !current.isValid())
            return;
        const int row = current.row();
        const uint od = rowOD(row);
        m_model->removeRow(row);
        updateTable();
        // No row shows the object any more: it leaves the table's lists, so the next
        // showing does not poll it. The poll lists keep it until the table is hidden.
        if (!m_rowOfOD.contains(od)) {
            m_readOnlyODs.removeAll(od);
            m_writableODs.removeAll(od);
        }
        updateTableColor();
        makeRowsInView();
    } else if (editor) {
        if (what == QLatin1String("cut"))
            editor->cut();
        else if (what == QLatin1String("copy"))
            editor->copy();
        else if (what == QLatin1String("paste"))
            editor->paste();
        else if (what == QLatin1String("clear"))
            editor->clear();
    }
}

void SpecialistTable::addOD(uint od, int lineNum, QString strODWindowName)
{
    // Tables without a title (the PDO tabs) never take part in the dictionary dialogue.
    if (windowTitle().isEmpty() || strODWindowName != windowTitle())
        return;
    m_od = od;
    const auto found = m_rowOfOD.constFind(od);
    if (found != m_rowOfOD.constEnd()) {
        setCurrentIndex(m_model->index(found.value(), 0));
        return;
    }
    Global *g = Global::instance();
    const bool readOnly = g->isODReadOnly(od);
    QList<uint> &run = readOnly ? m_readOnlyODs : m_writableODs;
    QList<uint> &appended = readOnly ? m_appendedA : m_appendedB;
    QList<uint> &appendedOnce = readOnly ? m_appendedOnceReadOnly : m_appendedOnceWritable;
    const Global::PollList list = readOnly ? Global::ListA : Global::ListB;
    // The grown run replaces the old one as one contiguous run.
    if (!appended.isEmpty())
        g->removePollRun(list, appended, this);
    if (!appendedOnce.isEmpty())
        g->removePollRun(Global::ReadOnce, appendedOnce, this);
    appended.clear();
    appendedOnce.clear();
    addRow(lineNum + 1, od);
    run.append(od);
    if (isVisible()) {
        if (g->appendPollRun(list, run, this))
            appended = run;
        if (g->appendPollRun(Global::ReadOnce, run, this))
            appendedOnce = run;
    }
    updateTable();
}

// ---- keys and lifecycle -------------------------------------------------------------

void SpecialistTable::moveOffModeRow(int row)
{
    const int target = row == 0 ? 1 : row - 1;
    // Nothing to move to (a one-row table, or the chooser open above): nothing happens.
    if (target == row || target >= m_model->rowCount() || !valueEditor(target))
        return;
    if (MyLineEdit *own = valueEditor(row))
        own->clearFocus();
    // The cursor leaves the mode row, so its replies show again. The row it moves to is
    // not opened and confirmed on the user's behalf: that would write back the value it
    // shows (rounded to two decimals), which the user never typed.
    setCurrentIndex(m_model->index(target, 0));
    setFocus(Qt::OtherFocusReason);
}

bool SpecialistTable::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        const QModelIndex current = currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            const int row = current.row();
            const uint od = rowOD(row);
            if (od == kOperModeOD) {
                moveOffModeRow(row);
            } else if (!Global::instance()->isODReadOnly(od)) {
                MyLineEdit *editor = valueEditor(row);
                if (editor && !editor->hasFocus() && m_enterEdits)
                    editor->setFocus(Qt::OtherFocusReason);
            }
            m_enterEdits = true;
        }
    }
    return QTableView::event(e);
}

void SpecialistTable::saveTable()
{
    const QString path = QDir(AppPaths::temporaryDir()).filePath(m_tableName + QStringLiteral(".ini"));
    QDir().mkpath(AppPaths::temporaryDir());
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(m_tableName);
    settings.remove(QString());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row, 0);
        settings.setValue(QString::number(row), QStringLiteral("%1,%2").arg(item ? item->text() : QString(), rowUnit(row)));
    }
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qDebug() << "table copy not written:" << path;
}

void SpecialistTable::closeEvent(QCloseEvent *event)
{
    saveTable();
    QTableView::closeEvent(event);
}

void SpecialistTable::appendToPollLists()
{
    Global *g = Global::instance();
    // The table holds its runs until it hides; a run another window holds as well stays
    // in the lists for that window.
    if (g->appendPollRun(Global::ListA, m_readOnlyODs, this))
        m_appendedA = m_readOnlyODs;
    if (g->appendPollRun(Global::ListB, m_writableODs, this))
        m_appendedB = m_writableODs;
    if (g->appendPollRun(Global::ReadOnce, m_readOnlyODs, this))
        m_appendedOnceReadOnly = m_readOnlyODs;
    if (g->appendPollRun(Global::ReadOnce, m_writableODs, this))
        m_appendedOnceWritable = m_writableODs;
}

void SpecialistTable::removeFromPollLists()
{
    // In the GUI thread, under Global's lock: a quick hide and show cannot find the old
    // run still there and skip the append.
    Global *g = Global::instance();
    if (!m_appendedA.isEmpty())
        g->removePollRun(Global::ListA, m_appendedA, this);
    if (!m_appendedB.isEmpty())
        g->removePollRun(Global::ListB, m_appendedB, this);
    if (!m_appendedOnceReadOnly.isEmpty())
        g->removePollRun(Global::ReadOnce, m_appendedOnceReadOnly, this);
    if (!m_appendedOnceWritable.isEmpty())
        g->removePollRun(Global::ReadOnce, m_appendedOnceWritable, this);
    m_appendedA.clear();
    m_appendedB.clear();
    m_appendedOnceReadOnly.clear();
    m_appendedOnceWritable.clear();
}

void SpecialistTable::showEvent(QShowEvent *event)
{
    appendToPollLists();
    updateTableColor();
    QTableView::showEvent(event);
    makeRowsInView();
}

void SpecialistTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (isVisible())
        makeRowsInView();
}

void SpecialistTable::updateGeometries()
{
    QTableView::updateGeometries();
    if (isVisible())
        makeRowsInView();
}

void SpecialistTable::hideEvent(QHideEvent *event)
{
    removeFromPollLists();
    QTableView::hideEvent(event);
}
