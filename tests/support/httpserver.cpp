/*
 * Serves canned HTTP responses on the loopback interface, looked up by request path. Incoming
 * bytes are gathered per socket until the header block is complete; the request is then counted
 * and answered, and the server closes the connection. A body goes out at once, as a stream paced
 * by the socket, or in timed chunks that can pause until the path is released.
 */
#include "tests/support/httpserver.h"

#include <QPointer>
#include <memory>
#include <QTcpSocket>
#include <QTimer>

HttpServer::HttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

bool HttpServer::listen()
{
    // Port 0 lets the system pick a free port, so url() is usable only after this succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString HttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    // The request so far travels with its socket.
    QByteArray buffer = socket->property("vtRequest").toByteArray() + socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("vtRequest", buffer);
        return;
    }
    const QByteArray head = buffer.left(end);
    socket->setProperty("vtRequest", QByteArray());
    // "GET /a HTTP/1.1" gives "/a"; value(1) yields an empty path if the line has no second word.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString path = QString::fromLatin1(requestLine.value(1));
    m_counts[path] += 1;
    m_headers[path] = head;
    answer(socket, path);
}

void HttpServer::answer(QTcpSocket *socket, const QString &path)
{
    const Response r = m_responses.value(path, Response{404, QByteArray("not found")});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nConnection: close\r\n";
    // Announces the full body size even when closeAfter cuts the body: 100 bytes with closeAfter
    // 10 declares 100 and sends 10, so the client sees a broken transfer.
    if (r.withLength)
        head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    if (!r.contentDisposition.isEmpty())
        head += "Content-Disposition: " + r.contentDisposition + "\r\n";
    if (!r.location.isEmpty())
        head += "Location: " + r.location + "\r\n";
    head += "\r\n";
    socket->write(head);

    const QByteArray body = r.closeAfter >= 0 ? r.body.left(r.closeAfter) : r.body;
    if (r.chunkBytes <= 0) {
        socket->write(body);
        socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    auto offset = std::make_shared<int>(0);
    if (r.chunkDelayMs <= 0) {
        // Streaming: the next chunk once the one before has left, so a large body is never
        // buffered whole in the socket.
        auto next = [guard, offset, body, r] {
            if (!guard || guard->bytesToWrite() > r.chunkBytes)
                return;
            // With chunkBytes 1000, a 2500-byte body goes out as 1000, 1000 and 500; the offset is
            // then 3000 and a later call closes.
            if (*offset >= body.size()) {
                guard->disconnectFromHost();
                return;
            }
            guard->write(body.constData() + *offset, qMin<qint64>(r.chunkBytes, body.size() - *offset));
            *offset += r.chunkBytes;
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, next);
        next();
        return;
    }
    // Slow delivery: one chunk per tick.
    auto timer = new QTimer(socket);
    timer->setInterval(r.chunkDelayMs);
    // Forgets an earlier release of this path, so a new slow transfer can hold again.
    m_released.remove(path);
    connect(timer, &QTimer::timeout, socket, [this, path, guard, timer, offset, body, r] {
        if (!guard)
            return;
        // Tested before each chunk, so the hold falls on a chunk boundary: holdAfter 1500 with
        // chunks of 1000 stops after 2000 bytes.
        if (r.holdAfter >= 0 && *offset >= r.holdAfter && !m_released.contains(path))
            return; // held: the client waits in mid-transfer
        guard->write(body.mid(*offset, r.chunkBytes));
        *offset += r.chunkBytes;
        if (*offset >= body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    });
    timer->start();
}
