#pragma once
#include <QString>
#include <QWidget>

// The object dictionary browser. Placeholder: keeps the request it was given.
class DictionaryWidget : public QWidget
{
    Q_OBJECT
public:
    static DictionaryWidget *instance();
    explicit DictionaryWidget(QWidget *parent = nullptr);

    // The request being served: asking window, its line and the object to show.
    QString m_strODWindowName;
    int m_lineNum = 0;
    uint m_od = 0;

signals:
    void sigAddOD(uint od, int lineNum, QString strODWindowName);

public slots:
    void showCurrentOD();
    void changeList();
    void initTableViewOD();
};
