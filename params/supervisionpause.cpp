#include "params/supervisionpause.h"

#include "core/global.h"

#include <QTimer>
#include <atomic>

namespace {
std::atomic<int> s_pauseOverride{0};
}

void SupervisionPause::setPauseOverride(int ms) { s_pauseOverride = ms; }

int SupervisionPause::pauseMs()
{
    const int ms = s_pauseOverride.load();
    return ms > 0 ? ms : kPauseMs;
}

SupervisionPause::SupervisionPause(QObject *parent) : QObject(parent) {}

void SupervisionPause::setButtons(const QList<QWidget *> &buttons)
{
    m_buttons.clear();
    for (QWidget *b : buttons)
        m_buttons.append(b);
}

void SupervisionPause::start(bool rereadFormulas)
{
    Global::instance()->stopConnectCheck();
    for (const QPointer<QWidget> &b : qAsConst(m_buttons)) {
        if (b)
            b->setEnabled(false);
    }
    m_rereadFormulas = rereadFormulas;
    m_running = true;
    QTimer::singleShot(pauseMs(), this, &SupervisionPause::finish);
}

void SupervisionPause::finish()
{
    m_running = false;
    for (const QPointer<QWidget> &b : qAsConst(m_buttons)) {
        if (b)
            b->setEnabled(true);
    }
    Global *g = Global::instance();
    g->startConnectCheck();
    if (m_rereadFormulas && g->m_connectionState.load() == Opened)
        g->updateFormulaODValue();
    m_rereadFormulas = false;
    emit sigFinished();
}
