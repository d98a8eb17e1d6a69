#pragma once
#include <QLineEdit>
#include <QtTest>

// Types text into a line edit as the user does: the text shown is selected and replaced
// key by key (an empty text deletes it). The field then holds the user's edit
// (isModified()), which a text set by the program never is.
inline void typeOver(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}
