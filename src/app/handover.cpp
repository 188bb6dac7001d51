#include "app/handover.h"

#include "app/instancelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace {

// A path longer than this is no file name the system could open.
constexpr quint32 kLongestName = 64 * 1024;
constexpr char kTaken = '1';

} // namespace

QString HandOverSocketName(const QString& folder)
{
    const QString place = InstanceLockFolder();
    if (place.isEmpty()) {
        return {};
    }
    QString name = InstanceLockName(folder);
    name.replace(QLatin1String(".lock"), QLatin1String(".socket"));
    return QDir(place).filePath(name);
}

HandOverServer::HandOverServer(QObject* parent)
    : QObject(parent)
    , server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::accept);
}

HandOverServer::~HandOverServer() = default;

bool HandOverServer::listen(const QString& name)
{
    if (name.isEmpty()) {
        return false;
    }
    if (server_->listen(name)) {
        return true;
    }
    if (server_->serverError() != QAbstractSocket::AddressInUseError) {
        return false;
    }
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void HandOverServer::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A caller that never finishes its message is not waited for.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void HandOverServer::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < 4) {
        return;
    }
    QByteArray head = socket->peek(4);
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    if (length == 0 || length > kLongestName) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + static_cast<qint64>(length)) {
        return;
    }
    socket->read(4);
    const QByteArray path = socket->read(length);
    // Whatever follows is no part of the message.
    socket->readAll();
    socket->write(&kTaken, 1);
    socket->flush();
    socket->disconnectFromServer();
    // Only absolute names are opened: the second start made its name absolute.
    if (path.startsWith('/') && !path.contains('\0')) {
        Q_EMIT fileReceived(path);
    }
}

bool HandOverToRunningCopy(const QString& name, const QByteArray& path, int timeoutMs)
{
    if (name.isEmpty() || path.isEmpty() || static_cast<quint32>(path.size()) > kLongestName) {
        return false;
    }
    // The copy that holds the lock may still be starting and not listen yet: asked
    // again until the time is up.
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(timeoutMs)) {
            break;
        }
        if (clock.elapsed() >= timeoutMs) {
            return false;
        }
        QThread::msleep(50);
    }
    char head[4];
    qToBigEndian<quint32>(static_cast<quint32>(path.size()), head);
    socket.write(head, 4);
    socket.write(path);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) {
            return false;
        }
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            return false;
        }
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kTaken;
}
