// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The embedded player's options on the real libmpv: a safety option that libmpv does
// not take refuses the engine, says which and logs it; any other may be missing.

#include "controls/mpv/mpvoptions.h"

#include <mpv/client.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <memory>

namespace {

using Handle = std::unique_ptr<mpv_handle, decltype(&mpv_terminate_destroy)>;

Handle NewHandle()
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    return Handle(mpv_create(), &mpv_terminate_destroy);
}

} // namespace

class MpvOptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aRefusedSafetyOptionRefusesTheEngine_data();
    void aRefusedSafetyOptionRefusesTheEngine();
    void theEmbeddedPlayersSafetyOptionsAreTaken();
};

void MpvOptionsTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("flickbin.video.critical=true"));
}

void MpvOptionsTest::aRefusedSafetyOptionRefusesTheEngine_data()
{
    QTest::addColumn<QList<EngineOption>>("options");
    // Empty when the options are taken.
    QTest::addColumn<QString>("refused");
    QTest::newRow("all taken") << QList<EngineOption>{{"access-references", "no", true}} << QString();
    QTest::newRow("an unknown comfort option")
        << QList<EngineOption>{{"no-such-option", "yes"}, {"access-references", "no", true}} << QString();
    QTest::newRow("a value refused") << QList<EngineOption>{{"osd-level", "0"},
                                                            {"access-references", "maybe", true}}
                                     << QStringLiteral("access-references=maybe");
    QTest::newRow("an unknown safety option")
        << QList<EngineOption>{{"demuxer-lavf-options-of-old", "protocol_whitelist=file", true}}
        << QStringLiteral("demuxer-lavf-options-of-old=protocol_whitelist=file");
}

void MpvOptionsTest::aRefusedSafetyOptionRefusesTheEngine()
{
    QFETCH(QList<EngineOption>, options);
    QFETCH(QString, refused);
    const Handle mpv = NewHandle();
    QVERIFY(mpv);
    if (!refused.isEmpty()) {
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(refused)));
    }
    QString error;
    QCOMPARE(SetEngineOptions(mpv.get(), options, &error), refused.isEmpty());
    if (refused.isEmpty()) {
        QVERIFY(error.isEmpty());
    } else {
        QVERIFY2(error.contains(refused) && error.contains(QLatin1String("not played safely")),
                 qPrintable(error));
    }
}

void MpvOptionsTest::theEmbeddedPlayersSafetyOptionsAreTaken()
{
    const QList<EngineOption> options = EmbeddedPlayerOptions();
    // What keeps a file of unknown origin from reaching beyond itself, or the process
    // from aborting, is never optional.
    for (const char* name :
         {"config", "load-scripts", "ytdl", "access-references", "demuxer-lavf-o", "video-rotate", "vo"}) {
        const auto option = std::find_if(options.begin(), options.end(), [name](const EngineOption& o) {
            return qstrcmp(o.name, name) == 0;
        });
        QVERIFY2(option != options.end() && option->safety, name);
    }
    for (const QList<EngineOption>& list : {options, VersionQueryOptions()}) {
        const Handle mpv = NewHandle();
        QString error;
        QVERIFY2(SetEngineOptions(mpv.get(), list, &error), qPrintable(error));
        QVERIFY(mpv_initialize(mpv.get()) >= 0);
    }
}

QTEST_GUILESS_MAIN(MpvOptionsTest)

#include "test_mpvoptions.moc"
