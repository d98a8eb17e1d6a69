#pragma once
#include <QProgressBar>

// Progress of a transfer in percent: the succeeded part green, the failed part red,
// the rest gray.
class MyProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit MyProgressBar(QWidget *parent = nullptr);

    // Values outside 0..100 are clamped; failedValue is at most value.
    void setProgress(int value, int failedValue);
    int progress() const { return m_value; }
    int failedProgress() const { return m_failedValue; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int m_value = 0;
    int m_failedValue = 0;
};
