#pragma once
// What the scope window's tests against a fake engine share: a work folder with the shipped
// data and the English dictionary, the fake serial engine, and a shown window whose message
// boxes and file dialogs are all answered (a real one would wait for a click).
#include "core/apppaths.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "scope/scopewidget.h"
#include "tests/support/fakeengine.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>
#include <memory>

class ScopeWindowTest : public QObject
{
protected:
    std::unique_ptr<TestWorkDir> m_dir;
    FakeEngine m_engine;
    Global *g = nullptr;
    std::unique_ptr<ScopeWidget> w;
    std::unique_ptr<PromptRecorder> m_prompts;

    template<typename T> T *child(const QString &name) const
    {
        T *c = w->findChild<T *>(name);
        if (!c)
            qWarning() << "no child" << name;
        return c;
    }
    QCheckBox *check(int n) const { return child<QCheckBox>(QStringLiteral("checkBoxCH%1").arg(n)); }
    QComboBox *combo(int n) const { return child<QComboBox>(QStringLiteral("comboBoxScope_OD%1").arg(n)); }

    // Once per test case; false when the work folder or the dictionary (probed by an object
    // the tests use) is missing.
    bool setUpOnce(uint probeOd)
    {
        m_dir = std::make_unique<TestWorkDir>(true);
        if (!m_dir->isValid())
            return false;
        AppPaths::setProgramDirOverride(m_dir->path());
        Global::setLocaleNameOverride(QStringLiteral("en_US"));
        g = Global::instance();
        g->loadLanguageSetting();
        g->loadDatabase();
        g->setSerialEngine(&m_engine);
        MySubject::instance();
        return g->hasOD(probeOd);
    }
    void tearDownOnce()
    {
        w.reset();
        g->setSerialEngine(nullptr);
        AppPaths::setProgramDirOverride(QString());
        m_dir.reset();
    }
    // A serial link in the given state, normal mode, English.
    void resetLink(int connectionState)
    {
        g->m_connectionType = RS232;
        g->m_connectionState = connectionState;
        g->m_protocolMode = NormalMode;
        g->m_language = 1;
    }
    bool openWindow()
    {
        m_prompts = std::make_unique<PromptRecorder>();
        w = std::make_unique<ScopeWidget>();
        w->resize(1366, 700);
        w->show();
        return QTest::qWaitForWindowExposed(w.get());
    }
    void closeWindow()
    {
        w.reset();
        // The end of a capture starts the link supervision; the fake engine never answers it.
        g->stopConnectCheck();
        m_prompts.reset();
    }
};
