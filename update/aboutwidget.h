#pragma once
#include <QString>
#include <QWidget>

namespace Ui {
class AboutWidget;
}

// The About page: product, the newest change-log version as a link to the change-log
// dialog, copyright, and the maker's outside links.
class AboutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWidget(QWidget *parent = nullptr);
    ~AboutWidget() override;

    // The version shown (base name of the newest change log found at the last show).
    QString latestVersion() const { return m_latestVersion; }

public slots:
    void changeLanguage();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openChangeLog();
    void applyTexts();
    void showVersion();

    Ui::AboutWidget *ui;
    QString m_latestVersion;
};
