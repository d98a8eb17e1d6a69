#pragma once
// Waits until the serial link has carried everything the program wrote so far: the serial
// engine has passed every frame it holds to the system, and the simulated drive has taken
// in all that its pseudo-terminal holds. What was written before is then in the drive's
// log however busy the machine is; a quiet spell proves nothing (a block that a Stop meets
// halfway leaves its remaining pieces at the pace of ordinary requests, two seconds for a
// whole block). Link vt_comm and vt_sim.
#include "comm/rs232protocol.h"
#include "sim/simdrive.h"
#include "sim/simdrivehost.h"

#include <QElapsedTimer>
#include <QtTest>

inline bool drainSerialLink(SimDriveHost &host, int timeoutMs = 10000)
{
    RS232Protocol *engine = RS232Protocol::instance();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool idle = false;
        engine->runOnEngineThread(
            [engine, &idle] { idle = engine->pendingFrames() == 0 && engine->unsentBytes() == 0; });
        if (idle)
            break;
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    host.call([](SimDrive &d) { d.takeSerialInput(); });
    return true;
}
