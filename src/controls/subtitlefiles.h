#pragma once

#include <QByteArray>
#include <QList>

// The subtitle files that belong to a clip: regular files in its folder with its name
// and a subtitle extension (film.mkv: film.srt, film.ass, ...), in name order.
QList<QByteArray> SubtitleFilesBeside(const QByteArray& clip);
