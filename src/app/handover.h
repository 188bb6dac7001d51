#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A second start given a file hands it to the copy that runs on the same files, over a
// local socket that only this user can reach. The message is the file name's length
// (4 bytes, big-endian) and its bytes; the running copy answers one byte once it has
// taken the file. Plain sockets: Qt's network module and the libraries it brings cost
// the start of every copy more than a millisecond for this one message.

// The socket of the copy that runs on the files of `folder`: named from the same key as
// the single-instance lock, in a folder of this user's own; empty when no such folder
// can be had.
QString HandOverSocketName(const QString& folder);

// Listens in the running copy and reports each file handed over.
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
    class Caller;

    void close();
    void accept();
    void read(Caller* caller);

    int listening_ = -1;
    QByteArray path_;
    QSocketNotifier* notifier_ = nullptr;
};

// Hands the file to the copy listening on `name`, waiting up to the time for it to
// listen (it may hold the lock and still be starting). True once that copy has taken
// it; false when no copy listens or it does not answer within the time.
bool HandOverToRunningCopy(const QString& name, const QByteArray& path, int timeoutMs = 3000);
