#pragma once
#include <QString>
#include <QWidget>

namespace Ui {
class ConvertDCFWidget;
}

// The "DCF Converter": turns an object list into a DCF file with the fixed identity of
// the TM820 drive, without a drive. Nothing in the program opens it.
class ConvertDCFWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ConvertDCFWidget(QWidget *parent = nullptr);
    ~ConvertDCFWidget() override;

    // The DCF file of the last conversion.
    QString filePath() const { return m_filePath; }

private slots:
    void on_pushButtonConvert_clicked();
    void on_pushButtonSelectCDO_File_clicked();
    void on_pushButtonSelectDCF_Folder_clicked();
    void on_pushButtonSelectHeaderFile_clicked();

private:
    void loadSettings();
    bool convertCdoToDcf();

    Ui::ConvertDCFWidget *ui;
    QString m_filePath;
};
