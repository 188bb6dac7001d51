// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The options that make libmpv an embedded player for files of unknown origin.

#include <QByteArray>
#include <QList>
#include <QString>

struct mpv_handle;

struct EngineOption
{
    const char* name;
    QByteArray value;
    // Without it a file of unknown origin is not played safely: libmpv must take it, or
    // no file is opened. Any other option this libmpv does not know is no reason to
    // refuse to play.
    bool safety = false;
};

// None of the user's mpv configuration, no scripts or downloaders, no key bindings or
// on-screen controls of its own, nothing a file refers to is followed, and frames are
// rendered for the window.
QList<EngineOption> EmbeddedPlayerOptions();
// What the version query needs: a core that starts on nothing of the user's.
QList<EngineOption> VersionQueryOptions();

// A new core, not yet initialised; nullptr when libmpv cannot make one. libmpv refuses to
// start unless numbers are formatted the C way, which is set first.
mpv_handle* CreateCore();

// Sets the options before libmpv is initialised. False, with the reason (also logged),
// when a safety option is refused; the others are set where they can be.
bool SetEngineOptions(mpv_handle* mpv, const QList<EngineOption>& options, QString* error);

// loadfile's options for one file: its own default tracks, where to start, and the
// subtitle files beside the clip, which libmpv shows by default over the file's own
// tracks.
QByteArray FileOptions(double start, const QList<QByteArray>& subtitleFiles);
