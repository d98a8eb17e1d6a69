#pragma once
// Shared pieces of the update tests: a desktop recorder that also counts quits, zips
// made with QuaZip, and the folder tree of a directory for before/after comparisons.
#include "core/desktop.h"
#include "tests/support/httpserver.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUrl>

class UpdateDesktopRecorder : public Desktop::Backend
{
public:
    UpdateDesktopRecorder() { Desktop::setBackend(this); }
    ~UpdateDesktopRecorder() override { Desktop::setBackend(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    bool startDetached(const QString &program, const QStringList &arguments, const QString &dir) override
    {
        programs.append(QStringList{program} + arguments);
        folders.append(dir);
        return startResult;
    }
    void quitApplication() override { ++quits; }

    QList<QUrl> urls;
    QList<QStringList> programs;
    QStringList folders;
    bool startResult = true;
    int quits = 0;
};

struct ZipEntry
{
    QString name;
    QByteArray data;
    enum Kind { File, Folder, Symlink } kind = File;
};

inline bool makeZip(const QString &path, const QList<ZipEntry> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry &e : entries) {
        QuaZipNewInfo info(e.name);
        if (e.kind == ZipEntry::Symlink)
            info.externalAttr = quint32(0120777) << 16;
        else if (e.kind == ZipEntry::Folder)
            info.externalAttr = (quint32(040755) << 16) | 0x10;
        else
            info.externalAttr = quint32(0100644) << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info))
            return false;
        if (!e.data.isEmpty() && file.write(e.data) != e.data.size())
            return false;
        file.close();
        if (file.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

// Every file and folder below dir with the file contents: equal maps mean an unchanged tree.
inline QMap<QString, QByteArray> treeOf(const QString &dir)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(dir).relativeFilePath(path);
        QFile f(path);
        if (it.fileInfo().isDir())
            tree.insert(rel + QLatin1Char('/'), QByteArray());
        else if (f.open(QIODevice::ReadOnly))
            tree.insert(rel, f.readAll());
    }
    return tree;
}

// A chain of redirects on server: /r0 sends to /r1 and so on up to /r<hops>, which the
// caller answers.
inline void serveRedirects(HttpServer &server, int hops)
{
    for (int i = 0; i < hops; ++i) {
        HttpServer::Response r;
        r.status = 302;
        r.location = server.url(QStringLiteral("/r%1").arg(i + 1)).toUtf8();
        server.setResponse(QStringLiteral("/r%1").arg(i), r);
    }
}
