// The scope window against a slow but healthy simulated drive on a pseudo-terminal: the
// upload of its recording completes, however long it takes, with the rows recorded and no
// message. (On its own: each case takes up to half a minute.)
#include "tests/scope/scopewindowe2e.h"
#include "tests/support/seriale2elink.h"

class TstScopeUploadE2E : public QObject, public ScopeWindowE2E
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_link.start(&error), qPrintable(error));
        setSimulatedDrive(m_link.sim());
        sim(QStringLiteral("scope time 100"));
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_link.stop();
    }
    void init() { openScope(); }
    void cleanup() { closeScope(); }
    void slowDriveUpload_data() { slowDriveUploadData(); }
    void slowDriveUpload() { ScopeWindowE2E::slowDriveUpload(); }

private:
    SerialE2ELink m_link;
};

QTEST_MAIN(TstScopeUploadE2E)
#include "tst_scopeupload_e2e.moc"
