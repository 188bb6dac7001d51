#include "base/resumepoints.h"

#include "base/lines.h"
#include "base/ownfile.h"
#include "base/paths.h"
#include "base/savefile.h"
#include "base/userfolders.h"

#include <cmath>

namespace {

const QByteArray kFirstLine = "flickbin resume 1";
// Far beyond any clip; a larger number is a damaged line.
constexpr double kLongestClip = 1e8;

QByteArray EscapedName(const QByteArray& file)
{
    return file.toPercentEncoding("/");
}

// The name's bytes, or empty when the text is not what EscapedName writes (a damaged
// or hand-made escape): such a line is skipped rather than opening another file.
QByteArray UnescapedName(const QByteArray& text)
{
    const QByteArray file = QByteArray::fromPercentEncoding(text);
    return EscapedName(file) == text ? file : QByteArray();
}

QByteArray ClipLine(const ResumePoint& clip)
{
    return "clip " + QByteArray::number(clip.seconds, 'f', 3) + ' ' + EscapedName(clip.file);
}

bool ReadClipLine(const QByteArray& line, ResumePoint* clip)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3 || fields.at(0) != "clip") {
        return false;
    }
    bool number = false;
    const double seconds = fields.at(1).toDouble(&number);
    if (!number || !std::isfinite(seconds) || seconds <= 0.0 || seconds > kLongestClip) {
        return false;
    }
    const QByteArray file = UnescapedName(fields.at(2));
    if (file.isEmpty()) {
        return false;
    }
    *clip = {file, seconds};
    return true;
}

} // namespace

bool WorthResuming(double seconds, double duration)
{
    return seconds > kResumeMargin && seconds < duration - kResumeMargin;
}

void LeaveClip(ResumePoints& points, const QByteArray& file, double seconds, double duration)
{
    points.clips.removeIf([&file](const ResumePoint& clip) { return clip.file == file; });
    if (!WorthResuming(seconds, duration)) {
        return;
    }
    points.clips.prepend({file, seconds});
    if (points.clips.size() > kResumeClipLimit) {
        points.clips.resize(kResumeClipLimit);
    }
}

double ResumePosition(const ResumePoints& points, const QByteArray& file)
{
    for (const ResumePoint& clip : points.clips) {
        if (clip.file == file) {
            return clip.seconds;
        }
    }
    return 0.0;
}

QByteArray FormatResumePoints(const ResumePoints& points)
{
    QByteArray out;
    AppendLine(out, kFirstLine);
    AppendLine(out, "volume " + QByteArray::number(qBound(0, points.volume, 1000)));
    AppendLine(out, points.muted ? "muted 1" : "muted 0");
    int written = 0;
    for (const ResumePoint& clip : points.clips) {
        const QByteArray line = ClipLine(clip);
        // Within what is read back: long names give fewer clips.
        if (written == kResumeClipLimit || out.size() + line.size() + 2 > kResumeReadLimit) {
            break;
        }
        AppendLine(out, line);
        ++written;
    }
    return out;
}

ResumePoints ParseResumePoints(const QByteArray& content)
{
    ResumePoints points;
    const QList<QByteArray> lines = SplitLines(content);
    if (lines.isEmpty() || lines.constFirst() != kFirstLine) {
        return points;
    }
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray& line = lines.at(index);
        if (line.startsWith("volume ")) {
            bool number = false;
            const int volume = line.mid(7).toInt(&number);
            if (number && volume >= 0 && volume <= 1000) {
                points.volume = volume;
            }
        } else if (line == "muted 0" || line == "muted 1") {
            points.muted = line.endsWith('1');
        } else if (ResumePoint clip; points.clips.size() < kResumeClipLimit && ReadClipLine(line, &clip) &&
                                     ResumePosition(points, clip.file) == 0.0) {
            points.clips.append(clip);
        }
    }
    return points;
}

QString ResumePointsPath()
{
    return JoinPath(SettingsFolder(), kResumeFileName);
}

void ResumeFile::read()
{
    read_ = true;
    QByteArray content;
    bool whole = false;
    QString error;
    points = {};
    switch (ReadOwnFile(ResumePointsPath(), kResumeReadLimit, &content, &whole, &error)) {
    case OwnFileRead::Read: break;
    case OwnFileRead::Missing:
    case OwnFileRead::Refused:
    case OwnFileRead::Failed:
        // Nothing to keep yet is no reason to make the file, nor to try a name that is
        // not a file of ours: the first place or volume worth keeping tries it.
        onDisk_ = FormatResumePoints(points);
        return;
    }
    // The program never writes more than it reads: the rest of a longer file is not
    // its own, and the last line read may be cut.
    if (!whole) {
        content.truncate(content.lastIndexOf('\n') + 1);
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
    if (content == onDisk_) {
        return true;
    }
    if (!SaveFileWhole(ResumePointsPath(), content, error)) {
        return false;
    }
    onDisk_ = content;
    return true;
}
