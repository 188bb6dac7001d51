// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The properties of libmpv that the engine watches, and the ids their changes come with;
// the names of the properties and options it uses in more than one place.

#include <cstdint>

namespace mpvname {
inline constexpr char kTrackList[] = "track-list";
inline constexpr char kPause[] = "pause";
inline constexpr char kTimePos[] = "time-pos";
inline constexpr char kDuration[] = "duration";
inline constexpr char kAudioTrack[] = "aid";
inline constexpr char kSubtitleTrack[] = "sid";
inline constexpr char kOsdLevel[] = "osd-level";
inline constexpr char kDecoderThreads[] = "vd-lavc-threads";
inline constexpr char kConverterThreads[] = "zimg-threads";
// Of a track in the track list: the picture's size as the file gives it.
inline constexpr char kTrackWidth[] = "demux-w";
inline constexpr char kTrackHeight[] = "demux-h";
} // namespace mpvname

struct mpv_handle;

enum ObservedProperty : uint64_t {
    kTimePos = 1,
    kPause,
    kEofReached,
    kVideoParams,
    kDuration,
    kTrackList,
    kAudioChoice,
    kSubtitleChoice,
    kChapterList
};

// Asks libmpv to tell every change of them, each with its id.
void ObserveProperties(mpv_handle* mpv);
