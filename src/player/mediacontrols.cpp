// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/mediacontrols.h"

#include "base/droppedfiles.h"
#include "base/paths.h"
#include "controls/videospeed.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.flickbin");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// The speeds the video window plays at.
constexpr double kMinimumRate = kSlowestSpeed / 1000.0;
constexpr double kMaximumRate = kFastestSpeed / 1000.0;

// Beyond any clip, and still a 64-bit count of microseconds.
constexpr double kMostMicroseconds = 1e18;

qlonglong Microseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return 0;
    }
    return static_cast<qlonglong>(std::llround(std::min(seconds * 1e6, kMostMicroseconds)));
}

// A file URL of the name's bytes as they are, so that a name that is not UTF-8 still
// names its file.
QString FileUrl(const QByteArray& path)
{
    return QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/"));
}

} // namespace

// org.mpris.MediaPlayer2: the program itself.
class MediaRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool CanSetFullscreen READ no)
    Q_PROPERTY(bool Fullscreen READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)

public:
    explicit MediaRootAdaptor(MediaControls* controls)
        : QDBusAbstractAdaptor(controls)
        , controls_(controls)
    {
    }

    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const { return QStringLiteral("Flickbin"); }
    QString desktopEntry() const { return controls_->desktopEntry(); }
    QStringList uriSchemes() const { return {QStringLiteral("file")}; }
    QStringList mimeTypes() const { return {}; }

    // A section of its own to moc, though the compiler sees a second "public:".
    // NOLINTNEXTLINE(readability-redundant-access-specifiers)
public Q_SLOTS:
    void Raise() { controls_->player().raise(); }
    void Quit() { controls_->player().quit(); }

private:
    MediaControls* controls_;
};

// org.mpris.MediaPlayer2.Player: the clip and its play state.
class MediaPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ hasClip)
    Q_PROPERTY(bool CanPause READ hasClip)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit MediaPlayerAdaptor(MediaControls* controls)
        : QDBusAbstractAdaptor(controls)
        , controls_(controls)
    {
    }

    QString playbackStatus() const { return controls_->playbackStatus(); }
    double rate() const { return controls_->player().rate(); }
    void setRate(double rate) { controls_->setRate(rate); }
    double minimumRate() const { return kMinimumRate; }
    double maximumRate() const { return kMaximumRate; }
    QVariantMap metadata() const { return controls_->metadata(); }
    double volume() const { return controls_->player().volume(); }
    void setVolume(double volume) { controls_->setVolume(volume); }
    qlonglong position() const { return controls_->positionUs(); }
    bool yes() const { return true; }
    bool canGoNext() const { return controls_->hasNeighbour(1); }
    bool canGoPrevious() const { return controls_->hasNeighbour(-1); }
    bool hasClip() const { return controls_->hasClip(); }
    bool canSeek() const { return controls_->canSeek(); }

    // A section of its own to moc, though the compiler sees a second "public:".
    // NOLINTNEXTLINE(readability-redundant-access-specifiers)
public Q_SLOTS:
    void Next() { controls_->stepFile(1); }
    void Previous() { controls_->stepFile(-1); }
    void Pause() { controls_->pause(); }
    void PlayPause() { controls_->playPause(); }
    void Stop() { controls_->stop(); }
    void Play() { controls_->play(); }
    void Seek(qlonglong Offset) { controls_->seekBy(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
    {
        controls_->setPosition(TrackId.path(), Position);
    }
    void OpenUri(const QString& Uri) { controls_->openUri(Uri); }

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    MediaControls* controls_;
};

MediaControls::MediaControls(Player player, QString desktopEntry, QObject* parent)
    : QObject(parent)
    , player_(std::move(player))
    , desktopEntry_(std::move(desktopEntry))
    , bus_(QString())
    , root_(new MediaRootAdaptor(this))
    , playerAdaptor_(new MediaPlayerAdaptor(this))
{
}

MediaControls::~MediaControls()
{
    if (offered_) {
        bus_.unregisterObject(kObjectPath);
        bus_.unregisterService(serviceName_);
    }
}

bool MediaControls::offer(QDBusConnection bus)
{
    if (offered_ || !bus.isConnected()) {
        return offered_;
    }
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        return false;
    }
    // A second copy (another program folder) takes a name of its own, as the
    // interface asks of a player with several instances.
    QString name = kServiceName;
    if (!bus.registerService(name)) {
        name =
            kServiceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            bus.unregisterObject(kObjectPath);
            return false;
        }
    }
    bus_ = bus;
    serviceName_ = name;
    offered_ = true;
    sent_.clear();
    sendChanges();
    return true;
}

QString MediaControls::trackId() const
{
    return hasClip() ? QStringLiteral("/org/flickbin/Flickbin/Track/%1").arg(track_) : kNoTrack;
}

bool MediaControls::hasClip() const
{
    return !player_.fileName().isEmpty();
}

bool MediaControls::hasNeighbour(int direction) const
{
    return player_.hasNeighbour && player_.hasNeighbour(direction);
}

void MediaControls::stepFile(int direction)
{
    // Asked for where there is none, it does nothing, as the interface has it.
    if (hasNeighbour(direction) && player_.stepFile) {
        player_.stepFile(direction);
    }
}

bool MediaControls::canSeek() const
{
    return hasClip() && Microseconds(player_.duration()) > 0;
}

QString MediaControls::playbackStatus() const
{
    if (!hasClip() || stopped_) {
        return QStringLiteral("Stopped");
    }
    return player_.isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MediaControls::metadata() const
{
    QVariantMap data{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId()))}};
    if (!hasClip()) {
        return data;
    }
    const QByteArray file = player_.fileName();
    QString title = title_;
    if (title.isEmpty() && player_.fileTitle) {
        title = player_.fileTitle();
    }
    if (title.isEmpty()) {
        const qsizetype slash = file.lastIndexOf('/');
        title = DisplayName(slash < 0 ? file : file.mid(slash + 1));
    }
    data.insert(QStringLiteral("xesam:title"), title);
    data.insert(QStringLiteral("xesam:url"), FileUrl(file));
    if (const qlonglong length = Microseconds(player_.duration()); length > 0) {
        data.insert(QStringLiteral("mpris:length"), length);
    }
    return data;
}

qlonglong MediaControls::positionUs() const
{
    return hasClip() ? withinClip(player_.position()) : 0;
}

qlonglong MediaControls::withinClip(double seconds) const
{
    // The engine's clock can run a little past the length it reported, at the end.
    const qlonglong at = Microseconds(seconds);
    const qlonglong length = Microseconds(player_.duration());
    return length > 0 ? std::min(at, length) : at;
}

void MediaControls::clipChanged()
{
    ++track_;
    stopped_ = false;
    sendChanges();
}

void MediaControls::stateChanged()
{
    if (player_.isPlaying()) {
        stopped_ = false;
    }
    sendChanges();
}

void MediaControls::seeked(double seconds)
{
    if (offered_) {
        Q_EMIT playerAdaptor_->Seeked(withinClip(seconds));
    }
}

void MediaControls::play()
{
    if (hasClip()) {
        stopped_ = false;
        player_.play();
        sendChanges();
    }
}

void MediaControls::pause()
{
    if (hasClip()) {
        player_.pause();
        sendChanges();
    }
}

void MediaControls::playPause()
{
    player_.isPlaying() && !stopped_ ? pause() : play();
}

void MediaControls::stop()
{
    if (!hasClip()) {
        return;
    }
    // Play after a stop starts the clip from its beginning.
    player_.pause();
    player_.seekTo(0.0);
    stopped_ = true;
    sendChanges();
}

void MediaControls::seekBy(qlonglong microseconds)
{
    if (!canSeek()) {
        return;
    }
    const double from = static_cast<double>(withinClip(player_.position())) / 1e6;
    player_.seekTo(qBound(0.0, from + static_cast<double>(microseconds) / 1e6, player_.duration()));
}

void MediaControls::setPosition(const QString& trackId, qlonglong microseconds)
{
    // A position for another track, or outside this one, is ignored, as the interface
    // asks. The length is the one Metadata gives, to the microsecond.
    if (!canSeek() || trackId != this->trackId() || microseconds < 0 ||
        microseconds > Microseconds(player_.duration())) {
        return;
    }
    player_.seekTo(std::min(static_cast<double>(microseconds) / 1e6, player_.duration()));
}

void MediaControls::setRate(double rate)
{
    // Not a number is no speed at all; an ignored write changes nothing.
    if (!std::isfinite(rate)) {
        return;
    }
    // A rate of 0 is a pause, as the interface says.
    if (rate <= 0.0) {
        pause();
        return;
    }
    player_.setRate(qBound(kMinimumRate, rate, kMaximumRate));
    stateChanged();
}

void MediaControls::setVolume(double volume)
{
    if (!std::isfinite(volume)) {
        return;
    }
    player_.setVolume(qBound(0.0, volume, 1.0));
    stateChanged();
}

void MediaControls::openUri(const QString& uri)
{
    // A URI is ASCII; one with other characters has them as UTF-8, as a file manager
    // would have encoded them.
    if (const QByteArray file = FileOfUri(uri.toUtf8()); !file.isEmpty()) {
        player_.openFile(file);
    }
}

void MediaControls::sendChanges()
{
    if (!offered_) {
        return;
    }
    const QVariantMap now{
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), player_.volume()},
        {QStringLiteral("Rate"), player_.rate()},
        {QStringLiteral("CanPlay"), hasClip()},
        {QStringLiteral("CanPause"), hasClip()},
        {QStringLiteral("CanSeek"), canSeek()},
        {QStringLiteral("CanGoNext"), hasNeighbour(1)},
        {QStringLiteral("CanGoPrevious"), hasNeighbour(-1)},
    };
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (sent_.value(it.key()) != it.value()) {
            changed.insert(it.key(), it.value());
        }
    }
    sent_ = now;
    if (changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
}

#include "mediacontrols.moc"
