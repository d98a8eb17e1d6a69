#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>

// Binds dictionary objects to pairs of widgets (a line edit showing the value, a combo
// box choosing its unit) and keeps the line edits up to date from the relayed replies.
// The widgets belong to their window; a pair whose widgets are gone is skipped.
class MyObserver : public QObject
{
    Q_OBJECT
public:
    explicit MyObserver(QObject *parent = nullptr);

    // Binds od to the pair; the combo box gets the object's units appended and its
    // default unit chosen. One od may be bound to several pairs.
    void registerOD(uint od, QLineEdit *lineEdit, QComboBox *comboBox);

public slots:
    // Re-renders the stored value after the user picked another unit.
    void changeUnit();
    // Renders a relayed reply in the unit of every pair bound to od; a refused read shows
    // the abort name it carries as it is.
    void updateLineEdit(uint od, QString strData, bool isReadSuccess = true);

private:
    void forgetWidget(QObject *widget);

    using Pair = QPair<QPointer<QLineEdit>, QPointer<QComboBox>>;
    QMultiMap<uint, Pair> m_bindings;   // od -> pairs, most recent first
    QMap<QObject *, uint> m_odByWidget; // line edit or combo box -> od
};
