/*
 * Passes each static Prompt call to the backend in force: the installed one, or a built-in one
 * that opens the real Qt dialogs. The choice is made anew on each call through current(), so
 * setBackend takes effect from the next prompt on. The four plain message boxes share one virtual,
 * message(), told apart by Kind; the other prompts have a virtual each. withDefaultSuffix alone
 * asks nothing and bypasses the backend.
 */
#include "core/prompt.h"

#include <QColorDialog>
#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {
// Null while nothing is installed. It is not deleted here, so whoever installs a backend must keep
// it alive until another one or nullptr replaces it.
Prompt::Backend *g_installed = nullptr;

Prompt::Backend *current()
{
    // Built on first use and kept until the program ends, so current() has a backend to return
    // even when none is installed, and its callers need no null check.
    static Prompt::Backend dialogs;
    return g_installed ? g_installed : &dialogs;
}
} // namespace

QMessageBox::StandardButton Prompt::Backend::message(Kind kind, QWidget *parent, const QString &title,
                                                     const QString &text, QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    switch (kind) {
    case Information:
        return QMessageBox::information(parent, title, text, buttons, defaultButton);
    case Warning:
        return QMessageBox::warning(parent, title, text, buttons, defaultButton);
    case Critical:
        return QMessageBox::critical(parent, title, text, buttons, defaultButton);
    // Question leaves the switch instead of returning, so the call below it also gives the
    // function a result for a value outside the enum.
    case Question:
        break;
    }
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

// Builds the box by hand, because the static QMessageBox functions take neither an informative
// text nor button texts of one's own.
QMessageBox::StandardButton Prompt::Backend::questionWithDetails(
    QWidget *parent, const QString &title, const QString &text, const QString &informativeText,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
    const QMap<QMessageBox::StandardButton, QString> &buttonTexts)
{
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    box.setInformativeText(informativeText);
    // With NoButton the choice of the default is left to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    for (auto it = buttonTexts.cbegin(); it != buttonTexts.cend(); ++it) {
        // button() gives null for a standard button the box was not built with, so a text for it
        // is ignored: with Yes and No shown and texts for Yes and Cancel, only Yes is renamed.
        if (QAbstractButton *button = box.button(it.key()))
            button->setText(it.value());
    }
    // exec() returns the standard button's value as an int, hence the cast back.
    return QMessageBox::StandardButton(box.exec());
}

QString Prompt::Backend::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    // Qt returns a null string on cancel, which callers recognise with isEmpty().
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Prompt::Backend::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString Prompt::Backend::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

QColor Prompt::Backend::getColor(const QColor &initial, QWidget *parent, const QString &title)
{
    return QColorDialog::getColor(initial, parent, title);
}

QAction *Prompt::Backend::execMenu(QMenu *menu, const QPoint &globalPos)
{
    // exec() blocks until the menu closes. A null menu gives the same answer as a dismissed one.
    return menu ? menu->exec(globalPos) : nullptr;
}

QMessageBox::StandardButton Prompt::information(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    // This function and the next three differ only in the Kind they pass, so a backend that
    // overrides message() answers all four.
    return current()->message(Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::warning(QWidget *parent, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    return current()->message(Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::critical(QWidget *parent, const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return current()->message(Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::question(QWidget *parent, const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return current()->message(Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::questionWithDetails(QWidget *parent, const QString &title, const QString &text,
                                                        const QString &informativeText,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton,
                                                        const QMap<QMessageBox::StandardButton, QString> &buttonTexts)
{
    // Does not pass through message(): a backend that must not open a real dialog has to override
    // this virtual as well.
    return current()->questionWithDetails(parent, title, text, informativeText, buttons, defaultButton, buttonTexts);
}

QString Prompt::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return current()->getOpenFileName(parent, caption, dir, filter);
}

QString Prompt::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return current()->getSaveFileName(parent, caption, dir, filter);
}

QString Prompt::withDefaultSuffix(const QString &chosen, const QString &suffix)
{
    const QFileInfo info(chosen);
    // Any suffix counts, not just the wanted one. With suffix "dcf", "motor" becomes "motor.dcf",
    // but "motor.txt" stays, and so does "motor.v2", whose suffix is "v2". An empty answer stays
    // empty, so a cancelled dialog is still seen as cancelled.
    if (chosen.isEmpty() || info.isDir() || !info.suffix().isEmpty())
        return chosen;
    return chosen + QLatin1Char('.') + suffix;
}

QString Prompt::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return current()->getExistingDirectory(parent, caption, dir);
}

QColor Prompt::getColor(const QColor &initial, QWidget *parent, const QString &title)
{
    return current()->getColor(initial, parent, title);
}

QAction *Prompt::execMenu(QMenu *menu, const QPoint &globalPos)
{
    return current()->execMenu(menu, globalPos);
}

void Prompt::setBackend(Backend *backend)
{
    g_installed = backend;
}

Prompt::Backend *Prompt::backend()
{
    // Gives the built-in dialogs rather than null when nothing is installed. The result can be
    // kept and handed back to setBackend to restore the earlier state.
    return current();
}
