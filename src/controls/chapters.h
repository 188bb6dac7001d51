// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "controls/mediatracks.h"

#include <optional>

// A step back within this many seconds of a chapter's start goes to the chapter before.
inline constexpr double kChapterBackThreshold = 5.0;

// The chapter playing at this position, or -1 before the first one (or without any).
int ChapterAt(const QList<MediaChapter>& chapters, double position);

// Where a chapter step from this position leads: forward, to the next chapter's start;
// back, to the start of the chapter playing, or of the one before it when this one
// began less than kChapterBackThreshold ago. Nothing where there is no such chapter.
std::optional<double> ChapterStep(const QList<MediaChapter>& chapters, double position, int direction);

// How a chapter is named in the menu: its title, else "Chapter N" (N from 1).
QString ChapterName(const QList<MediaChapter>& chapters, int index);
