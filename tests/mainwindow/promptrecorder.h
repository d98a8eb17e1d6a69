#pragma once
#include "core/prompt.h"

#include <QList>
#include <QStringList>

// Answers the program's questions in tests: records every message and hands out the
// colours and file names queued for it.
class PromptRecorder : public Prompt::Backend
{
public:
    PromptRecorder() { Prompt::setBackend(this); }
    ~PromptRecorder() override { Prompt::setBackend(nullptr); }

    struct Message
    {
        Prompt::Kind kind;
        QString title;
        QString text;
    };

    QMessageBox::StandardButton message(Prompt::Kind kind, QWidget *, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        messages.append({kind, title, text});
        return QMessageBox::Ok;
    }
    QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QColor getColor(const QColor &initial, QWidget *, const QString &) override
    {
        colorAsked.append(initial);
        return colors.isEmpty() ? QColor() : colors.takeFirst();
    }
    QAction *execMenu(QMenu *, const QPoint &) override { return nullptr; }

    QList<Message> messages;
    QStringList files;
    QList<QColor> colors;      // answers; an invalid colour (or none left) cancels
    QList<QColor> colorAsked;  // the initial colours the dialogs were opened with
};
