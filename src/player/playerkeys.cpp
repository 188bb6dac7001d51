#include "player/playerkeys.h"

#include "controls/chapters.h"
#include "controls/playbar.h"
#include "controls/videospeed.h"
#include "controls/videowindow.h"

#include <QKeySequence>
#include <QLocale>
#include <QShortcut>
#include <QWidget>

namespace {

// Seek steps of the arrow keys, in seconds: alone, and with Shift.
constexpr double kSeekStep = 5.0;
constexpr double kSeekLongStep = 60.0;

} // namespace

QString VolumeNote(int volume, bool muted)
{
    return muted ? QStringLiteral("Muted") : QStringLiteral("Volume %1 %").arg(qRound(volume / 10.0));
}

QString DelayNote(const QString& what, double seconds)
{
    if (qAbs(seconds) < 0.05) {
        return what + QStringLiteral(" on time");
    }
    return QStringLiteral("%1 %2 s %3")
        .arg(what)
        .arg(qAbs(seconds), 0, 'f', 1)
        .arg(seconds > 0 ? QStringLiteral("later") : QStringLiteral("earlier"));
}

QString SpeedNote(int speed)
{
    return QStringLiteral("Speed %1 \u00d7").arg(speed / 1000.0, 0, 'f', 2);
}

void AddPlayerKeys(QWidget* window, VideoWindow* video, const WindowKeyActions& actions)
{
    // A held arrow key goes on stepping; a held toggle acts once.
    enum Repeat : bool { Once = false, Repeated = true };
    const auto key = [window](const QKeySequence& sequence, Repeat repeat, auto action) {
        auto* shortcut = new QShortcut(sequence, window);
        shortcut->setAutoRepeat(repeat);
        QObject::connect(shortcut, &QShortcut::activated, window, action);
    };
    const auto timeNote = [video] { video->showNote(PlayTimeText(video->position(), video->duration())); };
    const auto seekBy = [video, timeNote](double seconds) {
        return [video, timeNote, seconds] {
            video->seekRelative(seconds);
            timeNote();
        };
    };
    const auto volumeNote = [video] {
        video->showNote(VolumeNote(video->unmutedVolume(), video->isMuted()));
    };
    const auto speedNote = [video] { video->showNote(SpeedNote(video->settings().speed)); };
    const auto chapter = [video](int direction) {
        return [video, direction] {
            const QList<MediaChapter>& chapters = video->tracks().chapters;
            video->stepChapter(direction);
            if (const int at = ChapterAt(chapters, video->position()); at >= 0) {
                video->showNote(ChapterName(chapters, at));
            }
        };
    };
    key(QKeySequence(Qt::Key_Space), Once, [video] { video->togglePlay(); });
    key(QKeySequence(Qt::Key_Left), Repeated, seekBy(-kSeekStep));
    key(QKeySequence(Qt::Key_Right), Repeated, seekBy(kSeekStep));
    key(QKeySequence(Qt::SHIFT | Qt::Key_Left), Repeated, seekBy(-kSeekLongStep));
    key(QKeySequence(Qt::SHIFT | Qt::Key_Right), Repeated, seekBy(kSeekLongStep));
    key(QKeySequence(Qt::Key_Home), Once, [video, timeNote] {
        video->seekTo(0.0);
        timeNote();
    });
    key(QKeySequence(Qt::Key_PageDown), Repeated, chapter(1));
    key(QKeySequence(Qt::Key_PageUp), Repeated, chapter(-1));
    key(QKeySequence(Qt::Key_Up), Repeated, [video, volumeNote] {
        video->stepVolume(1);
        volumeNote();
    });
    key(QKeySequence(Qt::Key_Down), Repeated, [video, volumeNote] {
        video->stepVolume(-1);
        volumeNote();
    });
    key(QKeySequence(Qt::Key_M), Once, [video, volumeNote] {
        video->toggleMute();
        volumeNote();
    });
    key(QKeySequence(Qt::Key_BracketLeft), Repeated, [video, speedNote] {
        video->stepSpeed(-1);
        speedNote();
    });
    key(QKeySequence(Qt::Key_BracketRight), Repeated, [video, speedNote] {
        video->stepSpeed(1);
        speedNote();
    });
    key(QKeySequence(Qt::Key_Backspace), Once, [video, speedNote] {
        video->setSpeed(kNormalSpeed);
        speedNote();
    });
    const auto delays = [video](int subtitleSteps, int audioSteps) {
        return [video, subtitleSteps, audioSteps] {
            video->stepDelays(subtitleSteps, audioSteps);
            video->showNote(subtitleSteps != 0
                                ? DelayNote(QStringLiteral("Subtitles"), video->subtitleDelay())
                                : DelayNote(QStringLiteral("Sound"), video->audioDelay()));
        };
    };
    key(QKeySequence(Qt::Key_Z), Repeated, delays(-1, 0));
    key(QKeySequence(Qt::Key_X), Repeated, delays(1, 0));
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus), Repeated, delays(0, -1));
    // Plus is shifted on most keyboards: the key under it counts too.
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus), Repeated, delays(0, 1));
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), Repeated, delays(0, 1));
    key(QKeySequence(Qt::Key_Period), Repeated, [video] { video->stepFrame(1); });
    key(QKeySequence(Qt::Key_Comma), Repeated, [video] { video->stepFrame(-1); });
    for (const auto& [next, direction] : {std::pair{Qt::Key_N, 1}, std::pair{Qt::Key_P, -1}}) {
        key(QKeySequence(next), Once, [step = actions.stepFile, direction] { step(direction); });
        key(QKeySequence(Qt::SHIFT | next), Once, [step = actions.stepFile, direction] { step(direction); });
    }
    key(QKeySequence(Qt::Key_S), Once, actions.takePicture);
    key(QKeySequence(Qt::SHIFT | Qt::Key_S), Once, actions.takePicture);
    key(QKeySequence(Qt::Key_F), Once, actions.toggleFullScreen);
    key(QKeySequence(Qt::Key_Escape), Once, actions.leaveFullScreen);
}
