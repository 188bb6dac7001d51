// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// File-name patterns as the chooser's file list understands them.

#include <QString>
#include <QStringList>

// One or more wildcard patterns separated by ";": "*" stands for any run of
// characters, "?" for one character, and case does not matter. A pattern ending in
// ".*" also matches the name without the dot, so "*.*" matches every name, with or
// without a dot. A blank pattern means "*.*". A name beginning with a dot (hidden, by
// the system's custom) matches only a pattern that itself begins with a dot.
class FilePattern
{
public:
    explicit FilePattern(const QString& text);

    bool matches(const QString& name) const;
    // Whether one of the patterns begins with a dot, so that hidden names are shown.
    bool showsDotNames() const;

private:
    // Case-folded alternatives; a name matches when it matches any of them.
    QStringList parts_;
    // A part is "*": every name that is not hidden matches.
    bool matchesAll_ = false;
};

// Whether the chooser's lists show the names beginning with a dot for this pattern.
bool ShowsDotNames(const QString& pattern);
