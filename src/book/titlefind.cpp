// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/titlefind.h"

// Reduces titles and typed text to one form without case or accents, so that a plain substring
// test can compare them. The list search folds nothing itself: its caller folds both sides first.
QString FoldedForFind(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing) {
            bare.append(c);
        }
    }
    return bare.toCaseFolded();
}

bool TitleContains(const QString& title, const QString& text)
{
    return FoldedForFind(title).contains(FoldedForFind(text));
}

int NextTitleContaining(const QStringList& titles, const QString& text, int from)
{
    const auto count = static_cast<int>(titles.size());
    if (text.isEmpty() || count == 0) {
        return -1;
    }
    // A start one past the last row, as after a match there, becomes 0.
    const int start = from < 0 || from >= count ? 0 : from;
    for (int step = 0; step < count; ++step) {
        // With 5 titles and start 3, the rows tried are 3, 4, 0, 1, 2.
        const int row = (start + step) % count;
        if (titles.at(row).contains(text)) {
            return row;
        }
    }
    return -1;
}
