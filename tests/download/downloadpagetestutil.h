#pragma once
// Shared pieces of the download page tests: firmware files on disk, the page's widgets by
// their form names, and what the engine holds.
#include "comm/protocolengine.h"
#include "download/downloadpage.h"
#include "mainwindow/mylineedit.h"

#include <QFile>
#include <QLCDNumber>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

namespace DownloadPageTest {

// The header of the test files: kind "vt100", CRC field "a1b2c3d4", version "V3_0_0".
inline QByteArray header() { return QByteArrayLiteral("VT100 is vt100 firmware.a1b2c3d4.V3_0_0\n"); }

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A firmware file of header() and an image line of size bytes (capitals and digits).
inline QByteArray firmwareText(int size)
{
    QByteArray image(size, 'A');
    for (int i = 0; i < size; ++i)
        image[i] = "0123456789ABCDEF"[(i * 7 + i / 16) % 16];
    return header() + image + '\n';
}

inline QPushButton *downloadButton(QWidget *page)
{
    return page->findChild<QPushButton *>(QStringLiteral("pushButtonDownLoad"));
}
inline QPushButton *loadButton(QWidget *page)
{
    return page->findChild<QPushButton *>(QStringLiteral("pushButtonLoadFile"));
}
inline QTextEdit *log(QWidget *page) { return page->findChild<QTextEdit *>(QStringLiteral("textEditInfo")); }
inline QTextEdit *pathBox(QWidget *page) { return page->findChild<QTextEdit *>(QStringLiteral("textEditFilePath")); }
inline QProgressBar *bar(QWidget *page) { return page->findChild<QProgressBar *>(QStringLiteral("progressBar")); }
inline QLCDNumber *lcd(QWidget *page) { return page->findChild<QLCDNumber *>(QStringLiteral("lcdNumber")); }
inline MyLineEdit *crcBox(QWidget *page)
{
    return page->findChild<MyLineEdit *>(QStringLiteral("lineEditCurrentFirmwareCRC"));
}
inline MyLineEdit *versionBox(QWidget *page)
{
    return page->findChild<MyLineEdit *>(QStringLiteral("lineEditSoftWareVersion"));
}

inline bool barIsRed(QWidget *page) { return bar(page)->styleSheet().contains(QLatin1String("237, 14, 12")); }

inline QByteArray engineImage(ProtocolEngine *e)
{
    QByteArray image;
    e->runOnEngineThread([&] { image = e->m_firmwareImage; });
    return image;
}
inline QString engineKind(ProtocolEngine *e)
{
    QString kind;
    e->runOnEngineThread([&] { kind = e->m_firmwareKind; });
    return kind;
}

} // namespace DownloadPageTest
