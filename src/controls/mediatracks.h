// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The audio and subtitle tracks and the chapters of an open file, as the engine names
// them and the play bar offers them.

#include <QList>
#include <QString>

struct MediaTrack
{
    // The engine's number for the track among the tracks of its kind, from 1.
    int id = 0;
    QString title;
    QString language;
    bool selected = false;

    bool operator==(const MediaTrack&) const = default;
};

// A chapter: where it starts, in seconds, and its title (empty when it has none).
struct MediaChapter
{
    double start = 0.0;
    QString title;

    bool operator==(const MediaChapter&) const = default;
};

struct MediaTracks
{
    QList<MediaTrack> audio;
    QList<MediaTrack> subtitles;
    // In the order of their starts.
    QList<MediaChapter> chapters;

    bool operator==(const MediaTracks&) const = default;
};
