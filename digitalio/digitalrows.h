#pragma once
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>

class MyReadOuts;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The rows of a digital I/O page: one line (input or output) per row with its function
// names, Select and Delete buttons, polarity and simulate toggles and state lamps. Both
// pages keep one of these; they differ only in their objects, their form and the kind of
// function table (0 inputs, 1 outputs).
//
// Row N belongs to entry N-1 of the function objects and to bit N-1 of every mask and
// state word. Everything runs in the GUI thread.
class DigitalRows
{
public:
    // A state word and the lamps that show it ("labelReal_%1", "labelInternal_%1").
    struct StateLamps
    {
        uint od;
        QString labelPattern;
    };
    struct Config
    {
        int kind = 0;                // 0 inputs, 1 outputs
        int formRows = 0;            // rows the form holds
        uint polarityOD = 0;
        uint simulateOD = 0;
        QList<StateLamps> states;
        QList<uint> functionList;    // function object of row N at N-1
        QList<uint> watchList;       // what the page has read while shown, in this order
        QString clearAllButton;      // object name of the header's clear-all button
        bool logSelect = false;      // a debug line when a Select button is pressed
    };

    DigitalRows(QWidget *page, const Config &config);
    // A page that goes while shown takes its runs out of the lists.
    ~DigitalRows();
    DigitalRows(const DigitalRows &) = delete;
    DigitalRows &operator=(const DigitalRows &) = delete;

    // Hides the form's rows beyond the function objects and connects the buttons of the
    // rows in use: Select to the page's slot showSelectWidget(), the others here.
    void hideUnusedRows();
    void initConnections();

    // The page's watch run into poll list B and the read-once list, and out again.
    void registerForReading();
    void unregisterFromReading();

    // One relayed reply. Nothing happens before the drive's software version has been
    // read, nor for a failed read (its text is an abort name, never a number).
    void dealReceiveData(uint od, const QString &strData, bool isReadSuccess);
    // Shows the names of function code data in the row of function object od (when it
    // differs from the code shown); an object of no row does nothing.
    void updateLineEdit(uint od, int data);
    // Every row again from the code it holds (after the function table was reloaded).
    void refreshFunctionTexts();
    // Labels of a fixed width whose text is wider (a wide font, "OUT1" in 30 px) get a
    // smaller font, so no text is cut; call after the form's texts were set.
    void fitLabelTexts();
    // Opens the chooser for the row of the Select button sender.
    void showSelectFor(const QObject *sender);
    // The link changed: unless it is open, the rows keep what they show only in a greyed
    // look, each part until its object is read again (a lost link greys them by itself).
    void linkChanged();

    void clearFunction(int row);
    void clearAllFunctions();
    void togglePolarity(int row);
    void toggleSimulate(int row);

    // Queues a write as hexadecimal text; a refused write is logged, not shown.
    static bool writeHex(uint od, const QString &text);

    const QList<uint> &watchList() const { return m_config.watchList; }
    const QList<uint> &functionList() const { return m_config.functionList; }
    QStringList functionNames(uint od) const { return m_functionNames.value(od); }
    int rowsInUse() const { return m_config.functionList.size(); }

private:
    struct Row
    {
        QLineEdit *function = nullptr;
        QPushButton *select = nullptr;
        QPushButton *clear = nullptr;
        QPushButton *polarity = nullptr;
        QPushButton *simulate = nullptr;
        QVector<QLabel *> lamps; // one per state word, in the order of Config::states
    };

    void showRow(int index, int code);
    void toggleBit(uint maskOD, int row);
    void paintButtons(int value, QPushButton *Row::*button);
    void paintLamps(int value, int state);

    QWidget *m_page;
    Config m_config;
    QVector<Row> m_rows;
    QHash<uint, QStringList> m_functionNames;
    QHash<uint, int> m_functionCodes;
    // Last value painted per mask and state object; an object without entry has never
    // been painted, so its first value always paints.
    QHash<uint, int> m_painted;
    uint m_firstOD = 0;
    uint m_lastOD = 0;
    QIcon m_bitSet;
    QIcon m_bitClear;
    QPixmap m_lampOn;
    QPixmap m_lampOff;
    MyReadOuts *m_readOuts = nullptr; // owned by the page
};
