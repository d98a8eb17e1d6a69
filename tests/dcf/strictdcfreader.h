/*
 * Turns the bytes of a DCF file into tables of groups and keys, then checks the tables against
 * each other: required groups, object lists, entries, and last the objects. The later passes
 * depend on what the earlier ones collected, so their order matters. Names are compared in lower
 * case, while most messages quote them as the file writes them. A broken rule adds a message and
 * reading goes on, so one call can report several.
 */
#pragma once
// A strict reader of DCF files for the tests: reads the bytes itself (no QSettings, nothing
// shared with the program's writer) and lists every rule a file breaks. An empty list
// means standard CANopen tools can load the file.
#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextCodec>

class StrictDcfReader
{
public:
    static QStringList problems(const QByteArray &bytes)
    {
        QStringList out;
        QTextCodec::ConverterState state;
        const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
        // The decoder replaces bad bytes instead of failing; the count in its state is what
        // reveals them.
        if (state.invalidChars > 0)
            out << QStringLiteral("not UTF-8");
        // Looked for in the raw bytes, because decoding may drop the mark.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            out << QStringLiteral("byte order mark");

        // Groups in file order, keys per group (lower-case names for the duplicate checks).
        QList<QString> order;
        QMap<QString, QMap<QString, QString>> groups; // lower-case group -> lower-case key -> value
        QMap<QString, QString> groupNames;            // lower-case -> as written
        QString current;
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Nothing may follow the closing bracket, not even a space, and the name holds no
        // brackets.
        static const QRegularExpression groupLine(QStringLiteral("^\\[([^\\]\\[]+)\\]$"));
        // The first "=" splits the line: "A=b=c" gives key "A" and value "b=c". A key cannot start
        // with a space, and a line without "=", such as "; text", is reported.
        static const QRegularExpression keyLine(QStringLiteral("^([^=\\s][^=]*)=(.*)$"));
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines.at(i);
            // Takes off one line-end character, so LF and CRLF files read alike; a carriage return
            // left after that is reported below.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.isEmpty())
                continue;
            if (line.contains(QLatin1Char('\r')) || line.contains(QChar(0)))
                out << QStringLiteral("line %1: control character").arg(i + 1);
            const auto g = groupLine.match(line);
            if (g.hasMatch()) {
                current = g.captured(1).toLower();
                // A repeated group is reported, and its keys then join those already read under
                // that name.
                if (groups.contains(current))
                    out << QStringLiteral("group %1 twice").arg(g.captured(1));
                // Looking the name up creates an empty table, so a group without keys still counts
                // as present.
                groups[current];
                groupNames[current] = g.captured(1);
                order << current;
                continue;
            }
            const auto k = keyLine.match(line);
            // A key before the first group has nowhere to go and is reported like an unreadable
            // line.
            if (!k.hasMatch() || current.isEmpty()) {
                out << QStringLiteral("line %1: neither group nor key").arg(i + 1);
                continue;
            }
            const QString key = k.captured(1).toLower();
            if (groups[current].contains(key))
                out << QStringLiteral("key %1 twice in %2").arg(k.captured(1), groupNames[current]);
            // INI writers such as QSettings put quotes around some values; a reader that takes the
            // text literally would keep them as part of it.
            if (k.captured(2).startsWith(QLatin1Char('"')))
                out << QStringLiteral("quoted value of %1").arg(k.captured(1));
            groups[current][key] = k.captured(2);
        }

        // Apart from case, the names must match letter for letter, including the single m in
        // "devicecomissioning".
        for (const char *required : {"fileinfo", "deviceinfo", "dummyusage", "comments", "mandatoryobjects",
                                     "optionalobjects", "manufacturerobjects", "devicecomissioning"}) {
            if (!groups.contains(QString::fromLatin1(required)))
                out << QStringLiteral("group %1 missing").arg(QString::fromLatin1(required));
        }

        // Object lists.
        static const QRegularExpression listValue(QStringLiteral("^0x[0-9A-Fa-f]{4}$"));
        // Shared by the three lists, so it catches an index that stands in two of them as well as
        // one repeated within a list.
        QSet<QString> listed;
        for (const char *listName : {"mandatoryobjects", "optionalobjects", "manufacturerobjects"}) {
            const QMap<QString, QString> list = groups.value(QString::fromLatin1(listName));
            bool ok = false;
            const int n = list.value(QStringLiteral("supportedobjects")).toInt(&ok);
            if (!ok)
                out << QStringLiteral("%1: SupportedObjects not a number").arg(QString::fromLatin1(listName));
            // The count is itself a key, hence n + 1: SupportedObjects=2 goes with the keys 1 and
            // 2, three in all. If the count is no number, n is 0 and the loop below checks
            // nothing.
            if (list.size() != n + 1)
                out << QStringLiteral("%1: SupportedObjects %2 but %3 keys").arg(QString::fromLatin1(listName)).arg(n).arg(list.size() - 1);
            for (int i = 1; i <= n; ++i) {
                const QString v = list.value(QString::number(i));
                if (!listValue.match(v).hasMatch()) {
                    out << QStringLiteral("%1: key %2 is \"%3\"").arg(QString::fromLatin1(listName)).arg(i).arg(v);
                    continue;
                }
                // "0x1A00" becomes "1a00", the form in which the object's group is stored.
                const QString index = v.mid(2).toLower();
                if (listed.contains(index))
                    out << QStringLiteral("index %1 in two lists").arg(index);
                listed.insert(index);
                if (!groups.contains(index))
                    out << QStringLiteral("index %1 listed without its group").arg(index);
            }
        }

        // Object and entry groups.
        static const QRegularExpression objectName(QStringLiteral("^[0-9a-f]{4}$"));
        // The sub-index may have one or two hexadecimal digits, so both "1018sub0" and "1018sub00"
        // are entries of object 1018.
        static const QRegularExpression entryName(QStringLiteral("^([0-9a-f]{4})sub([0-9a-f]{1,2})$"));
        QMap<QString, int> entryCount;
        // Entries are counted in a pass of their own, since an object's group can stand before its
        // entries and its SubNumber needs the full count.
        for (const QString &name : order) {
            const auto e = entryName.match(name);
            if (e.hasMatch()) {
                const QString index = e.captured(1);
                entryCount[index] += 1;
                if (!groups.contains(index))
                    out << QStringLiteral("entry %1 without its object").arg(groupNames[name]);
                checkEntry(groupNames[name], groups[name], true, &out);
            }
        }
        for (const QString &name : order) {
            if (!objectName.match(name).hasMatch())
                continue;
            if (!listed.contains(name))
                out << QStringLiteral("object %1 not listed").arg(groupNames[name]);
            const QMap<QString, QString> &g = groups[name];
            // A missing or unreadable type becomes -1 and ends in the last branch below, which
            // reports it.
            const int type = number(g.value(QStringLiteral("objecttype")));
            if (g.value(QStringLiteral("parametername")).isEmpty())
                out << QStringLiteral("%1: ParameterName empty").arg(groupNames[name]);
            // A variable holds its value in its own group, so that group is checked like an entry
            // and must have no sub groups beside it.
            if (type == 7) {
                checkEntry(groupNames[name], g, false, &out);
                if (entryCount.value(name) > 0)
                    out << QStringLiteral("%1: a variable with entries").arg(groupNames[name]);
            } else if (type == 8 || type == 9) {
                const int sub = number(g.value(QStringLiteral("subnumber")));
                // Sub 00 counts too: an object with sub00, sub01 and sub02 needs SubNumber 3.
                if (sub != entryCount.value(name))
                    out << QStringLiteral("%1: SubNumber %2 but %3 entries").arg(groupNames[name]).arg(sub).arg(entryCount.value(name));
                if (!groups.contains(name + QStringLiteral("sub00")) && !groups.contains(name + QStringLiteral("sub0")))
                    out << QStringLiteral("%1: no sub 00").arg(groupNames[name]);
            } else {
                out << QStringLiteral("%1: ObjectType %2").arg(groupNames[name], g.value(QStringLiteral("objecttype")));
            }
        }
        return out;
    }

private:
    // A decimal or "0x" hexadecimal number; -1 when it is neither.
    static qint64 number(const QString &text)
    {
        bool ok = false;
        // The bases are fixed, so a leading zero does not mean octal: "010" is 10 and "0x10" is
        // 16.
        const qint64 v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                   : text.toLongLong(&ok, 10);
        return ok ? v : -1;
    }

    // Checks the keys that an entry and a variable have in common and appends to out. For a
    // variable isEntry is false, as the caller has already tested its ObjectType.
    static void checkEntry(const QString &name, const QMap<QString, QString> &g, bool isEntry, QStringList *out)
    {
        if (g.value(QStringLiteral("parametername")).isEmpty())
            *out << QStringLiteral("%1: ParameterName empty").arg(name);
        if (isEntry && number(g.value(QStringLiteral("objecttype"))) != 7)
            *out << QStringLiteral("%1: ObjectType %2").arg(name, g.value(QStringLiteral("objecttype")));
        const qint64 type = number(g.value(QStringLiteral("datatype")));
        // Lowest and highest value for each accepted data type code. The pair of 0x9 is never
        // compared; it only makes the type count as known.
        static const QMap<qint64, QPair<qint64, qint64>> ranges{
            {0x1, {0, 1}},           {0x2, {-128, 127}},       {0x3, {-32768, 32767}}, {0x4, {-2147483648LL, 2147483647LL}},
            {0x5, {0, 255}},         {0x6, {0, 65535}},        {0x7, {0, 4294967295LL}}, {0x9, {0, 0}},
        };
        // Without a known type there is no range to test against, so the remaining checks of this
        // group are skipped.
        if (!ranges.contains(type)) {
            *out << QStringLiteral("%1: DataType \"%2\"").arg(name, g.value(QStringLiteral("datatype")));
            return;
        }
        // Compared exactly, so "RW" or "const" is reported as well.
        const QString access = g.value(QStringLiteral("accesstype"));
        if (access != QLatin1String("ro") && access != QLatin1String("rw"))
            *out << QStringLiteral("%1: AccessType \"%2\"").arg(name, access);
        const QString pdo = g.value(QStringLiteral("pdomapping"));
        if (pdo != QLatin1String("0") && pdo != QLatin1String("1"))
            *out << QStringLiteral("%1: PDOMapping \"%2\"").arg(name, pdo);
        // The value may be absent; only one that is present has to fit its type.
        if (g.contains(QStringLiteral("parametervalue")) && type != 0x9) {
            const qint64 v = number(g.value(QStringLiteral("parametervalue")));
            // number() gives -1 for a failure and for a real -1, so the text decides: "-1" passes
            // for type 0x3, "abc" does not. "0xFFFF" reads as 65535 and is too large for 0x3,
            // whose highest value is 32767.
            const bool fits = v != -1 || g.value(QStringLiteral("parametervalue")) == QLatin1String("-1");
            if (!fits || v < ranges[type].first || v > ranges[type].second)
                *out << QStringLiteral("%1: ParameterValue \"%2\" does not fit").arg(name, g.value(QStringLiteral("parametervalue")));
        }
    }
};
