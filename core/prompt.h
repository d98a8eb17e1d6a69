#pragma once
#include <QColor>
#include <QMap>
#include <QMessageBox>
#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class QWidget;

// The one way the program asks the user something: message boxes, file and colour
// dialogs and context menus. Everything goes through a replaceable backend, so tests
// install a recorder that answers instead of a modal dialog.
class Prompt
{
public:
    enum Kind { Information, Warning, Critical, Question };

    class Backend
    {
    public:
        virtual ~Backend() = default;
        virtual QMessageBox::StandardButton message(Kind kind, QWidget *parent, const QString &title,
                                                    const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton);
        virtual QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter);
        virtual QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter);
        // A question box with a main text and an informative text below it; buttonTexts
        // gives the buttons' own texts (a button without one keeps the standard text).
        virtual QMessageBox::StandardButton questionWithDetails(
            QWidget *parent, const QString &title, const QString &text, const QString &informativeText,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
            const QMap<QMessageBox::StandardButton, QString> &buttonTexts);
        // An existing folder; empty when the user cancelled.
        virtual QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir);
        // An invalid colour means the user cancelled.
        virtual QColor getColor(const QColor &initial, QWidget *parent, const QString &title);
        // The chosen entry, nullptr when the menu was dismissed.
        virtual QAction *execMenu(QMenu *menu, const QPoint &globalPos);
    };

    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton questionWithDetails(
        QWidget *parent, const QString &title, const QString &text, const QString &informativeText,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
        const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {});
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                   const QString &filter = QString());
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                   const QString &filter = QString());
    static QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString());
    // The file a save dialog's answer names: a name typed without a suffix gets suffix
    // (given without its dot); a folder stays what it is, and fails as a file.
    static QString withDefaultSuffix(const QString &chosen, const QString &suffix);
    static QColor getColor(const QColor &initial, QWidget *parent, const QString &title = QString());
    static QAction *execMenu(QMenu *menu, const QPoint &globalPos);

    // Installs a backend (not owned); nullptr restores the dialogs.
    static void setBackend(Backend *backend);
    static Backend *backend();
};
