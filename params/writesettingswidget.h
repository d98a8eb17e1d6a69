#pragma once
#include <QWidget>

class MyProgressBar;

// Page that writes a parameter-set file into the drive. Placeholder.
class WriteSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WriteSettingsWidget(QWidget *parent = nullptr);
    MyProgressBar *progressBar() const { return m_progressBar; }

public slots:
    void changeLanguage();

private:
    MyProgressBar *m_progressBar = nullptr;
};
