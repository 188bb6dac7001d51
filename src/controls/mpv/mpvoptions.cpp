// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvoptions.h"

#include "controls/mpv/mpvlog.h"
#include "controls/mpv/mpvnodes.h"
#include "controls/mpv/mpvproperties.h"

#include <mpv/client.h>

#include <clocale>
#include <cmath>

namespace {

constexpr bool kSafety = true;

} // namespace

QList<EngineOption> EmbeddedPlayerOptions()
{
    return {
        {"config", "no", kSafety},
        {"terminal", "no"},
        {"msg-level", "all=no"},
        // libmpv's software renderer aborts the process on a picture it is asked
        // to turn (phone clips carry a rotation): it never turns one, the window does.
        {"video-rotate", "no", kSafety},
        {"load-scripts", "no", kSafety},
        {"ytdl", "no", kSafety},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-builtin-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {mpvname::kOsdLevel, "0"},
        {"access-references", "no", kSafety},
        // A file may still ask the demuxer to open more: a stream description
        // names network sockets, a playlist segments on servers. Only local
        // files may be opened that way.
        {"demuxer-lavf-o", "protocol_whitelist=file", kSafety},
        // libmpv looks for no file beside the clip; the subtitle files the window
        // finds there are added with the clip and, left to autoload-files' default,
        // shown as the file's own default track would be.
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        {"resume-playback", "no"},
        {"save-position-on-quit", "no"},
        {"stop-screensaver", "no"},
        {"hwdec", "no"},
        // Until a clip's own count is chosen as it opens.
        {mpvname::kDecoderThreads, "2"},
        {mpvname::kConverterThreads, "2"},
        // Frames go to the window, never to a window of libmpv's own.
        {"vo", "libmpv", kSafety},
        // libmpv's own list, less SDL: it only wraps these same systems again, and where
        // none of them has a device, its failing takes a tenth of a second, which the
        // first picture of every clip waits for. Without a device the clip plays silent.
        {"ao", "pipewire,pulse,alsa,jack"},
        {"audio-fallback-to-null", "yes"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {mpvname::kPause, "yes"},
    };
}

QList<EngineOption> VersionQueryOptions()
{
    return {{"config", "no", kSafety}, {"load-scripts", "no", kSafety}, {"ytdl", "no", kSafety}};
}

bool SetEngineOptions(mpv_handle* mpv, const QList<EngineOption>& options, QString* error)
{
    for (const EngineOption& option : options) {
        const int status = mpv_set_option_string(mpv, option.name, option.value.constData());
        if (status >= 0 || !option.safety) {
            continue;
        }
        *error = QStringLiteral("libmpv did not take the option %1=%2 (%3), without which files of "
                                "unknown origin are not played safely")
                     .arg(QString::fromUtf8(option.name), QString::fromUtf8(option.value),
                          QString::fromUtf8(mpv_error_string(status)));
        qCCritical(lcVideo, "%s", qUtf8Printable(*error));
        return false;
    }
    return true;
}

QByteArray FileOptions(double start, const QList<QByteArray>& subtitleFiles)
{
    // libmpv carries a track chosen in one file over to the next: chosen per file, the
    // choice ends with it and each file starts from its own default tracks.
    QByteArrayList options{"aid=auto", "sid=auto"};
    if (start > 0.0 && std::isfinite(start)) {
        options.append("start=" + QByteArray::number(start, 'f', 3));
    }
    for (const QByteArray& file : subtitleFiles) {
        options.append("sub-files-append=" + CountedValue(file));
    }
    return options.join(',');
}

mpv_handle* CreateCore()
{
    std::setlocale(LC_NUMERIC, "C");
    return mpv_create();
}
