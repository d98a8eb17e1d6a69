#include "core/global.h"
#include "core/dataconvert.h"
#include "core/engineinterface.h"
#include "core/formula.h"
#include "core/myinifile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

std::unique_ptr<Global> &globalStorage()
{
    static std::unique_ptr<Global> s_instance;
    return s_instance;
}

QString &localeNameOverride()
{
    static QString name;
    return name;
}

std::atomic<int> s_supervisionIntervalOverride{0};
std::atomic<int> s_reReadDelayOverride{0};

const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kScopeIni = QStringLiteral("./sys/Oscilloscope.ini");

constexpr quint8 kReadCommand = 0x40;

} // namespace

// ---- creation -------------------------------------------------------------------------

Global *Global::instance()
{
    static QMutex s_mutex;
    std::unique_ptr<Global> &storage = globalStorage();
    if (!storage) {
        QMutexLocker locker(&s_mutex);
        if (!storage)
            storage.reset(new Global);
    }
    return storage.get();
}

Global::Global(QObject *parent) : QObject(parent)
{
    loadLanguageSetting();
    initAbortCodeNames();
    m_scopeODList = {0, 0, 0, 0};
    m_connectTimer = new QTimer;
    m_connectTimer->setInterval(supervisionIntervalMs());
    m_reReadTimer = new QTimer(this);
    m_reReadTimer->setSingleShot(true);
    connect(m_reReadTimer, &QTimer::timeout, this, &Global::readFirstOfListA);
    // Timers must not outlive the event loop machinery of the application.
    if (QCoreApplication::instance())
        qAddPostRoutine(&Global::stopTimersAtExit);
}

Global::~Global()
{
    delete m_connectTimer.data();
}

void Global::stopTimersAtExit()
{
    Global *g = globalStorage().get();
    if (!g)
        return;
    if (g->m_connectTimer)
        g->m_connectTimer->stop();
    g->m_reReadTimer->stop();
}

// ---- engines --------------------------------------------------------------------------

EngineInterface *Global::engineFor(int connectionType) const
{
    if (connectionType == RS232 || connectionType == RS485)
        return m_serialEngine.data();
    if (connectionType >= PeakCAN && connectionType <= ZlgCAN)
        return m_canEngine.data();
    return nullptr;
}

void Global::resetScopeBuffers()
{
    if (EngineInterface *engine = engineFor(m_connectionType.load()))
        engine->postResetScopeBuffers();
}

void Global::setSerialEngine(EngineInterface *engine)
{
    EngineInterface *previous = m_serialEngine.data();
    m_serialEngine = engine;
    if (previous != engine)
        emit sigEngineRegistered(engine, previous);
}

void Global::setCanEngine(EngineInterface *engine)
{
    EngineInterface *previous = m_canEngine.data();
    m_canEngine = engine;
    if (previous != engine)
        emit sigEngineRegistered(engine, previous);
}

// ---- write queue ----------------------------------------------------------------------

void Global::enqueueWrite(uint od, quint32 value)
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    for (int i = 0; i < m_writeQueue.size(); ++i) {
        if (m_writeQueue.at(i).first == od) {
            m_writeQueue.removeAt(i);
            break;
        }
    }
    m_writeQueue.append(qMakePair(od, value));
    m_lastWritten.insert(od, value);
    m_writeAskedAt.insert(od, m_repliesRelayed.load());
}

bool Global::takeWrite(uint *od, quint32 *value, const QList<uint> &held)
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    const auto entry = std::find_if(m_writeQueue.begin(), m_writeQueue.end(),
                                    [&held](const QPair<uint, quint32> &w) { return !held.contains(w.first); });
    if (entry == m_writeQueue.end())
        return false;
    ++m_writesOnTheWay[entry->first];
    if (od)
        *od = entry->first;
    if (value)
        *value = entry->second;
    m_writeQueue.erase(entry);
    return true;
}

void Global::beginLinkSession()
{
    QList<uint> dropped;
    {
        std::lock_guard<MySpinLock> guard(m_spinLock);
        ++m_linkSession;
        m_lastWritten.clear();
        m_writesOnTheWay.clear();
        m_writeAskedAt.clear();
        // A write typed for the last link's drive never goes to whatever drive this one
        // reaches.
        for (const auto &queued : qAsConst(m_writeQueue))
            dropped.append(queued.first);
        m_writeQueue.clear();
    }
    if (!dropped.isEmpty()) {
        qDebug() << "new link: queued writes dropped:" << dropped.size();
        emit sigWritesDropped(dropped);
    }
}

bool Global::toggleBase(uint od, quint32 *value) const
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    const auto written = m_lastWritten.constFind(od);
    if (written != m_lastWritten.constEnd()) {
        *value = written.value();
        return true;
    }
    const auto entry = m_odHash.constFind(od);
    if (entry == m_odHash.constEnd() || entry->valueSession != m_linkSession)
        return false;
    // A word reads back as unsigned or, for a signed type, negative decimal text.
    const QString text = entry->value.trimmed();
    bool ok = false;
    *value = text.toUInt(&ok, 10);
    if (!ok)
        *value = quint32(text.toInt(&ok, 10));
    return ok;
}

void Global::writeAnswered(uint od)
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    const auto onTheWay = m_writesOnTheWay.find(od);
    if (onTheWay != m_writesOnTheWay.end() && --onTheWay.value() <= 0)
        m_writesOnTheWay.erase(onTheWay);
    if (m_writesOnTheWay.contains(od))
        return;
    for (const auto &queued : qAsConst(m_writeQueue)) {
        if (queued.first == od)
            return;
    }
    m_lastWritten.remove(od);
    // Its answer followed every reply read before it: none is left to tell apart.
    m_writeAskedAt.remove(od);
}

bool Global::isPolled(uint od) const
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    return m_pollListA.contains(od) || m_pollListB.contains(od);
}

bool Global::readBeforeWriteAsked(uint od, quint64 relayed) const
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    const auto asked = m_writeAskedAt.constFind(od);
    return asked != m_writeAskedAt.constEnd() && relayed <= asked.value();
}

bool Global::writeQueued(uint od) const
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    return std::any_of(m_writeQueue.cbegin(), m_writeQueue.cend(),
                       [od](const QPair<uint, quint32> &w) { return w.first == od; });
}

bool Global::hasPendingWrite(const QList<uint> &held) const
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    return std::any_of(m_writeQueue.cbegin(), m_writeQueue.cend(),
                       [&held](const QPair<uint, quint32> &w) { return !held.contains(w.first); });
}

int Global::writeQueueSize() const
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    return m_writeQueue.size();
}

QList<QPair<uint, quint32>> Global::pendingWrites() const
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    return m_writeQueue;
}

// ---- write path -----------------------------------------------------------------------

bool Global::dataTypeRange(const QString &dataType, qint64 *min, qint64 *max, int *bits)
{
    struct Range
    {
        const char *type;
        qint64 min, max;
        int bits;
    };
    static const Range ranges[] = {
        {"Unsigned8", 0, 0xFF, 8},
        {"Unsigned16", 0, 0xFFFF, 16},
        {"Unsigned32", 0, 0xFFFFFFFFll, 32},
        {"Integer8", -0x80, 0x7F, 8},
        {"Integer16", -0x8000, 0x7FFF, 16},
        {"Integer32", -0x80000000ll, 0x7FFFFFFF, 32},
    };
    for (const Range &r : ranges) {
        if (dataType == QLatin1String(r.type)) {
            if (min)
                *min = r.min;
            if (max)
                *max = r.max;
            if (bits)
                *bits = r.bits;
            return true;
        }
    }
    return false;
}

bool Global::convertWriteText(uint od, uint unitOd, const QString &strData, const QString &strUnit, quint32 *value,
                              QString *reason) const
{
    const QString odText = getODText(od).isEmpty() ? QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper()
                                                   : getODText(od);
    const QString name = getODName(od);
    const QString object = name.isEmpty() ? odText : QStringLiteral("%1 (%2)").arg(name, odText);
    qint64 min = 0, max = 0;
    int bits = 0;
    if (getODSdoCommand(od) == 0 || !dataTypeRange(getODDataType(od), &min, &max, &bits)) {
        *reason = tr("%1 cannot be written.").arg(object);
        return false;
    }
    // The words for a value outside the object's range, the bounds given in the unit the
    // value was typed in.
    auto outOfRange = [&](const QString &low, const QString &high) {
        *reason = tr("%1: %2 %3 is out of range. The object takes %4 to %5 %3.")
                      .arg(object, strData.trimmed(), strUnit, low, high)
                      .simplified();
        return false;
    };
    auto rawRange = [&] { return outOfRange(QString::number(min), QString::number(max)); };

    if (strUnit == QLatin1String("ASCII")) {
        quint32 packed = 0;
        for (int i = 0; i < strData.size(); ++i) {
            if (strData.at(i).unicode() > 0xFF) {
                *reason = tr("%1: \"%2\" holds a character that cannot be sent.").arg(object, strData);
                return false;
            }
        }
        if (strData.size() > bits / 8) {
            *reason = tr("%1: \"%2\" is longer than the %3 characters the object takes.")
                          .arg(object, strData, QString::number(bits / 8));
            return false;
        }
        for (int i = 0; i < strData.size(); ++i)
            packed |= quint32(strData.at(i).unicode()) << (8 * i);
        *value = packed;
        return true;
    }

    const quint64 widthMax = bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    if (strUnit == QLatin1String("HEX")) {
        // The rules of DataConvert::hexToUInt, but a text that does not read is refused,
        // and the value must fit the object's width.
        QString text = strData;
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            text.remove(0, 2);
        text.remove(QLatin1Char(' '));
        text = text.trimmed();
        // Nothing typed is 0; a prefix or blanks without a digit are not a number.
        if (strData.isEmpty()) {
            *value = 0;
            return true;
        }
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9a-fA-F]+$"));
        if (!hexDigits.match(text).hasMatch()) {
            *reason = tr("%1: \"%2\" is not a hexadecimal number.").arg(object, strData);
            return false;
        }
        while (text.size() > 1 && text.at(0) == QLatin1Char('0'))
            text.remove(0, 1);
        bool ok = false;
        const quint64 v = text.toULongLong(&ok, 16);
        if (!ok || text.size() > 16 || v > widthMax) {
            const int digits = bits / 4;
            return outOfRange(QStringLiteral("0").repeated(digits),
                              QString::number(widthMax, 16).toUpper().rightJustified(digits, QLatin1Char('0')));
        }
        *value = quint32(v);
        return true;
    }

    // DEC and formula units read the text without the blanks around it (a pasted tab), as
    // the range check and the formula take it; blanks alone are no number. Leading zeros
    // are dropped ("007" -> "7", "0.5" -> ".5").
    QString text = strData.trimmed();
    if (text.isEmpty() && !strData.isEmpty()) {
        *reason = strUnit == QLatin1String("DEC") ? tr("%1: \"%2\" is not a whole number.").arg(object, strData)
                                                  : tr("%1: \"%2\" is not a number.").arg(object, strData);
        return false;
    }
    int zeros = 0;
    while (zeros < text.size() && text.at(zeros) == QLatin1Char('0'))
        ++zeros;
    text.remove(0, zeros);

    if (strUnit == QLatin1String("DEC")) {
        if (text.isEmpty()) {
            *value = 0;
            return true;
        }
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        if (!wholeNumber.match(text).hasMatch()) {
            *reason = tr("%1: \"%2\" is not a whole number.").arg(object, strData);
            return false;
        }
        bool ok = false;
        const qint64 v = text.toLongLong(&ok, 10);
        // A number beyond 64 bits does not read: it is out of range as well.
        if (!ok || v < min || v > max)
            return rawRange();
        *value = quint32(v);
        return true;
    }

    // A value typed in a unit is a number. Any other text would run as a script
    // ("x=5" or a loop that never ends), so it is refused before evaluation.
    if (!text.isEmpty()) {
        bool isNumber = false;
        const double typed = text.toDouble(&isNumber);
        if (!isNumber || !std::isfinite(typed)) {
            *reason = tr("%1: \"%2\" is not a number.").arg(object, strData);
            return false;
        }
    }

    const QString writeKey = strUnit + QStringLiteral(" DEC");
    const QString key = getODFormulaKeys(unitOd).contains(writeKey) ? writeKey : strUnit;
    const QString result = Formula::evaluate(unitOd, key, text);
    bool ok = false;
    const double d = result.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        qDebug().noquote() << "formula result" << result;
        *reason = tr("%1: %2 %3 cannot be converted to the object's value.").arg(object, strData.trimmed(), strUnit);
        return false;
    }
    // Halves round upward: 2.5 -> 3, -2.5 -> -2, -2.6 -> -3.
    const double rounded = std::floor(d + 0.5);
    if (rounded < double(min) || rounded > double(max)) {
        // The range in the unit typed; a formula that does not give numbers for the
        // bounds leaves them in the drive's own units.
        const QString low = Formula::toDisplay(unitOd, strUnit, QString::number(min));
        const QString high = Formula::toDisplay(unitOd, strUnit, QString::number(max));
        bool lowOk = false, highOk = false;
        const double lowValue = low.toDouble(&lowOk);
        const double highValue = high.toDouble(&highOk);
        if (!lowOk || !highOk) {
            *reason = tr("%1: %2 %3 is out of range. The object takes %4 to %5 in its own units.")
                          .arg(object, strData.trimmed(), strUnit, QString::number(min), QString::number(max));
            return false;
        }
        // A formula with a negative factor turns the bounds round.
        return lowValue <= highValue ? outOfRange(low, high) : outOfRange(high, low);
    }
    *value = quint32(qint64(rounded));
    return true;
}

QString Global::writeRefusal(uint od, const QString &strData, const QString &strUnit) const
{
    quint32 value = 0;
    QString reason;
    return convertWriteText(od, od, strData, strUnit, &value, &reason) ? QString() : reason;
}

bool Global::writeValue(uint od, const QString &strData, const QString &strUnit, quint32 *value) const
{
    QString reason;
    return convertWriteText(od, od, strData, strUnit, value, &reason);
}

QString Global::noLinkRefusal()
{
    return tr("No link to the drive is open: nothing was written.");
}

bool Global::insertWriteOD(uint od, QString strData, QString strUnit, QString *refusal)
{
    return insertWriteODInUnitsOf(od, od, strData, strUnit, refusal);
}

bool Global::insertWriteODInUnitsOf(uint od, uint unitOd, const QString &strData, const QString &strUnit,
                                    QString *refusal)
{
    if (refusal)
        refusal->clear();
    if (m_connectionState.load() != Opened) {
        if (refusal)
            *refusal = noLinkRefusal();
        return false;
    }
    quint32 value = 0;
    QString reason;
    if (!convertWriteText(od, unitOd, strData, strUnit, &value, &reason)) {
        qDebug().noquote() << "write refused:" << reason;
        if (refusal)
            *refusal = reason;
        return false;
    }
    enqueueWrite(od, value);
    return true;
}

// ---- kick-offs of reading -------------------------------------------------------------

void Global::readFirstOfListA()
{
    uint first = 0;
    {
        std::lock_guard<MySpinLock> guard(m_spinLock);
        if (m_pollListA.isEmpty())
            return;
        first = m_pollListA.first();
    }
    if (EngineInterface *engine = engineFor(m_connectionType.load())) {
        engine->postSelectListA();
        engine->postWrite(first, kReadCommand, 0);
    }
}

void Global::updateFormulaODValue()
{
    m_versionChecked = false;
    m_protocolMode = FormulaMode;
    const quint32 start = ++m_formulaStart;

    bool haveInput = false;
    {
        std::lock_guard<MySpinLock> guard(m_spinLock);
        haveInput = !m_formulaODList.isEmpty();
    }
    if (haveInput) {
        // The engine resets the input position and reads the first input in one step: the
        // answer of an earlier start's read may be taken until then.
        if (EngineInterface *engine = engineFor(m_connectionType.load()))
            engine->postReadFormulaInputs(start);
    } else {
        // No formula inputs: normal polling from the head of list A at once.
        m_pollIndexA = 0;
        m_pollIndexB = 0;
        m_protocolMode = NormalMode;
        readFirstOfListA();
    }
    startConnectCheck();
}

void Global::reRead()
{
    // A start of the formula inputs still on its way to the engine reads nothing.
    ++m_formulaStart;
    m_formulaIndex = 0;
    m_pollIndexA = 0;
    m_pollIndexB = 0;
    m_protocolMode = NormalMode;
    m_reReadTimer->start(reReadDelayMs());
}

void Global::resend()
{
    if (m_protocolMode.load() == DownloadMode)
        return;
    const int type = m_connectionType.load();
    EngineInterface *engine = (type == RS232 || type == RS485) ? m_serialEngine.data() : m_canEngine.data();
    if (engine)
        engine->postResend();
}

// ---- supervision ----------------------------------------------------------------------

void Global::setSupervisionIntervalOverride(int ms)
{
    s_supervisionIntervalOverride = ms;
    if (Global *g = globalStorage().get()) {
        if (g->m_connectTimer)
            g->m_connectTimer->setInterval(supervisionIntervalMs());
    }
}

void Global::setReReadDelayOverride(int ms) { s_reReadDelayOverride = ms; }

int Global::supervisionIntervalMs()
{
    const int ms = s_supervisionIntervalOverride.load();
    return ms > 0 ? ms : kSupervisionIntervalMs;
}

int Global::reReadDelayMs()
{
    const int ms = s_reReadDelayOverride.load();
    return ms > 0 ? ms : kReReadDelayMs;
}

void Global::startConnectCheck()
{
    // A firmware download runs under its own watchdog, and its end starts supervision
    // (updateFormulaODValue): a page ending its hold meanwhile (a file dialog closed)
    // must not have the download's frames repeated to a drive that is programming.
    // A page holding it (a reboot's silence, a file dialog) starts it when it lets go:
    // a capture's end or a dictionary switch meanwhile must not start it early.
    if (m_connectionState.load() != Opened || m_protocolMode.load() == DownloadMode || m_supervisionHolds.load() > 0
        || !m_connectTimer || m_connectTimer->isActive())
        return;
    connect(m_connectTimer.data(), &QTimer::timeout, this, &Global::checkConnection, Qt::UniqueConnection);
    m_connectTimer->start(supervisionIntervalMs());
}

void Global::holdSupervision()
{
    ++m_supervisionHolds;
    stopConnectCheck();
}

bool Global::releaseSupervision()
{
    int holds = m_supervisionHolds.load();
    if (holds > 0)
        holds = --m_supervisionHolds;
    if (holds > 0)
        return false;
    startConnectCheck();
    return true;
}

void Global::stopConnectCheck()
{
    m_resendCount = 0;
    if (m_connectTimer && m_connectTimer->isActive()) {
        disconnect(m_connectTimer.data(), &QTimer::timeout, this, &Global::checkConnection);
        m_connectTimer->stop();
    }
}

void Global::checkConnection()
{
    // The flags are atomic and the resend only posts to the engine, so the tick needs
    // no lock; the signal is emitted last, with nothing held.
    bool disconnected = false;
    if (!m_connectTimer || !m_connectTimer->isActive()) {
        m_resendCount = 0;
        m_replySeen = true;
    } else if (m_replySeen.exchange(false)) {
        m_resendCount = 0;
        m_connectionState = Opened;
    } else if (m_resendCount.load() >= kMaxResends) {
        qDebug() << "did not receive data after resend 5 times!";
        m_connectionState = Offline;
        // Whatever answers when the link is back may be another drive.
        m_versionChecked = false;
        stopConnectCheck();
        m_resendCount = 0;
        disconnected = true;
    } else {
        // A silent tick is a slow or lost answer of the same drive, which the repeat
        // usually brings: what the windows take from it stays current.
        const int count = ++m_resendCount;
        qDebug().noquote() << QStringLiteral("resend %1 times!").arg(count);
        resend();
    }
    if (disconnected)
        emit sigDisconnected();
}

QString Global::connectionStateText() const
{
    switch (m_connectionState.load()) {
    case Opened:
        return tr("<font color='green'> Opened </font>");
    case Closed:
        return tr("<font color='gray'> Closed </font>");
    case Offline:
        return tr("<font color='red'> Offline </font>");
    default:
        return tr("<font color='red'> Error </font>");
    }
}

// ---- abort codes, language and settings texts ---------------------------------------

void Global::initAbortCodeNames()
{
    static const struct {
        uint code;
        const char *name;
    } names[] = {
        {0x05040001, "Invalid_Command"},      {0x06010001, "Write_Only"},
        {0x06010002, "Read_Only"},            {0x06020000, "Invalid_Index"},
        {0x06040041, "Cannot_Mapped"},        {0x06060000, "Fail_Device_Hardware"},
        {0x06070010, "Wrong_Data_Length"},    {0x06070012, "Too_High_Length"},
        {0x06070013, "Too_Low_Length"},       {0x06090011, "Invalid_SubIndex"},
        {0x06090030, "Invalid_Value"},        {0x06090031, "Too_High_Value"},
        {0x06090032, "Too_Low_Value"},        {0x08000000, "General_Error"},
        {0x08000021, "Fail_Device_Control"},  {0x08000022, "Fail_Device_State"},
        {0x08000023, "No_Object_Dictionary"},
        // Reads this program ends itself: no answer in time, a text that differs at each read.
        {0x05040000, "Timeout"},              {0x05030000, "Toggle_Bit_Error"},
        {0x08000020, "Transfer_Error"},
    };
    for (const auto &entry : names)
        m_abortCodeNames.insert(entry.code, QString::fromLatin1(entry.name));
}

QString Global::abortCodeName(uint code) const
{
    // A code without a name is shown with the code, so the user can look it up.
    const auto named = m_abortCodeNames.constFind(code);
    if (named != m_abortCodeNames.constEnd())
        return named.value();
    return QStringLiteral("Unknown_Error (0x%1)")
        .arg(QString::number(code, 16).toUpper().rightJustified(8, QLatin1Char('0')));
}

void Global::setLocaleNameOverride(const QString &name) { localeNameOverride() = name; }

void Global::loadLanguageSetting()
{
    m_localeName = localeNameOverride().isEmpty() ? QLocale::system().name() : localeNameOverride();
    bool ok = false;
    const int stored = MyIniFile::readValue(kSysIni, QStringLiteral("/sys/language")).toInt(&ok, 10);
    const int setting = ok ? stored : 0;
    if (m_localeName != QLatin1String("zh_CN")) {
        MyIniFile::writeValue(kSysIni, QStringLiteral("/sys/language"), QStringLiteral("1"));
        m_language = 1;
    } else if (setting == 1 || setting == 0) {
        m_language = setting;
    }
}

void Global::loadPosActualOD()
{
    const int count = MyIniFile::childKeyCount(kScopeIni, QStringLiteral("channel"));
    for (int i = 1; i <= count; ++i) {
        const uint od = DataConvert::hexToUInt(MyIniFile::readValue(kScopeIni, QStringLiteral("channel/%1").arg(i)));
        if (od == 0x606300 || od == 0x606400) {
            m_posActualOD = od;
            return;
        }
    }
}

void Global::loadDigitIOSettings()
{
    const QString path = m_language.load() == 0 ? QStringLiteral("./sys/DigitIOSettings_CN.ini")
                                                 : QStringLiteral("./sys/DigitIOSettings_EN.ini");
    m_digitInHash.clear();
    m_digitInList.clear();
    m_digitOutHash.clear();
    m_digitOutList.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool outputs = false;
    QString line;
    while (in.readLineInto(&line)) {
        if (line == QLatin1String("[DigitIN]"))
            continue;
        if (line == QLatin1String("[DigitOUT]")) {
            outputs = true;
            continue;
        }
        const int slash = line.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue; // blank lines and lines without a code
        const QString name = line.left(slash);
        const int nextSlash = line.indexOf(QLatin1Char('/'), slash + 1);
        const int code = DataConvert::hexToInt(line.mid(slash + 1, nextSlash < 0 ? -1 : nextSlash - slash - 1));
        if (outputs) {
            m_digitOutHash.insert(name, code);
            m_digitOutList.append(name);
        } else {
            m_digitInHash.insert(name, code);
            m_digitInList.append(name);
        }
    }
}
