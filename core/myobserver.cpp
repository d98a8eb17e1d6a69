#include "core/myobserver.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/mysubject.h"

#include <QSignalBlocker>

MyObserver::MyObserver(QObject *parent) : QObject(parent)
{
    connect(MySubject::instance(), &MySubject::updateData, this, &MyObserver::updateLineEdit);
}

void MyObserver::registerOD(uint od, QLineEdit *lineEdit, QComboBox *comboBox)
{
    m_bindings.insert(od, Pair(lineEdit, comboBox));
    for (QObject *widget : {static_cast<QObject *>(lineEdit), static_cast<QObject *>(comboBox)}) {
        if (!widget)
            continue;
        m_odByWidget.insert(widget, od);
        // A widget address may be reused by a later widget: forget it when it dies.
        connect(widget, &QObject::destroyed, this, &MyObserver::forgetWidget, Qt::UniqueConnection);
    }
    if (!comboBox)
        return;
    Global *g = Global::instance();
    {
        const QSignalBlocker blocker(comboBox);
        comboBox->addItems(g->getODUnitList(od));
        comboBox->setCurrentText(g->getODDefaultUnit(od));
    }
    connect(comboBox, &QComboBox::currentTextChanged, this, &MyObserver::changeUnit);
}

void MyObserver::forgetWidget(QObject *widget)
{
    m_odByWidget.remove(widget);
}

void MyObserver::changeUnit()
{
    auto *comboBox = qobject_cast<QComboBox *>(sender());
    if (!comboBox)
        return;
    const uint od = m_odByWidget.value(comboBox, 0);
    const QString value = Global::instance()->getODValue(od);
    // Copy: setting a text may run code that registers further pairs.
    const QList<Pair> pairs = m_bindings.values(od);
    for (const Pair &pair : pairs) {
        if (pair.second == comboBox && pair.first)
            pair.first->setText(Formula::toDisplay(od, comboBox->currentText(), value));
    }
}

void MyObserver::updateLineEdit(uint od, QString strData, bool isReadSuccess)
{
    if (Global::instance()->m_protocolMode.load() == DriverScopeMode)
        return;
    const QList<Pair> pairs = m_bindings.values(od);
    for (const Pair &pair : pairs) {
        if (!pair.first || !pair.second)
            continue;
        // A refused read carries the name of its abort code, never a value: it is shown as
        // it is, in any unit (a unit's conversion would turn it into a number or an error).
        pair.first->setText(isReadSuccess ? Formula::toDisplay(od, pair.second->currentText(), strData) : strData);
    }
}
