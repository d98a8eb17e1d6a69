#pragma once
#include "core/prompt.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QStringList>

// Answers the program's questions in tests: records every message and menu and hands
// out the answers queued for them.
//
//   PromptRecorder prompts;                       // installed until it goes out of scope
//   prompts.files << "/tmp/x.cdi";                // next file dialog returns this
//   prompts.answers << QMessageBox::No;           // next message box returns No
//   prompts.menuChoices << "Delete Row";          // next context menu picks that entry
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
        QString informativeText; // questionWithDetails only
    };

    // A queued answer is taken for every message box; with none queued, a question is
    // answered with its default button (Yes when it has none) and any other box with Ok.
    QMessageBox::StandardButton message(Prompt::Kind kind, QWidget *, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        messages.append({kind, title, text});
        if (!answers.isEmpty())
            return answers.takeFirst();
        if (kind == Prompt::Question) {
            if (defaultButton != QMessageBox::NoButton)
                return defaultButton;
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        }
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton questionWithDetails(QWidget *parent, const QString &title, const QString &text,
                                                    const QString &informativeText,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton,
                                                    const QMap<QMessageBox::StandardButton, QString> &) override
    {
        const QMessageBox::StandardButton answer =
            message(Prompt::Question, parent, title, text, buttons, defaultButton);
        messages.last().informativeText = informativeText;
        return answer;
    }
    QString getOpenFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter) override
    {
        fileDialogs.append({caption, dir, filter});
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString getSaveFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter) override
    {
        fileDialogs.append({caption, dir, filter});
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString getExistingDirectory(QWidget *, const QString &caption, const QString &dir) override
    {
        fileDialogs.append({caption, dir, QString()});
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QColor getColor(const QColor &initial, QWidget *, const QString &) override
    {
        colorAsked.append(initial);
        return colors.isEmpty() ? QColor() : colors.takeFirst();
    }
    // Records the menu's entry texts (separators as empty texts) and picks the entry
    // whose text equals the next queued choice; nothing queued or no such entry: dismissed.
    QAction *execMenu(QMenu *menu, const QPoint &) override
    {
        QStringList entries;
        for (QAction *a : menu->actions())
            entries.append(a->isSeparator() ? QString() : a->text());
        menus.append(entries);
        if (menuChoices.isEmpty())
            return nullptr;
        const QString choice = menuChoices.takeFirst();
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator() && a->text() == choice)
                return a;
        }
        return nullptr;
    }

    // Titles and texts of the boxes shown, in order; helpers for the common checks.
    QStringList titles() const
    {
        QStringList out;
        for (const Message &m : messages)
            out.append(m.title);
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Message &m : messages)
            out.append(m.text);
        return out;
    }

    struct FileDialog
    {
        QString caption;
        QString dir;
        QString filter;
    };

    QList<Message> messages;
    QList<QMessageBox::StandardButton> answers; // queued answers to message boxes
    QStringList files;                          // queued file and folder names; empty = cancelled
    QList<FileDialog> fileDialogs;              // the file dialogs opened
    QList<QColor> colors;                       // answers; an invalid colour (or none left) cancels
    QList<QColor> colorAsked;                   // the initial colours the dialogs were opened with
    QStringList menuChoices;                    // queued entry texts to pick in context menus
    QList<QStringList> menus;                   // the entries of every menu shown
};
