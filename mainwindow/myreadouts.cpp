/*
 * Tracks how old the value in each widget is and sets its look to match. Replies arrive through
 * MySubject or through taken and end in freshValue, which finds the object's widgets, restarts
 * their clocks and puts them back in service. A timer then looks for values that have passed the
 * age limit, while setCurrent starts everything over when the link changes. m_entries holds the
 * state per widget and m_byOD leads from an object to its widgets; add and remove keep the two in
 * step.
 */
#include "mainwindow/myreadouts.h"

#include "core/global.h"
#include "core/mysubject.h"
#include "mainwindow/mylineedit.h"

#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <atomic>

namespace {
std::atomic<int> s_staleOverride{0};
// How much of a stale lamp, toggle or name still shows.
constexpr qreal kStaleOpacity = 0.4;
} // namespace

void MyReadOuts::setStaleOverride(int ms) { s_staleOverride = ms; }

int MyReadOuts::staleMs()
{
    const int ms = s_staleOverride.load();
    return ms > 0 ? ms : kStaleMs;
}

bool MyReadOuts::looksStale(const QWidget *widget)
{
    if (!widget)
        return false;
    if (auto *edit = qobject_cast<const MyLineEdit *>(widget))
        return edit->isStale();
    // For other widgets the opacity effect itself is the mark, so a widget added here cannot carry
    // one for another purpose.
    return qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()) != nullptr;
}

void MyReadOuts::setStaleLook(QWidget *widget, bool stale)
{
    // Only the look changes: the field stays in service, with whatever the user typed.
    if (auto *edit = qobject_cast<MyLineEdit *>(widget)) {
        edit->setStale(stale);
    } else if (stale) {
        // The widget owns its effect: setting another one, or null, deletes the one before.
        auto *effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(kStaleOpacity);
        widget->setGraphicsEffect(effect);
    } else if (widget->graphicsEffect()) {
        widget->setGraphicsEffect(nullptr);
    }
}

MyReadOuts::MyReadOuts(QObject *parent, Freshness freshness) : QObject(parent), m_ageCheck(new QTimer(this))
{
    // With TakenByOwner nothing is connected here, and replies count only when the owner calls
    // taken.
    if (freshness == EveryReply)
        connect(MySubject::instance(), &MySubject::updateData, this,
                [this](uint od, const QString &, bool ok) { freshValue(od, ok); });
    connect(Global::instance(), &Global::sigDisconnected, this, [this] { setCurrent(false); });
    connect(m_ageCheck, &QTimer::timeout, this, &MyReadOuts::markValuesNoLongerRead);
}

void MyReadOuts::add(uint od, QWidget *widget, Joining joining)
{
    if (!widget)
        return;
    // Without this a widget added again would stay listed under its former object and go on
    // reacting to that object's replies.
    remove(widget);
    ReadOut r;
    r.od = od;
    r.widget = widget;
    if (joining == TakesObjectsLook) {
        // A value 5 s ago and a refusal 1 s ago give an edit an age of 1 s and the red look, but a
        // lamp an age of 5 s.
        auto *edit = qobject_cast<MyLineEdit *>(widget);
        const auto reply = m_lastReply.constFind(od);
        // A refused read gives a lamp or a toggle nothing to show (freshValue's rule).
        if (reply != m_lastReply.constEnd())
            r.lastRead = edit ? reply->at : reply->okAt;
        if (r.lastRead.isValid()) {
            r.stale = r.lastRead.elapsed() > staleMs();
            if (edit)
                edit->setReadFailed(!reply->ok);
            widget->setEnabled(true);
            if (r.stale)
                setStaleLook(widget, true);
            else
                keepAgeing();
        } else if (m_service != Service::Unset) {
            // With no usable reply the widget follows the last setCurrent; before the first one it
            // keeps its own state.
            widget->setEnabled(m_service == Service::Current);
        }
    }
    m_entries.insert(widget, r);
    m_byOD.insert(od, widget);
    // The unique connection keeps a widget that is added repeatedly from calling remove several
    // times on destruction.
    connect(widget, &QObject::destroyed, this, &MyReadOuts::remove, Qt::UniqueConnection);
}

void MyReadOuts::remove(QObject *widget)
{
    // Called from the widget's destruction too: only its address is used.
    const auto found = m_entries.constFind(widget);
    if (found == m_entries.constEnd())
        return;
    m_byOD.remove(found->od, widget);
    m_entries.erase(found);
}

void MyReadOuts::setCurrent(bool current)
{
    // Disabling a field may move the focus and run its owner's code: walk a copy.
    const QList<QObject *> widgets = m_entries.keys();
    for (QObject *widget : widgets) {
        // Looked up afresh each time, as code run for an earlier widget may have removed this one.
        const auto entry = m_entries.find(widget);
        if (entry == m_entries.end())
            continue;
        ReadOut &r = *entry;
        if (r.stale)
            setStaleLook(r.widget, false);
        r.stale = false;
        r.lastRead.invalidate();
        // The pointer is copied first because r may no longer be valid once setEnabled has run
        // other code.
        QWidget *shown = r.widget;
        shown->setEnabled(current);
    }
    m_ageCheck->stop();
    // Replies from before the change must not decide the look of a widget that joins later.
    m_lastReply.clear();
    m_service = current ? Service::Current : Service::NotCurrent;
}

void MyReadOuts::linkChanged()
{
    if (Global::instance()->m_connectionState.load() != Opened)
        setCurrent(false);
}

void MyReadOuts::freshValue(uint od, bool ok)
{
    // The entry is made even when no widget shows the object yet, so that add can find it later.
    Reply &last = m_lastReply[od];
    last.at.start();
    if (ok)
        last.okAt.start();
    last.ok = ok;
    const auto end = m_byOD.constEnd();
    for (auto it = m_byOD.constFind(od); it != end && it.key() == od; ++it) {
        const auto entry = m_entries.find(it.value());
        if (entry == m_entries.end())
            continue;
        ReadOut &r = *entry;
        auto *edit = qobject_cast<MyLineEdit *>(r.widget);
        // A refused read brings a lamp or a toggle no value: what it shows gets no younger.
        // A value field shows the refusal itself, which is the drive's current answer.
        if (!ok && !edit)
            continue;
        // Reached by a refusal only for a value field; a disabled lamp or toggle therefore stays
        // disabled until a real value arrives.
        r.lastRead.start();
        if (r.stale) {
            r.stale = false;
            setStaleLook(r.widget, false);
        }
        if (edit)
            edit->setReadFailed(!ok);
        r.widget->setEnabled(true);
        keepAgeing();
    }
}

void MyReadOuts::keepAgeing()
{
    // A running timer is left alone: restarting it at each reply would put the check off as long
    // as replies kept coming. At the default 12000 ms it fires every 1500 ms, so a value turns
    // stale up to about 1.5 s after the limit; the floor of 50 ms matters for short overrides.
    if (!m_ageCheck->isActive())
        m_ageCheck->start(qMax(50, staleMs() / 8));
}

void MyReadOuts::markValuesNoLongerRead()
{
    bool anyCurrent = false;
    const qint64 limit = staleMs();
    for (ReadOut &r : m_entries) {
        // An invalid clock means no reply since the last setCurrent, so there is no age to judge.
        if (r.stale || !r.lastRead.isValid())
            continue;
        if (r.lastRead.elapsed() > limit) {
            r.stale = true;
            setStaleLook(r.widget, true);
        } else {
            anyCurrent = true;
        }
    }
    // Nothing is left to age; the next reply starts the timer again through keepAgeing.
    if (!anyCurrent)
        m_ageCheck->stop();
}
