// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the viewer chose for the open file: its delays and tracks, and the subtitles' size.

#include "controls/videowindow.h"

#include <algorithm>

// Holds the viewer's delays, subtitle size and track ids, and passes them to the engine once it
// can take them. Delays and tracks need a loaded file, while the size needs only an engine and
// outlasts the file. Choices are restored after the file name is set, since setting it resets
// delays and tracks.
void VideoWindow::setDelays(double subtitles, double audio)
{
    subtitleDelay_ = subtitles;
    audioDelay_ = audio;
    if (engine_ && loaded_) {
        engine_->setDelays(subtitleDelay_, audioDelay_);
    }
}

void VideoWindow::setSubtitleSize(int percent)
{
    // Kept even without an engine: ensureEngine hands the size to the one it creates.
    subtitleSize_ = qBound(kSmallestSubtitles, percent, kLargestSubtitles);
    if (engine_) {
        engine_->setSubtitleScale(subtitleSize_ / 100.0);
    }
}

void VideoWindow::restoreChoices(int audioTrack, int subtitleTrack, double subtitleDelay, double audioDelay)
{
    audioChoice_ = audioTrack;
    subtitleChoice_ = subtitleTrack;
    tracksToRestore_ = audioTrack != kTrackOfTheFile || subtitleTrack != kTrackOfTheFile;
    setDelays(subtitleDelay, audioDelay);
    if (loaded_ && tracksToRestore_) {
        chooseRestoredTracks();
    }
}

void VideoWindow::chooseRestoredTracks()
{
    // Lowered first, so that later track reports do not impose the restored choice again.
    tracksToRestore_ = false;
    // A track the file no longer has leaves the choice to the engine; off always exists.
    const auto choose = [this](int* choice, const QList<MediaTrack>& tracks, bool offExists,
                               void (VideoEngine::*chooseTrack)(int)) {
        if (*choice == kTrackOfTheFile) {
            return;
        }
        const auto track = std::find_if(tracks.begin(), tracks.end(),
                                        [choice](const MediaTrack& t) { return t.id == *choice; });
        // Off has no entry in the list, so it counts as selected when no track is.
        const bool selected =
            track != tracks.end()
                ? track->selected
                : std::none_of(tracks.begin(), tracks.end(), [](const MediaTrack& t) { return t.selected; });
        // With tracks 1 and 2, a kept 3 becomes kTrackOfTheFile and the engine is not called; a
        // subtitle choice of 0 passes.
        if (track == tracks.end() && !(offExists && *choice == 0)) {
            *choice = kTrackOfTheFile;
        } else if (!selected) {
            (engine_.get()->*chooseTrack)(*choice);
        }
    };
    choose(&audioChoice_, tracks_.audio, false, &VideoEngine::setAudioTrack);
    choose(&subtitleChoice_, tracks_.subtitles, true, &VideoEngine::setSubtitleTrack);
}
