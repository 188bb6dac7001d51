// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/cliplook.h"

#include "controls/answerlater.h"
#include "controls/subtitlefiles.h"

#include <sys/stat.h>

QString ClipLook::problem() const
{
    switch (kind) {
    case Kind::Playable: return {};
    case Kind::Missing: return QStringLiteral("The file does not exist.");
    case Kind::NotAFile: return QStringLiteral("This is not a file that can be played.");
    case Kind::NoAnswer:
        return QStringLiteral(
            "The file does not answer: the disk or the network share that holds it may be gone.");
    }
    return {};
}

ClipLook LookAtClip(const QByteArray& path)
{
    // Asked of the bytes themselves: a name that is not valid in the locale's encoding
    // would not survive a round trip through QString.
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0) {
        return {ClipLook::Kind::Missing, {}};
    }
    if (!S_ISREG(status.st_mode)) {
        return {ClipLook::Kind::NotAFile, {}};
    }
    return {ClipLook::Kind::Playable, SubtitleFilesBeside(path)};
}

void LookAtClipLater(QObject* receiver, const QByteArray& path, int patienceMs,
                     std::function<void(const ClipLook&)> answered, ClipLooker look)
{
    AnswerLater<ClipLook>(
        receiver, patienceMs, [path, look = std::move(look)] { return look(path); },
        ClipLook{ClipLook::Kind::NoAnswer, {}}, std::move(answered));
}
