#pragma once
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Object lists (".cdo": one object per line, eight hexadecimal digits IIIISSLL: index,
// subindex, bit length) and the three object groups of a DCF file built from them.

// One DCF object group: its distinct indexes, the lines that belong to it by the list (or,
// for Mandatory, by the dictionary), all its lines with the ones added while building,
// and the number of lines per index.
struct DcfObjectGroup
{
    QStringList indexList;
    QStringList cdoList;
    QStringList objectList;
    QHash<QString, int> subCountHash;
    // Look-up copies of cdoList and objectList, filled with them.
    QSet<QString> cdoSet;
    QSet<QString> objectSet;

    bool isListed(const QString &line) const { return cdoSet.contains(line); }
    bool isAdded(const QString &line) const { return objectSet.contains(line) && !cdoSet.contains(line); }
};

// What a loaded object list gives: the groups and the rows of the generator's table.
struct DcfObjectSet
{
    DcfObjectGroup mandatory;
    DcfObjectGroup optional;
    DcfObjectGroup manufacturer;
    QStringList rows; // the four fixed lines, then Mandatory, Manufacturer, Optional
};

class DcfObjects
{
    Q_DECLARE_TR_FUNCTIONS(DCF_ConverterWidget)

public:
    // Lines of every reading pass ahead of the groups: the header objects 1008h, 1009h,
    // 100Ah and 2F80h.
    static QStringList fixedLines();

    // Order of object-list lines: read as unsigned 32-bit hexadecimal numbers (0 when
    // they do not convert), smaller first.
    static bool hexStringLess(const QString &a, const QString &b);

    enum Group { None, Mandatory, Optional, Manufacturer };
    // The group of an index: 1000h, 1001h and 1018h Mandatory (taken from the dictionary),
    // 1000h..1FFFh and from 6000h Optional, 2000h..5FFFh Manufacturer, below 1000h none.
    static Group groupOf(uint index);

    // The dictionary's lines of 1000h, 1001h and 1018h, in dictionary order.
    static QStringList mandatoryLines();

    // Completes a group: sorts cdoList, adds a subindex-00 line where an index lacks one
    // and, with expand, every other subindex the dictionary names; fills indexList and
    // subCountHash (which the caller empties) and returns the sorted object list.
    static QStringList buildObjectGroup(QStringList &cdoList, QStringList &indexList,
                                        QHash<QString, int> &subCountHash, bool expand = true);

    // Reads an object list. Lines are upper-cased; blank lines and lines that are not
    // eight hexadecimal digits are skipped (a diagnostic line), a line seen before counts
    // once. A line whose length is not 8 or whose size disagrees with the dictionary ends
    // the load: false with the message (its line number counts blank lines too).
    // withMandatory = false reads for the converter: no Mandatory group, no header lines
    // and no subindexes added from the dictionary beyond a missing subindex 00.
    // A size text of the dictionary that is not two hexadecimal digits refuses the list as
    // well (badSizeMessage), when a line of the list or of the groups' completion takes it.
    static bool parse(const QByteArray &data, DcfObjectSet *out, QString *message, bool withMandatory = true);

    // What the user is told of an object whose size text in the dictionary is not two
    // hexadecimal digits.
    static QString badSizeMessage(uint od);
};
