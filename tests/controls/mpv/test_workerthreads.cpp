// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The threads chosen for a clip, and the clip's load read from libmpv's own track list.

#include "controls/mpv/workerthreads.h"

#include "support/testsupport.h"

#include <mpv/client.h>

#include <QFile>

#include <QTest>

#include <clocale>
#include <memory>

class WorkerThreadsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threadsFollowTheClipAndTheCores_data();
    void threadsFollowTheClipAndTheCores();
    void theLoadIsReadFromLibmpvsTrackList();
};

void WorkerThreadsTest::threadsFollowTheClipAndTheCores_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("decoder");
    QTest::addColumn<int>("converter");
    // Light clips keep the fewest; the heavy get what their pixels a second need.
    QTest::newRow("1080p60 on 2 cores") << 1920 << 1080 << 60.0 << QByteArray("h264") << 2 << 2 << 1;
    QTest::newRow("720p30") << 1280 << 720 << 30.0 << QByteArray("h264") << 15 << 4 << 1;
    QTest::newRow("1080p60") << 1920 << 1080 << 60.0 << QByteArray("h264") << 15 << 4 << 1;
    QTest::newRow("vp9 1080p60") << 1920 << 1080 << 60.0 << QByteArray("vp9") << 15 << 4 << 1;
    QTest::newRow("av1 1080p60") << 1920 << 1080 << 60.0 << QByteArray("av1") << 15 << 4 << 1;
    QTest::newRow("1440p60") << 2560 << 1440 << 60.0 << QByteArray("h264") << 15 << 4 << 1;
    QTest::newRow("1440p120") << 2560 << 1440 << 120.0 << QByteArray("h264") << 15 << 7 << 7;
    // 2160p frames take every core, for the seeks.
    QTest::newRow("2160p30") << 3840 << 2160 << 30.0 << QByteArray("h264") << 15 << 15 << 1;
    QTest::newRow("hevc 2160p30") << 3840 << 2160 << 30.0 << QByteArray("hevc") << 15 << 15 << 1;
    QTest::newRow("2160p60") << 3840 << 2160 << 60.0 << QByteArray("h264") << 15 << 15 << 8;
    QTest::newRow("2160p30 on 32 cores") << 3840 << 2160 << 30.0 << QByteArray("h264") << 32 << 15 << 1;
    // Never more than the machine has, nor more than libavcodec takes.
    QTest::newRow("2160p60 on 4 cores") << 3840 << 2160 << 60.0 << QByteArray("h264") << 4 << 4 << 4;
    QTest::newRow("4320p120 on 64 cores") << 7680 << 4320 << 120.0 << QByteArray("hevc") << 64 << 16 << 16;
    QTest::newRow("one core") << 3840 << 2160 << 60.0 << QByteArray("h264") << 1 << 1 << 1;
    // Nothing known (sound alone, a stream without a size or rate) counts as light.
    QTest::newRow("no video") << 0 << 0 << 0.0 << QByteArray() << 15 << 4 << 1;
    QTest::newRow("unknown rate") << 3840 << 2160 << 0.0 << QByteArray("h264") << 15 << 15 << 1;
    QTest::newRow("unknown rate, 1080p") << 1920 << 1080 << 0.0 << QByteArray("h264") << 15 << 4 << 1;
    QTest::newRow("absurd rate") << 3840 << 2160 << 1e9 << QByteArray("h264") << 15 << 15 << 15;
}

void WorkerThreadsTest::threadsFollowTheClipAndTheCores()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, rate);
    QFETCH(QByteArray, codec);
    QFETCH(int, cores);
    const WorkerThreads threads = WorkerThreadsFor({width, height, rate, codec}, cores);
    QTEST(threads.decoder, "decoder");
    QTEST(threads.converter, "converter");
}

void WorkerThreadsTest::theLoadIsReadFromLibmpvsTrackList()
{
    std::setlocale(LC_NUMERIC, "C");
    const std::unique_ptr<mpv_handle, decltype(&mpv_terminate_destroy)> mpv(mpv_create(),
                                                                            &mpv_terminate_destroy);
    QVERIFY(mpv != nullptr);
    for (const char* option : {"config=no", "vo=null", "ao=null", "pause=yes"}) {
        const QByteArray pair(option);
        const qsizetype equals = pair.indexOf('=');
        QCOMPARE(
            mpv_set_option_string(mpv.get(), pair.left(equals).constData(), pair.mid(equals + 1).constData()),
            0);
    }
    QCOMPARE(mpv_initialize(mpv.get()), 0);
    const QByteArray clip = QFile::encodeName(testing::ClipPath(QStringLiteral("clip-320x240.mp4")));
    const char* command[] = {"loadfile", clip.constData(), nullptr};
    QCOMPARE(mpv_command(mpv.get(), command), 0);
    for (;;) {
        const mpv_event* event = mpv_wait_event(mpv.get(), 10.0);
        QVERIFY(event->event_id != MPV_EVENT_NONE && event->event_id != MPV_EVENT_END_FILE);
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            break;
        }
    }
    mpv_node list{};
    QCOMPARE(mpv_get_property(mpv.get(), "track-list", MPV_FORMAT_NODE, &list), 0);
    const ClipLoad load = VideoLoadOf(list);
    mpv_free_node_contents(&list);
    QCOMPARE(load.width, 320);
    QCOMPARE(load.height, 240);
    QCOMPARE(load.codec, QByteArray("h264"));
    QVERIFY(load.framesPerSecond > 0.0);

    mpv_node empty{};
    empty.format = MPV_FORMAT_NODE_ARRAY;
    QCOMPARE(VideoLoadOf(empty).width, 0);
}

QTEST_GUILESS_MAIN(WorkerThreadsTest)
#include "test_workerthreads.moc"
