// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The rule the movie book's find line finds titles by: a title is found when it contains
// the text typed, whatever the case and the accents ("cafe" finds "Café", "ETE" "été").

#include <QString>
#include <QStringList>

// The form both sides are compared in: decomposed (NFD), the combining marks dropped,
// then case-folded.
QString FoldedForFind(const QString& text);

// True when the title contains the text, both folded; an empty text is in every title.
bool TitleContains(const QString& title, const QString& text);

// The first title, from `from` on and round again from the start, that contains the
// text; `titles` and `text` are already folded. -1 when none does or the text is empty.
int NextTitleContaining(const QStringList& titles, const QString& text, int from);
