#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The drive's answer to a one-shot command a page sent (save to EEPROM, restore the
// defaults, reboot). A command the drive carries out says nothing; one it refuses (it
// aborts the write) is said to the user with the abort's name, since the settings a
// refused save leaves behind are lost at the next power-off.
class CommandReply : public QObject
{
    Q_OBJECT
public:
    explicit CommandReply(QWidget *page);

    // The command's write to od went out; what names the command for the user.
    void await(uint od, const QString &what);
    // The command awaiting its answer (0 when none).
    uint awaitedOD() const { return m_od; }

private:
    void dealWriteReply(uint od, const QString &strData, bool isWriteSuccess);

    QPointer<QWidget> m_page;
    uint m_od = 0;
    QString m_what;
};
