// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Reading what libmpv reports in its nodes, and writing what it is given.

#include "controls/mediatracks.h"
#include "controls/videoengine.h"

#include <mpv/client.h>

#include <QByteArray>
#include <QSize>
#include <QString>

// The value of a key in a map node, or nullptr.
const mpv_node* Find(const mpv_node& map, const char* key);
bool NodeFlag(const mpv_node* node);
QString NodeText(const mpv_node* node);
double NodeNumber(const mpv_node* node, double fallback);

// A size libmpv reports, held to what a picture can sensibly be.
int PictureLength(double value);
// The rotation a file asks for, as clockwise degrees of a quarter turn.
int QuarterTurn(int64_t degrees);
VideoFormat MakeFormat(QSize unturned, int rotation, bool still);

// What a video track of libmpv's track list says of its pictures before any is decoded:
// the stored size with its pixel aspect applied, unturned, and how to turn it.
struct TrackPicture
{
    QSize unturned;
    int rotation = 0;
    bool still = false;
};
TrackPicture TrackPictureOf(const mpv_node& track);

// The playlist entry that a loadfile command made.
int64_t PlaylistEntryId(const mpv_node& result);

// The audio and subtitle tracks in libmpv's track list.
MediaTracks TracksOf(const mpv_node& list);
// The chapters in libmpv's chapter list, by their starts; none that start at no time.
QList<MediaChapter> ChaptersOf(const mpv_node& list);

// A value for loadfile's per-file options, taken as it is whatever its bytes: libmpv's
// counted form "%length%value" needs no escaping.
QByteArray CountedValue(const QByteArray& value);

// The file's own title of libmpv's media title, which is the file's name when the file
// carries no title: empty then.
QString OwnTitle(const char* mediaTitle, const QByteArray& path);
