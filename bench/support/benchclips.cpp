// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/benchclips.h"

#include "support/benchsupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace bench {

namespace {

struct Recipe
{
    BenchClip clip;
    QStringList video; // ffmpeg's arguments for the video stream
    QStringList audio;
};

const std::vector<Recipe>& Recipes()
{
    const auto x264 = [](const char* bitrate, const char* maxrate) {
        return QStringList{
            QStringLiteral("-c:v"),       QStringLiteral("libx264"),    QStringLiteral("-preset"),
            QStringLiteral("fast"),       QStringLiteral("-b:v"),       QString::fromLatin1(bitrate),
            QStringLiteral("-maxrate"),   QString::fromLatin1(maxrate), QStringLiteral("-bufsize"),
            QString::fromLatin1(maxrate), QStringLiteral("-pix_fmt"),   QStringLiteral("yuv420p")};
    };
    const auto x265 = [](const char* pixelFormat) {
        return QStringList{
            QStringLiteral("-c:v"),     QStringLiteral("libx265"),        QStringLiteral("-preset"),
            QStringLiteral("fast"),     QStringLiteral("-b:v"),           QStringLiteral("20M"),
            QStringLiteral("-pix_fmt"), QString::fromLatin1(pixelFormat), QStringLiteral("-tag:v"),
            QStringLiteral("hvc1"),     QStringLiteral("-x265-params"),   QStringLiteral("log-level=error")};
    };
    const QStringList aac{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                          QStringLiteral("128k")};
    const QStringList opus{QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"),
                           QStringLiteral("128k")};
    static const std::vector<Recipe> recipes{
        {{QStringLiteral("h264-720p30.mp4"), QStringLiteral("H.264 720p30"), 1280, 720, 30},
         x264("5M", "6M"),
         aac},
        {{QStringLiteral("h264-1080p60.mp4"), QStringLiteral("H.264 1080p60"), 1920, 1080, 60},
         x264("12M", "15M"),
         aac},
        {{QStringLiteral("vp9-1080p60.webm"), QStringLiteral("VP9 1080p60"), 1920, 1080, 60},
         {QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"), QStringLiteral("-deadline"),
          QStringLiteral("realtime"), QStringLiteral("-cpu-used"), QStringLiteral("8"),
          QStringLiteral("-row-mt"), QStringLiteral("1"), QStringLiteral("-b:v"), QStringLiteral("8M"),
          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
         opus},
        {{QStringLiteral("av1-1080p60.mp4"), QStringLiteral("AV1 1080p60"), 1920, 1080, 60},
         {QStringLiteral("-c:v"), QStringLiteral("libsvtav1"), QStringLiteral("-preset"),
          QStringLiteral("10"), QStringLiteral("-b:v"), QStringLiteral("6M"), QStringLiteral("-pix_fmt"),
          QStringLiteral("yuv420p")},
         aac},
        {{QStringLiteral("h264-2160p30.mp4"), QStringLiteral("H.264 2160p30"), 3840, 2160, 30},
         x264("35M", "40M"),
         aac},
        {{QStringLiteral("h264-2160p60.mp4"), QStringLiteral("H.264 2160p60"), 3840, 2160, 60},
         x264("50M", "60M"),
         aac},
        {{QStringLiteral("hevc-2160p30.mp4"), QStringLiteral("HEVC 2160p30 8-bit"), 3840, 2160, 30},
         x265("yuv420p"),
         aac},
        {{QStringLiteral("hevc10-2160p30.mp4"), QStringLiteral("HEVC 2160p30 10-bit"), 3840, 2160, 30},
         x265("yuv420p10le"),
         aac},
    };
    return recipes;
}

} // namespace

const std::vector<BenchClip>& BenchClips()
{
    static const std::vector<BenchClip> clips = [] {
        std::vector<BenchClip> list;
        for (const Recipe& recipe : Recipes()) {
            list.push_back(recipe.clip);
        }
        return list;
    }();
    return clips;
}

const BenchClip& FindBenchClip(const QString& name)
{
    for (const BenchClip& clip : BenchClips()) {
        if (clip.name == name) {
            return clip;
        }
    }
    Fail(QStringLiteral("there is no clip %1 to play").arg(name));
}

QString MakeBenchClip(const QString& folder, const BenchClip& clip)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(clip.name);
    if (QFile::exists(path)) {
        return path;
    }
    const Recipe* recipe = nullptr;
    for (const Recipe& candidate : Recipes()) {
        if (candidate.clip.name == clip.name) {
            recipe = &candidate;
        }
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (recipe == nullptr || ffmpeg.isEmpty()) {
        Fail(QStringLiteral("ffmpeg is needed to make the clip %1").arg(clip.name));
    }
    // The suffix keeps the container ffmpeg picks from the name.
    const QString partial = QDir(folder).filePath(QStringLiteral("partial-") + clip.name);
    QStringList arguments{
        QStringLiteral("-y"),
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4,noise=alls=12:allf=t+u")
            .arg(clip.width)
            .arg(clip.height)
            .arg(clip.rate)
            .arg(clip.seconds),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:duration=%1:sample_rate=48000").arg(clip.seconds),
    };
    arguments << recipe->video << recipe->audio << QStringLiteral("-shortest") << partial;
    Child child;
    child.start(ffmpeg, arguments);
    const Child::Result result = child.wait(900000);
    if (!result.exited || result.code != 0 || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        Fail(QStringLiteral("ffmpeg could not make %1").arg(path));
    }
    return path;
}

} // namespace bench
