#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: each path answers as configured
// (status, body, with or without Content-Length, Content-Disposition, Location, slow
// delivery, a close in mid-body, a body held in mid-transfer until released); requests are
// counted per path.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        bool withLength = true;
        QByteArray contentDisposition;
        QByteArray location;  // for 3xx answers
        int chunkBytes = 0;   // > 0: the body leaves in chunks of this size ...
        int chunkDelayMs = 0; // ... this far apart (0: each as the one before has left)
        int closeAfter = -1;  // >= 0: the connection closes after this many body bytes
        int holdAfter = -1;   // >= 0, with chunkDelayMs: delivery stops after the chunk that
                              // reaches this many body bytes, until release(path)
    };

    explicit HttpServer(QObject *parent = nullptr);
    // Listens on 127.0.0.1; call it in the thread the server lives in.
    Q_INVOKABLE bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path) const;

    void setResponse(const QString &path, const Response &response) { m_responses.insert(path, response); }
    int requestCount(const QString &path) const { return m_counts.value(path); }
    // Lets a held body go on (call it in the thread the server lives in).
    void release(const QString &path) { m_released.insert(path); }
    QByteArray lastHeaders(const QString &path) const { return m_headers.value(path); }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);

    QTcpServer m_server{this}; // a child, so the server can move to another thread
    QHash<QString, Response> m_responses;
    QHash<QString, int> m_counts;
    QHash<QString, QByteArray> m_headers;
    QSet<QString> m_released;
};
