// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>

// The subtitle files that belong to a clip: regular files in its folder with its name
// and a subtitle extension (film.mkv: film.srt, film.ass, ...), in name order.
QList<QByteArray> SubtitleFilesBeside(const QByteArray& clip);
