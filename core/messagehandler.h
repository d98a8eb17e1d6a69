#pragma once
#include <QString>
#include <QtGlobal>

// The process-wide log hook: every message goes to standard output as one line of its
// own (no prefix; every message type alike), flushed at once. Lines from different
// threads never interleave. Warnings about incorrect sRGB profiles are dropped.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
