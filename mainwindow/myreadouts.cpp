#include "mainwindow/myreadouts.h"

#include "core/global.h"
#include "core/mysubject.h"

#include <QTimer>
#include <atomic>

namespace {
std::atomic<int> s_staleOverride{0};
} // namespace

void MyReadOuts::setStaleOverride(int ms) { s_staleOverride = ms; }

int MyReadOuts::staleMs()
{
    const int ms = s_staleOverride.load();
    return ms > 0 ? ms : kStaleMs;
}

MyReadOuts::MyReadOuts(QObject *parent) : QObject(parent), m_ageCheck(new QTimer(this))
{
    connect(MySubject::instance(), &MySubject::updateData, this,
            [this](uint od, const QString &, bool ok) { freshValue(od, ok); });
    connect(Global::instance(), &Global::sigDisconnected, this, [this] { setCurrent(false); });
    connect(m_ageCheck, &QTimer::timeout, this, &MyReadOuts::greyValuesNoLongerRead);
}

void MyReadOuts::add(uint od, QWidget *widget)
{
    ReadOut r;
    r.od = od;
    r.widget = widget;
    m_readOuts.append(r);
}

void MyReadOuts::setCurrent(bool current)
{
    for (ReadOut &r : m_readOuts) {
        if (r.widget)
            r.widget->setEnabled(current);
        r.lastRead.invalidate();
        r.intervalMs = 0;
    }
    m_ageCheck->stop();
}

void MyReadOuts::linkChanged()
{
    if (Global::instance()->m_connectionState.load() != Opened)
        setCurrent(false);
}

void MyReadOuts::freshValue(uint od, bool ok)
{
    // A refused read is no fresh value: its text is an abort name.
    if (!ok)
        return;
    for (ReadOut &r : m_readOuts) {
        if (r.od != od || !r.widget)
            continue;
        r.intervalMs = r.lastRead.isValid() ? r.lastRead.elapsed() : 0;
        r.lastRead.start();
        r.widget->setEnabled(true);
        if (!m_ageCheck->isActive())
            m_ageCheck->start(staleMs() / 4);
    }
}

void MyReadOuts::greyValuesNoLongerRead()
{
    bool anyCurrent = false;
    for (ReadOut &r : m_readOuts) {
        if (!r.widget || !r.widget->isEnabled() || !r.lastRead.isValid())
            continue;
        if (r.lastRead.elapsed() > qMax(qint64(staleMs()), 3 * r.intervalMs))
            r.widget->setEnabled(false);
        else
            anyCurrent = true;
    }
    if (!anyCurrent)
        m_ageCheck->stop();
}
