#include "mainwindow/myreadouts.h"

#include "core/global.h"
#include "core/mysubject.h"

MyReadOuts::MyReadOuts(QObject *parent) : QObject(parent)
{
    connect(MySubject::instance(), &MySubject::updateData, this,
            [this](uint od, const QString &, bool ok) { freshValue(od, ok); });
    connect(Global::instance(), &Global::sigDisconnected, this, [this] { setCurrent(false); });
}

void MyReadOuts::add(uint od, QWidget *widget)
{
    m_readOuts.append({od, widget});
}

void MyReadOuts::setCurrent(bool current)
{
    for (const auto &readOut : qAsConst(m_readOuts)) {
        if (readOut.second)
            readOut.second->setEnabled(current);
    }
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
    for (const auto &readOut : qAsConst(m_readOuts)) {
        if (readOut.first == od && readOut.second)
            readOut.second->setEnabled(true);
    }
}
