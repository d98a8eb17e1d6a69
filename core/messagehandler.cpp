/*
 * Turns a Qt log message into local 8-bit text and writes it to stdout under one lock.
 */
#include "core/messagehandler.h"

#include <QByteArray>
#include <QMutex>
#include <cstdio>

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Q_UNUSED(type)
    Q_UNUSED(context)
    if (message.contains(QLatin1String("iCCP: known incorrect sRGB profile")))
        return;
    QByteArray line = message.toLocal8Bit();
    line.append('\n');
    // Static, so calls from all threads share one mutex.
    static QMutex s_mutex;
    QMutexLocker locker(&s_mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}
