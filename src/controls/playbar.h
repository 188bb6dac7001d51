// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "controls/mediatracks.h"

#include <QPoint>
#include <QString>
#include <QWidget>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

// The elapsed and the total time as the play bar shows them: "0:12 / 1:45", with
// hours when the clip has them ("1:02:03 / 2:00:00"). Without a length, or past a
// length that has since grown, what has been played still shows.
QString PlayTimeText(double elapsed, double total);
// How a track is named in the play bar's menu: its title, else its language, else
// "Track N".
QString TrackName(const MediaTrack& track);

// The video window's play bar: a play/stop arrow, a position bar that seeks, the
// elapsed and total time, and a menu for volume, speed, zoom, subtitles and the audio
// track. It plays nothing itself: it shows what it is told and says what the user asks
// for. Its parts are laid out along it, each button as wide as the bar is high.
//
// The position bar takes no keyboard focus: the window's keys are its keys. Its wheel
// asks for seeks by steps and never moves the handle itself; a drag shows the time
// under the handle as it moves and seeks on release; hovering shows the time under
// the pointer.
class PlayBar : public QWidget
{
    Q_OBJECT

public:
    // What the menu's "Delays and size" entries adjust.
    enum class Adjustment { SubtitleDelay, AudioDelay, SubtitleSize };

    // What the menu ticks at first.
    struct Choices
    {
        int volume;
        int speed;
        int zoom;
    };

    PlayBar(Choices choices, QWidget* parent);

    QToolButton* playButton() const { return playButton_; }
    QSlider* positionBar() const { return positionBar_; }
    QLabel* timeLabel() const { return timeLabel_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* subtitlesMenu() const { return subtitlesMenu_; }
    QMenu* audioTracksMenu() const { return audioTracksMenu_; }
    QMenu* chaptersMenu() const { return chaptersMenu_; }
    QMenu* delaysMenu() const { return delaysMenu_; }

    // A section of its own to moc, though the compiler sees a second "public:".
    // NOLINTNEXTLINE(readability-redundant-access-specifiers)
public Q_SLOTS:
    // The arrow's picture, help text and accessible name follow the play state.
    void setPlaying(bool playing);
    // For an open file: the play arrow, and the menu's delays and size.
    void setPlayEnabled(bool enabled);
    // The clip's length, 0 when it has none: the position bar's range and the total time.
    void setDuration(double seconds);
    void setSeekable(bool seekable);
    // The open file's times are known: the time shows, room allowing.
    void setTimeKnown(bool known);
    // Where playback is; at the end the whole length counts as played. A drag of the
    // position bar is never moved under the user's hand.
    void setPosition(double seconds, bool atEnd);
    // Ticks the volume among those the menu offers, or none when it offers another.
    void setVolume(int volume);
    // Ticks the speed among those the menu offers, or shows and ticks another.
    void setSpeed(int speed);
    // The menu's tracks and chapters; each chapter is also marked on the position bar.
    void setTracks(const MediaTracks& tracks);
    // Whether there is a file before and after the clip, for the menu's entries.
    void setNeighbours(bool previous, bool next);
    // Ticks the menu's toggle without saying it was chosen.
    void setPlayNextAtEnd(bool on);

Q_SIGNALS:
    void playRequested();
    void stopRequested();
    void seekRequested(double seconds);
    // Seconds on from where playback is (back when negative), as the arrow keys ask.
    void seekByRequested(double seconds);
    void volumeChosen(int volume);
    void speedChosen(int speed);
    void zoomChosen(int zoom);
    // A track chosen in the menu; a subtitle id of 0 turns subtitles off.
    void audioTrackChosen(int id);
    void subtitleTrackChosen(int id);
    // A chapter chosen in the menu: where it starts.
    void chapterChosen(double start);
    // The next file (1) or the one before (-1) asked for in the menu.
    void fileStepRequested(int direction);
    void playNextAtEndChosen(bool on);
    // A step later or larger (1) or earlier or smaller (-1); 0 asks for the reset.
    void adjustmentRequested(PlayBar::Adjustment what, int steps);
    // The pointer is over the position bar, or drags its handle: where on the screen, and
    // the time there.
    void positionHovered(QPoint globalPos, double seconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenu(Choices choices);
    void buildDelaysMenu();
    void setChapters(const QList<MediaChapter>& chapters);
    // Ticks the chapter playing in the menu.
    void refreshChapter();
    void layoutParts();
    void refreshPosition();
    void refreshTime();
    void showTimeAt(QPoint globalPos, int milliseconds);

    bool playing_ = false;
    double duration_ = 0.0;
    double position_ = 0.0;
    bool atEnd_ = false;
    bool timeKnown_ = false;
    // The bar is too narrow for both times beside a usable position bar.
    bool elapsedOnly_ = false;
    // The user holds the position bar's handle.
    bool dragging_ = false;

    QToolButton* playButton_;
    QSlider* positionBar_;
    QLabel* timeLabel_;
    QToolButton* menuButton_;
    QMenu* menu_;
    QActionGroup* volumeChoices_ = nullptr;
    QActionGroup* speedChoices_ = nullptr;
    QAction* otherSpeed_ = nullptr;
    QMenu* subtitlesMenu_ = nullptr;
    QMenu* audioTracksMenu_ = nullptr;
    QMenu* chaptersMenu_ = nullptr;
    QMenu* delaysMenu_ = nullptr;
    QAction* previousFile_ = nullptr;
    QAction* nextFile_ = nullptr;
    QAction* playNextAtEnd_ = nullptr;
    QList<MediaChapter> chapters_;
    int shownChapter_ = -1;
};
