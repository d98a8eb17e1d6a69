#pragma once
#include <QWidget>

// The oscilloscope page. Placeholder until the scope is built.
class ScopeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeWidget(QWidget *parent = nullptr);

signals:
    void sigShowDictionary(uint od, int lineNum, QString strWindowName);
    void sigScopeFileOpen(bool isOpen);

public slots:
    void changeLanguage();
    void dealConnect();
    void dealReceiveData(uint od, QString strData);
};
