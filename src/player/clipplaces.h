// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "base/resumepoints.h"

#include <QByteArray>
#include <QObject>

class QTimer;
class VideoWindow;

// Where the clips of the video window were left, what was chosen for each (its audio
// and subtitle track and both delays), whether it was watched and its length, and the
// volume, kept in the resume file: a clip counts as watched once it is left past
// kWatchedShare of its length or the engine tells its end, and its length is kept as it
// loads. The file is read at start-up, saved when
// a clip is left, every half minute while one plays, when it pauses, and when the process ends without
// closing its window (the display gone away), so no ending loses more than a little of the place. A file that
// cannot be written is told once a run; the places stay in memory meanwhile.
class ClipPlaces : public QObject
{
    Q_OBJECT

public:
    // How often a playing clip's place is kept.
    static constexpr int kKeepEveryMs = 30000;

    explicit ClipPlaces(VideoWindow* video, QObject* parent = nullptr);
    ~ClipPlaces() override;

    // Reads the file and gives the video window the volume and mute kept there.
    void read();
    // Where the clip opens: the time it was left at, or 0.
    double openingPosition(const QByteArray& file) const;
    // Gives the video window, which has just been handed the clip, what was chosen for
    // it when it was last left; a clip never left starts from the defaults.
    void restoreChoices(const QByteArray& file) const;
    // Keeps where the open clip is, and the volume, as another clip opens: a failure is
    // told once the caller has gone on, so the message does not hold up the clip.
    void leave();
    // The same at shutdown, where a failure is told before the program ends.
    void leaveForGood();

    // Whether a clip played to its end opens the next one; kept with the places.
    bool playsNextAtEnd() const { return resume_.points.playNextAtEnd; }
    void setPlaysNextAtEnd(bool on);

    // All that is kept of the clip (place, watched, length); an empty file when nothing.
    ResumePoint clip(const QByteArray& file) const { return ResumeClip(resume_.points, file); }
    // The viewer's mark; not watched also forgets the place. The open clip's place is
    // then kept from where it is when it is left next.
    void markWatched(const QByteArray& file, bool watched);

Q_SIGNALS:
    // What is kept of some clip may have changed.
    void changed();

private:
    enum class Tell { Never, Now, Later };
    // Keeps the video window's state (`finished`: the engine told the clip's end); a
    // failure is told as asked, the first time in this run.
    void keep(Tell tell, bool finished = false);
    void save(Tell tell);
    static void keepAtExit();

    VideoWindow* video_;
    QTimer* keeper_;
    ResumeFile resume_;
    bool read_ = false;
    bool told_ = false;
};
