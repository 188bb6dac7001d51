// The real program installed in a folder it cannot write, as a system-wide copy is:
// it starts, keeps its settings in the user's own folder, and a second start given a
// file hands it over instead of being refused.

#include "faultsupport.h"

#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using faults::ScratchFolder;

class ReadOnlyInstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsWithFilesPerUserAndTakesAHandOver();
};

void ReadOnlyInstallTest::runsWithFilesPerUserAndTakesAHandOver()
{
    ScratchFolder folder(64 * 1024 * 1024);
    QVERIFY(folder.isValid());
    const QDir bin(QStringLiteral(FLICKBIN_BIN_DIR));
    for (const QString& part :
         {QStringLiteral("flickbin"), QStringLiteral("libflickbin-mpv.so"), QStringLiteral("movie.html")}) {
        QVERIFY(QFile::copy(bin.filePath(part), folder.filePath(part)));
    }
    QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("flickbin")),
                                  QFile::permissions(folder.filePath(QStringLiteral("flickbin"))) |
                                      QFile::ExeOwner));
    QString why;
    if (!folder.setReadOnly(true, &why)) {
        QSKIP(qPrintable(why));
    }
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    const QString settings = home.filePath(QStringLiteral("config/flickbin/flickbin.fil"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(folder.filePath(QStringLiteral("flickbin")), {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settings), 30000);
    QVERIFY(QFileInfo(home.filePath(QStringLiteral("data/flickbin"))).isDir());
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(folder.strayFiles({QStringLiteral("flickbin"), QStringLiteral("libflickbin-mpv.so"),
                                QStringLiteral("movie.html")}),
             QStringList());

    // The running copy answers only once it has taken the file; a refused second
    // start would wait on its message box instead of ending.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(folder.filePath(QStringLiteral("flickbin")),
                 {testing::ClipPath(QStringLiteral("clip-176x144.mkv"))});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished();
    }
}

FAULTS_TEST_MAIN(ReadOnlyInstallTest)
#include "test_readonly_install.moc"
