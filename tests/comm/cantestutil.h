#pragma once
// Shared pieces of the CAN tests: the ControlCAN adapter opened on the fake library, so
// that what the CAN engine sends can be read back as frames.
#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/controlcan/fakecontrolcan.h"
#include "core/global.h"

#include <QByteArray>
#include <QList>

// A frame's data bytes.
inline QByteArray frameData(const VCI_CAN_OBJ &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.data), qMin<int>(f.dataLen, 8));
}

inline VCI_CAN_OBJ canObj(quint32 id, const QByteArray &data, bool extended = false, bool remote = false)
{
    VCI_CAN_OBJ f;
    f.id = id;
    f.externFlag = extended ? 1 : 0;
    f.remoteFlag = remote ? 1 : 0;
    f.dataLen = quint8(qMin(data.size(), 8));
    for (int i = 0; i < f.dataLen; ++i)
        f.data[i] = quint8(data.at(i));
    return f;
}

// The ControlCAN link of CANThread::instance() opened on a fake library at node 1.
class FakeCanLink
{
public:
    explicit FakeCanLink(int node = 1)
    {
        Global *g = Global::instance();
        g->m_driverID = node;
        g->m_connectionType = ChuangxinCAN;
        CANThread *a = CANThread::instance();
        a->m_devType = 4;
        a->m_devIndex = 0;
        a->m_baudRate = 500;
        a->m_channel = 0;
        m_open = a->openCAN();
    }
    ~FakeCanLink() { CANThread::instance()->closeCAN(); }
    bool isOpen() const { return m_open; }

    FakeControlCan lib;

    // The data of every frame sent so far.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> out;
        for (const VCI_CAN_OBJ &f : lib.sentFrames())
            out << frameData(f);
        return out;
    }

private:
    bool m_open = false;
};
