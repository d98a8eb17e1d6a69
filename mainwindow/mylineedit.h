#pragma once
#include <QLineEdit>

// Line edit of value cells and read-outs: numbers with a decimal point are shown with
// two decimals, focus changes are signalled, and the context menu is left to the owner.
//
// What the user types, pastes, cuts or clears is theirs (isModified() tells): it is not
// reformatted, and an owner shows no reply over it. It stays until the user confirms it
// with Return, drops it with Escape, or leaves the field (Tab, a click elsewhere); focus
// that only goes away for a while (another window, a menu, a message box) keeps it. A
// text dropped, or left behind when the field is disabled, gives way to the last text
// the program showed.
//
// Values read from the drive are shown through showFromDrive, the one rule of every field
// the drive refreshes: an edit of the user's stays until it ends. The value's look goes
// with it: a refused read (its text an abort name) shows in red, a value no longer read
// in grey; the user's own text always shows plain.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyLineEdit(QWidget *parent = nullptr);

    // On (the default): a text with a decimal point is shown as its value with two
    // decimals. Off: every text is shown as it is set (a version text such as "3.1").
    void setNumberReformat(bool on) { m_numberReformat = on; }
    bool numberReformat() const { return m_numberReformat; }

    // Drops what the user typed and not confirmed: the last text the program set returns.
    void discardEdit();

    // Shows a text read from the drive (readOk false: the name of a refused read's abort)
    // unless the user is editing the field: typed text, or the focus in an editable field,
    // stays. Returns whether the text was shown.
    bool showFromDrive(const QString &text, bool readOk = true);
    // Whether the user's edit is under way (the field would not show a value read).
    bool userEditing() const;
    // The look of the value shown: refused (red), no longer read (grey). A look set while
    // the user edits applies to the value shown after the edit.
    void setReadFailed(bool failed);
    bool readFailed() const { return m_readFailed; }
    void setStale(bool stale);
    bool isStale() const { return m_stale; }

signals:
    void getFocus();
    void lostFocus();

public slots:
    void dealTextChange(QString str);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void applyLook();

    bool m_numberReformat = true;
    bool m_readFailed = false;
    bool m_stale = false;
    // Once a look was shown the field owns its text colour, set again after every style
    // sheet (which brings back the palette of its own).
    bool m_ownsTextColor = false;
    // The text as the program last set it (after reformatting).
    QString m_shownText;
};
