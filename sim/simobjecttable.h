#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// One object of the simulated drive's dictionary.
struct SimObject
{
    enum Kind { Numeric, Text, Domain };

    quint32 od = 0;
    QString dataType;       // as written in the dictionary ("Unsigned16", "Visible String", ...)
    Kind kind = Numeric;
    int size = 4;           // bytes of a numeric object: 1, 2 or 4
    bool readable = true;
    bool writable = false;
    quint32 value = 0;      // numeric objects
    QByteArray bytes;       // text and domain objects
};

// The objects the drive holds, loaded from a dat3 dictionary plus an overrides file.
// Values persist for the table's lifetime. Not thread-safe: owned by one drive.
class SimObjectTable
{
public:
    // Objects every drive has even when the dictionary lacks them
    // (program download, scope recorder, reboot/bootloader request).
    void addBuiltIns();

    // Reads table "Sheet1" of a dat3 file. Existing objects are replaced.
    bool loadDat3(const QString &path, QString *error);

    // Overrides, one per line ('#' starts a comment):
    //   IIIISS = 1234 | 0x1A2B | -5 | "text"
    //   IIIISS <DataType> <Access> = value      defines (or redefines) an object;
    //                                            Access: RO, RW, WO
    // DataType: Unsigned8/16/32, Integer8/16/32, "VisibleString" (or Visible_String), Domain.
    bool loadOverrides(const QString &path, QString *error);
    bool applyOverrideLine(const QString &line, QString *error);

    // Fills a few objects with believable values when they still hold nothing.
    void applyDefaultValues();

    SimObject *find(quint32 od);
    const SimObject *find(quint32 od) const;
    bool contains(quint32 od) const { return m_objects.contains(od); }
    int count() const { return m_objects.size(); }
    void insert(const SimObject &object) { m_objects.insert(object.od, object); }

    // Sets a value from text (decimal, 0x-hex, negative, or text for text/domain objects).
    bool setFromText(quint32 od, const QString &text, QString *error);
    // Value as text: numbers in decimal and hex, texts quoted.
    QString valueText(quint32 od) const;

    static bool parseOd(const QString &text, quint32 *od);
    static bool parseNumber(const QString &text, qint64 *value);
    static bool typeFromName(const QString &name, SimObject *object);

private:
    QHash<quint32, SimObject> m_objects;
};
