#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QWidget>

// Widgets that show values read from the drive. Without an open link nothing they show is
// current: they keep their last values in a disabled (greyed) look, and each becomes
// current again with the next successful reply of its own object. A lost link greys them
// by itself; an owner that learns of an opened or closed link calls linkChanged.
class MyReadOuts : public QObject
{
    Q_OBJECT
public:
    explicit MyReadOuts(QObject *parent = nullptr);

    // widget shows object od; it keeps its look until setCurrent or od's next reply.
    void add(uint od, QWidget *widget);
    void setCurrent(bool current);
    // After the link opened or closed: without an open link nothing shown is current.
    void linkChanged();

private:
    void freshValue(uint od, bool ok);

    QList<QPair<uint, QPointer<QWidget>>> m_readOuts;
};
