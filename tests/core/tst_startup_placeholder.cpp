/*
 * Checks that two calls of Global::instance() give the same object, with a valid temporary working
 * folder in place.
 */
#include "core/global.h"
#include "tests/support/testworkdir.h"
#include <QtTest>

class TstStartupPlaceholder : public QObject
{
    Q_OBJECT
private slots:
    void globalIsSingleton()
    {
        TestWorkDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(Global::instance(), Global::instance());
    }
};

QTEST_MAIN(TstStartupPlaceholder)
#include "tst_startup_placeholder.moc"
