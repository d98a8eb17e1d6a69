/*
 * Being alive is what makes the recorder active: construction installs it as the Prompt backend,
 * and each intercepted box becomes one entry, in call order.
 */
#pragma once
#include "core/prompt.h"

#include <QList>

// Records the dialog's message boxes instead of showing them; every box is answered OK.
class DialogPromptRecorder : public Prompt::Backend
{
public:
    DialogPromptRecorder() { Prompt::setBackend(this); }
    // Resets to null, not to an earlier backend, so recorders must not overlap.
    ~DialogPromptRecorder() override { Prompt::setBackend(nullptr); }

    struct Message
    {
        Prompt::Kind kind;
        // Stored as a flag, so entries hold no widget pointer.
        bool hasParent;
        QString title;
        QString text;
    };

    QMessageBox::StandardButton message(Prompt::Kind kind, QWidget *parent, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        messages.append({kind, parent != nullptr, title, text});
        return QMessageBox::Ok;
    }

    QList<Message> messages;
};
