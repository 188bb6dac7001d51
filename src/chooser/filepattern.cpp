// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chooser/filepattern.h"

#include <algorithm>

namespace {

const QString kAllFiles = QStringLiteral("*.*");

// Steps over one character: a surrogate pair counts as one.
qsizetype NextChar(QStringView text, qsizetype at)
{
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        return at + 2;
    }
    return at + 1;
}

// Wildcard match of an already case-folded name against one case-folded pattern.
// Backtracks only to the last "*", which keeps it linear in practice.
bool WildcardMatch(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('?')) {
            ++p;
            n = NextChar(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            resume = NextChar(name, resume);
            n = resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

FilePattern::FilePattern(const QString& text)
{
    for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString part = piece.trimmed().toCaseFolded();
        if (part.isEmpty()) {
            continue;
        }
        parts_.append(part);
        // "NAME.*" also matches "NAME": the dot belongs to the extension, which may be absent.
        if (part.endsWith(QLatin1String(".*"))) {
            parts_.append(part.left(part.size() - 2));
        }
    }
    if (parts_.isEmpty()) {
        *this = FilePattern(kAllFiles);
        return;
    }
    matchesAll_ = parts_.contains(QStringLiteral("*"));
}

bool FilePattern::matches(const QString& name) const
{
    const bool hidden = name.startsWith(QLatin1Char('.'));
    // "*.*", the pattern the chooser opens with, matches every name it shows at once.
    if (!hidden && matchesAll_) {
        return true;
    }
    const QString folded = name.toCaseFolded();
    for (const QString& part : parts_) {
        if (hidden && !part.startsWith(QLatin1Char('.'))) {
            continue;
        }
        if (WildcardMatch(part, folded)) {
            return true;
        }
    }
    return false;
}

bool FilePattern::showsDotNames() const
{
    return std::any_of(parts_.cbegin(), parts_.cend(),
                       [](const QString& part) { return part.startsWith(QLatin1Char('.')); });
}

bool ShowsDotNames(const QString& pattern)
{
    return FilePattern(pattern).showsDotNames();
}
