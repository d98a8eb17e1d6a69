#pragma once
#include <QWidget>

// Chooser of the dictionary file. Placeholder: keeps the path it was told.
class ChangeDatWidget : public QWidget
{
    Q_OBJECT
public:
    static ChangeDatWidget *instance();
    explicit ChangeDatWidget(QWidget *parent = nullptr);

    QString shownDatFilePath() const { return m_shownPath; }

signals:
    void sigChangeDat(QString strDatFilePath);

public slots:
    void changeDat(QString strDatFilePath);
    void changeLanguage();

private:
    QString m_shownPath;
};
