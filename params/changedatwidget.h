#pragma once
#include <QStringList>
#include <QWidget>

#include <memory>

class Ui_ChangeDatWidget;

// The "Change Dat" window: the dictionary files the program knows of (the stored list,
// the files in the program folder and the file in use), "+" to add one from anywhere,
// and OK to switch to the chosen one (sigChangeDat).
class ChangeDatWidget : public QWidget
{
    Q_OBJECT
public:
    static ChangeDatWidget *instance();
    explicit ChangeDatWidget(QWidget *parent = nullptr);
    ~ChangeDatWidget() override;

signals:
    // The user confirmed a file that holds a dictionary.
    void sigChangeDat(QString strDatFilePath);

public slots:
    void changeLanguage();
    // Told after the program switched to strDatFilePath by itself: the list is rebuilt
    // so that it shows the file in use.
    void changeDat(QString strDatFilePath);
    void on_pushButtonAddFile_clicked();
    void on_pushButtonOK_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateDatList();
    void storeDatList();

    std::unique_ptr<Ui_ChangeDatWidget> ui;
    QStringList m_datFileList;
    // Files added this run whose path holds a comma: offered, but never stored, since the
    // stored list is comma-separated.
    QStringList m_unstoredFiles;
};
