// Where the program's file dialogs start: the remembered file or folder while it exists,
// its folder when only that is left, else the desktop, else the home folder; never the
// root of the file system or a name in the working folder.
#include "core/apppaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstAppPaths : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QByteArray m_home, m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A home folder of the test's own, with no desktop folder until a row makes one.
        m_home = qgetenv("HOME");
        m_config = qgetenv("XDG_CONFIG_HOME");
        QVERIFY(QDir().mkpath(m_dir.filePath("home")));
        qputenv("HOME", m_dir.filePath("home").toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        QFile file(m_dir.filePath("data/set.cdi"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_home);
        if (!m_config.isNull())
            qputenv("XDG_CONFIG_HOME", m_config);
    }

    void dialogStart_data()
    {
        QTest::addColumn<QString>("remembered"); // relative to the test folder
        QTest::addColumn<bool>("desktop");       // a desktop folder exists
        QTest::addColumn<QString>("start");      // relative to the test folder
        QTest::newRow("file") << "data/set.cdi" << true << "data/set.cdi";
        QTest::newRow("folder") << "data" << false << "data";
        QTest::newRow("file gone, folder kept") << "data/old.cdi" << true << "data";
        QTest::newRow("folder gone, parent kept") << "data/gone" << false << "data";
        QTest::newRow("folder and its parent gone, desktop") << "gone/gone/x.cdi" << true << "home/Desktop";
        QTest::newRow("folder and its parent gone, no desktop") << "gone/gone/x.cdi" << false << "home";
        QTest::newRow("nothing remembered, desktop") << "" << true << "home/Desktop";
        QTest::newRow("nothing remembered, no desktop") << "" << false << "home";
    }
    void dialogStart()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, desktop);
        QFETCH(QString, start);
        const QString desktopPath = m_dir.filePath("home/Desktop");
        QVERIFY(desktop ? QDir().mkpath(desktopPath) : QDir(desktopPath).removeRecursively());
        const QString from = remembered.isEmpty() ? QString() : m_dir.filePath(remembered);
        QCOMPARE(AppPaths::dialogStart(from), m_dir.filePath(start));
    }
};

QTEST_GUILESS_MAIN(TstAppPaths)
#include "tst_apppaths.moc"
