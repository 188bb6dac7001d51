#pragma once

// The audio and subtitle tracks of an open file, as the engine names them and the play
// bar offers them.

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

struct MediaTracks
{
    QList<MediaTrack> audio;
    QList<MediaTrack> subtitles;

    bool operator==(const MediaTracks&) const = default;
};
