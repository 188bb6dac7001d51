// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

// Every call on the GUI thread, which is also the thread that renders, is asynchronous
// while a file is opening but `loadfile` itself: libmpv's core may be waiting for a frame
// to be rendered, and a call that waited for the core would hold up both until libmpv
// gives up on the frame. `loadfile` waits because its answer names the file's entry
// before anything else is said of it; the frame still waiting is rendered just before.
// What is asked for comes back as a reply event, tagged with the file's entry and what
// was asked.
enum ReplyKind : uint64_t {
    kReplyVideoTrack = 1,
    kReplyTrackList,
    kReplyTitle,
    kReplyDuration,
    kReplySeekQueued,
    kReplySeekLanded,
    // A picture of the moment; the entry counts the pictures asked for instead.
    kReplyPicture
};
constexpr int kReplyKindBits = 4;

inline uint64_t ReplyId(int64_t entry, ReplyKind kind)
{
    return (static_cast<uint64_t>(entry) << kReplyKindBits) | kind;
}
