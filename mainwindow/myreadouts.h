#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QTimer;

// Widgets that show values read from the drive. Without an open link nothing they show is
// current: they keep their last values in a disabled (greyed) look, and each becomes
// current again with the next successful reply of its own object. A lost link greys them
// by itself; an owner that learns of an opened or closed link calls linkChanged.
//
// A value that is no longer being read is not current either (the drive answers, but the
// reading is stuck elsewhere): a read-out whose object has not been read for three times
// the interval between its last two reads, and at least staleMs(), greys as well.
class MyReadOuts : public QObject
{
    Q_OBJECT
public:
    static constexpr int kStaleMs = 2000;
    // Tests may shorten the least age of a value taken for no longer read (0 or less: default).
    static void setStaleOverride(int ms);
    static int staleMs();

    explicit MyReadOuts(QObject *parent = nullptr);

    // widget shows object od; it keeps its look until setCurrent or od's next reply.
    void add(uint od, QWidget *widget);
    void setCurrent(bool current);
    // After the link opened or closed: without an open link nothing shown is current.
    void linkChanged();

private:
    struct ReadOut
    {
        uint od = 0;
        QPointer<QWidget> widget;
        QElapsedTimer lastRead;  // since the last successful reply
        qint64 intervalMs = 0;   // between the last two of them
    };

    void freshValue(uint od, bool ok);
    void greyValuesNoLongerRead();

    QList<ReadOut> m_readOuts;
    QTimer *m_ageCheck = nullptr;
};
