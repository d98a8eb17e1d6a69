#include "params/changedatwidget.h"
#include "ui_changedatwidget.h"

#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/prompt.h"
#include "mainwindow/widgetsingleton.h"
#include "params/supervisionpause.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QSet>

#include <mutex>

namespace {

const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kListKey = QStringLiteral("/sys/strDatFileList");
const QString kDirKey = QStringLiteral("/sys/datFileDir");
const QLatin1Char kSeparator(',');
const int kMinFileBoxWidth = 300;
const int kMaxFileBoxWidth = 900;

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

} // namespace

ChangeDatWidget *ChangeDatWidget::instance()
{
    static QPointer<ChangeDatWidget> s_instance;
    static QMutex s_mutex;
    return WidgetSingleton::instance(s_instance, s_mutex);
}

ChangeDatWidget::ChangeDatWidget(QWidget *parent) : QWidget(parent), ui(new Ui_ChangeDatWidget)
{
    ui->setupUi(this);
    updateDatList();
}

ChangeDatWidget::~ChangeDatWidget() = default;

void ChangeDatWidget::showEvent(QShowEvent *event)
{
    updateDatList();
    QWidget::showEvent(event);
}

void ChangeDatWidget::changeLanguage()
{
    ui->retranslateUi(this);
    // The note may need more room in the other language: the window grows to show it.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->resize(frame->size().expandedTo(frame->sizeHint()));
}

void ChangeDatWidget::changeDat(QString strDatFilePath)
{
    if (ui->comboBoxFile->currentText() != strDatFilePath)
        updateDatList();
}

void ChangeDatWidget::updateDatList()
{
    QStringList list;
    QSet<QString> listed;
    auto offer = [&list, &listed](const QString &path) {
        if (listed.contains(path))
            return;
        listed.insert(path);
        list.append(path);
    };

    // The stored list without the files that are gone, then this run's unstored files.
    const QString stored = MyIniFile::readValue(kSysIni, kListKey);
    for (const QString &path : stored.split(kSeparator, Qt::SkipEmptyParts)) {
        if (isFile(path))
            offer(path);
    }
    for (const QString &path : qAsConst(m_unstoredFiles)) {
        if (isFile(path))
            offer(path);
    }

    // Every dictionary in the program folder and its subfolders (links not followed).
    const QString programDir = AppPaths::programDir();
    QDirIterator it(programDir, {QStringLiteral("*.dat3")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        offer(it.next());

    // The file in use, relative paths taken from the program folder.
    QString inUse;
    {
        Global *g = Global::instance();
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        inUse = g->m_datFilePath;
    }
    if (QFileInfo(inUse).isRelative())
        inUse = programDir + QLatin1Char('/') + inUse;
    inUse = QDir::cleanPath(inUse);
    if (isFile(inUse))
        offer(inUse);

    m_datFileList = list;
    storeDatList();
    const QSignalBlocker blocker(ui->comboBoxFile);
    ui->comboBoxFile->clear();
    ui->comboBoxFile->addItems(m_datFileList);
    ui->comboBoxFile->setCurrentIndex(qMax(0, m_datFileList.indexOf(inUse)));
    // Wide enough for the paths (file names stand at their end), within reason.
    int widest = 0;
    for (const QString &path : qAsConst(m_datFileList))
        widest = qMax(widest, ui->comboBoxFile->fontMetrics().horizontalAdvance(path));
    ui->comboBoxFile->setMinimumWidth(qBound(kMinFileBoxWidth, widest + 40, kMaxFileBoxWidth));
}

void ChangeDatWidget::storeDatList()
{
    QStringList storable;
    for (const QString &path : qAsConst(m_datFileList)) {
        if (!path.contains(kSeparator))
            storable.append(path);
    }
    const QString value = storable.join(kSeparator);
    if (value != MyIniFile::readValue(kSysIni, kListKey))
        MyIniFile::writeValue(kSysIni, kListKey, value);
}

void ChangeDatWidget::on_pushButtonAddFile_clicked()
{
    // A silent link while the dialog is open is not a lost link; supervision resumes
    // after it once no other pause is left.
    const SupervisionPause::Hold hold;
    const QString dir = AppPaths::dialogStart(MyIniFile::readValue(kSysIni, kDirKey));
    const QString path = Prompt::getOpenFileName(this, tr("Select File"), dir, tr("Dat3 File(*.dat3)"));
    if (!path.isEmpty() && isFile(path)) {
        if (!m_datFileList.contains(path)) {
            m_datFileList.append(path);
            if (path.contains(kSeparator) && !m_unstoredFiles.contains(path))
                m_unstoredFiles.append(path);
            storeDatList();
            ui->comboBoxFile->addItem(path);
        }
        ui->comboBoxFile->setCurrentIndex(ui->comboBoxFile->findText(path));
        MyIniFile::writeValue(kSysIni, kDirKey, QFileInfo(path).absolutePath());
    }
}

void ChangeDatWidget::on_pushButtonOK_clicked()
{
    const QString path = ui->comboBoxFile->currentText();
    if (path.isEmpty() || !isFile(path)) {
        updateDatList();
        Prompt::warning(this, tr("Warning"), tr("The selected file does not exist."), QMessageBox::Ok);
        return;
    }
    // Only a file the program can load: the flag stays clear and everything stays as it was.
    if (!Global::isDictionaryFile(path)) {
        Prompt::warning(this, tr("Warning"), tr("The selected file is not a valid dictionary file."),
                        QMessageBox::Ok);
        return;
    }
    // From now on the program no longer picks the dictionary by the drive's version.
    Global::instance()->m_datChosenByUser = true;
    emit sigChangeDat(path);
}
