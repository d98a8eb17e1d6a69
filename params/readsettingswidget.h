#pragma once
#include <QWidget>

class MyProgressBar;

// Page that reads the drive's parameters into a parameter-set file. Placeholder.
class ReadSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReadSettingsWidget(QWidget *parent = nullptr);
    MyProgressBar *progressBar() const { return m_progressBar; }

public slots:
    void changeLanguage();

private:
    MyProgressBar *m_progressBar = nullptr;
};
