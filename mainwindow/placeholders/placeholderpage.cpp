/*
 * Puts one centred label on a page and finds it again by object name for each rewrite, so no state
 * is kept between calls and a page without that label is left unchanged.
 */
#include "mainwindow/placeholders/placeholderpage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

void PlaceholderPage::fill(QWidget *page, const char *windowTitle)
{
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(page);
    label->setObjectName(QStringLiteral("labelPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    retranslate(page, windowTitle);
    page->setMinimumSize(360, 220);
}

void PlaceholderPage::retranslate(QWidget *page, const char *windowTitle)
{
    auto *label = page->findChild<QLabel *>(QStringLiteral("labelPlaceholder"), Qt::FindDirectChildrenOnly);
    if (!label)
        return;
    // windowTitle has to be the untranslated source string, since it serves as the lookup key.
    const QString name = QCoreApplication::translate("MainWindow", windowTitle);
    label->setText(QCoreApplication::translate("PlaceholderPage", "%1\n\nThis window is not available yet.").arg(name));
}
