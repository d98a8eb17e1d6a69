/*
 * Keeps response supervision stopped for a limited time by taking one share of a count held in
 * Global and giving it back when a single-shot timer fires or the object is destroyed. A request
 * to read the formula inputs travels with the share and waits until the last one is returned.
 */
#include "params/supervisionpause.h"

#include "core/global.h"

#include <QTimer>
#include <atomic>

namespace {
std::atomic<int> s_pauseOverride{0};
// A reboot's pause asked for the formula inputs to be read when supervision resumes.
bool s_rereadPending = false;
} // namespace

void SupervisionPause::setPauseOverride(int ms) { s_pauseOverride = ms; }

int SupervisionPause::pauseMs()
{
    const int ms = s_pauseOverride.load();
    return ms > 0 ? ms : kPauseMs;
}

void SupervisionPause::holdSupervision() { Global::instance()->holdSupervision(); }

void SupervisionPause::releaseSupervision(bool rereadFormulas)
{
    // Stored before the early return below, so a release that is not the last still passes its
    // request on to the one that is.
    s_rereadPending = s_rereadPending || rereadFormulas;
    Global *g = Global::instance();
    // Pauses and holds of every page are counted by Global.
    if (!g->releaseSupervision())
        return;
    if (s_rereadPending && g->m_connectionState.load() == Opened)
        g->updateFormulaODValue();
    // Cleared even when the link is not open, so the request does not carry over into a later
    // pause.
    s_rereadPending = false;
}

SupervisionPause::SupervisionPause(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SupervisionPause::finish);
}

SupervisionPause::~SupervisionPause()
{
    if (m_running)
        releaseSupervision(m_rereadFormulas);
}

void SupervisionPause::setButtons(const QList<QWidget *> &buttons)
{
    m_buttons.clear();
    for (QWidget *b : buttons)
        m_buttons.append(b);
}

void SupervisionPause::start(bool rereadFormulas)
{
    // A running pause already owns its share; a second hold here would stay, because finish()
    // gives back only one.
    if (m_running)
        Global::instance()->stopConnectCheck();
    else
        holdSupervision();
    for (const QPointer<QWidget> &b : qAsConst(m_buttons)) {
        if (b)
            b->setEnabled(false);
    }
    m_rereadFormulas = m_rereadFormulas || rereadFormulas;
    m_running = true;
    m_timer->start(pauseMs());
}

void SupervisionPause::finish()
{
    m_running = false;
    for (const QPointer<QWidget> &b : qAsConst(m_buttons)) {
        if (b)
            b->setEnabled(true);
    }
    // Taken and reset before the signal, so a slot of sigFinished may call start() again with
    // clean state.
    const bool reread = m_rereadFormulas;
    m_rereadFormulas = false;
    releaseSupervision(reread);
    emit sigFinished();
}
