// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvproperties.h"

#include <mpv/client.h>

void ObserveProperties(mpv_handle* mpv)
{
    mpv_observe_property(mpv, kTimePos, mpvname::kTimePos, MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, kPause, mpvname::kPause, MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, kVideoParams, "video-params", MPV_FORMAT_NODE);
    mpv_observe_property(mpv, kDuration, mpvname::kDuration, MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, kTrackList, mpvname::kTrackList, MPV_FORMAT_NODE);
    // The track list is not told of every change of choice: turning subtitles off
    // changes only this.
    mpv_observe_property(mpv, kAudioChoice, mpvname::kAudioTrack, MPV_FORMAT_NONE);
    mpv_observe_property(mpv, kSubtitleChoice, mpvname::kSubtitleTrack, MPV_FORMAT_NONE);
    mpv_observe_property(mpv, kChapterList, "chapter-list", MPV_FORMAT_NODE);
}
