#pragma once
// The transfer pages and the command page against a fake engine: a fresh working folder
// with the shipped dictionary, the fake registered as the serial engine, the link Opened
// and supervision running, prompts answered by a recorder.
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/myprogressbar.h"
#include "params/supervisionpause.h"
#include "tests/support/fakeengine.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

// A recorder that notes, at every file dialog, whether supervision was running.
class SupervisedPrompts : public PromptRecorder
{
public:
    QString getOpenFileName(QWidget *p, const QString &caption, const QString &dir, const QString &filter) override
    {
        supervisionAtDialog.append(supervisionRunning());
        return PromptRecorder::getOpenFileName(p, caption, dir, filter);
    }
    QString getSaveFileName(QWidget *p, const QString &caption, const QString &dir, const QString &filter) override
    {
        supervisionAtDialog.append(supervisionRunning());
        return PromptRecorder::getSaveFileName(p, caption, dir, filter);
    }
    static bool supervisionRunning()
    {
        Global *g = Global::instance();
        return g->m_connectTimer && g->m_connectTimer->isActive();
    }
    QList<bool> supervisionAtDialog;
};

class TransferFixture
{
public:
    TransferFixture()
    {
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        g->setSerialEngine(&engine);
        MySubject::instance();
        MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/sys/language"), QStringLiteral("1"));
        g->m_language = 1;
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListA = {0x604100, 0x606C00, 0x260100, 0x260200};
            g->m_pollListB = {0x100A00, 0x100900};
            g->m_writeQueue.clear();
        }
        g->m_pollIndexA = 1;
        g->m_protocolMode = NormalMode;
        g->m_connectionType = RS232;
        g->m_connectionState = Opened;
        // Supervision must not run into resends while a test waits: a long tick.
        Global::setSupervisionIntervalOverride(60000);
        g->startConnectCheck();
    }
    ~TransferFixture()
    {
        Global *g = Global::instance();
        g->stopConnectCheck();
        g->m_connectionState = Closed;
        g->setSerialEngine(nullptr);
        Global::setSupervisionIntervalOverride(0);
    }

    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The first n objects of the dictionary as object-list keys IIIISSLL.
    static QStringList dictionaryKeys(int n)
    {
        Global *g = Global::instance();
        QStringList keys;
        QList<uint> ods;
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            ods = g->m_odList;
        }
        for (int i = 0; keys.size() < n && !ods.isEmpty(); ++i) {
            const uint od = ods.at(i % ods.size());
            keys << g->getODText(od) + QStringLiteral("%1").arg(g->getODBitLength(od), 2, 16, QLatin1Char('0')).toUpper();
        }
        return keys;
    }
    // The pending write, taken out of the queue as the engine does; false when none.
    static bool takeWrite(uint *od, quint32 *value) { return Global::instance()->takeWrite(od, value); }
    static QList<uint> listA() { return Global::instance()->pollList(Global::ListA); }

    static QString cell(QStandardItemModel *m, int row, int col)
    {
        const QStandardItem *it = m->item(row, col);
        return it ? it->text() : QString();
    }

    SupervisedPrompts prompts;
    FakeEngine engine;

private:
    TestWorkDir m_dir;
};

template<typename W> QPushButton *button(W *w, const char *name) { return w->template findChild<QPushButton *>(name); }
template<typename W> QCheckBox *failOnlyBox(W *w) { return w->template findChild<QCheckBox *>("checkBoxFailOnly"); }
template<typename W> QLabel *resultLabel(W *w) { return w->template findChild<QLabel *>("labelResult"); }
