#pragma once

// The properties of libmpv that the engine watches, and the ids their changes come with.

#include <cstdint>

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
