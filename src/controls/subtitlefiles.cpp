// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/subtitlefiles.h"

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

QList<QByteArray> SubtitleFilesBeside(const QByteArray& clip)
{
    const qsizetype slash = clip.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray("./") : clip.left(slash + 1);
    const QByteArray name = clip.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot + 1) : name + '.';
    QList<QByteArray> found;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray candidate(entry->d_name);
        if (!candidate.startsWith(base)) {
            continue;
        }
        const QByteArray extension = candidate.mid(base.size()).toLower();
        if (extension != "srt" && extension != "ass" && extension != "ssa" && extension != "vtt" &&
            extension != "sub") {
            continue;
        }
        // A link to a subtitle file is followed; a folder, a pipe or a device never is.
        struct stat status = {};
        const QByteArray path = slash < 0 ? candidate : folder + candidate;
        if (::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
            found.append(path);
        }
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}
