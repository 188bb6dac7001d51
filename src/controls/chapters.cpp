// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/chapters.h"

namespace {

// A position this close before a chapter's start counts as in it: a seek to a start
// may land a hair before it.
constexpr double kAtStart = 0.05;

} // namespace

int ChapterAt(const QList<MediaChapter>& chapters, double position)
{
    int at = -1;
    for (int i = 0; i < chapters.size(); ++i) {
        if (chapters.at(i).start <= position + kAtStart) {
            at = i;
        }
    }
    return at;
}

std::optional<double> ChapterStep(const QList<MediaChapter>& chapters, double position, int direction)
{
    const int at = ChapterAt(chapters, position);
    if (direction > 0) {
        if (at + 1 < chapters.size()) {
            return chapters.at(at + 1).start;
        }
        return std::nullopt;
    }
    if (at < 0) {
        return std::nullopt;
    }
    if (position - chapters.at(at).start >= kChapterBackThreshold || at == 0) {
        return chapters.at(at).start;
    }
    return chapters.at(at - 1).start;
}

QString ChapterName(const QList<MediaChapter>& chapters, int index)
{
    const QString& title = chapters.at(index).title;
    return title.isEmpty() ? QStringLiteral("Chapter %1").arg(index + 1) : title;
}
