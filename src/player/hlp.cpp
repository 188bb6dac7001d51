#include "player/hlp.h"

#include "app/globals.h"
#include "app/paths.h"
#include "app/seams.h"
#include "app/twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QPointer>
#include <QTimer>

namespace {

// The desktop's document opener: it starts the program the user has chosen for the file.
const QString kOpener = QStringLiteral("xdg-open");

QPointer<hlp> gLauncher;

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
    const QString guide = JoinPath(ProgramFolder(), QStringLiteral("movie.html"));
    QString error;
    if (!Programs().start(kOpener, {guide}, &error)) {
        // The launcher stays open while the user reads this, so a second click on a
        // help button meanwhile does not ask again.
        Messages().warning(nullptr, gApplicationTitle,
                           QStringLiteral("The user guide %1 cannot be shown: the program %2 could "
                                          "not be started.\n%3")
                               .arg(QDir::toNativeSeparators(guide), kOpener, error));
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
