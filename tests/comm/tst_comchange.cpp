// The port list (natural order, extra ports from the environment) and the watcher that
// reports ports appearing and disappearing.
#include "comm/comchange.h"
#include "comm/myserialport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Checks how serial ports are listed and how changes are reported, with plain files in a temporary
// folder in the role of ports. The environment variable names the files, and a file counts as a
// port while it exists, so creating or removing it acts like plugging or unplugging. The variable
// and the poll interval hold for the whole process, and the tests put them back at their end.
class TstComChange : public QObject
{
    Q_OBJECT
private slots:
    void sortNames_data();
    void sortNames();
    void extraPorts();
    void watcher();
    void folderChangeWithoutTimer();
};

// A name is compared by the text before its number and then by the number, so ttyUSB2 comes before
// ttyUSB10. A name without a number goes first within its prefix.
void TstComChange::sortNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("numbers, not text") << QStringList{"ttyUSB10", "ttyUSB2", "ttyUSB1"}
                                       << QStringList{"ttyUSB1", "ttyUSB2", "ttyUSB10"};
    QTest::newRow("COM ports") << QStringList{"COM10", "COM3", "COM4"} << QStringList{"COM3", "COM4", "COM10"};
    QTest::newRow("prefix first") << QStringList{"ttyUSB0", "ttyACM3", "ttyS10", "ttyS2"}
                                  << QStringList{"ttyACM3", "ttyS2", "ttyS10", "ttyUSB0"};
    QTest::newRow("no number before numbers") << QStringList{"ttyS1", "ttyS"} << QStringList{"ttyS", "ttyS1"};
    // All three are ttyS with the number 1. The sort has to be stable, or equal names could change
    // places from one listing to the next.
    QTest::newRow("equal keys keep their order") << QStringList{"ttyS01", "ttyS1", "ttyS001"}
                                                 << QStringList{"ttyS01", "ttyS1", "ttyS001"};
    QTest::newRow("paths") << QStringList{"/tmp/b/ttySIM", "/tmp/a/ttySIM"} << QStringList{"/tmp/a/ttySIM", "/tmp/b/ttySIM"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TstComChange::sortNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    MySerialPort::sortPortNames(names);
    QCOMPARE(names, sorted);
}

void TstComChange::extraPorts()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("ttySIM2")), b = dir.filePath(QStringLiteral("ttySIM10"));
    for (const QString &p : {a, b}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString missing = dir.filePath(QStringLiteral("ttyGONE"));
    // Gives the list b:missing,a::b. Both separators are used, one entry is empty, one names no
    // file and one is repeated, and the call must cope with all of it.
    qputenv(MySerialPort::kExtraPortsVariable, QStringLiteral("%1:%2,%3::%1").arg(b, missing, a).toLocal8Bit());
    const QStringList names = MySerialPort::availablePortNames();
    qunsetenv(MySerialPort::kExtraPortsVariable);
    QVERIFY(!names.contains(missing));
    QCOMPARE(names.count(a), 1);
    // Number 2 comes before number 10 although the list named them the other way round.
    QVERIFY(names.indexOf(a) >= 0 && names.indexOf(a) < names.indexOf(b));
}

void TstComChange::watcher()
{
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("ttySIM0"));
    qputenv(MySerialPort::kExtraPortsVariable, port.toLocal8Bit());
    ComChange::setPollIntervalOverride(10);
    ComChange watcher;
    QSignalSpy plug(&watcher, &ComChange::plugSig);
    // Long enough for several polls at 10 ms, so a report without a change would show up.
    QTest::qWait(50);
    QCOMPARE(plug.size(), 0); // nothing changed

    {
        QFile f(port);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QTRY_COMPARE(plug.size(), 1); // arrival
    QVERIFY(watcher.ports().contains(port));
    // An arrival is reported once, not again on each later poll.
    QTest::qWait(50);
    QCOMPARE(plug.size(), 1);

    QVERIFY(QFile::remove(port));
    QTRY_COMPARE(plug.size(), 2); // removal
    QVERIFY(!watcher.ports().contains(port));
    qunsetenv(MySerialPort::kExtraPortsVariable);
    ComChange::setPollIntervalOverride(-1);
}

void TstComChange::folderChangeWithoutTimer()
{
    // With the timer far away, a port that appears in a watched folder is still noticed.
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("ttySIM1"));
    qputenv(MySerialPort::kExtraPortsVariable, port.toLocal8Bit());
    // One hour is far beyond the few seconds that QTRY_COMPARE waits, so the signal can only come
    // from the watch on the folder.
    ComChange::setPollIntervalOverride(3600 * 1000);
    ComChange watcher;
    QSignalSpy plug(&watcher, &ComChange::plugSig);
    {
        QFile f(port);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QTRY_COMPARE(plug.size(), 1);
    QVERIFY(watcher.ports().contains(port));
    QVERIFY(QFile::remove(port));
    QTRY_COMPARE(plug.size(), 2);
    QVERIFY(!watcher.ports().contains(port));
    qunsetenv(MySerialPort::kExtraPortsVariable);
    ComChange::setPollIntervalOverride(-1);
}

QTEST_GUILESS_MAIN(TstComChange)
#include "tst_comchange.moc"
