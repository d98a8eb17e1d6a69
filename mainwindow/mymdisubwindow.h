#pragma once
#include <QMdiSubWindow>

class QLabel;
class QToolButton;

// MDI sub-window with a title bar of its own (title, help, minimise, maximise, close).
class MyMdiSubWindow : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit MyMdiSubWindow(QWidget *parent = nullptr);

    void setTitle(QString title);
    void setIcon(QIcon icon);

public slots:
    void minimize();
    void maximize();
    bool close();
    void help();

private:
    QWidget *m_titleBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QToolButton *m_minimizeButton = nullptr;
    QToolButton *m_maximizeButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QToolButton *m_helpButton = nullptr;
};
