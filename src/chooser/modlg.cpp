// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chooser/modlg.h"

#include "base/globals.h"
#include "base/paths.h"
#include "chooser/drivelist.h"
#include "chooser/filelist.h"
#include "chooser/filepattern.h"
#include "chooser/folderlist.h"
#include "chooser/folders.h"
#include "chooser/volumes.h"
#include "controls/twips.h"
#include "ui/windowservices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace {

const QColor kLightGrey(192, 192, 192);
const QString kRoot = QStringLiteral("/");

QPointer<modlg> loadedDialog;

template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(TwipsRect(left, top, width, height));
    return control;
}

void PaintLightGrey(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kLightGrey);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

modlg::modlg(QWidget* parent)
    // Created on top already: the activation's keep-on-top call then finds nothing to
    // change, so the native window is never re-created.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , Frame1_(Place(new QFrame(this), "Frame1", 0, 0, 3255, 4815))
    , pat_(Place(new QLineEdit(QStringLiteral("*.*"), Frame1_), "pat", 900, 180, 2055, 285))
    , Drive1_(Place(new DriveList(Frame1_), "Drive1", 120, 480, 2775, 315))
    , Label1_{Place(new QLabel(QStringLiteral("&Directories"), Frame1_), "Label1", 120, 840, 1095, 255),
              Place(new QLabel(QStringLiteral("&Files"), Frame1_), "Label1", 120, 1440, 1095, 255)}
    , Dir1_(Place(new FolderList(Frame1_), "Dir1", 120, 1080, 2895, 1380))
    , Label2_(Place(new QLabel(QStringLiteral("Files:"), Frame1_), "Label2", 120, 2520, 2295, 255))
    , File1_(Place(new FileList(Frame1_), "File1", 120, 2820, 2895, 1005))
    , cncl_(Place(new QPushButton(QStringLiteral("&Cancel"), Frame1_), "cncl", 120, 3900, 735, 375))
    , Cmd_Disp_(Place(new QPushButton(QStringLiteral("&Ok"), Frame1_), "Cmd_Disp", 2160, 3900, 855, 375))
{
    setObjectName(QStringLiteral("modlg"));
    setGeometry(TwipsRect(1080, 2250, 3225, 4785));
    setFixedSize(size());
    PaintLightGrey(this);

    // The frame is a little larger than the window, so its right and bottom edges
    // stay out of sight.
    Frame1_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    PaintLightGrey(Frame1_);
    Label1_[0]->setProperty("Index", 0);
    Label1_[1]->setProperty("Index", 1);
    Label1_[0]->setBuddy(Dir1_);
    Label1_[1]->setBuddy(File1_);
    PaintLightGrey(Label1_[1]);
    // "&Files" lies under the folder list, which hides it; its accelerator still works.
    Label1_[1]->lower();
    Cmd_Disp_->setDefault(true);

    SetTabOrder({pat_, cncl_, Cmd_Disp_, Drive1_, File1_, Dir1_});

    connect(Cmd_Disp_, &QPushButton::clicked, this, &modlg::ok);
    connect(File1_, &QListWidget::itemDoubleClicked, this, &modlg::ok);
    connect(cncl_, &QPushButton::clicked, this, &modlg::reject);
    connect(Drive1_, &DriveList::driveChanged, this, &modlg::driveChange);
    connect(Dir1_, &FolderList::pathChanged, this, &modlg::folderChange);
    connect(Dir1_, &FolderList::entryClicked, this, &modlg::folderClick);
    connect(pat_, &QLineEdit::textChanged, File1_, &FileList::setPattern);
    connect(pat_, &QLineEdit::textChanged, Dir1_,
            [this](const QString& pattern) { Dir1_->setShowsDotNames(ShowsDotNames(pattern)); });

    // The load: the first request starts in the process's current folder.
    setWindowTitle(gAppTitle);
    gChooserCancelled = false;
    Drive1_->setVolumes(Volumes().volumes());
    QByteArray start = NearestOpenableFolder(CurrentFolder());
    if (start.isEmpty()) {
        start = NearestOpenableFolder(QFile::encodeName(QDir::homePath()));
    }
    Dir1_->setNativePath(start);
    requestSetup();
}

modlg::~modlg() = default;

void modlg::reject()
{
    gChooserCancelled = true;
    QDialog::reject();
}

void modlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored by the window system is not a new request.
    if (!event->spontaneous()) {
        activate();
    }
}

void modlg::activate()
{
    gChooserCancelled = false;
    bool reread = false;
    if (!justLoaded_) {
        // Media may have come and gone, and folders changed, since the last request.
        Drive1_->setVolumes(Volumes().volumes());
        const QString before = Dir1_->path();
        Dir1_->refresh();
        reread = Dir1_->path() == before;
    }
    justLoaded_ = false;
    requestSetup();
    if (reread) {
        File1_->refresh();
    }
    KeepOnTop(this);
}

void modlg::requestSetup()
{
    Label2_->setText(QStringLiteral("Files:"));
    pat_->show();
    File1_->show();
    if (gChooserPattern.isEmpty()) {
        gChooserPattern = QStringLiteral("*.*");
    }
    pat_->setText(gChooserPattern);
    File1_->setPattern(pat_->text());
}

void modlg::ok()
{
    const QByteArray highlighted = Dir1_->highlightedNativePath();
    if (!highlighted.isEmpty() && highlighted != Dir1_->nativePath()) {
        // A folder that cannot be opened is passed over; the highlight goes back.
        if (!Dir1_->setNativePath(highlighted)) {
            Dir1_->refresh();
        }
        return;
    }
    const QByteArray name = File1_->selectedName();
    if (name.isEmpty()) {
        ChooserBeep();
        return;
    }
    gChooserResult = ChooserAnswer(Dir1_->nativePath(), name);
    // An answer is given: whatever a request refused meanwhile set, this one is not cancelled.
    gChooserCancelled = false;
    accept();
}

void modlg::driveChange(const QString& root)
{
    const QByteArray remembered = driveFolders_.value(root);
    if (!remembered.isEmpty() && Dir1_->setNativePath(remembered)) {
        return;
    }
    if (Dir1_->setPath(root)) {
        return;
    }
    // The drive cannot be read: back, without a word, to the drive of the open folder,
    // which is itself a drive change and opens that folder again.
    const QString back = driveOf(Dir1_->path());
    if (back != root) {
        Drive1_->setDrive(back);
    }
}

void modlg::folderChange(const QString& path)
{
    File1_->setPath(Dir1_->nativePath());
    const QString drive = driveOf(path);
    driveFolders_.insert(drive, Dir1_->nativePath());
    if (Drive1_->drive() != drive) {
        const QSignalBlocker blocker(Drive1_);
        Drive1_->setDrive(drive);
    }
}

void modlg::folderClick(const QByteArray& path)
{
    // Opened once the click is over: opening rebuilds the list under the pointer.
    QTimer::singleShot(0, this, [this, path] {
        if (!Dir1_->setNativePath(path)) {
            Dir1_->refresh();
        }
    });
}

QString modlg::driveOf(const QString& path) const
{
    const QString drive = DriveOfPath(path, Drive1_->roots());
    return drive.isEmpty() ? kRoot : drive;
}

void ShowChooser()
{
    if (loadedDialog == nullptr) {
        // No parent: the dialog outlives the windows that ask it, and goes before the
        // application does.
        loadedDialog = new modlg;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, loadedDialog.data(),
                         [] { delete loadedDialog.data(); });
    }
    if (loadedDialog->isVisible()) {
        // Asked again while it is up (an accessibility client can press a button behind
        // the modal dialog): the earlier answer is not this request's, so it is cancelled.
        gChooserCancelled = true;
        return;
    }
    loadedDialog->exec();
}

modlg* ChooserDialog()
{
    return loadedDialog.data();
}

void DestroyChooser()
{
    delete loadedDialog.data();
}
