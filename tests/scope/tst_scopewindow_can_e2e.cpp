// The scope window opened from the main window against the simulated drive on a virtual
// CAN bus: a four-channel drive recording decoded exactly, Stop in the middle of its upload
// (single and repeated) reported with the rows received, the link polling on and the next
// recording exact, an upload that goes wrong reported, a slow drive's upload completed,
// read-once requests during the upload, and a recording saved after a link change naming
// the channels drawn. (Here no request reaches the drive while the window's thread is held up, so the
// busy-window case runs on the serial link only.)
#include "comm/canopenprotocol.h"
#include "comm/commdialog.h"
#include "comm/peakcanthread.h"
#include "core/apppaths.h"
#include "core/myinifile.h"
#include "tests/scope/scopewindowe2e.h"
#include "tests/support/simdrivefixture.h"
#include "tests/support/testworkdir.h"

class TstScopeWindowCanE2E : public QObject, public ScopeWindowE2E
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { openScope(); }
    void cleanup() { closeScope(); }
    void driverSingleFourChannels() { ScopeWindowE2E::driverSingleFourChannels(); }
    void stopMidUpload_data() { stopMidUploadData(); }
    void stopMidUpload() { ScopeWindowE2E::stopMidUpload(); }
    void uploadFault_data() { uploadFaultData(); }
    void uploadFault() { ScopeWindowE2E::uploadFault(); }
    void slowDriveUpload_data() { slowDriveUploadData(); }
    void slowDriveUpload() { ScopeWindowE2E::slowDriveUpload(); }
    void recordingKeptThroughLinkChange() { ScopeWindowE2E::recordingKeptThroughLinkChange(); }
    void textReadDuringUpload() { ScopeWindowE2E::textReadDuringUpload(); }

private:
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveFixture> m_sim;
};

void TstScopeWindowCanE2E::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    AppPaths::setProgramDirOverride(m_work->path());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    MySubject::instance();
    CANopenProtocol::instance();

    m_sim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
    QString error;
    QVERIFY2(m_sim->startCan(&error), qPrintable(error));
    qputenv("VT_PEAK_PLUGIN", "virtualcan");
    qputenv("VT_PEAK_INTERFACE", m_sim->canInterface().toUtf8());
    const QString ini = QStringLiteral("./sys/sys.ini");
    MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("1"));
    MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QString::number(PeakCAN));
    setSimulatedDrive(&m_sim->host());
    sim(QStringLiteral("scope time 100"));
}

void TstScopeWindowCanE2E::cleanupTestCase()
{
    m_window.reset();
    CommDialog::resetInstance();
    PeakCanThread::instance()->closeDevice();
    Global::instance()->stopConnectCheck();
    Global::instance()->m_connectionState = Closed;
    m_sim.reset();
    qunsetenv("VT_PEAK_PLUGIN");
    qunsetenv("VT_PEAK_INTERFACE");
    AppPaths::setProgramDirOverride(QString());
    m_work.reset();
}

QTEST_MAIN(TstScopeWindowCanE2E)
#include "tst_scopewindow_can_e2e.moc"
