// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvnodes.h"
#include "controls/mpv/mpvproperties.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const mpv_node* Find(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP || map.u.list == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0) {
            return &map.u.list->values[i];
        }
    }
    return nullptr;
}

bool NodeFlag(const mpv_node* node)
{
    return node != nullptr && node->format == MPV_FORMAT_FLAG && node->u.flag != 0;
}

QString NodeText(const mpv_node* node)
{
    return node != nullptr && node->format == MPV_FORMAT_STRING ? QString::fromUtf8(node->u.string)
                                                                : QString();
}

double NodeNumber(const mpv_node* node, double fallback)
{
    if (node == nullptr) {
        return fallback;
    }
    if (node->format == MPV_FORMAT_INT64) {
        return static_cast<double>(node->u.int64);
    }
    if (node->format == MPV_FORMAT_DOUBLE) {
        return node->u.double_;
    }
    return fallback;
}

int PictureLength(double value)
{
    return static_cast<int>(qBound(0.0, value + 0.5, static_cast<double>(1 << 20)));
}

int QuarterTurn(int64_t degrees)
{
    const int64_t normal = ((degrees % 360) + 360) % 360;
    return static_cast<int>((normal + 45) / 90 % 4 * 90);
}

VideoFormat MakeFormat(QSize unturned, int rotation, bool still)
{
    if (unturned.isEmpty()) {
        return {};
    }
    return {rotation % 180 == 0 ? unturned : unturned.transposed(), rotation, still};
}

TrackPicture TrackPictureOf(const mpv_node& track)
{
    const double width = NodeNumber(Find(track, mpvname::kTrackWidth), 0.0);
    const double height = NodeNumber(Find(track, mpvname::kTrackHeight), 0.0);
    double aspect = NodeNumber(Find(track, "demux-par"), 1.0);
    if (!(aspect > 0.01 && aspect < 100.0)) {
        aspect = 1.0;
    }
    return {{PictureLength(width * aspect), PictureLength(height)},
            QuarterTurn(static_cast<int64_t>(NodeNumber(Find(track, "demux-rotation"), 0.0))),
            NodeFlag(Find(track, "albumart")) || NodeFlag(Find(track, "image"))};
}

int64_t PlaylistEntryId(const mpv_node& result)
{
    const mpv_node* id = Find(result, "playlist_entry_id");
    return id != nullptr && id->format == MPV_FORMAT_INT64 ? id->u.int64 : 0;
}

MediaTracks TracksOf(const mpv_node& list)
{
    MediaTracks tracks;
    if (list.format != MPV_FORMAT_NODE_ARRAY || list.u.list == nullptr) {
        return tracks;
    }
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& entry = list.u.list->values[i];
        const QString type = NodeText(Find(entry, "type"));
        QList<MediaTrack>* kind = type == QLatin1String("audio") ? &tracks.audio
                                  : type == QLatin1String("sub") ? &tracks.subtitles
                                                                 : nullptr;
        if (kind == nullptr) {
            continue;
        }
        kind->append({static_cast<int>(NodeNumber(Find(entry, "id"), 0.0)), NodeText(Find(entry, "title")),
                      NodeText(Find(entry, "lang")), NodeFlag(Find(entry, "selected"))});
    }
    return tracks;
}

QList<MediaChapter> ChaptersOf(const mpv_node& list)
{
    QList<MediaChapter> chapters;
    if (list.format != MPV_FORMAT_NODE_ARRAY || list.u.list == nullptr) {
        return chapters;
    }
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& entry = list.u.list->values[i];
        const double start = NodeNumber(Find(entry, "time"), -1.0);
        if (std::isfinite(start) && start >= 0.0) {
            chapters.append({start, NodeText(Find(entry, "title"))});
        }
    }
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const MediaChapter& a, const MediaChapter& b) { return a.start < b.start; });
    return chapters;
}

QByteArray CountedValue(const QByteArray& value)
{
    return '%' + QByteArray::number(value.size()) + '%' + value;
}

QString OwnTitle(const char* mediaTitle, const QByteArray& path)
{
    const QByteArray title(mediaTitle != nullptr ? mediaTitle : "");
    if (title == path.mid(path.lastIndexOf('/') + 1)) {
        return {};
    }
    return QString::fromUtf8(title);
}
