/*
 * Builds the sections of a DCF file as a list of named key groups and writes them out as INI text.
 * Both file kinds share the helpers for file data, device data and object sections; they differ in
 * the EntryRules they pass, which decide the value and access type of each entry. The generator
 * takes these from drive readings, while the converter states fixed identity data and gives the
 * listed objects no values. Object names, types and attributes come from the dictionary in Global.
 * Since IniGroup::add() drops empty values, a key with nothing to state does not appear in the
 * file.
 */
#include "dcf/dcfwriter.h"

#include "core/global.h"
#include "core/productinfo.h"

#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

namespace {

// Invalid until setNowOverride() is called with a valid time; now() uses the system clock as long
// as it is.
QDateTime g_nowOverride;

// Reads index and subindex from the first six digits, so "60400010" gives 0x604000; text that does
// not convert gives 0.
uint odOf(const QString &line)
{
    bool ok = false;
    const uint od = line.left(6).toUInt(&ok, 16);
    return ok ? od : 0;
}

// How one entry of an object group is written.
struct EntryRules
{
    // An empty result makes add() leave out the ParameterValue key altogether.
    std::function<QString(const QString &line, uint od)> value;      // empty: no value
    std::function<QString(const QString &line, uint od)> accessType; // "rw" or "ro"
};

QString pdoMapping(uint od)
{
    // Only a capital M in the object's attribute text gives "1".
    return Global::instance()->getODAttribute(od).contains(QLatin1Char('M')) ? QStringLiteral("1")
                                                                               : QStringLiteral("0");
}

// The list group of a DCF object group and the object and entry groups of its indexes.
// An object the dictionary does not describe is left out; an index whose subindex 00
// alone is missing gets it as "Number of entries".
void appendGroupObjects(QList<IniGroup> &out, const QString &listName, const DcfObjectGroup &group,
                        const EntryRules &rules)
{
    Global *g = Global::instance();
    QStringList described;
    QList<IniGroup> objects;
    QSet<QString> seen;
    // The lines of each index, in list order, each once.
    QHash<QString, QStringList> linesOf;
    QSet<QString> taken;
    // Gathers the lines by their first four digits and drops repeats, so that no entry section is
    // written twice for the same line.
    for (const QString &line : group.objectList) {
        if (!taken.contains(line)) {
            taken.insert(line);
            linesOf[line.left(4)].append(line);
        }
    }
    for (const QString &index : group.indexList) {
        const QStringList lines = linesOf.value(index);
        QStringList named;
        // Highest subindex among the described lines; it becomes the value of a subindex 00 that
        // has to be made up.
        int highestSub = 0;
        for (const QString &line : qAsConst(lines)) {
            const uint od = odOf(line);
            // An unnamed subindex 00 is passed over without a diagnostic line, because the count
            // section below can take its place.
            if (g->getODName(od).isEmpty()) {
                if ((od & 0xFF) != 0)
                    qDebug() << "DCF: object not in the dictionary, left out:" << line;
                continue;
            }
            // Checked here so that the DataType keys written below have a code; an empty one would
            // be dropped by add().
            if (DcfWriter::dataTypeCode(od).isEmpty()) {
                qDebug() << "DCF: data type without a DCF code, object left out:" << line
                         << g->getODDataType(od);
                continue;
            }
            named.append(line);
            highestSub = qMax(highestSub, int(od & 0xFF));
        }
        const QString upperIndex = index.toUpper();
        // Also catches an index that differs from an earlier one only in letter case, which would
        // produce a second section of the same name.
        if (named.isEmpty() || seen.contains(upperIndex)) {
            qDebug() << "DCF: index not described by the dictionary, left out:" << index;
            continue;
        }
        seen.insert(upperIndex);
        // The lines of a built group are sorted and named keeps their order, so a subindex 00 can
        // only stand first.
        const bool hasSub00 = (odOf(named.first()) & 0xFF) == 0;
        // Described subindexes 01, 02 and 03 without 00 make 3 + 1 = 4 entries, counting the one
        // to be made up.
        const int entries = named.size() + (hasSub00 ? 0 : 1);
        described.append(upperIndex);

        // A missing subindex 00 adds one to the count, so a single entry can only be subindex 00
        // itself.
        if (entries == 1) {
            // One entry, subindex 00: a plain variable.
            const QString &line = named.first();
            const uint od = odOf(line);
            IniGroup var{upperIndex, {}};
            var.add(QStringLiteral("ParameterName"), g->getODName(od))
                .add(QStringLiteral("ObjectType"), QStringLiteral("7"))
                .add(QStringLiteral("DataType"), DcfWriter::dataTypeCode(od))
                .add(QStringLiteral("AccessType"), rules.accessType(line, od))
                .add(QStringLiteral("PDOMapping"), pdoMapping(od))
                .add(QStringLiteral("ParameterValue"), rules.value(line, od));
            objects.append(var);
            continue;
        }
        // The object takes the name of its first described line, which is subindex 01 or higher
        // when 00 is missing.
        const QString objectName = g->getODName(odOf(named.first()));
        IniGroup object{upperIndex, {}};
        object.add(QStringLiteral("ParameterName"), objectName)
            .add(QStringLiteral("ObjectType"), QStringLiteral("8"))
            .add(QStringLiteral("SubNumber"), QString::number(entries));
        objects.append(object);
        // SubNumber counts the entries, whereas this value is the highest subindex: with 01, 02
        // and 05 described, SubNumber is 4 and the value here 5.
        if (!hasSub00) {
            qDebug() << "DCF: subindex 00 missing, written as the number of entries:" << index;
            IniGroup count{upperIndex + QStringLiteral("sub00"), {}};
            count.add(QStringLiteral("ParameterName"), QStringLiteral("Number of entries"))
                .add(QStringLiteral("ObjectType"), QStringLiteral("7"))
                .add(QStringLiteral("DataType"), QStringLiteral("0x0005"))
                .add(QStringLiteral("AccessType"), QStringLiteral("ro"))
                .add(QStringLiteral("PDOMapping"), QStringLiteral("0"))
                .add(QStringLiteral("ObjFlags"), QStringLiteral("0"))
                .add(QStringLiteral("ParameterValue"), QString::number(highestSub));
            objects.append(count);
        }
        for (const QString &line : qAsConst(named)) {
            const uint od = odOf(line);
            // Entry sections are named by index and two-digit subindex, such as "1018sub01".
            const QString sub = line.mid(4, 2).toUpper();
            QString name = g->getODName(od);
            if (sub == QLatin1String("00"))
                name += QStringLiteral("_number_of_entries");
            IniGroup entry{upperIndex + QStringLiteral("sub") + sub, {}};
            entry.add(QStringLiteral("ParameterName"), name)
                .add(QStringLiteral("ObjectType"), QStringLiteral("7"))
                .add(QStringLiteral("DataType"), DcfWriter::dataTypeCode(od))
                .add(QStringLiteral("AccessType"), rules.accessType(line, od))
                .add(QStringLiteral("PDOMapping"), pdoMapping(od))
                .add(QStringLiteral("ObjFlags"), QStringLiteral("0"))
                .add(QStringLiteral("ParameterValue"), rules.value(line, od));
            objects.append(entry);
        }
    }
    // The list section can be filled only now that the described indexes are known, yet it goes
    // out ahead of their objects. Two indexes 1000 and 1001 give SupportedObjects=2, 1=0x1000 and
    // 2=0x1001.
    IniGroup list{listName, {}};
    list.add(QStringLiteral("SupportedObjects"), QString::number(described.size()));
    for (int i = 0; i < described.size(); ++i)
        list.add(QString::number(i + 1), QStringLiteral("0x") + described.at(i));
    out.append(list);
    out.append(objects);
}

IniGroup fileInfo(const QString &modifiedBy, const QString &description, const QString &fileName,
                  const QString &lastEds, const QDateTime &now)
{
    // One moment serves for creation and modification, so the two pairs of keys agree.
    const QString time = now.toString(QStringLiteral("hh:mm:ss"));
    const QString date = now.toString(QStringLiteral("MM-dd-yyyy"));
    IniGroup g{QStringLiteral("FileInfo"), {}};
    // The order of the calls is the order of the keys in the file. An argument that is empty
    // leaves its key out.
    g.add(QStringLiteral("CreatedBy"), ProductInfo::companyName())
        .add(QStringLiteral("ModifiedBy"), modifiedBy)
        .add(QStringLiteral("Description"), description)
        .add(QStringLiteral("CreationTime"), time)
        .add(QStringLiteral("CreationDate"), date)
        .add(QStringLiteral("ModificationTime"), time)
        .add(QStringLiteral("ModificationDate"), date)
        .add(QStringLiteral("FileName"), fileName)
        .add(QStringLiteral("FileVersion"), QStringLiteral("1"))
        .add(QStringLiteral("FileRevision"), QStringLiteral("1"))
        .add(QStringLiteral("EDSVersion"), QStringLiteral("1.0"))
        .add(QStringLiteral("LastEDS"), lastEds)
        .add(QStringLiteral("EDSCheckApproval"), QStringLiteral("0x0"));
    return g;
}

// The converter flag affects two keys: BaudRate_20 and BaudRate_800 are 0 for the converter and 1
// for the generator. All other rates are the same for both.
IniGroup deviceInfo(const QString &productName, const QString &productNumber, const QString &revision,
                    bool converter)
{
    const QString zero = QStringLiteral("0"), one = QStringLiteral("1");
    IniGroup g{QStringLiteral("DeviceInfo"), {}};
    g.add(QStringLiteral("VendorName"), ProductInfo::companyName())
        .add(QStringLiteral("VendorNumber"), zero)
        .add(QStringLiteral("ProductName"), productName)
        .add(QStringLiteral("ProductNumber"), productNumber)
        .add(QStringLiteral("RevisionNumber"), revision)
        .add(QStringLiteral("OrderCode"), zero)
        .add(QStringLiteral("BaudRate_10"), zero)
        .add(QStringLiteral("BaudRate_20"), converter ? zero : one)
        .add(QStringLiteral("BaudRate_50"), one)
        .add(QStringLiteral("BaudRate_125"), one)
        .add(QStringLiteral("BaudRate_250"), one)
        .add(QStringLiteral("BaudRate_500"), one)
        .add(QStringLiteral("BaudRate_800"), converter ? zero : one)
        .add(QStringLiteral("BaudRate_1000"), one)
        .add(QStringLiteral("SimpleBootUpMaster"), zero)
        .add(QStringLiteral("SimpleBootUpSlave"), one)
        .add(QStringLiteral("Granularity"), QStringLiteral("8"))
        .add(QStringLiteral("DynamicChannelsSupported"), zero)
        .add(QStringLiteral("CompactPDO"), zero)
        .add(QStringLiteral("GroupMessaging"), zero)
        .add(QStringLiteral("NrOfRXPDO"), QStringLiteral("8"))
        .add(QStringLiteral("NrOfTXPDO"), QStringLiteral("8"))
        .add(QStringLiteral("LSS_Supported"), zero);
    return g;
}

void appendDummyAndComments(QList<IniGroup> &out)
{
    IniGroup dummy{QStringLiteral("DummyUsage"), {}};
    // The number is padded to four digits, giving Dummy0001 to Dummy0007.
    for (int i = 1; i <= 7; ++i)
        dummy.add(QStringLiteral("Dummy%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("0"));
    out.append(dummy);
    out.append(IniGroup{QStringLiteral("Comments"), {{QStringLiteral("Lines"), QStringLiteral("0")}}});
}

// Both file kinds append these two empty sections last.
void appendClosingGroups(QList<IniGroup> &out)
{
    out.append(IniGroup{QStringLiteral("Tools"), {{QStringLiteral("Items"), QStringLiteral("0")}}});
    out.append(IniGroup{QStringLiteral("ConnectedModules"), {{QStringLiteral("NrOfEntries"), QStringLiteral("0")}}});
}

} // namespace

// Returns the group itself so that calls can be chained. Only an empty text is dropped; "0" is a
// value and stays. The value is brought onto one line, the key is taken as it is.
IniGroup &IniGroup::add(const QString &key, const QString &value)
{
    if (!value.isEmpty())
        keys.append({key, DcfWriter::oneLine(value)});
    return *this;
}

QByteArray DcfWriter::toText(const QList<IniGroup> &groups)
{
    QString out;
    // An estimate that saves repeated growth; the text is not limited by it.
    out.reserve(groups.size() * 160);
    const QLatin1String lineEnd("\r\n");
    for (int i = 0; i < groups.size(); ++i) {
        // Puts a blank line between sections but none before the first or after the last.
        if (i > 0)
            out += lineEnd;
        out += QLatin1Char('[');
        out += groups.at(i).name;
        out += QLatin1Char(']');
        out += lineEnd;
        for (const auto &kv : groups.at(i).keys) {
            out += kv.first;
            out += QLatin1Char('=');
            out += kv.second;
            out += lineEnd;
        }
    }
    return out.toUtf8();
}

// QSaveFile writes to a temporary file and replaces the target at commit(), so after a failure a
// file already at that path keeps its old content.
bool DcfWriter::write(const QString &path, const QList<IniGroup> &groups, QString *error)
{
    QSaveFile file(path);
    const QByteArray text = toText(groups);
    // Stops at the first step that fails; a short write counts as a failure too. Without the Text
    // flag, the CRLF line ends from toText() reach the file unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        // The text is fetched before cancelWriting(), while it still describes the step that
        // failed. A caller that needs no text may pass null.
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// A line break inside a value would end it early and make the rest look like a line of its own.
// Each such character becomes one space, so CR LF turns into two; tabs are control characters and
// are replaced as well.
QString DcfWriter::oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return out;
}

// The type name must match exactly. For one that is not in the table the result is empty, which
// appendGroupObjects() uses to leave the object out.
QString DcfWriter::dataTypeCode(uint od)
{
    static const QHash<QString, QString> codes{
        {QStringLiteral("Integer8"), QStringLiteral("0x0002")},   {QStringLiteral("Integer16"), QStringLiteral("0x0003")},
        {QStringLiteral("Integer32"), QStringLiteral("0x0004")},  {QStringLiteral("Unsigned8"), QStringLiteral("0x0005")},
        {QStringLiteral("Unsigned16"), QStringLiteral("0x0006")}, {QStringLiteral("Unsigned32"), QStringLiteral("0x0007")},
        {QStringLiteral("Visible String"), QStringLiteral("0x0009")},
    };
    return codes.value(Global::instance()->getODDataType(od));
}

// Puts the file together in its final order: file and device data, the three object groups,
// commissioning and the closing sections. It reads nothing from the drive itself; header and
// readings are what the caller collected before.
QList<IniGroup> DcfWriter::generatorFile(const DcfObjectSet &set, const DcfHeader &header,
                                         const QHash<uint, DcfReading> &readings, const QString &fileName,
                                         const QDateTime &now)
{
    QList<IniGroup> out;
    out.append(fileInfo(QStringLiteral("VorinDCFGen"), QStringLiteral("DCF for Vorin Servo Drive"), fileName,
                        QStringLiteral("VorinTune.eds"), now));
    // A product code or revision that is still empty leaves out its key.
    out.append(deviceInfo(header.deviceName + QLatin1Char(' ') + header.hardwareVersion + QLatin1Char(' ')
                              + header.softwareVersion,
                          header.productCode, header.revisionNumber, false));
    appendDummyAndComments(out);

    Global *g = Global::instance();
    // Pairs each section name with its group by pointer, which avoids copying the groups. Optional
    // stands before Manufacturer here, unlike in the table rows.
    for (const auto &part : {qMakePair(QStringLiteral("MandatoryObjects"), &set.mandatory),
                             qMakePair(QStringLiteral("OptionalObjects"), &set.optional),
                             qMakePair(QStringLiteral("ManufacturerObjects"), &set.manufacturer)}) {
        const DcfObjectGroup *group = part.second;
        EntryRules rules;
        // Only a value the drive gave is stated; an object not read, or refused, has none.
        rules.value = [&readings](const QString &, uint od) {
            // An object without a reading gets a default DcfReading, whose result is not "TRUE",
            // so it is treated like a refused one.
            const DcfReading r = readings.value(od);
            return r.result == QLatin1String("TRUE") ? r.value : QString();
        };
        // "rw" needs three things at once: the line stands in cdoList, its attribute contains W,
        // and the drive answered the read. A line added while the group was built is therefore
        // "ro" even if the attribute contains W.
        rules.accessType = [group, &readings, g](const QString &line, uint od) {
            const bool listed = group->isListed(line);
            const bool writable = g->getODAttribute(od).contains(QLatin1Char('W'));
            return listed && writable && readings.value(od).result == QLatin1String("TRUE") ? QStringLiteral("rw")
                                                                                           : QStringLiteral("ro");
        };
        // The rules refer to readings and the group without owning them; they are used up within
        // this call, while both still exist.
        appendGroupObjects(out, part.first, *group, rules);
    }

    // The single m is how the CiA 306 file format spells this section name; correcting it would
    // hide the section from readers of the format.
    IniGroup commissioning{QStringLiteral("DeviceComissioning"), {}};
    // Either key is missing from the section if its value was never received.
    commissioning.add(QStringLiteral("Baudrate"), header.baudrate)
        .add(QStringLiteral("NodeID"), header.nodeID);
    out.append(commissioning);
    appendClosingGroups(out);
    return out;
}

// Works without drive and readings. Of the set only the optional group is used; the mandatory
// objects are written from fixed texts.
QList<IniGroup> DcfWriter::converterFile(const DcfObjectSet &set, const QString &cdoPath, const QString &fileName,
                                         const QDateTime &now)
{
    QList<IniGroup> out;
    out.append(fileInfo(QStringLiteral("DCF Converter V1.0"), QStringLiteral("EDS for TM820"), fileName, cdoPath, now));
    out.append(deviceInfo(QStringLiteral("TM820"), QStringLiteral("0"), QStringLiteral("1"), true));
    appendDummyAndComments(out);

    // The identity of the drive the converter describes, fixed.
    auto var = [](const QString &name, const QString &parameterName, const QString &dataType,
                  const QString &defaultValue, const QString &value) {
        // Callers pass an empty default where none is to be stated, and add() then omits the
        // DefaultValue key.
        IniGroup g{name, {}};
        g.add(QStringLiteral("ParameterName"), parameterName)
            .add(QStringLiteral("ObjectType"), QStringLiteral("0x7"))
            .add(QStringLiteral("DataType"), dataType)
            .add(QStringLiteral("AccessType"), QStringLiteral("ro"))
            .add(QStringLiteral("DefaultValue"), defaultValue)
            .add(QStringLiteral("PDOMapping"), QStringLiteral("0"))
            .add(QStringLiteral("ParameterValue"), value);
        return g;
    };
    IniGroup mandatory{QStringLiteral("MandatoryObjects"), {}};
    // The count and the numbered keys are written by hand, so they must be changed together with
    // the sections that follow.
    mandatory.add(QStringLiteral("SupportedObjects"), QStringLiteral("3"))
        .add(QStringLiteral("1"), QStringLiteral("0x1000"))
        .add(QStringLiteral("2"), QStringLiteral("0x1001"))
        .add(QStringLiteral("3"), QStringLiteral("0x1018"));
    out.append(mandatory);
    out.append(var(QStringLiteral("1000"), QStringLiteral("DeviceType"), QStringLiteral("0x0007"), QString(),
                   QStringLiteral("0x20192")));
    out.append(var(QStringLiteral("1001"), QStringLiteral("ErrorRegister"), QStringLiteral("0x0005"), QString(),
                   QStringLiteral("0x21")));
    IniGroup identity{QStringLiteral("1018"), {}};
    // Four entries: subindex 00 and the three identity values 01 to 03 added below.
    identity.add(QStringLiteral("ParameterName"), QStringLiteral("identity object"))
        .add(QStringLiteral("ObjectType"), QStringLiteral("0x9"))
        .add(QStringLiteral("SubNumber"), QStringLiteral("4"));
    out.append(identity);
    // States the highest subindex, 3, while SubNumber above counts subindex 00 as well and is 4.
    out.append(var(QStringLiteral("1018sub00"), QStringLiteral("number of entries"), QStringLiteral("0x0005"),
                   QStringLiteral("3"), QStringLiteral("0x3")));
    out.append(var(QStringLiteral("1018sub01"), QStringLiteral("VendorId"), QStringLiteral("0x0007"), QString(),
                   QStringLiteral("0x300")));
    out.append(var(QStringLiteral("1018sub02"), QStringLiteral("Product code"), QStringLiteral("0x0007"), QString(),
                   QStringLiteral("0x544D")));
    out.append(var(QStringLiteral("1018sub03"), QStringLiteral("Revision number"), QStringLiteral("0x0007"),
                   QString(), QStringLiteral("0x0")));

    Global *g = Global::instance();
    EntryRules rules;
    // No drive has been read, so entries taken from the list carry no ParameterValue. A made-up
    // subindex 00 still gets its number, as that does not pass through the rules.
    rules.value = [](const QString &, uint) { return QString(); };
    // The attribute alone decides here; whether a line was listed or added makes no difference.
    rules.accessType = [g](const QString &, uint od) {
        return g->getODAttribute(od).contains(QLatin1Char('W')) ? QStringLiteral("rw") : QStringLiteral("ro");
    };
    appendGroupObjects(out, QStringLiteral("OptionalObjects"), set.optional, rules);
    // Objects of 2000h..5FFFh are not described by the converter; the list stands empty.
    out.append(IniGroup{QStringLiteral("ManufacturerObjects"), {{QStringLiteral("SupportedObjects"), QStringLiteral("0")}}});

    IniGroup commissioning{QStringLiteral("DeviceComissioning"), {}};
    // Fixed texts, unlike in the generator's file, where rate and node come from the drive's
    // replies.
    commissioning.add(QStringLiteral("Baudrate"), QStringLiteral("500"))
        .add(QStringLiteral("NodeID"), QStringLiteral("36"))
        .add(QStringLiteral("NodeName"), QStringLiteral("Node36"))
        .add(QStringLiteral("NetworkName"), QStringLiteral("C:\\VorinTune3\\DCF\\"))
        .add(QStringLiteral("NetNumber"), QStringLiteral("1"));
    out.append(commissioning);
    // Comes after the commissioning section, as in generatorFile(), so both files end alike.
    appendClosingGroups(out);
    return out;
}

QDateTime DcfWriter::now()
{
    // Callers take the time here and pass it on as an argument, so one file is stamped with one
    // moment.
    return g_nowOverride.isValid() ? g_nowOverride : QDateTime::currentDateTime();
}

void DcfWriter::setNowOverride(const QDateTime &time)
{
    // Stays in force for later calls of now() until it is replaced; an invalid QDateTime brings
    // the system clock back.
    g_nowOverride = time;
}
