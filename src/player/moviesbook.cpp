// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The player's side of the movie book's marks: what is kept of each file, over the
// clips' places.

#include "player/clipplaces.h"
#include "player/movies.h"

BookClipState movies::clipState(const QByteArray& file) const
{
    const ResumePoint clip = places_->clip(file);
    return {clip.watched, clip.seconds, clip.length};
}

void movies::markWatched(const QByteArray& file, bool watched)
{
    places_->markWatched(file, watched);
}

void movies::watchClipStates(QObject* context, std::function<void()> changed)
{
    connect(places_, &ClipPlaces::changed, context, std::move(changed));
}
