#include "params/rpdowidget.h"

#include "params/specialisttable.h"

RPDOWidget::RPDOWidget(QWidget *parent) : QTabWidget(parent)
{
    for (int i = 1; i <= 8; ++i) {
        const QString name = QStringLiteral("RPDO%1").arg(i);
        auto *table = new SpecialistTable(name, this);
        addTab(table, name);
        connect(this, &RPDOWidget::sig_languageChanged, table, &SpecialistTable::changeLanguage);
    }
    setMinimumSize(480, 320);
}
