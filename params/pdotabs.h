#pragma once
#include "params/specialisttable.h"

#include <QString>
#include <QTabWidget>

// Fills a PDO page's tab widget with the parameter tables "<prefix>1" to "<prefix>8",
// each read from its own template, and relays the page's sig_languageChanged to every
// table. Only the visible tab is shown, so only its objects are polled.
template<typename Page> void addPdoTables(Page *page, QTabWidget *tabs, const QString &prefix)
{
    for (int i = 1; i <= 8; ++i) {
        const QString name = prefix + QString::number(i);
        auto *table = new SpecialistTable(name, nullptr);
        tabs->addTab(table, name);
        QObject::connect(page, &Page::sig_languageChanged, table, &SpecialistTable::changeLanguage);
    }
}
