// The scope window against a slow but healthy simulated drive on a virtual CAN bus: the
// upload of its recording completes, however long it takes, with the rows recorded and no
// message. (On its own: each case takes up to half a minute.)
#include "tests/scope/scopecane2elink.h"
#include "tests/scope/scopewindowe2e.h"

class TstScopeUploadCanE2E : public QObject, public ScopeWindowE2E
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
    ScopeCanE2ELink m_link;
};

QTEST_MAIN(TstScopeUploadCanE2E)
#include "tst_scopeupload_can_e2e.moc"
