// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvengine.h"

#include "controls/mpv/mpvnodes.h"
#include "controls/mpv/mpvreplies.h"

void MpvEngine::takeReply(const mpv_event& event)
{
    const auto entry = static_cast<int64_t>(event.reply_userdata >> kReplyKindBits);
    const uint64_t kind = event.reply_userdata & ((1U << kReplyKindBits) - 1);
    if (!isCurrent(entry) || !current_.opened) {
        return;
    }
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const bool answered = event.error >= 0 && property != nullptr && property->data != nullptr;
    if (kind == kReplySeekLanded) {
        // A later seek may have been sent since; its own landing will be told.
        if (current_.loaded && !seeking() && answered && property->format == MPV_FORMAT_DOUBLE) {
            const double landed = *static_cast<const double*>(property->data);
            if (retriedOvershoot(landed)) {
                return;
            }
            position_ = landed;
            listener_->enginePositionChanged(landed);
            listener_->engineSeeked(landed);
        }
        return;
    }
    if (kind == kReplyTrackList) {
        if (answered && property->format == MPV_FORMAT_NODE) {
            takeTracks(TracksOf(*static_cast<const mpv_node*>(property->data)));
        }
        return;
    }
    if (current_.loaded) {
        return;
    }
    if (kind == kReplyTitle) {
        current_.title = answered && property->format == MPV_FORMAT_STRING
                             ? OwnTitle(*static_cast<const char* const*>(property->data), current_.path)
                             : QString();
        return;
    }
    if (kind == kReplyVideoTrack) {
        current_.format = {};
        if (answered && property->format == MPV_FORMAT_NODE) {
            const TrackPicture picture = TrackPictureOf(*static_cast<const mpv_node*>(property->data));
            current_.rotation = picture.rotation;
            current_.still = picture.still;
            current_.format = MakeFormat(picture.unturned, picture.rotation, picture.still);
        }
        return;
    }
    if (kind != kReplyDuration) {
        return;
    }
    const double duration =
        answered && property->format == MPV_FORMAT_DOUBLE ? *static_cast<const double*>(property->data) : 0.0;
    current_.loaded = true;
    // The decoder may have spoken already: its size is the final word.
    if (!current_.format.display.isEmpty() && !current_.decoded.isEmpty()) {
        current_.format = MakeFormat(current_.decoded, current_.rotation, current_.still);
    }
    current_.duration = duration;
    listener_->engineTitleChanged(current_.title);
    listener_->engineFileLoaded(current_.format, duration);
    // The window may have opened another file while it was told.
    if (isCurrent(entry)) {
        listener_->engineTracksChanged(current_.tracks);
    }
}
