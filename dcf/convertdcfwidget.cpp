/*
 * Lets the user pick an object list and an output folder, then writes a DCF file from them. The
 * paths are kept in an ini file: loadSettings fills the line edits from it, and each select slot
 * writes its new choice back. The convert slot checks the inputs and fixes the output name in
 * m_filePath, which convertCdoToDcf then uses as it reads, parses and writes.
 */
#include "dcf/convertdcfwidget.h"
#include "ui_convertdcfwidget.h"

#include "core/apppaths.h"
#include "core/myinifile.h"
#include "core/prompt.h"
#include "dcf/dcfobjects.h"
#include "dcf/dcfwriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

namespace {
const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kCdoPathKey = QStringLiteral("/DCF/cdoFilePath");
const QString kDcfFolderKey = QStringLiteral("/DCF/dcfFolderDir");
const QString kHeaderKey = QStringLiteral("/DCF/headerFilePath");
// 16 MiB, that is 16777216 bytes; a list of exactly this size is still accepted.
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;
} // namespace

ConvertDCFWidget::ConvertDCFWidget(QWidget *parent) : QWidget(parent), ui(new Ui::ConvertDCFWidget)
{
    // Creates the line edits loadSettings fills, so it comes first. It also connects the
    // on_..._clicked slots by name: renaming a button or its slot breaks the link without a
    // compile error.
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/Pictures/rezadidiv.ico")));
    loadSettings();
}

ConvertDCFWidget::~ConvertDCFWidget()
{
    // The Ui object is no QObject and has no parent to delete it; the widgets it points to are
    // children of this one.
    delete ui;
}

void ConvertDCFWidget::loadSettings()
{
    ui->lineEditCDO_File->setText(MyIniFile::readValue(kSysIni, kCdoPathKey));
    ui->lineEditHeaderFile->setText(MyIniFile::readValue(kSysIni, kHeaderKey));
    ui->lineEditDCF_Folder->setText(MyIniFile::readValue(kSysIni, kDcfFolderKey));
}

void ConvertDCFWidget::on_pushButtonSelectHeaderFile_clicked()
{
    const QString path = Prompt::getOpenFileName(this, tr("Select Header File"),
                                                 AppPaths::dialogStart(ui->lineEditHeaderFile->text()), tr("Header Files(*.txt)"));
    // An empty path means the dialog was cancelled: the shown path and the stored one stay as they
    // were.
    if (path.isEmpty())
        return;
    ui->lineEditHeaderFile->setText(path);
    MyIniFile::writeValue(kSysIni, kHeaderKey, path);
}

void ConvertDCFWidget::on_pushButtonSelectCDO_File_clicked()
{
    const QString path = Prompt::getOpenFileName(this, tr("Select CDO File"), AppPaths::dialogStart(ui->lineEditCDO_File->text()),
                                                 tr("cdo(*.cdo)"));
    if (path.isEmpty())
        return;
    ui->lineEditCDO_File->setText(path);
    MyIniFile::writeValue(kSysIni, kCdoPathKey, path);
    // The list's own folder is only a first suggestion; an output folder already chosen is kept.
    if (ui->lineEditDCF_Folder->text().isEmpty()) {
        const QString folder = QFileInfo(path).absolutePath();
        ui->lineEditDCF_Folder->setText(folder);
        MyIniFile::writeValue(kSysIni, kDcfFolderKey, folder);
    }
}

void ConvertDCFWidget::on_pushButtonSelectDCF_Folder_clicked()
{
    const QString folder =
        Prompt::getExistingDirectory(this, tr("Select DCF Folder"), AppPaths::dialogStart(ui->lineEditDCF_Folder->text()));
    if (folder.isEmpty())
        return;
    ui->lineEditDCF_Folder->setText(folder);
    MyIniFile::writeValue(kSysIni, kDcfFolderKey, folder);
}

void ConvertDCFWidget::on_pushButtonConvert_clicked()
{
    const QString cdo = ui->lineEditCDO_File->text();
    const QString folder = ui->lineEditDCF_Folder->text();
    QString problem;
    // The first check that fails gives the message, so the user is told of one problem at a time,
    // the list before the folder.
    if (cdo.isEmpty())
        problem = tr("Please select the CDO file!");
    else if (!QFileInfo::exists(cdo))
        problem = tr("The CDO file is not exist!");
    else if (folder.isEmpty())
        problem = tr("Please select the DCF folder!");
    else if (!QDir(folder).exists())
        problem = tr("The DCF Output folder is not exist!");
    if (!problem.isEmpty()) {
        Prompt::warning(this, tr("Warning"), problem);
        return;
    }
    // Only the part before the first dot is kept: "axis.v2.cdo" converted at 14:05:09 gives
    // "axis-14-05-09.DCF". The time is written with hyphens because Windows allows no colon in a
    // file name.
    const QString base = QFileInfo(cdo).fileName().section(QLatin1Char('.'), 0, 0);
    m_filePath = QDir(folder).filePath(base + QLatin1Char('-') + DcfWriter::now().toString(QStringLiteral("hh-mm-ss"))
                                       + QStringLiteral(".DCF"));
    qDebug() << "DCF file:" << m_filePath;
    convertCdoToDcf();
}

// Each failure shows its own warning before returning false, so the caller has nothing to report.
bool ConvertDCFWidget::convertCdoToDcf()
{
    const QString cdo = ui->lineEditCDO_File->text();
    QFile file(cdo);
    // The size is checked before readAll, which would load the whole file into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxListBytes) {
        qDebug() << "Error opening cdo file!";
        Prompt::warning(this, tr("Warning"), tr("Cannot read the CDO file!"));
        return false;
    }
    DcfObjectSet set;
    QString message;
    if (!DcfObjects::parse(file.readAll(), &set, &message, false)) {
        Prompt::warning(this, tr("Warning"), message);
        return false;
    }
    const QDateTime now = DcfWriter::now();
    qDebug() << "conversion at" << now.toString(QStringLiteral("hh:mm:ss"));
    const QList<IniGroup> groups = DcfWriter::converterFile(set, cdo, QFileInfo(m_filePath).fileName(), now);
    QString error;
    if (!DcfWriter::write(m_filePath, groups, &error)) {
        Prompt::warning(this, tr("Error"), tr("Failed to write the DCF file %1.").arg(m_filePath) + QLatin1Char('\n') + error);
        return false;
    }
    Prompt::information(nullptr, QStringLiteral("Convert Success!"), QStringLiteral("File path: ") + m_filePath);
    return true;
}
