// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class MediaPlayerAdaptor;
class MediaRootAdaptor;

// The desktop's media controls (MPRIS 2): the program on the session bus as
// org.mpris.MediaPlayer2.flickbin, so that media keys, the desktop's "now playing"
// and playerctl see the clip and drive it. It knows no window: its owner hands it
// what it reads and what it asks for, and tells it when something changed.
class MediaControls : public QObject
{
    Q_OBJECT

public:
    // What the controls read of the player and ask of it. Times in seconds, the volume
    // from 0 to 1, the rate 1 at normal speed.
    struct Player
    {
        std::function<QByteArray()> fileName;
        // The clip's own title, empty when it carries none.
        std::function<QString()> fileTitle;
        std::function<bool()> isPlaying;
        std::function<double()> position;
        std::function<double()> duration;
        std::function<double()> volume;
        std::function<double()> rate;
        std::function<void()> play;
        std::function<void()> pause;
        std::function<void(double)> seekTo;
        std::function<void(double)> setVolume;
        std::function<void(double)> setRate;
        std::function<void(const QByteArray&)> openFile;
        std::function<void()> raise;
        std::function<void()> quit;
        // Whether there is a next file (1) or one before (-1), and opens it.
        std::function<bool(int direction)> hasNeighbour;
        std::function<void(int direction)> stepFile;
    };

    MediaControls(Player player, QString desktopEntry, QObject* parent = nullptr);
    ~MediaControls() override;

    // Offers the controls on the bus; false, and nothing offered, without a bus.
    bool offer(QDBusConnection bus = QDBusConnection::sessionBus());
    bool isOffered() const { return offered_; }
    // The name taken on the bus: another copy already there gets an instance name.
    QString serviceName() const { return serviceName_; }

    // The title of the clip being opened: the movie book's title for it, or empty
    // for the clip's own title, else its file name.
    void setTitle(const QString& title) { title_ = title; }

    // The owner's news: the clip, the play state or the volume changed; a seek landed,
    // here (whoever asked for it: the bus's own seeks are told this way too).
    void clipChanged();
    void stateChanged();
    void seeked(double seconds);

    // The values as the bus reads them, for the adaptors.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    // Where the clip is, never before its beginning nor past its length.
    qlonglong positionUs() const;
    bool hasClip() const;
    bool canSeek() const;
    // Whether there is a next file (1) or one before (-1).
    bool hasNeighbour(int direction) const;
    const Player& player() const { return player_; }
    QString desktopEntry() const { return desktopEntry_; }
    // The track's id, which SetPosition must name.
    QString trackId() const;

    // What the bus asks for.
    void play();
    void pause();
    void playPause();
    void stop();
    void seekBy(qlonglong microseconds);
    void setPosition(const QString& trackId, qlonglong microseconds);
    // Writes that are not a finite number are ignored.
    void setRate(double rate);
    void setVolume(double volume);
    // Opens the local file a file: URI names (FileOfUri); any other is ignored.
    void openUri(const QString& uri);
    void stepFile(int direction);

private:
    // Sends PropertiesChanged for those of the player's properties that changed since
    // last sent.
    void sendChanges();
    // A time of the clip in microseconds, within the clip.
    qlonglong withinClip(double seconds) const;

    Player player_;
    QString desktopEntry_;
    QString title_;
    QString serviceName_;
    QDBusConnection bus_;
    MediaRootAdaptor* root_;
    MediaPlayerAdaptor* playerAdaptor_;
    bool offered_ = false;
    // Stopped from the bus: shown as "Stopped" until playing again.
    bool stopped_ = false;
    // Counts clips opened, for each its own track id.
    int track_ = 0;
    QVariantMap sent_;
};
