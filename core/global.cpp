#include "core/global.h"
#include "core/engineinterface.h"

#include <QMutex>
#include <memory>

Global *Global::instance()
{
    static std::unique_ptr<Global> s_instance;
    static QMutex s_mutex;
    if (!s_instance) {
        QMutexLocker locker(&s_mutex);
        if (!s_instance)
            s_instance.reset(new Global);
    }
    return s_instance.get();
}

Global::Global(QObject *parent) : QObject(parent)
{
    m_scopeODList = {0, 0, 0, 0};
    m_connectTimer = new QTimer;
    m_connectTimer->setInterval(200);
}

Global::~Global()
{
    delete m_connectTimer;
}

EngineInterface *Global::engineFor(int connectionType) const
{
    if (connectionType == RS232 || connectionType == RS485)
        return m_serialEngine.data();
    if (connectionType >= PeakCAN && connectionType <= ZlgCAN)
        return m_canEngine.data();
    return nullptr;
}

void Global::setSerialEngine(EngineInterface *engine) { m_serialEngine = engine; }

void Global::setCanEngine(EngineInterface *engine) { m_canEngine = engine; }

// Filled in by the write path and the supervision.
bool Global::insertWriteOD(uint, QString, QString) { return false; }
void Global::checkConnection() {}
void Global::resend() {}
void Global::startConnectCheck() {}
void Global::stopConnectCheck() {}
void Global::updateFormulaODValue() {}
void Global::reRead() {}
