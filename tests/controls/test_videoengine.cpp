// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one way into the engine module: the program's own module is taken and names its
// library's version; a module of another interface version, or a library without the
// entry point, is refused with the reason.

#include "controls/videoengine.h"

#include <QDir>
#include <QTest>

class VideoEngineModuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyThisInterfaceVersionIsTaken_data();
    void onlyThisInterfaceVersionIsTaken();
};

void VideoEngineModuleTest::onlyThisInterfaceVersionIsTaken_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("the program's own")
        << QDir(QStringLiteral(FLICKBIN_BIN_DIR)).filePath(QStringLiteral(FLICKBIN_ENGINE_NAME)) << true
        << QStringList{QStringLiteral("libmpv 0.")};
    QTest::newRow("another interface version")
        << QStringLiteral(STUB_OTHER_VERSION) << false
        << QStringList{QStringLiteral(STUB_OTHER_VERSION),
                       QStringLiteral("interface version %1").arg(kVideoEngineInterfaceVersion + 1),
                       QStringLiteral("needs version %1").arg(kVideoEngineInterfaceVersion)};
    QTest::newRow("no entry point") << QStringLiteral(STUB_NO_ENTRY) << false
                                    << QStringList{QStringLiteral(STUB_NO_ENTRY),
                                                   QStringLiteral("is not a video engine module")};
}

void VideoEngineModuleTest::onlyThisInterfaceVersionIsTaken()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QFETCH(QStringList, said);
    const VideoEngineModule module = LoadVideoEngineModule(path);
    QCOMPARE(module.interface != nullptr, taken);
    const QString text = taken ? module.interface->libraryVersion() : module.error;
    for (const QString& words : std::as_const(said)) {
        QVERIFY2(text.contains(words), qPrintable(text));
    }
    if (taken) {
        QVERIFY(module.error.isEmpty());
        QCOMPARE(module.interface->interfaceVersion, kVideoEngineInterfaceVersion);
    }
}

QTEST_GUILESS_MAIN(VideoEngineModuleTest)

#include "test_videoengine.moc"
