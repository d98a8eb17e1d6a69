#pragma once
// A working folder with the shipped dictionary, function tables the test writes itself,
// the link marked open (writes are queued, nothing sends them) and an empty write queue.
#include "core/global.h"
#include "core/mysubject.h"
#include "tests/support/testworkdir.h"

#include <QFile>
#include <QPair>
#include <QTextStream>

#include <memory>

namespace DioTest {

// P 0x0001, Q 0x0004, R 0x0002, X 0xA001, Y 0xA002, Z 0xB001: the worked example.
inline QString exampleTable()
{
    return QStringLiteral("[DigitIN]\nP/0001\nQ/0004\nR/0002\nX/A001\nY/A002\nZ/B001\n"
                          "[DigitOUT]\nP/0001\nQ/0004\nR/0002\nX/A001\nY/A002\nZ/B001\n");
}

// Writes ./sys/DigitIOSettings_<EN|CN>.ini and reloads Global's tables in that language.
inline bool writeTables(const QString &english, const QString &chinese = QString())
{
    for (const auto &file : {qMakePair(QStringLiteral("./sys/DigitIOSettings_EN.ini"), english),
                             qMakePair(QStringLiteral("./sys/DigitIOSettings_CN.ini"),
                                       chinese.isEmpty() ? english : chinese)}) {
        QFile out(file.first);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return false;
        QTextStream stream(&out);
        stream.setCodec("UTF-8");
        stream << file.second;
    }
    Global::instance()->loadDigitIOSettings();
    return true;
}

inline void clearWrites()
{
    uint od = 0;
    quint32 value = 0;
    while (Global::instance()->takeWrite(&od, &value)) {
    }
}

// The writes queued, as (od, value in upper-case hexadecimal).
inline QList<QPair<uint, QString>> writes()
{
    QList<QPair<uint, QString>> out;
    for (const auto &w : Global::instance()->pendingWrites())
        out.append(qMakePair(w.first, QString::number(w.second, 16).toUpper()));
    return out;
}

class Fixture
{
public:
    Fixture() : m_dir(new TestWorkDir)
    {
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        g->m_language = 1;
        g->m_connectionState = Opened;
        g->m_versionChecked = true;
        MySubject::instance();
        clearWrites();
    }
    ~Fixture()
    {
        Global *g = Global::instance();
        clearWrites();
        g->m_connectionState = Closed;
        g->m_versionChecked = false;
    }
    bool isValid() const { return m_dir->isValid() && Global::instance()->hasOD(0x201001); }

private:
    std::unique_ptr<TestWorkDir> m_dir;
};

} // namespace DioTest
