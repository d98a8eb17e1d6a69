/*
 * Turns the text of an object list into three sorted object groups and the row list of a table.
 * parse() checks each line against the dictionary, sorts it into a group by its index, and then
 * has buildObjectGroup() complete every group with further subindexes. Dictionary access goes
 * through Global, whose object list is copied under its spin lock before it is walked. The result
 * is collected in a local set and handed over only when everything has passed.
 */
#include "dcf/dcfobjects.h"

#include "core/global.h"
#include "core/textbytes.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace {

// Converts in 64 bits so that a value above 0xFFFFFFFF can be recognised; it gives 0, as does text
// that is not hexadecimal.
uint hexValue(const QString &text)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 16);
    return ok && v <= 0xFFFFFFFFull ? uint(v) : 0;
}

uint odOf(const QString &line)
{
    return hexValue(line.left(6));
}

// A size text as every line of a list needs it: two hexadecimal digits (not a typo such
// as "2O" in the dictionary).
bool isSizeText(const QString &size)
{
    // Compiled once. The anchors refuse a single digit as well as three.
    static const QRegularExpression twoHex(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    return twoHex.match(size).hasMatch();
}

} // namespace

QString DcfObjects::badSizeMessage(uint od)
{
    // The object is shown as six upper-case digits: 0x100A00 appears as "100A00".
    return tr("The size %1 of %2 in the dictionary is not a hexadecimal number!")
        .arg(Global::instance()->getODSize(od))
        .arg(QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper());
}

QStringList DcfObjects::fixedLines()
{
    // These lines carry the size 08 as fixed text; it is not looked up in the dictionary.
    return {QStringLiteral("10080008"), QStringLiteral("10090008"), QStringLiteral("100A0008"),
            QStringLiteral("2F800008")};
}

bool DcfObjects::hexStringLess(const QString &a, const QString &b)
{
    // Index and subindex are the upper digits, so they decide before the size does: 10180008 comes
    // before 10180120.
    return hexValue(a) < hexValue(b);
}

DcfObjects::Group DcfObjects::groupOf(uint index)
{
    // Tested first, because the range check further down would otherwise make these three indexes
    // Optional.
    if (index == 0x1000 || index == 0x1001 || index == 0x1018)
        return Mandatory;
    if (index < 0x1000)
        return None;
    if (index <= 0x1FFF || index >= 0x6000)
        return Optional;
    return Manufacturer;
}

QStringList DcfObjects::mandatoryLines()
{
    Global *g = Global::instance();
    QList<uint> ods;
    {
        // The lock is held only for the copy; the loop and its dictionary look-ups run after it is
        // released.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        ods = g->m_odList;
    }
    QStringList lines;
    for (const uint od : qAsConst(ods)) {
        // Dropping the low byte removes the subindex: 0x101801 becomes 0x1018.
        const uint index = od >> 8;
        if (index == 0x1000 || index == 0x1001 || index == 0x1018)
            lines.append(QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper() + g->getODSize(od));
    }
    return lines;
}

namespace {

// The named objects of the dictionary by index, each index's objects in ascending order.
QHash<uint, QList<uint>> namedObjectsByIndex()
{
    Global *g = Global::instance();
    QList<uint> ods;
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        ods = g->m_odList;
    }
    // Sorting before the split puts each index's own list in ascending order; the hash itself has
    // no order.
    std::sort(ods.begin(), ods.end());
    QHash<uint, QList<uint>> byIndex;
    for (const uint od : qAsConst(ods)) {
        if (!g->getODName(od).isEmpty())
            byIndex[od >> 8].append(od);
    }
    return byIndex;
}

} // namespace

QStringList DcfObjects::buildObjectGroup(QStringList &cdoList, QStringList &indexList,
                                         QHash<QString, int> &subCountHash, bool expand)
{
    Global *g = Global::instance();
    // Brings the lines of one index together, with the lowest subindex first. The comparison with
    // previous and the subindex-00 test below both depend on it.
    std::sort(cdoList.begin(), cdoList.end(), hexStringLess);
    QStringList result = cdoList;
    QSet<QString> present(result.cbegin(), result.cend());
    const QHash<uint, QList<uint>> dictionary = expand ? namedObjectsByIndex() : QHash<uint, QList<uint>>();
    QString previous;
    const int originalSize = result.size();
    // New lines are gathered apart, so the loop walks only the sorted originals while their
    // positions stay fixed.
    QStringList added;
    for (int p = 0; p < originalSize; ++p) {
        const QString index = result.at(p).left(4);
        if (index == previous)
            continue;
        previous = index;
        // The first line has the lowest subindex of its index, so if it is not 00 the list has
        // none. An index that starts with 60410110 gets 60410008.
        if (result.at(p).mid(4, 2) != QLatin1String("00")) {
            const QString sub00 = index + QStringLiteral("0008");
            if (!present.contains(sub00)) {
                added.append(sub00);
                present.insert(sub00);
            }
        }
        // Every other subindex the dictionary names.
        for (const uint od : dictionary.value(hexValue(index))) {
            const QString candidate =
                (QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')) + g->getODSize(od)).toUpper();
            if (!present.contains(candidate)) {
                added.append(candidate);
                present.insert(candidate);
            }
        }
    }
    result.append(added);
    // The added lines stand at the end until this second sort moves them to their index.
    std::stable_sort(result.begin(), result.end(), hexStringLess);
    for (const QString &line : qAsConst(result)) {
        const QString index = line.left(4);
        auto it = subCountHash.find(index);
        if (it != subCountHash.end()) {
            ++it.value();
        } else {
            subCountHash.insert(index, 1);
            indexList.append(index);
        }
    }
    return result;
}

bool DcfObjects::parse(const QByteArray &data, DcfObjectSet *out, QString *message, bool withMandatory)
{
    Global *g = Global::instance();
    static const QRegularExpression eightHex(QStringLiteral("^[0-9A-F]{8}$"));
    // Zero means that no NUL was found; otherwise the number is passed on to the message.
    if (const int nul = TextBytes::firstNulLine(data)) {
        *message = TextBytes::nulRefusal(nul);
        return false;
    }
    QString text = TextBytes::utf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Filled aside and copied to out at the very end, so a refusal leaves the caller's set
    // untouched.
    DcfObjectSet set;
    if (withMandatory)
        set.mandatory.cdoList = mandatoryLines();
    QSet<QString> seen;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Lists with CRLF line ends are split at the LF, which leaves the CR to be cut off before
        // the length is checked.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the end of the last line
        const int number = i + 1;
        if (line.isEmpty())
            continue;
        // Length is checked before content: "1018012" ends the load, while "1018012G" has eight
        // characters and is merely skipped.
        if (line.size() != 8) {
            *message = tr("The length of %1 in line %2 is not 8!").arg(line).arg(number);
            return false;
        }
        const QString asRead = line;
        // Must precede the pattern, which accepts capitals only, and the duplicate check, so that
        // "100a0008" and "100A0008" count as one line.
        line = line.toUpper();
        if (!eightHex.match(line).hasMatch()) {
            qDebug() << "object list: line" << number << "is not eight hexadecimal digits, skipped:" << line;
            continue;
        }
        const uint od = odOf(line);
        const QString size = g->getODSize(od);
        if (!isSizeText(size)) {
            *message = badSizeMessage(od);
            return false;
        }
        if (line.mid(6, 2) != size) {
            *message = tr("The size of %1 in line %2 should be %3!").arg(asRead).arg(number).arg(size);
            return false;
        }
        if (seen.contains(line))
            continue; // a repeated line counts once
        seen.insert(line);
        switch (groupOf(od >> 8)) {
        case Optional:
            set.optional.cdoList.append(line);
            break;
        case Manufacturer:
            set.manufacturer.cdoList.append(line);
            break;
        case Mandatory:
        case None:
            break; // Mandatory objects come from the dictionary; below 1000h: no group
        }
    }

    // The lines made from the dictionary take its size texts: every object of the indexes
    // the groups complete must have a true one, or the file would list it under a line
    // that sorts and counts as no object.
    if (withMandatory) {
        QSet<uint> indexes;
        for (const DcfObjectGroup *group : {&set.mandatory, &set.manufacturer, &set.optional}) {
            for (const QString &line : group->cdoList)
                indexes.insert(hexValue(line.left(4)));
        }
        // Checked separately because mandatoryLines() also takes objects without a name, which
        // namedObjectsByIndex() leaves out.
        for (const QString &line : qAsConst(set.mandatory.cdoList)) {
            if (!isSizeText(line.mid(6))) {
                *message = badSizeMessage(odOf(line));
                return false;
            }
        }
        const QHash<uint, QList<uint>> named = namedObjectsByIndex();
        QList<uint> sorted = indexes.values();
        // Sorted so that the bad object reported is the one with the lowest index, not whichever
        // the hash yields first.
        std::sort(sorted.begin(), sorted.end());
        for (const uint index : qAsConst(sorted)) {
            for (const uint od : named.value(index)) {
                if (!isSizeText(g->getODSize(od))) {
                    *message = badSizeMessage(od);
                    return false;
                }
            }
        }
        // An object that the list names as well, such as 10080008, has one row here and another
        // among the optional ones.
        set.rows = fixedLines();
    }
    for (DcfObjectGroup *group : {&set.mandatory, &set.manufacturer, &set.optional}) {
        group->objectList = buildObjectGroup(group->cdoList, group->indexList, group->subCountHash, withMandatory);
        // Filled after the group is built, since objectSet needs the finished objectList.
        // isListed() and isAdded() answer from these two sets.
        group->cdoSet = QSet<QString>(group->cdoList.cbegin(), group->cdoList.cend());
        group->objectSet = QSet<QString>(group->objectList.cbegin(), group->objectList.cend());
    }
    set.rows += set.mandatory.objectList + set.manufacturer.objectList + set.optional.objectList;
    *out = set;
    return true;
}
