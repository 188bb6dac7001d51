#pragma once

// The resume file "flickbin.resume" beside the settings file: where each clip was left,
// and the volume and mute of the last run. It is a file of its own so that the settings
// file keeps exactly the lines it always had. Lines end in CR LF:
//
//   flickbin resume 1
//   volume 750
//   muted 0
//   clip 612.480 /home/ann/Films/caf%E9%20au%20lait.mkv
//
// A clip's name is its bytes percent-escaped (all but letters, digits, "-._~/"), so any
// byte survives; clips are listed from the one left last to the oldest.

#include <QByteArray>
#include <QList>
#include <QString>

struct ResumePoint
{
    QByteArray file;
    double seconds = 0.0;
};

struct ResumePoints
{
    // The volume to go back to (0 to 1000), muted or not.
    int volume = 1000;
    bool muted = false;
    // The clip left last first.
    QList<ResumePoint> clips;
};

inline const QString kResumeFileName = QStringLiteral("flickbin.resume");
// The clips kept at most; the oldest go first.
inline constexpr int kResumeClipLimit = 500;
// The file is read up to this size, and written within it, the oldest clips dropped.
inline constexpr qint64 kResumeReadLimit = 256 * 1024;
// A clip left this close to its start or its end starts from the beginning next time.
inline constexpr double kResumeMargin = 5.0;

// Whether a clip left at this time is opened there again.
bool WorthResuming(double seconds, double duration);

// Records that the clip was left at this time: it becomes the latest, or is forgotten
// when left near its start or its end (played to the end).
void LeaveClip(ResumePoints& points, const QByteArray& file, double seconds, double duration);

// Where the clip opens: the time it was left at, or 0.
double ResumePosition(const ResumePoints& points, const QByteArray& file);

// The file's content, and back. A file without the first line is not ours and gives
// the defaults; a damaged line is skipped, and a clip named twice counts where it
// comes first.
QByteArray FormatResumePoints(const ResumePoints& points);
ResumePoints ParseResumePoints(const QByteArray& content);

// The resume file in the folder of the settings file.
QString ResumePointsPath();

// The resume file as the program holds it: read at start-up, written when a clip is
// left and at shutdown, only when its content changed and only once it has been read.
class ResumeFile
{
public:
    // A missing, refused or damaged file gives the defaults; a damaged one is replaced
    // at the next save.
    void read();
    // Replaces the file whole; false with the reason in *error on failure.
    bool save(QString* error);

    ResumePoints points;

private:
    bool read_ = false;
    QByteArray onDisk_;
};
