/*
 * Matches write replies against the one object last registered with await(), and warns only when
 * that write failed.
 */
#include "params/commandreply.h"

#include "core/global.h"
#include "core/mysubject.h"
#include "core/prompt.h"

#include <QWidget>

CommandReply::CommandReply(QWidget *page) : QObject(page), m_page(page)
{
    connect(MySubject::instance(), &MySubject::writeReplied, this, &CommandReply::dealWriteReply);
    // An answer after the link closed belongs to no command of this page.
    connect(Global::instance(), &Global::sigDisconnected, this, [this] { m_od = 0; });
}

void CommandReply::await(uint od, const QString &what)
{
    // A new command replaces one still waiting; 0 stands for none, so od must not be 0.
    m_od = od;
    m_what = what;
}

void CommandReply::dealWriteReply(uint od, const QString &strData, bool isWriteSuccess)
{
    if (m_od == 0 || od != m_od)
        return;
    // Cleared first, so that a further reply for the same object is ignored, also while the
    // warning is open.
    m_od = 0;
    if (isWriteSuccess)
        return;
    Prompt::warning(m_page, tr("Warning"),
                    tr("%1 was refused by the drive: %2").arg(m_what, strData), QMessageBox::Ok);
}
