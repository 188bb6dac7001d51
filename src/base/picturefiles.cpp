// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/picturefiles.h"

#include "base/paths.h"

#include <QList>

#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kNameMax = 255;
// user-dirs.dirs is a few lines; anything longer is not one.
constexpr qsizetype kUserDirsMax = qsizetype{64} * 1024;

QByteArray AbsoluteVariable(const char* name)
{
    const QByteArray value = qgetenv(name);
    return value.startsWith('/') ? value : QByteArray();
}

// A regular file's first bytes; nothing from a pipe or a device, which could block.
QByteArray ReadSmallFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    QByteArray content;
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        char buffer[4096];
        while (content.size() < kUserDirsMax) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            content.append(buffer, count);
        }
    }
    ::close(fd);
    return content;
}

// The folder of one line `XDG_PICTURES_DIR="..."`, read as xdg-user-dirs writes it (a
// backslash keeps the character after it); empty when the line is not such a line.
QByteArray FolderOfLine(QByteArray line, const QByteArray& home)
{
    const QByteArray key = "XDG_PICTURES_DIR";
    line = line.trimmed();
    if (!line.startsWith(key)) {
        return {};
    }
    line = line.mid(key.size()).trimmed();
    if (!line.startsWith('=')) {
        return {};
    }
    line = line.mid(1).trimmed();
    if (!line.startsWith('"')) {
        return {};
    }
    QByteArray value;
    for (qsizetype at = 1; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) {
            ++at;
        }
        value.append(line[at]);
    }
    QByteArray folder;
    if (value == "$HOME" || value.startsWith("$HOME/")) {
        folder = home + value.mid(5);
    } else if (value.startsWith('/')) {
        folder = value;
    } else {
        return {};
    }
    while (folder.size() > 1 && folder.endsWith('/')) {
        folder.chop(1);
    }
    return folder;
}

} // namespace

QByteArray PicturesFolderOf(const QByteArray& userDirs, const QByteArray& home)
{
    if (!home.startsWith('/')) {
        return {};
    }
    QByteArray folder = JoinNativePath(home, "Pictures");
    const QList<QByteArray> lines = userDirs.split('\n');
    for (const QByteArray& line : lines) {
        if (const QByteArray given = FolderOfLine(line, home); !given.isEmpty()) {
            folder = given;
        }
    }
    return folder;
}

QByteArray PicturesFolder()
{
    const QByteArray home = AbsoluteVariable("HOME");
    QByteArray config = AbsoluteVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() && !home.isEmpty()) {
        config = JoinNativePath(home, ".config");
    }
    const QByteArray userDirs =
        config.isEmpty() ? QByteArray() : ReadSmallFile(JoinNativePath(config, "user-dirs.dirs"));
    return PicturesFolderOf(userDirs, home);
}

QByteArray PictureTime(double seconds)
{
    const qint64 whole =
        std::isfinite(seconds) && seconds > 0.0 ? static_cast<qint64>(std::floor(seconds)) : 0;
    return QByteArray::number(whole / 3600) + '-' +
           QByteArray::number(whole / 60 % 60).rightJustified(2, '0') + '-' +
           QByteArray::number(whole % 60).rightJustified(2, '0');
}

QByteArray PictureFileName(const QByteArray& clipPath, double seconds, int number)
{
    QByteArray stem = clipPath.mid(clipPath.lastIndexOf('/') + 1);
    // A leading dot is a hidden file's, not an extension's.
    if (const qsizetype dot = stem.lastIndexOf('.'); dot > 0) {
        stem.truncate(dot);
    }
    QByteArray rest = ' ' + PictureTime(seconds);
    if (number > 1) {
        rest += " (" + QByteArray::number(number) + ')';
    }
    rest += ".png";
    if (stem.size() + rest.size() > kNameMax) {
        qsizetype cut = kNameMax - rest.size();
        // Back to the start of the character the cut falls in.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        stem.truncate(cut);
    }
    return stem + rest;
}

QString ShownPicturePath(const QByteArray& path, const QByteArray& home)
{
    QByteArray under = home;
    while (under.endsWith('/')) {
        under.chop(1);
    }
    if (!under.isEmpty() && path.startsWith(under + '/')) {
        return QStringLiteral("~") + DisplayName(path.mid(under.size()));
    }
    return DisplayName(path);
}
