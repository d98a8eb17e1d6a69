// The scope window opened from the main window against the simulated drive on a virtual
// CAN bus: a four-channel drive recording decoded exactly, Stop in the middle of its upload
// (single and repeated) reported with the rows received, the link polling on and the next
// recording exact, an upload that goes wrong reported, read-once requests during the upload,
// and a recording saved after a link change naming the channels drawn. (Here no request
// reaches the drive while the window's thread is held up, so the busy-window case runs on
// the serial link only; a slow drive's upload is in tst_scopeupload_e2e.cpp.)
#include "tests/scope/scopecane2elink.h"
#include "tests/scope/scopewindowe2e.h"

class TstScopeWindowCanE2E : public QObject, public ScopeWindowE2E
{
    Q_OBJECT
private slots:
    void initTestCase() { startLink(m_link); }
    void cleanupTestCase() { stopLink(m_link); }
    void init() { openScope(); }
    void cleanup() { closeScope(); }
    void driverSingleFourChannels() { ScopeWindowE2E::driverSingleFourChannels(); }
    void stopMidUpload_data() { stopMidUploadData(); }
    void stopMidUpload() { ScopeWindowE2E::stopMidUpload(); }
    void uploadFault_data() { uploadFaultData(); }
    void uploadFault() { ScopeWindowE2E::uploadFault(); }
    void recordingKeptThroughLinkChange() { ScopeWindowE2E::recordingKeptThroughLinkChange(); }
    void textReadDuringUpload() { ScopeWindowE2E::textReadDuringUpload(); }

private:
    ScopeCanE2ELink m_link;
};

QTEST_MAIN(TstScopeWindowCanE2E)
#include "tst_scopewindow_can_e2e.moc"
