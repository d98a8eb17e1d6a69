// The files under examples/ read through the program's own readers: the object list and
// the parameter set load without a refusal and name objects of the shipped dictionary
// (the set only writable ones), and the firmware file's header names a kind and the CRC
// the simulated drive reports for its image.
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "download/firmwarefile.h"
#include "params/paramsetcodec.h"
#include "sim/simsdoserver.h"
#include "tests/support/testworkdir.h"

#include <QFile>
#include <QtTest>

namespace {

QByteArray example(const QString &name)
{
    QFile file(TestWorkDir::sourceDir() + QStringLiteral("/examples/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstExamples : public QObject
{
    Q_OBJECT
private:
    TestWorkDir *m_dir = nullptr;

private slots:
    void initTestCase()
    {
        m_dir = new TestWorkDir;
        QVERIFY(m_dir->isValid());
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        QVERIFY(g->m_odList.size() > 400);
    }
    void cleanupTestCase() { delete m_dir; }

    void objectList()
    {
        const QByteArray bytes = example(QStringLiteral("common-objects.cdo"));
        const ParamSetCodec::ObjectList list = ParamSetCodec::parseObjectList(bytes);
        QVERIFY2(list.ok, qPrintable(list.badText));
        QVERIFY(list.keys.size() >= 10);
        Global *g = Global::instance();
        for (const QString &key : list.keys) {
            const uint od = ParamSetCodec::odFromKey(key);
            QVERIFY2(g->m_odList.contains(od), qPrintable(key));
            // IIIISSLL: the last two digits are the object's length in bits.
            QCOMPARE(key.right(2).toInt(nullptr, 16), g->getODBitLength(od));
        }
    }

    void parameterSet()
    {
        const ParamSetCodec::ParamSet set = ParamSetCodec::parseParameterSet(example(QStringLiteral("motion-profile.cdi")));
        QVERIFY2(set.ok, qPrintable(QString::number(set.badLine)));
        QVERIFY(!set.rows.isEmpty());
        Global *g = Global::instance();
        for (const ParamSetCodec::ParamRow &row : set.rows) {
            const uint od = ParamSetCodec::odFromKey(row.key);
            QVERIFY2(g->m_odList.contains(od), qPrintable(row.key));
            QCOMPARE(row.key.right(2).toInt(nullptr, 16), g->getODBitLength(od));
            QVERIFY2(g->getODAttribute(od).startsWith(QLatin1String("RW")), qPrintable(row.key));
            QCOMPARE(row.result, QStringLiteral("True"));
            bool number = false;
            row.value.toLongLong(&number);
            QVERIFY2(number, qPrintable(row.value));
        }
    }

    void firmware()
    {
        const QString path = TestWorkDir::sourceDir() + QStringLiteral("/examples/simdrive-demo.vorin");
        QVERIFY(FirmwareFiles::isFirmwarePath(path));
        const FirmwareFile file = FirmwareFiles::read(path);
        QVERIFY(file.readable);
        QCOMPARE(file.kind, QStringLiteral("vt100"));
        QVERIFY(!FirmwareFiles::isBlankImage(file.image));
        // The CRC the page shows is the one the drive reads back after the download.
        const QString crc = QStringLiteral("%1").arg(SimSdoServer::crc32(file.image), 8, 16, QLatin1Char('0')).toUpper();
        QVERIFY2(file.display.endsWith(QStringLiteral("CRC: ") + crc), qPrintable(file.display));
        // Over RS232 the bootloader takes the image in whole blocks, the line end after them.
        const QString problem = RS232Protocol::bootImageProblem(file.image, file.kind);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QTEST_MAIN(TstExamples)
#include "tst_examples.moc"
