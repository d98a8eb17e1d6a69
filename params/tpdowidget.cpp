#include "params/tpdowidget.h"

#include "params/specialisttable.h"

TPDOWidget::TPDOWidget(QWidget *parent) : QTabWidget(parent)
{
    for (int i = 1; i <= 8; ++i) {
        const QString name = QStringLiteral("TPDO%1").arg(i);
        auto *table = new SpecialistTable(name, this);
        addTab(table, name);
        connect(this, &TPDOWidget::sig_languageChanged, table, &SpecialistTable::changeLanguage);
    }
    setMinimumSize(480, 320);
}
