// Replies relayed by MySubject: 100,000 replies from an engine's reply signal (queued,
// as from an engine thread) and the same number handed to updateUI directly.
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "tests/core/tst_global_fixture.h"
#include "tests/support/fakeengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

const int kReplies = 100000;
// A mix of the data types a poll list holds.
const uint kObjects[] = {0x200000, 0x200100, 0x200200, 0x200400, 0x200500, 0x200700};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    // The current directory moves first, so the relative sys folder is created inside the
    // temporary one and goes away with it.
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkpath(QStringLiteral("sys"))) {
        std::fprintf(stderr, "bench_relay: no temporary folder\n");
        return 1;
    }
    Global::setLocaleNameOverride(QStringLiteral("en_US"));
    Global *g = Global::instance();
    if (!loadTestDictionary()) {
        std::fprintf(stderr, "bench_relay: dictionary not loaded\n");
        return 1;
    }
    g->m_connectionState = Opened;
    FakeEngine engine;
    // The engine is a local object, so it is taken out of Global again after the rounds, before
    // main returns and destroys it.
    g->setSerialEngine(&engine);
    MySubject *subject = MySubject::instance();
    int received = 0;
    qint64 chars = 0;
    // Connected without a context object, the lambda runs directly in the emitting thread; both
    // counters also cover the direct rounds.
    QObject::connect(subject, &MySubject::updateData, [&](uint, const QString &text, bool) {
        ++received;
        chars += text.size();
    });

    std::vector<double> queued, direct;
    for (int round = 0; round < 5; ++round) {
        // Reset before the first emit, because the wait below compares this round's count with
        // kReplies.
        received = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kReplies; ++i)
            emit engine.sigReply(kObjects[i % 6], uint(i), QByteArray(), true, g->linkSession());
        // The loop ends only when each emitted reply has come out as an updateData, so the time
        // covers queueing as well as delivery.
        while (received < kReplies)
            QCoreApplication::processEvents();
        // Nanoseconds become seconds: 100,000 replies in 50 ms give 2,000,000 replies/s.
        queued.push_back(kReplies / (t.nsecsElapsed() / 1e9));

        received = 0;
        t.restart();
        for (int i = 0; i < kReplies; ++i)
            subject->updateUI(kObjects[i % 6], uint(i), QByteArray(), true);
        direct.push_back(kReplies / (t.nsecsElapsed() / 1e9));
    }
    g->setSerialEngine(nullptr);
    // No text in any round means the relay delivered nothing to measure, so no figures are
    // printed.
    if (chars == 0)
        return 1;
    std::printf("BENCH relay_replies_per_s %.0f replies/s\n", median(queued));
    std::printf("BENCH relay_direct_replies_per_s %.0f replies/s\n", median(direct));
    return 0;
}
