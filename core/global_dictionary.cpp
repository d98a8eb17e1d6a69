// The object dictionary held by Global: loading a dat3 file and the lookups.
//
// Threads: the loader runs on the GUI thread; the lookups also run on the engines'
// worker threads. Every dictionary container (m_odHash, m_odList, m_odTextList,
// m_formulaODList, m_formulaReadList, m_asciiHexODList, m_modbusODList, m_odNameHash)
// is read and changed only under m_spinLock. A load reads the file into containers
// of its own, without the lock, and swaps them in under the lock at the end, so a
// reader sees either the old or the new dictionary, never a half-built one, and a
// failed load leaves the current dictionary untouched. Lookups copy what they return
// while holding the lock; they never add records.
#include "core/dataconvert.h"
#include "core/formula.h"
#include "core/global.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <mutex>

namespace {

using Lock = std::lock_guard<MySpinLock>;

// The unit and formula fields parsed from one Formula cell.
struct ParsedFormula
{
    QStringList unitList;
    QString defaultUnit;
    QStringList formulaKeys;
    QHash<QString, QString> unitFormulas;
    QStringList formulaList;
};

// Everything one load produces, built aside and swapped into Global.
struct Dictionary
{
    QHash<uint, ObjectEntry> hash;
    QList<uint> odList;
    QStringList odTextList;
    QStringList formulaInputs;
    QSet<QString> seenInputs;
    QList<uint> asciiHexList;
    QList<uint> modbusList;
    QHash<QString, uint> nameHash;
    // Dictionaries repeat the same few Formula cells: each distinct cell is parsed
    // once and its lists are shared by every object that has it.
    QHash<QString, ParsedFormula> parsedCells;
};

// The first bracket group "[...]" of text at or after from: the first "[" and the
// nearest "]" after it. False when there is none.
bool findBracket(const QString &text, int from, int *open, int *close)
{
    *open = text.indexOf(QLatin1Char('['), from);
    if (*open < 0)
        return false;
    *close = text.indexOf(QLatin1Char(']'), *open + 1);
    return *close >= 0;
}

// Parses a Formula cell: one formula per line, "[key]expression". Collects the
// formula inputs ([IIIISSLL] inside expressions) in first-seen order.
ParsedFormula parseFormula(const QString &text, Dictionary &dict)
{
    ParsedFormula f;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool firstKeyHasOneWord = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        int open = 0;
        int close = 0;
        if (!findBracket(line, 0, &open, &close))
            continue;
        const QString key = line.mid(open + 1, close - open - 1);
        const QStringList words = key.split(QLatin1Char(' '));
        for (const QString &word : words) {
            if (!f.unitList.contains(word))
                f.unitList.append(word);
        }
        if (i == 0) {
            f.defaultUnit = words.size() >= 2 ? words.at(1) : words.at(0);
            firstKeyHasOneWord = words.size() == 1;
        }
        QString expression = line;
        expression.remove(line.mid(open, close - open + 1));
        f.formulaKeys.append(key);
        f.unitFormulas.insert(key, expression);
        if (!f.formulaList.contains(expression))
            f.formulaList.append(expression);

        int from = 0;
        while (findBracket(expression, from, &open, &close)) {
            const QString input = expression.mid(open + 1, close - open - 1);
            if (!dict.seenInputs.contains(input)) {
                dict.seenInputs.insert(input);
                dict.formulaInputs.append(input);
            }
            from = close + 1;
        }
    }
    // The key "DEC unit" of the first line names the unit to show first.
    if (f.unitList.size() > 1 && !firstKeyHasOneWord)
        f.unitList.swapItemsAt(0, 1);
    return f;
}

void applyFormula(const QString &text, ObjectEntry &entry, Dictionary &dict)
{
    auto it = dict.parsedCells.constFind(text);
    if (it == dict.parsedCells.constEnd())
        it = dict.parsedCells.insert(text, parseFormula(text, dict));
    entry.unitList = it->unitList;
    entry.defaultUnit = it->defaultUnit;
    entry.formulaKeys = it->formulaKeys;
    entry.unitFormulas = it->unitFormulas;
    entry.formulaList = it->formulaList;
}

// Runs "select * from Sheet1" on the open database; false (with a debug line) when
// the table cannot be queried.
bool querySheet(QSqlQuery &query)
{
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("select * from Sheet1")) || !query.exec()) {
        qDebug() << "dictionary query failed:" << query.lastError().text();
        return false;
    }
    return true;
}

// Reads table "Sheet1" of the open database into dict. False when the query fails,
// the rows cannot be read to the end or the table holds no object.
bool readSheet(const QSqlDatabase &db, Dictionary &dict)
{
    QSqlQuery query(db);
    if (!querySheet(query))
        return false;
    const QSqlRecord record = query.record();
    const int cIndex = record.indexOf(QStringLiteral("Index"));
    const int cSubIndex = record.indexOf(QStringLiteral("SubIndex"));
    const int cDataType = record.indexOf(QStringLiteral("DataType"));
    const int cAttribute = record.indexOf(QStringLiteral("Attribute"));
    const int cSize = record.indexOf(QStringLiteral("Size"));
    const int cNameCh = record.indexOf(QStringLiteral("ObjectNameCh"));
    const int cCommentCh = record.indexOf(QStringLiteral("CommentCh"));
    const int cName = record.indexOf(QStringLiteral("ObjectName"));
    const int cComment = record.indexOf(QStringLiteral("Comment"));
    const int cModbus = record.indexOf(QStringLiteral("Modbus"));
    const int cFormula = record.indexOf(QStringLiteral("Formula"));
    // A missing column reads as empty text.
    auto text = [&query](int column) { return column < 0 ? QString() : query.value(column).toString(); };

    QSet<uint> asciiHexSeen;
    QSet<uint> modbusSeen;

    while (query.next()) {
        ObjectEntry entry;
        entry.Index = text(cIndex);
        if (entry.Index.isEmpty())
            break; // an empty Index ends the table
        entry.SubIndex = text(cSubIndex);
        entry.DataType = text(cDataType);
        entry.sdoCommand = Global::sdoDownloadCommand(entry.DataType);
        entry.Attribute = text(cAttribute);
        entry.Size = text(cSize);
        entry.ObjectNameCh = text(cNameCh);
        entry.CommentCh = text(cCommentCh);
        entry.ObjectName = text(cName);
        entry.Comment = text(cComment);
        entry.Modbus = text(cModbus);
        applyFormula(text(cFormula), entry, dict);

        // Computed from the numbers, so an unpadded SubIndex cannot shift the index.
        const uint od = (DataConvert::hexToUInt(entry.Index) << 8) | (DataConvert::hexToUInt(entry.SubIndex) & 0xFFu);
        const QString odText = entry.Index + entry.SubIndex;

        if (entry.unitList.contains(QLatin1String("ASCII")) && entry.unitList.contains(QLatin1String("HEX"))
            && !asciiHexSeen.contains(od)) {
            asciiHexSeen.insert(od);
            dict.asciiHexList.append(od);
        }
        // "N" means the object has no Modbus address; any other text, an empty one
        // included, is shown in the Modbus list as it stands.
        if (entry.Modbus != QLatin1String("N") && !modbusSeen.contains(od)) {
            modbusSeen.insert(od);
            dict.modbusList.append(od);
        }
        dict.hash[od] = std::move(entry); // a repeated object replaces the earlier record
        dict.odTextList.append(odText);
        dict.odList.append(od);
    }
    if (query.lastError().isValid()) {
        qDebug() << "dictionary read failed:" << query.lastError().text();
        return false;
    }
    if (dict.odList.isEmpty()) {
        qDebug() << "dictionary holds no object";
        return false;
    }

    for (auto it = dict.hash.cbegin(); it != dict.hash.cend(); ++it) {
        if (!it->ObjectNameCh.isEmpty())
            dict.nameHash.insert(it->ObjectNameCh, it.key());
        if (!it->ObjectName.isEmpty())
            dict.nameHash.insert(it->ObjectName, it.key());
    }
    return true;
}

// Opens path read-only (never creating it) in a connection of its own, so other users
// of the SQL module are unaffected, and hands the open database to read.
template <typename Read>
bool readDatFile(const QString &path, Read read)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        qDebug() << "dictionary file missing or unreadable:" << path;
        return false;
    }
    static std::atomic<int> s_connectionCount{0};
    const QString connection = QStringLiteral("vt_dictionary_%1").arg(++s_connectionCount);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            qDebug() << "dictionary open failed:" << db.lastError().text();
        } else {
            ok = read(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

quint8 Global::sdoDownloadCommand(const QString &dataType)
{
    if (dataType == QLatin1String("Unsigned8") || dataType == QLatin1String("Integer8"))
        return 0x2F;
    if (dataType == QLatin1String("Unsigned16") || dataType == QLatin1String("Integer16"))
        return 0x2B;
    if (dataType == QLatin1String("Unsigned32") || dataType == QLatin1String("Integer32"))
        return 0x23;
    return 0;
}

bool Global::isDictionaryFile(const QString &path)
{
    return readDatFile(path, [](const QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!querySheet(query) || !query.next())
            return false;
        const int cIndex = query.record().indexOf(QStringLiteral("Index"));
        return cIndex >= 0 && !query.value(cIndex).toString().isEmpty();
    });
}

bool Global::loadDatabase()
{
    stopConnectCheck();

    const QString path = m_datFilePath;
    qDebug() << "--------11111---------------------" << path;

    // Every list of the dictionary, the Modbus and ASCII/HEX lists included, is built
    // from this file alone.
    Dictionary dict;
    if (!readDatFile(path, [&dict](const QSqlDatabase &db) { return readSheet(db, dict); })) {
        qDebug() << "open dat fail";
        return false;
    }

    QList<uint> formulaODs;
    formulaODs.reserve(dict.formulaInputs.size());
    for (const QString &input : qAsConst(dict.formulaInputs))
        formulaODs.append(DataConvert::hexToUInt(input) >> 8); // IIIISSLL -> IIIISS

    {
        Lock lock(m_spinLock);
        m_odHash.swap(dict.hash);
        m_odList.swap(dict.odList);
        m_odTextList.swap(dict.odTextList);
        m_formulaODList = formulaODs;
        m_formulaReadList = formulaODs;
        m_asciiHexODList.swap(dict.asciiHexList);
        m_modbusODList.swap(dict.modbusList);
        m_odNameHash.swap(dict.nameHash);
    }
    // The previous dictionary is released with dict, outside the lock.

    qDebug() << "m_formulaODList is ========" << formulaODs;
    Formula::checkDictionary();

    loadPosActualOD();
    m_versionChecked = false;
    return true;
}

namespace {
// Answers field(entry) for od under the lock, or fallback when od is unknown.
template <typename T, typename F>
T readEntry(const Global *global, uint od, const T &fallback, F field)
{
    Lock lock(global->m_spinLock);
    const auto it = global->m_odHash.constFind(od);
    return it == global->m_odHash.constEnd() ? fallback : T(field(*it));
}
} // namespace

QString Global::getODIndex(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.Index; });
}

QString Global::getODSubIndex(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.SubIndex; });
}

QString Global::getODText(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.Index.toUpper() + e.SubIndex.toUpper(); });
}

QString Global::getODNameCh(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.ObjectNameCh; });
}

QString Global::getODNameEn(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.ObjectName; });
}

QString Global::getODName(uint od) const
{
    const int language = m_language;
    return readEntry(this, od, QString(), [language](const ObjectEntry &e) {
        return language == 0 ? e.ObjectNameCh : language == 1 ? e.ObjectName : QString();
    });
}

QString Global::getODComment(uint od) const
{
    const int language = m_language;
    return readEntry(this, od, QString(), [language](const ObjectEntry &e) {
        return language == 0 ? e.CommentCh : language == 1 ? e.Comment : QString();
    });
}

QString Global::getODDataType(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.DataType; });
}

int Global::getODBitLength(uint od) const
{
    const int bits = DataConvert::firstNumber(getODDataType(od));
    return bits < 0 ? 0 : bits;
}

QString Global::getODAttribute(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.Attribute; });
}

bool Global::isODReadOnly(uint od) const
{
    return !getODAttribute(od).contains(QLatin1Char('W'));
}

QString Global::getODSize(uint od) const
{
    return readEntry(this, od, QStringLiteral("FF"),
                     [](const ObjectEntry &e) { return e.Size.rightJustified(2, QLatin1Char('0')); });
}

QString Global::getODModbus(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.Modbus; });
}

QString Global::getODDefaultUnit(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.defaultUnit; });
}

QStringList Global::getODUnitList(uint od) const
{
    return readEntry(this, od, QStringList(), [](const ObjectEntry &e) { return e.unitList; });
}

QStringList Global::getODFormulaKeys(uint od) const
{
    return readEntry(this, od, QStringList(), [](const ObjectEntry &e) { return e.formulaKeys; });
}

QString Global::getODUnitFormula(uint od, const QString &key) const
{
    const QString expression =
        readEntry(this, od, QString(), [&key](const ObjectEntry &e) { return e.unitFormulas.value(key); });
    return expression.isEmpty() ? QStringLiteral("N*1") : expression;
}

quint8 Global::getODSdoCommand(uint od) const
{
    return readEntry(this, od, quint8(0), [](const ObjectEntry &e) { return e.sdoCommand; });
}

bool Global::hasOD(uint od) const
{
    Lock lock(m_spinLock);
    return m_odHash.contains(od);
}

ObjectEntry Global::getODEntry(uint od) const
{
    return readEntry(this, od, ObjectEntry(), [](const ObjectEntry &e) { return e; });
}

void Global::setODValue(uint od, const QString &text)
{
    setODValue(od, text, -1);
}

void Global::setODValue(uint od, const QString &text, int session)
{
    Lock lock(m_spinLock);
    const int current = m_linkSession.load();
    if (session >= 0 && session != current)
        return;
    const auto it = m_odHash.find(od);
    if (it != m_odHash.end()) { // values of objects the dictionary does not hold are not kept
        it->value = text;
        it->valueSession = current;
    }
}

QString Global::getODValue(uint od) const
{
    return readEntry(this, od, QString(), [](const ObjectEntry &e) { return e.value; });
}

uint Global::getODByName(const QString &name) const
{
    if (name == tr("Pos_Actual"))
        return m_posActualOD;
    if (name.isEmpty())
        return 0;
    Lock lock(m_spinLock);
    return m_odNameHash.value(name, 0);
}
