// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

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

QString SubtitleSizeNote(int percent)
{
    return QStringLiteral("Subtitle size %1 %").arg(percent);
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
    key(QKeySequence(Qt::Key_End), Once, [video, timeNote] {
        video->seekToLastPicture();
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
    // The keys and the play bar's menu adjust the same, and say so on the picture.
    const auto adjust = [video](PlayBar::Adjustment what, int steps) {
        switch (what) {
        case PlayBar::Adjustment::SubtitleDelay:
            if (steps != 0) {
                video->stepDelays(steps, 0);
            } else {
                video->setDelays(0.0, video->audioDelay());
            }
            video->showNote(DelayNote(QStringLiteral("Subtitles"), video->subtitleDelay()));
            break;
        case PlayBar::Adjustment::AudioDelay:
            if (steps != 0) {
                video->stepDelays(0, steps);
            } else {
                video->setDelays(video->subtitleDelay(), 0.0);
            }
            video->showNote(DelayNote(QStringLiteral("Sound"), video->audioDelay()));
            break;
        case PlayBar::Adjustment::SubtitleSize:
            if (steps != 0) {
                video->stepSubtitleSize(steps);
            } else {
                video->setSubtitleSize(100);
            }
            video->showNote(SubtitleSizeNote(video->subtitleSize()));
            break;
        }
    };
    const auto adjustBy = [adjust](PlayBar::Adjustment what, int steps) {
        return [adjust, what, steps] { adjust(what, steps); };
    };
    QObject::connect(video->playBar(), &PlayBar::adjustmentRequested, window, adjust);
    key(QKeySequence(Qt::Key_Z), Repeated, adjustBy(PlayBar::Adjustment::SubtitleDelay, -1));
    key(QKeySequence(Qt::Key_X), Repeated, adjustBy(PlayBar::Adjustment::SubtitleDelay, 1));
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus), Repeated, adjustBy(PlayBar::Adjustment::AudioDelay, -1));
    // Plus is shifted on most keyboards: the key under it counts too.
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus), Repeated, adjustBy(PlayBar::Adjustment::AudioDelay, 1));
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), Repeated, adjustBy(PlayBar::Adjustment::AudioDelay, 1));
    // Shifted, as the engine's own keys have them: F alone is the full screen.
    key(QKeySequence(Qt::SHIFT | Qt::Key_G), Repeated, adjustBy(PlayBar::Adjustment::SubtitleSize, 1));
    key(QKeySequence(Qt::SHIFT | Qt::Key_F), Repeated, adjustBy(PlayBar::Adjustment::SubtitleSize, -1));
    key(QKeySequence(Qt::Key_Period), Repeated, [video] { video->stepFrame(1); });
    key(QKeySequence(Qt::Key_Comma), Repeated, [video] { video->stepFrame(-1); });
    // A pair, not a structured binding: clang before 16 cannot capture a binding.
    for (const auto& keyStep : {std::pair{Qt::Key_N, 1}, std::pair{Qt::Key_P, -1}}) {
        const int direction = keyStep.second;
        key(QKeySequence(keyStep.first), Once, [step = actions.stepFile, direction] { step(direction); });
        key(QKeySequence(Qt::SHIFT | keyStep.first), Once,
            [step = actions.stepFile, direction] { step(direction); });
    }
    key(QKeySequence(Qt::Key_S), Once, actions.takePicture);
    key(QKeySequence(Qt::SHIFT | Qt::Key_S), Once, actions.takePicture);
    key(QKeySequence(Qt::Key_F), Once, actions.toggleFullScreen);
    key(QKeySequence(Qt::Key_Escape), Once, actions.leaveFullScreen);
}
