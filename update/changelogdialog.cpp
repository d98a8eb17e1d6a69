/*
 * Shows the Markdown change logs found in the "changelog" folder below the current directory. The
 * constructor sets up link handling and then fills the combo box, and each chosen version is read
 * from its file into the text browser. The static versionsIn supplies the sorted list and needs no
 * dialog.
 */
#include "update/changelogdialog.h"
#include "ui_changelogdialog.h"

#include "core/desktop.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QUrl>
#include <QVersionNumber>

#include <algorithm>

ChangeLogDialog::ChangeLogDialog(QWidget *parent) : QDialog(parent), ui(new Ui::ChangeLogDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Links in a change log open in the desktop's browser.
    ui->textBrowser->setOpenLinks(false);
    ui->textBrowser->setOpenExternalLinks(false);
    connect(ui->textBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { Desktop::openUrl(url); });
    initVersionList();
}

ChangeLogDialog::~ChangeLogDialog()
{
    delete ui;
}

QStringList ChangeLogDialog::versionsIn(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.md")}, QDir::Files);
    QStringList versions;
    for (const QFileInfo &file : files)
        versions.append(file.completeBaseName());
    // Compared as version numbers, "1.10" comes after "1.9", where a text sort would put it
    // before. Names that compare equal keep the order of the folder listing.
    std::stable_sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) {
        return QVersionNumber::fromString(a) < QVersionNumber::fromString(b);
    });
    return versions;
}

void ChangeLogDialog::initVersionList()
{
    const QStringList versions = versionsIn(QStringLiteral("./changelog"));
    ui->comboBoxVersion->addItems(versions);
    if (!versions.isEmpty()) {
        ui->comboBoxVersion->setCurrentIndex(versions.size() - 1);
        // Loaded by a direct call, so the text appears even when the index set above was already
        // current, as with a single log.
        on_comboBoxVersion_currentTextChanged(versions.last());
    }
}

void ChangeLogDialog::on_comboBoxVersion_currentTextChanged(QString arg1)
{
    QFile file(QStringLiteral("./changelog/%1.md").arg(arg1));
    // A log that cannot be opened leaves the text shown before.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString text = stream.readAll();
    file.close();

    const QString current = QDir::currentPath();
    ui->textBrowser->document()->setBaseUrl(QUrl::fromLocalFile(current + QStringLiteral("/changelog/")));
    // Pictures as file addresses: blanks and other letters in the folder are encoded.
    const QString photos = QUrl::fromLocalFile(current + QStringLiteral("/changelog/photo/")).toString(QUrl::FullyEncoded);
    // For example, "./photo/a.png" becomes a file address ending in "/changelog/photo/a.png".
    text.replace(QStringLiteral("./photo/"), photos);
    ui->textBrowser->setMarkdown(text);
}
