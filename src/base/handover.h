#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <thread>

// A second start given a file hands it to the copy that runs on the same files, over a
// local socket that only this user can reach. The message is the file name's length
// (4 bytes, big-endian) and its bytes; the running copy answers one byte once it has
// received the file, from a thread of its own, so that a second start is answered
// even while the running copy's windows are busy. Plain sockets: Qt's network module
// and the libraries it brings cost the start of every copy more than a millisecond
// for this one message.

// The socket of the copy that runs on the files of `folder`: named from the same key as
// the single-instance lock, in a folder of this user's own; empty when no such folder
// can be had.
QString HandOverSocketName(const QString& folder);

// Listens in the running copy and reports each file handed over, on the thread that
// made it. Only callers of this user are heard.
class HandOverServer : public QObject
{
    Q_OBJECT

public:
    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;

    // Starts listening; a socket left by a copy that died is taken over (the caller
    // holds the single-instance lock, so no live copy listens there).
    bool listen(const QString& name);

Q_SIGNALS:
    void fileReceived(const QByteArray& path);

private:
    void close();
    // The worker: accepts, reads and answers until woken through wake_.
    void serve();
    void deliver(const QByteArray& path);

    int listening_ = -1;
    int wake_[2] = {-1, -1};
    QByteArray path_;
    std::thread worker_;
};

// Hands the file to the copy listening on `name`, waiting up to the time for it to
// listen (it may hold the lock and still be starting). True once that copy has received
// it; false when no copy of this user listens or it does not answer within the time.
bool HandOverToRunningCopy(const QString& name, const QByteArray& path, int timeoutMs = 3000);
