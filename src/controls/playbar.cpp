// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/playbar.h"

#include "controls/chapters.h"
#include "controls/contexthelp.h"
#include "controls/positionslider.h"
#include "controls/stockpictures.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Steps of the position bar's own actions, in milliseconds: a line, then a page.
constexpr int kPositionStepMs = 5000;
constexpr int kPositionPageMs = 30000;
// A notch of the wheel over the position bar seeks as far as an arrow key.
constexpr double kWheelStepSeconds = 5.0;
// The position bar's handle keeps this much room to move, in pixels, however narrow the
// bar: the time beside it gives way first.
constexpr int kLeastTravel = 120;

QString Clock(qint64 seconds, bool hours)
{
    if (hours) {
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString PlayTimeText(double elapsed, double total)
{
    // Whole seconds gone by, as players count them; nothing odd reaches the screen.
    const auto whole = [](double seconds) {
        return std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(std::floor(qMin(seconds, 1e9)))
                                                     : 0;
    };
    const qint64 gone = whole(elapsed);
    if (!(std::isfinite(total) && total > 0)) {
        return Clock(gone, gone >= 3600);
    }
    // A file still being written is longer than it said.
    const qint64 length = qMax(whole(total), gone);
    const bool hours = length >= 3600;
    return Clock(gone, hours) + QStringLiteral(" / ") + Clock(length, hours);
}

QString TrackName(const MediaTrack& track)
{
    if (!track.title.isEmpty()) {
        return track.title;
    }
    if (!track.language.isEmpty()) {
        return track.language;
    }
    return QStringLiteral("Track %1").arg(track.id);
}

PlayBar::PlayBar(Choices choices, QWidget* parent)
    : QWidget(parent)
    , playButton_(new QToolButton(this))
    , positionBar_(new PositionSlider(this))
    , timeLabel_(new QLabel(this))
    , menuButton_(new QToolButton(this))
    , menu_(new QMenu(this))
{
    playButton_->setObjectName(QStringLiteral("play"));
    playButton_->setEnabled(false);
    setPlaying(false);
    connect(playButton_, &QToolButton::clicked, this,
            [this] { playing_ ? Q_EMIT stopRequested() : Q_EMIT playRequested(); });

    positionBar_->setObjectName(QStringLiteral("position"));
    positionBar_->setAccessibleName(QStringLiteral("Position"));
    positionBar_->setEnabled(false);
    positionBar_->setRange(0, 0);
    positionBar_->setSingleStep(kPositionStepMs);
    positionBar_->setPageStep(kPositionPageMs);
    // Home, End, Page Up and Down mean what they mean in the rest of the window.
    positionBar_->setFocusPolicy(Qt::NoFocus);
    auto* style = new JumpToClickStyle(positionBar_->style()->name());
    style->setParent(this);
    positionBar_->setStyle(style);
    auto* slider = static_cast<PositionSlider*>(positionBar_);
    slider->wheeled = [this](int notches) { Q_EMIT seekByRequested(notches * kWheelStepSeconds); };
    slider->hovered = [this](QPoint globalPos, int value) {
        showTimeAt(globalPos, value);
        if (positionBar_->maximum() > 0) {
            Q_EMIT positionHovered(globalPos, value / 1000.0);
        }
    };
    // While the handle is held, the time shown is the handle's.
    connect(positionBar_, &QSlider::sliderPressed, this, [this] {
        dragging_ = true;
        refreshTime();
    });
    connect(positionBar_, &QSlider::sliderMoved, this, &PlayBar::refreshTime);
    connect(positionBar_, &QSlider::sliderReleased, this, [this] {
        dragging_ = false;
        Q_EMIT seekRequested(positionBar_->value() / 1000.0);
    });
    // Clicks on the groove and keys move the value without a drag; the value is read
    // once the slider has applied the action.
    connect(positionBar_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove) {
            QTimer::singleShot(0, this, [this] { Q_EMIT seekRequested(positionBar_->value() / 1000.0); });
        }
    });

    // Shown once a clip with a length is open.
    timeLabel_->setObjectName(QStringLiteral("time"));
    timeLabel_->setAlignment(Qt::AlignCenter);
    // Over a filling picture the bar's parts keep their own ground.
    timeLabel_->setAutoFillBackground(true);
    positionBar_->setAutoFillBackground(true);
    timeLabel_->hide();

    menuButton_->setObjectName(QStringLiteral("menu"));
    menuButton_->setIcon(PlayBarIcon(PlayBarPicture::Menu));
    menuButton_->setToolTip(QStringLiteral("Volume, speed and zoom"));
    menuButton_->setAccessibleName(QStringLiteral("Volume, speed and zoom"));
    // The status line names the menu here, not the play arrow of the window's help.
    SetTag(menuButton_, QStringLiteral("Volume, speed and zoom"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(menu_);
    buildMenu(choices);
}

void PlayBar::buildMenu(Choices choices)
{
    struct Choice
    {
        const char* label;
        int value;
    };
    const auto addGroup = [this](const QString& title, std::initializer_list<Choice> choices, int current,
                                 void (PlayBar::*chosen)(int)) -> QActionGroup* {
        QMenu* sub = menu_->addMenu(title);
        auto* group = new QActionGroup(sub);
        for (const Choice& choice : choices) {
            QAction* action = sub->addAction(QString::fromUtf8(choice.label));
            action->setCheckable(true);
            action->setChecked(choice.value == current);
            action->setData(choice.value);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, chosen, value = choice.value] {
                Q_EMIT(this->*chosen)(value);
            });
        }
        return group;
    };
    volumeChoices_ = addGroup(QStringLiteral("&Volume"),
                              {{"Mute", 0}, {"25 %", 250}, {"50 %", 500}, {"75 %", 750}, {"100 %", 1000}},
                              choices.volume, &PlayBar::volumeChosen);
    // The volume keys may set a volume the menu does not offer; then none is ticked.
    volumeChoices_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    speedChoices_ = addGroup(QStringLiteral("&Speed"),
                             {{"Half speed", 500}, {"Normal speed", 1000}, {"Double speed", 2000}},
                             choices.speed, &PlayBar::speedChosen);
    // The speed keys step between the speeds offered: the one playing then shows as an
    // entry of its own, ticked.
    otherSpeed_ = qobject_cast<QMenu*>(speedChoices_->parent())->addAction(QString());
    otherSpeed_->setCheckable(true);
    speedChoices_->addAction(otherSpeed_);
    connect(otherSpeed_, &QAction::triggered, this,
            [this] { Q_EMIT speedChosen(otherSpeed_->data().toInt()); });
    setSpeed(choices.speed);
    addGroup(QStringLiteral("&Zoom"), {{"50 %", 50}, {"100 %", 100}, {"200 %", 200}}, choices.zoom,
             &PlayBar::zoomChosen);
    // Filled from the open file's tracks.
    subtitlesMenu_ = menu_->addMenu(QStringLiteral("S&ubtitles"));
    audioTracksMenu_ = menu_->addMenu(QStringLiteral("&Audio track"));
    chaptersMenu_ = menu_->addMenu(QStringLiteral("&Chapters"));
    chaptersMenu_->setEnabled(false);
    buildDelaysMenu();
    // The files before and after the clip are the owner's to know.
    menu_->addSeparator();
    previousFile_ =
        menu_->addAction(QStringLiteral("&Previous file"), this, [this] { Q_EMIT fileStepRequested(-1); });
    nextFile_ = menu_->addAction(QStringLiteral("&Next file"), this, [this] { Q_EMIT fileStepRequested(1); });
    playNextAtEnd_ = menu_->addAction(QStringLiteral("Play the next file at the &end"));
    playNextAtEnd_->setCheckable(true);
    connect(playNextAtEnd_, &QAction::toggled, this, &PlayBar::playNextAtEndChosen);
    setNeighbours(false, false);
    setTracks({});
}

void PlayBar::buildDelaysMenu()
{
    // The keys that do the same are named beside each entry; they are the window's.
    struct Entry
    {
        const char* label;
        const char* key;
        Adjustment what;
        int steps;
    };
    static constexpr Entry kEntries[] = {
        {"Subtitles &earlier", "Z", Adjustment::SubtitleDelay, -1},
        {"Subtitles &later", "X", Adjustment::SubtitleDelay, 1},
        {"&Reset the subtitle delay", "", Adjustment::SubtitleDelay, 0},
        {"Sound e&arlier", "Ctrl+-", Adjustment::AudioDelay, -1},
        {"Sound la&ter", "Ctrl++", Adjustment::AudioDelay, 1},
        {"Reset the &sound delay", "", Adjustment::AudioDelay, 0},
        {"Subtitles lar&ger", "Shift+G", Adjustment::SubtitleSize, 1},
        {"Subtitles s&maller", "Shift+F", Adjustment::SubtitleSize, -1},
        {"Reset the subtitle si&ze", "", Adjustment::SubtitleSize, 0},
    };
    delaysMenu_ = menu_->addMenu(QStringLiteral("&Delays and size"));
    for (const Entry& entry : kEntries) {
        if (&entry != kEntries && entry.steps == -1) {
            delaysMenu_->addSeparator();
        }
        QString text = QString::fromUtf8(entry.label);
        if (*entry.key != '\0') {
            text += QLatin1Char('\t') + QString::fromUtf8(entry.key);
        }
        delaysMenu_->addAction(text, this, [this, what = entry.what, steps = entry.steps] {
            Q_EMIT adjustmentRequested(what, steps);
        });
    }
    // Until a file is open.
    delaysMenu_->setEnabled(false);
}

void PlayBar::setTracks(const MediaTracks& tracks)
{
    const auto fill = [this](QMenu* menu, const QList<MediaTrack>& tracks, bool offerOff,
                             void (PlayBar::*chosen)(int)) {
        qDeleteAll(menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
        menu->clear();
        auto* group = new QActionGroup(menu);
        const auto add = [this, menu, group, chosen](const QString& name, int id, bool selected) {
            QAction* action = menu->addAction(name);
            action->setCheckable(true);
            action->setChecked(selected);
            action->setData(id);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, chosen, id] { Q_EMIT(this->*chosen)(id); });
        };
        if (offerOff && !tracks.isEmpty()) {
            add(QStringLiteral("Off"), 0,
                std::none_of(tracks.begin(), tracks.end(),
                             [](const MediaTrack& track) { return track.selected; }));
        }
        for (const MediaTrack& track : tracks) {
            add(TrackName(track), track.id, track.selected);
        }
        menu->setEnabled(!tracks.isEmpty());
    };
    fill(subtitlesMenu_, tracks.subtitles, true, &PlayBar::subtitleTrackChosen);
    fill(audioTracksMenu_, tracks.audio, false, &PlayBar::audioTrackChosen);
    setChapters(tracks.chapters);
}

void PlayBar::setNeighbours(bool previous, bool next)
{
    previousFile_->setEnabled(previous);
    nextFile_->setEnabled(next);
}

void PlayBar::setPlayNextAtEnd(bool on)
{
    const QSignalBlocker quiet(playNextAtEnd_);
    playNextAtEnd_->setChecked(on);
}

void PlayBar::setChapters(const QList<MediaChapter>& chapters)
{
    if (chapters == chapters_) {
        return;
    }
    chapters_ = chapters;
    shownChapter_ = -1;
    qDeleteAll(chaptersMenu_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    chaptersMenu_->clear();
    auto* group = new QActionGroup(chaptersMenu_);
    QList<int> marks;
    for (int i = 0; i < chapters.size(); ++i) {
        const double start = chapters.at(i).start;
        QAction* action =
            chaptersMenu_->addAction(ChapterName(chapters, i) + QLatin1Char('\t') + PlayTimeText(start, 0.0));
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, start] { Q_EMIT chapterChosen(start); });
        marks.append(static_cast<int>(qBound(0.0, start, 1e6) * 1000.0));
    }
    chaptersMenu_->setEnabled(!chapters.isEmpty());
    static_cast<PositionSlider*>(positionBar_)->setMarks(marks);
    refreshChapter();
}

void PlayBar::refreshChapter()
{
    const int at = ChapterAt(chapters_, position_);
    if (at == shownChapter_) {
        return;
    }
    shownChapter_ = at;
    const QList<QAction*> actions = chaptersMenu_->actions();
    for (int i = 0; i < actions.size(); ++i) {
        actions.at(i)->setChecked(i == at);
    }
}

void PlayBar::setPlaying(bool playing)
{
    playing_ = playing;
    const QString help = playing ? QStringLiteral("Stop") : QStringLiteral("Play");
    playButton_->setIcon(PlayBarIcon(playing ? PlayBarPicture::Stop : PlayBarPicture::Play));
    playButton_->setToolTip(help);
    playButton_->setAccessibleName(help);
}

void PlayBar::setPlayEnabled(bool enabled)
{
    playButton_->setEnabled(enabled);
    delaysMenu_->setEnabled(enabled);
}

void PlayBar::setDuration(double seconds)
{
    duration_ = seconds;
    positionBar_->setRange(0, static_cast<int>(qBound(0.0, seconds, 1e6) * 1000.0));
    layoutParts();
}

void PlayBar::setSeekable(bool seekable)
{
    positionBar_->setEnabled(seekable);
}

void PlayBar::setTimeKnown(bool known)
{
    if (known != timeKnown_) {
        timeKnown_ = known;
        layoutParts();
    }
}

void PlayBar::setPosition(double seconds, bool atEnd)
{
    position_ = seconds;
    atEnd_ = atEnd;
    refreshPosition();
    refreshChapter();
}

void PlayBar::setVolume(int volume)
{
    for (QAction* choice : volumeChoices_->actions()) {
        choice->setChecked(choice->data().toInt() == volume);
    }
}

void PlayBar::setSpeed(int speed)
{
    QAction* ticked = otherSpeed_;
    for (QAction* choice : speedChoices_->actions()) {
        if (choice != otherSpeed_ && choice->data().toInt() == speed) {
            ticked = choice;
        }
    }
    // To the hundredth, as the speed keys' steps differ.
    otherSpeed_->setText(QStringLiteral("%1 \u00d7 speed").arg(qRound(speed / 10.0) / 100.0));
    otherSpeed_->setData(speed);
    otherSpeed_->setVisible(ticked == otherSpeed_);
    ticked->setChecked(true);
}

void PlayBar::resizeEvent(QResizeEvent* /*event*/)
{
    layoutParts();
}

void PlayBar::layoutParts()
{
    const int bar = height();
    // The time takes the room its longest text needs; where that would leave the
    // position bar too little travel, the elapsed time alone, and then nothing.
    int timeWidth = 0;
    elapsedOnly_ = false;
    if (timeKnown_) {
        const QFontMetrics metrics = timeLabel_->fontMetrics();
        // Without a length, room for hours played.
        const QString longest = duration_ > 0.0 ? PlayTimeText(duration_, duration_) : PlayTimeText(35999, 0);
        const int full = metrics.horizontalAdvance(longest) + bar / 2;
        const int elapsed = metrics.horizontalAdvance(longest.section(QStringLiteral(" / "), 0, 0)) + bar / 2;
        const int handle = positionBar_->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, positionBar_);
        const int room = width() - 2 * bar - handle;
        if (room - full >= kLeastTravel) {
            timeWidth = full;
        } else if (room - elapsed >= kLeastTravel) {
            timeWidth = elapsed;
            elapsedOnly_ = true;
        }
    }
    playButton_->setGeometry(0, 0, bar, bar);
    menuButton_->setGeometry(qMax(bar, width() - bar), 0, bar, bar);
    timeLabel_->setGeometry(qMax(bar, width() - bar - timeWidth), 0, timeWidth, bar);
    positionBar_->setGeometry(bar, 0, qMax(0, width() - 2 * bar - timeWidth), bar);
    timeLabel_->setVisible(timeWidth > 0);
    refreshTime();
}

void PlayBar::refreshPosition()
{
    if (dragging_) {
        return;
    }
    positionBar_->setValue(static_cast<int>(position_ * 1000.0));
    refreshTime();
}

void PlayBar::refreshTime()
{
    // At the end the whole length has been played, whatever the last picture's time; a
    // held handle shows its own.
    double played = atEnd_ && duration_ > 0.0 ? qMax(position_, duration_) : position_;
    if (dragging_) {
        played = positionBar_->sliderPosition() / 1000.0;
    }
    const QStringList parts = PlayTimeText(played, duration_).split(QStringLiteral(" / "));
    timeLabel_->setText(elapsedOnly_ ? parts.constFirst() : parts.join(QStringLiteral(" / ")));
    timeLabel_->setAccessibleName(
        parts.size() > 1 ? QStringLiteral("Time played: %1 of %2").arg(parts.constFirst(), parts.constLast())
                         : QStringLiteral("Time played: %1").arg(parts.constFirst()));
}

void PlayBar::showTimeAt(QPoint globalPos, int milliseconds)
{
    if (positionBar_->maximum() <= 0) {
        QToolTip::hideText();
        return;
    }
    // The time alone, as the elapsed time shows it.
    const QString time = PlayTimeText(milliseconds / 1000.0, duration_).section(QStringLiteral(" / "), 0, 0);
    QToolTip::showText(globalPos, time, positionBar_);
}
