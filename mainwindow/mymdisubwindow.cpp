/*
 * Builds a title bar from a label and four tool buttons and connects each button to a slot of the
 * window. The slots lead to the ordinary QWidget show and close calls, apart from help, which does
 * nothing here. The window's own title and the label's text are separate, and setTitle sets both.
 */
#include "mainwindow/mymdisubwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

MyMdiSubWindow::MyMdiSubWindow(QWidget *parent) : QMdiSubWindow(parent)
{
    setWindowFlags(Qt::CustomizeWindowHint);

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("TitleBar"));
    // The height comes from the current style, so the bar is as tall as that style's own title
    // bars.
    m_titleBar->setFixedHeight(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    m_titleLabel = new QLabel(windowTitle(), m_titleBar);
    // The label takes the spare width, which keeps the buttons together at the right end.
    m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto makeButton = [this](const char *name) {
        auto *button = new QToolButton(m_titleBar);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    m_minimizeButton = makeButton("MinimizeButton");
    m_maximizeButton = makeButton("MaximizeButton");
    m_closeButton = makeButton("CloseButton");
    m_helpButton = makeButton("HelpButton");

    auto *layout = new QHBoxLayout(m_titleBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_helpButton);
    layout->addWidget(m_minimizeButton);
    layout->addWidget(m_maximizeButton);
    layout->addWidget(m_closeButton);

    connect(m_minimizeButton, &QToolButton::clicked, this, &MyMdiSubWindow::minimize);
    connect(m_maximizeButton, &QToolButton::clicked, this, &MyMdiSubWindow::maximize);
    connect(m_closeButton, &QToolButton::clicked, this, &MyMdiSubWindow::close);
    connect(m_helpButton, &QToolButton::clicked, this, &MyMdiSubWindow::help);
}

void MyMdiSubWindow::setTitle(QString title)
{
    setWindowTitle(title);
    m_titleLabel->setText(title);
}

void MyMdiSubWindow::setIcon(QIcon icon)
{
    setWindowIcon(icon);
    m_titleLabel->setPixmap(icon.pixmap(16, 16));
}

void MyMdiSubWindow::minimize()
{
    showMinimized();
}

// One button serves both ways: a maximised window goes back to its normal size.
void MyMdiSubWindow::maximize()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

// Returns what QWidget::close reports: false when the close event was refused and the window stays
// open.
bool MyMdiSubWindow::close()
{
    return QWidget::close();
}

void MyMdiSubWindow::help() {}
