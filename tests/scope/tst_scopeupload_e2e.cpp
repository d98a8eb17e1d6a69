// The scope window against a slow but healthy simulated drive: the upload of its recording
// completes, however long it takes, with the rows recorded and no message. Built twice: on a
// pseudo-terminal (tst_scopeupload_e2e) and on a virtual CAN bus (tst_scopeupload_can_e2e,
// VT_SCOPE_TEST_CAN); on its own, as each case takes up to half a minute.
#include "tests/scope/scopewindowe2e.h"
#ifdef VT_SCOPE_TEST_CAN
#include "tests/scope/scopecane2elink.h"
using ScopeTestLink = ScopeCanE2ELink;
#else
#include "tests/support/seriale2elink.h"
using ScopeTestLink = SerialE2ELink;
#endif

class TstScopeUploadE2E : public QObject, public ScopeWindowE2E
{
    Q_OBJECT
private slots:
    void initTestCase() { startLink(m_link); }
    void cleanupTestCase() { stopLink(m_link); }
    void init() { openScope(); }
    void cleanup() { closeScope(); }
    void slowDriveUpload_data() { slowDriveUploadData(); }
    void slowDriveUpload() { ScopeWindowE2E::slowDriveUpload(); }

private:
    ScopeTestLink m_link;
};

QTEST_MAIN(TstScopeUploadE2E)
#include "tst_scopeupload_e2e.moc"
