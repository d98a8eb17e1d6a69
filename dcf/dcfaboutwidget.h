#pragma once
#include <QDialog>
#include <QWidget>

namespace Ui {
class DcfAboutWidget;
}

// The small dialog behind the DCF tools' version link.
class VersionDialog : public QDialog
{
public:
    using QDialog::QDialog;
};

// The About page of the DCF tools: word mark, tool name, version link, copyright and the
// Qt licence notice. Its texts are taken once, in the language current at construction.
class DcfAboutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DcfAboutWidget(QWidget *parent = nullptr);
    ~DcfAboutWidget() override;

private:
    void showVersionDialog();

    Ui::DcfAboutWidget *ui;
};
