// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the fault tests need beyond the shared test support: small file systems of
// their own that can be made read-only or filled up, inside a mount namespace that
// only this process and its children see.

#include <QString>
#include <QTemporaryDir>

namespace faults {

// Moves this process into a mount namespace of its own, so that nothing it mounts
// outlives it or shows outside it. Call before the application object exists (the
// namespace cannot be changed once threads share the process's file system state).
// False, with the reason, when the system does not allow it.
bool EnterPrivateMounts();
// Whether EnterPrivateMounts succeeded, and why not.
bool CanMount();
QString WhyNoMounts();

// A folder for one test on a file system of its own (a tmpfs of the given size) when
// mounting is possible, else a plain temporary folder.
class ScratchFolder
{
public:
    explicit ScratchFolder(qint64 bytes = 4 * 1024 * 1024);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool isValid() const { return valid_; }
    bool isMounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const;

    // Stops every write into the folder: a read-only remount, or without mounts the
    // folder's write permission (which only binds a user other than root). False,
    // with the reason in *why, where neither can stop this process.
    bool setReadOnly(bool readOnly, QString* why);
    // Fills the file system until no more than spaceLeft bytes fit. Needs a mount.
    bool fill(qint64 spaceLeft, QString* why);
    // Removes what fill() wrote.
    void unfill();

    // Names in the folder other than the given ones (left-over temporary files).
    QStringList strayFiles(const QStringList& expected) const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
    bool mounted_ = false;
};

void WriteFile(const QString& path, const QByteArray& content);
QByteArray ReadFile(const QString& path);

} // namespace faults

// A Qt Test main that enters the private mount namespace before anything else runs.
#define FAULTS_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        faults::EnterPrivateMounts();                                                                        \
        QApplication application(argc, argv);                                                                \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
