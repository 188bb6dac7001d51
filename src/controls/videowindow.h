// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "controls/chapters.h"
#include "controls/playbar.h"
#include "controls/subtitlefiles.h"
#include "controls/videoengine.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QSlider;
class PositionPreview;
class QTimer;
class QToolButton;
class VideoSurface;

// The video window: the picture area (VideoSurface) above the play bar (PlayBar), both
// wired here to the engine. Setting the file name opens the file paused; once the
// picture's displayed size is known the control takes that size, within the limits its
// owner sets, plus its play bar. It tells the user of a file it cannot play itself,
// through the notice its owner hands it.
class VideoWindow : public QWidget, private VideoEngineListener
{
    Q_OBJECT

public:
    // What the window stores: the defaults of the classic media window.
    struct Settings
    {
        int speed = 1000;
        int volume = 1000;
        int zoom = 100;
        int positionPeriod = 500;
    };

    // Shows the user a message about a file that cannot be played.
    using Notice = std::function<void(QWidget* parent, const QString& text)>;

    explicit VideoWindow(QWidget* parent = nullptr);
    ~VideoWindow() override;

    void setNotice(Notice notice) { notice_ = std::move(notice); }
    // How a file name's bytes read in those messages; the file system's decoding
    // until the owner hands its own rule.
    using ShownName = std::function<QString(const QByteArray& name)>;
    void setShownName(ShownName shownName) { shownName_ = std::move(shownName); }

    // The file name is the file's bytes, opened as they are.
    QByteArray fileName() const { return fileName_; }
    // Opens the file paused, at the start time when one is given (the play bar shows
    // it); an empty name closes the current one.
    void setFileName(const QByteArray& path, double startSeconds = 0.0);

    // The control is never narrower than the minimum width, and the picture is scaled
    // down, keeping its aspect, so that the control stays within the maximum size (an
    // empty size sets no bound).
    void setSizeLimits(int minimumWidth, QSize maximumSize);

    Settings settings() const { return settings_; }
    void setVolume(int volume);
    // Speed in per mille of normal, held between the slowest and the fastest
    // (videospeed.h); the menu shows it.
    void setSpeed(int speed);
    // Faster or slower by steps of a tenth (SteppedSpeed).
    void stepSpeed(int steps);
    // Zoom in per cent of the frame size: 50, 100 or 200.
    void setZoom(int zoom);

    bool isPlaying() const { return playing_; }
    // A picture is moving: a clip with pictures plays, not paused, not at its end, and
    // not a single picture (an audio file's cover).
    bool isPictureMoving() const { return pictureMoving_; }
    bool isAtEnd() const { return atEnd_; }
    void play();
    void pause();
    void togglePlay();

    // Moves the position by the given seconds, or to a time, within the clip.
    void seekRelative(double seconds);
    void seekTo(double seconds);
    // Pauses on the clip's last picture: a look at how it ends, which is not playing it
    // to its end. The place kept for the clip stays where it was until playback moves
    // on from there.
    void seekToLastPicture();
    // Where the clip is to be kept as left: where it is, or, after a look at its last
    // picture, where it was before.
    double keptPlace() const { return placeBeforeLastPicture_.value_or(position_); }
    // To the next chapter's start (direction 1) or back (-1), as ChapterStep leads;
    // nothing where there is no chapter to go to.
    void stepChapter(int direction)
    {
        if (const std::optional<double> start = ChapterStep(tracks_.chapters, position_, direction)) {
            seekTo(*start);
        }
    }
    double position() const { return position_; }
    double duration() const { return duration_; }

    // Volume up or down by steps of a tenth; mute and back to the volume before.
    // Muted is a volume of nothing; the volume before is the one that unmuting restores.
    void stepVolume(int steps);
    void toggleMute() { setMuted(!isMuted()); }
    // A short line on the picture for about a second: the answer to a key.
    void showNote(const QString& text)
    {
        if (engine_ && loaded_) {
            engine_->showText(text);
        }
    }
    // Paused, one frame on (1) or back (-1).
    void stepFrame(int direction)
    {
        if (engine_ && loaded_ && !playing_) {
            engine_->stepFrame(direction);
        }
    }
    // The picture shown now at the clip's displayed size, upright, with its subtitles and
    // without the play bar or notes (VideoEngine::takePicture): done gets it later, or a
    // null image when it cannot be had. False, and done is never called, when the
    // window shows no picture (no file, or sound alone).
    bool takePicture(std::function<void(QImage)> done)
    {
        if (!engine_ || !loaded_ || format_.display.isEmpty()) {
            return false;
        }
        engine_->takePicture(std::move(done));
        return true;
    }
    // Subtitles, and the sound, later (positive steps) or earlier by tenths of a second;
    // each file starts as it was made.
    void stepDelays(int subtitleSteps, int audioSteps);
    double subtitleDelay() const { return subtitleDelay_; }
    double audioDelay() const { return audioDelay_; }
    // Both delays at once (a menu's Reset); gone with the file, as the steps are.
    void setDelays(double subtitles, double audio);
    // Subtitles drawn at this per cent of their own size, in steps of 10 between
    // kSmallestSubtitles and kLargestSubtitles; it holds for every file until changed.
    static constexpr int kSmallestSubtitles = 50;
    static constexpr int kLargestSubtitles = 300;
    void setSubtitleSize(int percent);
    void stepSubtitleSize(int steps) { setSubtitleSize(subtitleSize_ + steps * 10); }
    int subtitleSize() const { return subtitleSize_; }
    // The tracks chosen for the open file in the menu, or given back to it; kTrackOfTheFile
    // when the engine's own choice plays. A subtitle track of 0 is off.
    static constexpr int kTrackOfTheFile = -1;
    int chosenAudioTrack() const { return audioChoice_; }
    int chosenSubtitleTrack() const { return subtitleChoice_; }
    // What was chosen for a file opened again, given right after its name is set: the
    // delays hold from its start, a track is chosen once the engine has told the file's
    // tracks, and only where the file has one of that id.
    void restoreChoices(int audioTrack, int subtitleTrack, double subtitleDelay, double audioDelay);
    // The volume that plays when not muted: unmuting goes back to it.
    int unmutedVolume() const { return settings_.volume > 0 ? settings_.volume : volumeBeforeMute_; }
    bool isMuted() const { return settings_.volume == 0; }
    void setMuted(bool muted);
    // The open file's audio and subtitle tracks, as the engine last reported them.
    MediaTracks tracks() const { return tracks_; }
    // The open file's own title (a container's title tag), empty when it has none.
    QString fileTitle() const { return fileTitle_; }

    // Filling: the control no longer sizes itself to the picture; its owner sizes it,
    // and the picture is scaled to fill it, keeping its aspect (a full screen).
    void setFilling(bool filling);
    // Shows or hides the play bar. Hidden, the picture takes the whole control.
    void setChromeVisible(bool visible);
    bool isChromeVisible() const { return chromeVisible_; }

    // The displayed size of the open file's picture (pixel aspect and rotation
    // applied); empty when there is none or it has no pictures.
    QSize frameSize() const { return format_.display; }
    // The size at which the picture is shown: zoomed and held within the limits.
    QSize pictureSize() const { return picture_; }
    int playBarHeight() const;
    // The width of the control when it shows no picture.
    static int widthWithoutPicture();

    // Parts, for tests and the user's keyboard.
    QToolButton* playButton() const { return playBar_->playButton(); }
    QSlider* positionBar() const { return playBar_->positionBar(); }
    QToolButton* menuButton() const { return playBar_->menuButton(); }
    QMenu* subtitlesMenu() const { return playBar_->subtitlesMenu(); }
    QMenu* chaptersMenu() const { return playBar_->chaptersMenu(); }
    // The play bar, for what its owner offers in its menu (the files around the clip).
    PlayBar* playBar() const { return playBar_; }
    QMenu* audioTracksMenu() const { return playBar_->audioTracksMenu(); }
    QLabel* timeLabel() const { return playBar_->timeLabel(); }
    // The picture last rendered, upright.
    QImage picture() const;
    // The position bar's preview of the frame under the pointer.
    PositionPreview* positionPreview() const { return preview_; }

Q_SIGNALS:
    // The file is open and the control has its new size.
    void fileLoaded(QSize frame);
    // The file could not be played; the user has been told.
    void failed(const QString& reason);
    // A frame has been rendered into the picture area.
    void framePainted();
    void playingChanged(bool playing);
    void pictureMovingChanged(bool moving);
    // The volume that plays when not muted, and whether it is muted.
    void volumeChanged(int volume, bool muted);
    void speedChanged(int speed);
    // A seek has landed, here.
    void seeked(double seconds);
    // Playback reached the end of the clip.
    void endReached();
    // The user double-clicked the picture.
    void doubleClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void engineFileLoaded(const VideoFormat& format, double duration) override;
    void engineFormatChanged(const VideoFormat& format) override;
    void engineFailed(const QString& reason) override;
    void engineFrameReady() override;
    void enginePositionChanged(double seconds) override;
    void engineDurationChanged(double duration) override;
    void engineSeeked(double seconds) override;
    void enginePausedChanged(bool paused) override;
    void engineAtEndChanged(bool atEnd) override;
    void engineTracksChanged(const MediaTracks& tracks) override;
    void engineTitleChanged(const QString& title) override { fileTitle_ = title; }

    bool ensureEngine();
    void connectPlayBar();
    // The tracks given back, once the engine has told the file's own.
    void chooseRestoredTracks();
    // What was known of the last file goes; the position is where the next one starts.
    void forgetFile(double position);
    // The one place where the play state changes.
    void setPlaying(bool playing);
    void updatePictureMoving();
    void setAtEnd(bool engineAtEnd, bool seekedToEnd);
    bool canSeek() const;
    void fitToFrame();
    void layoutParts();
    void refreshPositionBar();
    void refreshPreview();

    Settings settings_;
    Notice notice_;
    ShownName shownName_;
    QByteArray fileName_;
    // Counts the looks at clips asked for: only the latest one's answer counts.
    quint64 looks_ = 0;
    VideoFormat format_;
    QSize picture_;
    int minimumWidth_ = 0;
    QSize maximumSize_;
    double duration_ = 0.0;
    double position_ = 0.0;
    bool playing_ = false;
    bool pictureMoving_ = false;
    // At the end: the engine says playback reached it, or the last seek went there.
    bool atEnd_ = false;
    bool engineAtEnd_ = false;
    bool seekedToEnd_ = false;
    // The file is open: its length, if it has one, is known.
    bool loaded_ = false;
    bool filling_ = false;
    bool chromeVisible_ = true;
    double subtitleDelay_ = 0.0;
    // Set while the clip shows its last picture because it was asked to.
    std::optional<double> placeBeforeLastPicture_;
    double audioDelay_ = 0.0;
    int subtitleSize_ = 100;
    int audioChoice_ = kTrackOfTheFile;
    int subtitleChoice_ = kTrackOfTheFile;
    // Tracks given back that wait for the engine to tell the file's tracks.
    bool tracksToRestore_ = false;
    // The volume that unmuting goes back to.
    int volumeBeforeMute_ = 1000;

    std::unique_ptr<VideoEngine> engine_;
    VideoSurface* surface_;
    PlayBar* playBar_;
    MediaTracks tracks_;
    QString fileTitle_;
    QTimer* positionTimer_;
    // The picture under the pointer over the position bar, and the clip's path it opens.
    PositionPreview* preview_;
    QByteArray openedPath_;
};
