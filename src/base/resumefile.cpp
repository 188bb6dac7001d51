// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The resume file on disk: read within its limit, written whole, its tail copied.

#include "base/resumepoints.h"

#include "base/ownfile.h"
#include "base/savefile.h"

#include <QFileInfo>

#include <utility>

namespace {

// Where the last whole line of data cut at the read limit ends: a CR at the very end
// may be half of a CR LF, so the line it ends may go on.
qsizetype WholeLinesEnd(const QByteArray& data)
{
    for (qsizetype end = data.size(); end > 0; --end) {
        const char c = data.at(end - 1);
        if (c == '\n' || (c == '\r' && end < data.size())) {
            return end;
        }
    }
    return 0;
}

// The file's bytes after `start` as they are now, read whole into memory: false with
// the reason when the file went beyond kResumeKeepLimit or no longer starts with what
// was read (then another program changed it, and where its tail begins is unknown).
bool ReadTail(const QByteArray& start, QByteArray* tail, QString* reason)
{
    const QString tooLarge =
        QStringLiteral("The file was not written: it is larger than %1 MiB, and is kept as it is.")
            .arg(kResumeKeepLimit / (qint64(1024) * 1024));
    // Told without reading it, as every save would.
    if (QFileInfo(ResumePointsPath()).size() > kResumeKeepLimit) {
        *reason = tooLarge;
        return false;
    }
    QByteArray data;
    bool whole = false;
    QString error;
    switch (ReadOwnFile(ResumePointsPath(), kResumeKeepLimit, &data, &whole, &error)) {
    case OwnFileRead::Read: break;
    case OwnFileRead::Missing:
        // Removed while the program ran: nothing of it is left to keep.
        tail->clear();
        return true;
    case OwnFileRead::Refused:
    case OwnFileRead::Failed:
        *reason = QStringLiteral("The file was not written: %1.").arg(error);
        return false;
    }
    if (!whole) {
        *reason = tooLarge;
        return false;
    }
    if (!data.startsWith(start)) {
        *reason = QStringLiteral("The file was not written: another program changed it since it was read.");
        return false;
    }
    data.remove(0, start.size());
    *tail = std::move(data);
    return true;
}

} // namespace

void ResumeFile::read()
{
    read_ = true;
    keep_.clear();
    onDisk_.clear();
    hasTail_ = false;
    goneFromTail_.clear();
    points = {};
    QByteArray content;
    bool whole = false;
    QString error;
    switch (ReadOwnFile(ResumePointsPath(), kResumeReadLimit, &content, &whole, &error)) {
    case OwnFileRead::Read: break;
    case OwnFileRead::Failed:
        // Replacing a file that could not be read would lose all of it.
        keep_ = QStringLiteral("The file was not written: it could not be read (%1).").arg(error);
        [[fallthrough]];
    case OwnFileRead::Missing:
    case OwnFileRead::Refused:
        // Nothing to keep yet is no reason to make the file, nor to try a name that is
        // not a file of ours: the first place or volume worth keeping tries it.
        onDisk_ = FormatResumePoints(points);
        return;
    }
    // Reading stops at the limit, before the line it cuts. What lies beyond is kept by
    // copying it from the file at a save, rather than holding a file of any size; a
    // file that is not ours is replaced whole.
    if (!whole) {
        content.truncate(WholeLinesEnd(content));
        hasTail_ = IsResumeContent(content);
    }
    points = ParseResumePoints(content);
    onDisk_ = content;
}

bool ResumeFile::save(QString* error)
{
    if (!read_) {
        return true;
    }
    const QByteArray content = FormatResumePoints(points);
    // Nothing worth keeping is no failure, even where nothing may be written.
    if (!keep_.isEmpty() && content == onDisk_) {
        return true;
    }
    QString reason = keep_;
    if (reason.isEmpty() && write(content, &reason)) {
        return true;
    }
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

bool ResumeFile::write(const QByteArray& content, QString* reason)
{
    if (!hasTail_) {
        if (content != onDisk_ && !SaveFileWhole(ResumePointsPath(), content, reason)) {
            return false;
        }
        onDisk_ = content;
        return true;
    }
    const QSet<QByteArray> going = points.dropped - goneFromTail_;
    if (content == onDisk_ && going.isEmpty()) {
        return true;
    }
    QByteArray tail;
    if (!ReadTail(onDisk_, &tail, reason)) {
        return false;
    }
    const QByteArray rest = going.isEmpty() ? tail : WithoutClipLines(tail, going);
    // Only lines go from the tail, so an unchanged size is an unchanged tail.
    if ((content != onDisk_ || rest.size() != tail.size()) &&
        !SaveFileWhole(ResumePointsPath(), content + rest, reason)) {
        return false;
    }
    onDisk_ = content;
    hasTail_ = !rest.isEmpty();
    goneFromTail_ = points.dropped;
    return true;
}
