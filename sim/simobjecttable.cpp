/*
 * Keeps the drive's dictionary in one hash, keyed by index and subindex joined as (index << 8) |
 * subindex. Objects enter from a SQLite table, a built-in list or override lines, and typeFromName
 * turns their type words into a kind and a byte width. Override values pass through setFromText,
 * which checks them against that width before storing. applyDefaultValues fills what is still zero
 * or empty, so it belongs after the loading steps: a dictionary loaded later would replace the
 * objects it had filled. Failures are returned as false, with a message if the caller passed a
 * string for it.
 */
#include "sim/simobjecttable.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QUuid>

namespace {

// The result of typeFromName is not checked, so the type must be one of the names in its table. An
// unknown name would leave the SimObject defaults, a 4-byte numeric object.
SimObject makeObject(quint32 od, const QString &type, bool readable, bool writable)
{
    SimObject o;
    o.od = od;
    SimObjectTable::typeFromName(type, &o);
    o.readable = readable;
    o.writable = writable;
    return o;
}

} // namespace

// Compares without regard to case and leaves the object untouched when nothing matches, so a
// caller can fall back to its own choice. The three spellings of the string type are all stored as
// "Visible String". Size 0 marks kinds whose length comes from their bytes.
bool SimObjectTable::typeFromName(const QString &name, SimObject *object)
{
    static const struct { const char *name; SimObject::Kind kind; int size; } types[] = {
        {"Unsigned8", SimObject::Numeric, 1},  {"Integer8", SimObject::Numeric, 1},
        {"Unsigned16", SimObject::Numeric, 2}, {"Integer16", SimObject::Numeric, 2},
        {"Unsigned32", SimObject::Numeric, 4}, {"Integer32", SimObject::Numeric, 4},
        {"Visible String", SimObject::Text, 0}, {"VisibleString", SimObject::Text, 0},
        {"Visible_String", SimObject::Text, 0}, {"Domain", SimObject::Domain, 0},
    };
    for (const auto &t : types) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
            object->dataType = (t.kind == SimObject::Text) ? QStringLiteral("Visible String")
                                                           : QString::fromLatin1(t.name);
            object->kind = t.kind;
            object->size = t.size;
            return true;
        }
    }
    return false;
}

void SimObjectTable::addBuiltIns()
{
    const struct { quint32 od; const char *type; bool r; bool w; } builtIns[] = {
        {0x1F5001, "Domain", false, true},     // program data
        {0x1F5101, "Unsigned8", true, true},   // program control
        {0x1F5601, "Unsigned32", true, false}, // program software identification
        {0x230007, "Unsigned8", true, true},   // scope recording control
        {0x230010, "Domain", true, false},     // scope recording buffer
        {0x2FFF00, "Unsigned16", true, true},  // reboot / bootloader request
    };
    for (const auto &b : builtIns) {
        // An object already in the table keeps its type, access and value. As loadDat3 replaces
        // existing entries, the dictionary's definition wins whichever of the two runs first.
        if (!m_objects.contains(b.od))
            m_objects.insert(b.od, makeObject(b.od, QString::fromLatin1(b.type), b.r, b.w));
    }
}

// Rows are merged into the table, so objects that the file does not mention stay. The error
// pointer may be null.
bool SimObjectTable::loadDat3(const QString &path, QString *error)
{
    if (!QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("dictionary file not found: %1").arg(path);
        return false;
    }
    // Qt keeps connections in a registry shared by the whole process, and adding a name that
    // exists replaces that connection. A fresh UUID lets several tables load at the same time.
    const QString connection = QStringLiteral("simdrive-") + QUuid::createUuid().toString();
    bool ok = true;
    int added = 0;
    {
        // The inner block makes the query and the database handle go out of scope before
        // removeDatabase is called below. Qt warns and leaves queries unusable if a connection is
        // removed while handles to it exist.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // Read-only mode also keeps SQLite from creating an empty file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            ok = false;
            if (error)
                *error = QStringLiteral("cannot open dictionary %1: %2").arg(path, db.lastError().text());
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("select * from Sheet1"))) {
                ok = false;
                if (error)
                    *error = QStringLiteral("cannot read table Sheet1 of %1: %2").arg(path, query.lastError().text());
            } else {
                const QSqlRecord rec = query.record();
                const int cIndex = rec.indexOf(QStringLiteral("Index"));
                const int cSub = rec.indexOf(QStringLiteral("SubIndex"));
                const int cType = rec.indexOf(QStringLiteral("DataType"));
                const int cAttr = rec.indexOf(QStringLiteral("Attribute"));
                const int cSize = rec.indexOf(QStringLiteral("Size"));
                // Size may be missing, since it is needed just for unknown type words. The other
                // four columns are required, and without them the row loop is not entered.
                if (cIndex < 0 || cSub < 0 || cType < 0 || cAttr < 0) {
                    ok = false;
                    if (error)
                        *error = QStringLiteral("table Sheet1 of %1 lacks Index, SubIndex, DataType or Attribute").arg(path);
                }
                while (ok && query.next()) {
                    const QString index = query.value(cIndex).toString().trimmed();
                    if (index.isEmpty())
                        break; // the first empty Index ends the table
                    bool okI = false, okS = false;
                    const quint32 idx = index.toUInt(&okI, 16);
                    const quint32 sub = query.value(cSub).toString().trimmed().toUInt(&okS, 16);
                    // A row whose key is not hexadecimal or is out of range is skipped without
                    // failing the load.
                    if (!okI || !okS || idx > 0xFFFF || sub > 0xFF)
                        continue;
                    SimObject o;
                    // Index 6041 with subindex 00 gives 0x604100.
                    o.od = (idx << 8) | sub;
                    const QString type = query.value(cType).toString().trimmed();
                    // Size is read as hexadecimal here: "10" means 16 bits and gives a 2-byte
                    // number, "20" means 32 bits and gives 4 bytes. Other lengths, or no Size
                    // column, make the object a Domain.
                    if (!typeFromName(type, &o)) {
                        // Unknown type word: fall back to the bit length.
                        const int bits = cSize >= 0 ? query.value(cSize).toString().toInt(nullptr, 16) : 0;
                        o.dataType = type;
                        if (bits == 8 || bits == 16 || bits == 32) {
                            o.kind = SimObject::Numeric;
                            o.size = bits / 8;
                        } else {
                            o.kind = SimObject::Domain;
                            o.size = 0;
                        }
                    }
                    const QString attr = query.value(cAttr).toString();
                    // "RW" gives both rights, "RO" reading alone and "WO" writing alone. The test
                    // is case-sensitive, and text without a W counts as readable and not writable.
                    o.writable = attr.contains(QLatin1Char('W'));
                    o.readable = !attr.contains(QLatin1String("WO"));
                    // A later row with the same key replaces the earlier one, so the counter tells
                    // rows accepted, not distinct objects.
                    m_objects.insert(o.od, o);
                    ++added;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // A table that opened well but gave no usable row is reported as a failure, so an empty
    // dictionary does not pass for a loaded one.
    if (ok && added == 0) {
        ok = false;
        if (error)
            *error = QStringLiteral("dictionary %1 holds no objects").arg(path);
    }
    return ok;
}

// Stops at the first bad line and names it, counting from 1. Lines before it have already taken
// effect and are not rolled back.
bool SimObjectTable::loadOverrides(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot open overrides file %1").arg(path);
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        QString lineError;
        if (!applyOverrideLine(line, &lineError)) {
            if (error)
                *error = QStringLiteral("%1 line %2: %3").arg(path).arg(lineNo).arg(lineError);
            return false;
        }
    }
    return true;
}

// Blank lines and lines that begin with # succeed without doing anything. A # further on is part
// of the value.
bool SimObjectTable::applyOverrideLine(const QString &rawLine, QString *error)
{
    QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return true;
    // The split is at the first equals sign, so a text value may itself contain one.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        if (error)
            *error = QStringLiteral("expected 'od = value'");
        return false;
    }
    const QStringList head = line.left(eq).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString valueText = line.mid(eq + 1).trimmed();
    quint32 od = 0;
    if (head.isEmpty() || !parseOd(head.at(0), &od)) {
        if (error)
            *error = QStringLiteral("bad object key");
        return false;
    }
    // Three words define an object, as in "200001 Unsigned16 RW = 5". The type has to be a single
    // word here: "Visible String" with its space would make four words and be refused.
    if (head.size() == 3) {
        SimObject o;
        o.od = od;
        if (!typeFromName(head.at(1), &o)) {
            if (error)
                *error = QStringLiteral("unknown data type %1").arg(head.at(1));
            return false;
        }
        const QString access = head.at(2).toUpper();
        if (access != QLatin1String("RO") && access != QLatin1String("RW") && access != QLatin1String("WO")) {
            if (error)
                *error = QStringLiteral("access must be RO, RW or WO");
            return false;
        }
        o.readable = access != QLatin1String("WO");
        o.writable = access != QLatin1String("RO");
        // The object must be in the table before its value is parsed, because setFromText looks it
        // up by key. An existing object with this key loses its old value here.
        m_objects.insert(od, o);
    } else if (head.size() != 1) {
        if (error)
            *error = QStringLiteral("expected 'od = value' or 'od type access = value'");
        return false;
    } else if (!m_objects.contains(od)) {
        if (error)
            *error = QStringLiteral("object %1 is not in the dictionary").arg(od, 6, 16, QLatin1Char('0'));
        return false;
    }
    return setFromText(od, valueText, error);
}

// Zero and an empty byte array count as unset, so nonzero values from the overrides survive, while
// an explicit 0 is treated like a value never given.
void SimObjectTable::applyDefaultValues()
{
    const struct { quint32 od; qint64 value; const char *text; } defaults[] = {
        {0x100000, 0x00020192, nullptr},
        {0x100800, 0, "VORIN SERVO DRIVE"},
        {0x100900, 0, "HW_A1"},
        {0x100A00, 0, "VORIN_V3_0_0"},
        {0x101800, 4, nullptr},
        {0x101801, 0x300, nullptr},
        {0x101802, 0x544D, nullptr},
        {0x1F5101, 1, nullptr}, // program running
        {0x1F5601, 0x3F2A19C4, nullptr},
        {0x230008, 1, nullptr},
        {0x23000A, 100, nullptr},
        {0x2F8000, 1, nullptr},
        {0x2F8100, 5, nullptr},
        {0x304007, 1, nullptr},
        {0x604100, 0x0237, nullptr},
        {0x60F611, 1, nullptr},
        {0x60F613, 1, nullptr},
        {0x641003, 131072, nullptr},
        {0x651003, 3000, nullptr},
    };
    // Subindex 0 of a record tells its highest subindex.
    QHash<quint32, quint32> highest;
    // The keys are grouped by index: with 0x101800, 0x101801 and 0x101802 present, the entry for
    // 0x1018 becomes 2.
    for (const SimObject &o : qAsConst(m_objects)) {
        quint32 &h = highest[o.od >> 8];
        h = qMax(h, o.od & 0xFF);
    }
    for (auto it = highest.constBegin(); it != highest.constEnd(); ++it) {
        SimObject *o = find(it.key() << 8);
        // Only a read-only one-byte number qualifies, and there must be a higher subindex. This
        // leaves plain variables, which have subindex 0 alone, as they are.
        if (o && o->kind == SimObject::Numeric && o->size == 1 && !o->writable && o->value == 0 && it.value() > 0)
            o->value = it.value();
    }
    // Runs after the subindex pass, so an entry here for a subindex 0 does not replace a count
    // that was just filled in. An entry whose form does not match the object's kind is skipped.
    for (const auto &d : defaults) {
        SimObject *o = find(d.od);
        if (!o)
            continue;
        if (o->kind == SimObject::Numeric && !d.text && o->value == 0)
            o->value = quint32(d.value);
        else if (o->kind != SimObject::Numeric && d.text && o->bytes.isEmpty())
            o->bytes = QByteArray(d.text);
    }
}

// Returns a pointer into the hash, so writing through it changes the stored object; null means
// there is no such key.
SimObject *SimObjectTable::find(quint32 od)
{
    auto it = m_objects.find(od);
    return it == m_objects.end() ? nullptr : &it.value();
}

const SimObject *SimObjectTable::find(quint32 od) const
{
    auto it = m_objects.constFind(od);
    return it == m_objects.constEnd() ? nullptr : &it.value();
}

// Checks neither readable nor writable: access rights bind the SDO client, not this call.
bool SimObjectTable::setFromText(quint32 od, const QString &text, QString *error)
{
    SimObject *o = find(od);
    if (!o) {
        if (error)
            *error = QStringLiteral("object %1 is not in the dictionary").arg(od, 6, 16, QLatin1Char('0'));
        return false;
    }
    QString t = text.trimmed();
    // Quotes keep spaces at either end of a text, which trimming would remove. The length check
    // stops a single quote mark from counting as both the opening and the closing one.
    const bool quoted = t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'));
    if (o->kind != SimObject::Numeric) {
        o->bytes = (quoted ? t.mid(1, t.size() - 2) : t).toUtf8();
        return true;
    }
    qint64 v = 0;
    if (quoted || !parseNumber(t, &v)) {
        if (error)
            *error = QStringLiteral("object %1 needs a number, got '%2'").arg(od, 6, 16, QLatin1Char('0')).arg(t);
        return false;
    }
    const qint64 bits = o->size * 8;
    // The range spans the signed and the unsigned reading, because the kind does not record the
    // sign. Two bytes accept -32768 to 65535. The sums are done in 64 bits so that a 4-byte object
    // does not overflow them.
    const qint64 min = -(qint64(1) << (bits - 1));
    const qint64 max = (qint64(1) << bits) - 1;
    if (v < min || v > max) {
        if (error)
            *error = QStringLiteral("value %1 does not fit %2 bytes").arg(v).arg(o->size);
        return false;
    }
    // Masking to the object's width stores negatives in two's complement: -5 in a 2-byte object
    // becomes 0xFFFB.
    o->value = quint32(quint64(v) & quint64(max));
    return true;
}

// Numbers are shown unsigned, with the hex part padded to the object's width: 0x0237 in two bytes
// reads "567 (0x0237)". A missing object gives a null string, an empty text gives two quote marks.
QString SimObjectTable::valueText(quint32 od) const
{
    const SimObject *o = find(od);
    if (!o)
        return QString();
    if (o->kind != SimObject::Numeric)
        return QStringLiteral("\"%1\"").arg(QString::fromUtf8(o->bytes));
    return QStringLiteral("%1 (0x%2)").arg(o->value).arg(o->value, o->size * 2, 16, QLatin1Char('0'));
}

// The digits are taken as one whole number, so "6041" means 0x006041 and not index 6041 with
// subindex 0. On failure the output is left unchanged.
bool SimObjectTable::parseOd(const QString &text, quint32 *od)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    if (t.isEmpty() || t.size() > 6)
        return false;
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    if (ok)
        *od = v;
    return ok;
}

bool SimObjectTable::parseNumber(const QString &text, qint64 *value)
{
    QString t = text.trimmed();
    bool negative = false;
    // The sign is taken off first so that it can stand before a hex prefix: "-0x10" gives -16.
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1);
    }
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // The one permitted minus is already gone, so a sign still here is a second one, as in "--5",
    // or a leading plus. Both are refused.
    if (!ok || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return false;
    *value = negative ? -v : v;
    return true;
}
