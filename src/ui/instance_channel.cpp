// Local-socket hand-over of document paths between two starts of KestaDsk.
#include "ui/instance_channel.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace kesta::ui {

// Joins the user id with the first 24 hex digits of the SHA-256 of the lexically normalised folder
// path, so the name stays short for any path length and paths differing only in "." or ".." parts
// share one socket.
QString instanceSocketName(const std::filesystem::path &programFolder)
{
    const QByteArray key = QByteArray::fromStdString(programFolder.lexically_normal().string());
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("kesta-%1-%2").arg(QString::number(getuid()), QString::fromLatin1(hash.left(24)));
}

InstanceServer::InstanceServer(const std::filesystem::path &programFolder, QObject *parent)
    : QObject(parent), m_name(instanceSocketName(programFolder)), m_server(new QLocalServer(this))
{
    // Restricts the socket to the current user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

bool InstanceServer::listen()
{
    // We hold the instance lock, so a socket file left by a crashed run is stale.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void InstanceServer::accept()
{
    // Takes every pending connection; each socket becomes a child of the server and deletes itself
    // once it disconnects.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // A buffer one byte over the limit lets readFrom tell an overlong line from one that just
        // fits.
        socket->setReadBufferSize(kMaxBytes + 1);
        // The one-shot timer belongs to the socket, so a peer silent for kTimeoutMs is aborted and
        // the timer goes away with the socket.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        timer->start(kTimeoutMs);
        // Data that arrived before readyRead was connected is read at once.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket *socket)
{
    // Until a whole line is buffered it waits, unless more than kMaxBytes have arrived without a
    // newline.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxBytes + 2);
    // Only one line per connection: the peer is disconnected after the first line, whatever it
    // holds.
    socket->disconnectFromServer();
    // A line longer than a 4,096-byte path plus its newline, or one without a newline, is dropped.
    if (line.size() > kMaxBytes + 1 || !line.endsWith('\n'))
        return;
    const QByteArray bytes = line.chopped(1);
    if (bytes.isEmpty() || bytes.contains('\0'))
        return;
    const QString path = QString::fromUtf8(bytes);
    // The UTF-8 round trip must give back the same bytes, so invalid UTF-8 is dropped, and so are
    // relative paths.
    if (!QDir::isAbsolutePath(path) || path.toUtf8() != bytes)
        return;
    emit documentRequested(path);
}

bool sendToRunningInstance(const std::filesystem::path &programFolder, const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(instanceSocketName(programFolder));
    // Each step waits at most kTimeoutMs; false when no running copy accepts the connection.
    if (!socket.waitForConnected(InstanceServer::kTimeoutMs))
        return false;
    // The newline ends the line that readFrom waits for.
    socket.write(path.toUtf8() + '\n');
    const bool written = socket.waitForBytesWritten(InstanceServer::kTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

} // namespace kesta::ui
