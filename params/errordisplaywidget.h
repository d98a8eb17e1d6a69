#pragma once
#include <QIcon>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QStandardItemModel;
class QTableView;
class ReadOnlyDelegate;

namespace Ui {
class ErrorDisplayWidget;
}

// The drive's two error-state words bit by bit: per bit a mask box, a lamp and the
// description the state object's comment gives. Ticking or clearing a box writes the
// mask word. The main window keeps the four objects in poll list A, so this page adds
// nothing to the poll lists.
class ErrorDisplayWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr uint kStateWord1OD = 0x260100;
    static constexpr uint kStateWord2OD = 0x260200;
    static constexpr uint kMaskWord1OD = 0x260501;
    static constexpr uint kMaskWord2OD = 0x260504;
    // Column 1 keeps the name of the lamp shown ("red", "green", "gray"; none before the
    // first redraw) under this role beside its picture.
    static constexpr int kLampRole = Qt::UserRole + 1;

    explicit ErrorDisplayWidget(QWidget *parent = nullptr);
    ~ErrorDisplayWidget() override;

    // The last value seen of each of the four words is shared by every page, so a
    // reopened page waits for a change before it draws; tests start afresh with this.
    static void resetLastValues();

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void dealReceiveData(uint od, QString strData, bool isReadSuccess = true);
    void updateErrorState(uint od, QString strData);
    void updateErrorMask(uint od, QString strData);
    void changeLanguage();

private:
    enum Lamp { LampGray, LampGreen, LampRed };
    struct Table
    {
        uint stateOD = 0;
        uint maskOD = 0;
        QTableView *view = nullptr;
        QStandardItemModel *model = nullptr;
        QVector<QCheckBox *> boxes; // by bit; nullptr where the comment names no bit
    };

    void initTable(uint od, bool firstBuild);
    void refreshMasks(Table &table, quint32 mask);
    void redrawLamps(Table &table, quint32 state);
    void setLamp(Table &table, int row, Lamp lamp);
    void maskClicked(Table &table, int bit, QCheckBox *box, bool checked);
    Table *tableOf(uint od);

    Ui::ErrorDisplayWidget *ui;
    ReadOnlyDelegate *m_delegate;
    bool m_stateDrawn1 = false;
    bool m_stateDrawn2 = false;
    bool m_maskDrawn1 = false;
    bool m_maskDrawn2 = false;
    int m_errorState1 = 0;
    int m_errorState2 = 0;
    int m_errorMask1 = 0;
    int m_errorMask2 = 0;
    Table m_tables[2];
    QIcon m_lampIcons[3];
};
