// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "help/hlp.h"

#include "base/globals.h"
#include "base/paths.h"
#include "base/seams.h"
#include "controls/twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

// The desktop's document opener: it starts the program the user has chosen for the file.
const QString kOpener = QStringLiteral("xdg-open");
// Its status when no program for the file's type, not even a browser, was found.
constexpr int kOpenerFoundNoViewer = 3;

QPointer<hlp> gLauncher;

// The opener ends with a status of its own when it could not show the file; the
// message comes after the launcher has gone.
std::function<void(int)> OpenerFailed(const std::function<void(const QString&)>& tell)
{
    return [tell](int status) {
        if (status < 0) {
            tell(QStringLiteral("the program %1 stopped unexpectedly.").arg(kOpener));
        } else if (status == kOpenerFoundNoViewer) {
            tell(QStringLiteral("the program %1 found no program to show it in. Is a web browser "
                                "installed?")
                     .arg(kOpener));
        } else {
            tell(QStringLiteral("the program %1 could not open it (it ended with status %2).")
                     .arg(kOpener)
                     .arg(status));
        }
    };
}

} // namespace

hlp::hlp(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , daemon_(new QTimer(this))
{
    setObjectName(QStringLiteral("hlp"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing this window never ends the program, whatever else is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setGeometry(TwipsRect(3270, 2370, 1560, 345));

    daemon_->setObjectName(QStringLiteral("daemon"));
    daemon_->setInterval(250);
    daemon_->setSingleShot(true);
    connect(daemon_, &QTimer::timeout, this, &QWidget::close);
}

hlp::~hlp() = default;

void hlp::closeEvent(QCloseEvent* event)
{
    // Closed is closed: the next request starts the opener again, even before the
    // window's deferred deletion has run.
    if (gLauncher == this) {
        gLauncher = nullptr;
    }
    QWidget::closeEvent(event);
}

hlp* hlp::openLauncher()
{
    return gLauncher;
}

void hlp::load()
{
    setVisible(false);
    move(0, 0);
    const QString guide = JoinPath(GuideFolder(), QStringLiteral("movie.html"));
    const auto tell = [guide](const QString& reason) {
        Messages().warning(nullptr, gMessageCaption,
                           QStringLiteral("The user guide %1 cannot be shown: %2")
                               .arg(QDir::toNativeSeparators(guide), reason));
    };
    // The launcher stays open while the user reads a message, so a second click on a
    // help button meanwhile does not ask again.
    if (QFile file(guide); !file.open(QIODevice::ReadOnly)) {
        tell(QStringLiteral("it cannot be read.\n%1").arg(file.errorString()));
    } else if (QString error; !Programs().startWatched(kOpener, {guide}, OpenerFailed(tell), &error)) {
        tell(QStringLiteral("the program %1 could not be started.\n%2").arg(kOpener, error));
    }
    daemon_->start();
}

void ShowHelpLauncher()
{
    if (gLauncher != nullptr) {
        return;
    }
    gLauncher = new hlp();
    gLauncher->load();
}
