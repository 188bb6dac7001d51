// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/clipneighbours.h"

#include "base/neighbours.h"
#include "controls/answerlater.h"

#include <dirent.h>

namespace {

// How long a folder is given to list itself.
constexpr int kListPatienceMs = 2000;

struct Around
{
    QByteArray previous;
    QByteArray next;
};

// The clip's neighbours in its folder, as paths.
Around InFolder(const QByteArray& file)
{
    const qsizetype slash = file.lastIndexOf('/');
    if (slash < 0) {
        return {};
    }
    const QByteArray folder = file.left(slash + 1);
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            names.append(QByteArray(entry->d_name));
        }
        ::closedir(dir);
    }
    const QList<QByteArray> files = PlayableInOrder(names);
    const QByteArray name = file.mid(slash + 1);
    const auto path = [&folder](const QByteArray& found) { return found.isEmpty() ? found : folder + found; };
    return {path(NeighbourOf(files, name, -1)), path(NeighbourOf(files, name, 1))};
}

} // namespace

ClipNeighbours::ClipNeighbours(QObject* parent)
    : QObject(parent)
{
}

void ClipNeighbours::setClip(const QByteArray& file)
{
    const quint64 asked = ++asked_;
    previousInBook_ = nextInBook_ = -1;
    take({}, {});
    AnswerLater<Around>(
        this, kListPatienceMs, [file] { return InFolder(file); }, Around{},
        [this, asked](const Around& around) {
            if (asked == asked_) {
                take(around.previous, around.next);
            }
        });
}

void ClipNeighbours::setClipInBook(const QList<QByteArray>& paths, int position)
{
    ++asked_;
    const auto nearest = [&paths, position](int direction) {
        int index = position + direction;
        while (index >= 0 && index < paths.size() && paths.at(index).isEmpty()) {
            index += direction;
        }
        return index >= 0 && index < paths.size() ? index : -1;
    };
    previousInBook_ = nearest(-1);
    nextInBook_ = nearest(1);
    take(previousInBook_ < 0 ? QByteArray() : paths.at(previousInBook_),
         nextInBook_ < 0 ? QByteArray() : paths.at(nextInBook_));
}

void ClipNeighbours::clear()
{
    ++asked_;
    previousInBook_ = nextInBook_ = -1;
    take({}, {});
}

void ClipNeighbours::take(const QByteArray& previous, const QByteArray& next)
{
    if (previous == previous_ && next == next_) {
        return;
    }
    previous_ = previous;
    next_ = next;
    Q_EMIT changed();
}
