// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The chooser: the program's own modal file picker, with a drive list, a folder list
// and a file list under a pattern box.
//
// A requester sets gChooserPattern, calls ShowChooser(), and when it returns reads
// gChooserCancelled and, unless that is true, gChooserResult (the chosen file's full
// path, as the system's bytes). A request made while the dialog is already showing
// is answered at once as cancelled. The dialog is created on the first request and afterwards only hidden, so
// it keeps its drive and folder for the life of the program.

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QString>

#include <array>

class DriveList;
class FileList;
class FolderList;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class modlg : public QDialog
{
    Q_OBJECT

public:
    explicit modlg(QWidget* parent = nullptr);
    ~modlg() override;

    QFrame* Frame1() const { return Frame1_; }
    QLineEdit* pat() const { return pat_; }
    DriveList* Drive1() const { return Drive1_; }
    QLabel* Label1(int index) const { return Label1_.at(static_cast<std::size_t>(index)); }
    FolderList* Dir1() const { return Dir1_; }
    QLabel* Label2() const { return Label2_; }
    FileList* File1() const { return File1_; }
    QPushButton* cncl() const { return cncl_; }
    QPushButton* Cmd_Disp() const { return Cmd_Disp_; }

    // Cancel, also by Escape and the window system's close command.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void activate();
    void requestSetup();
    void ok();
    void driveChange(const QString& root);
    void folderChange(const QString& path);
    void folderClick(const QByteArray& path);
    QString driveOf(const QString& path) const;

    QFrame* Frame1_;
    QLineEdit* pat_;
    DriveList* Drive1_;
    std::array<QLabel*, 2> Label1_{};
    FolderList* Dir1_;
    QLabel* Label2_;
    FileList* File1_;
    QPushButton* cncl_;
    QPushButton* Cmd_Disp_;
    // The last folder opened on each drive, by the drive's root.
    QHash<QString, QByteArray> driveFolders_;
    // The first activation follows the load, which has just read the folder.
    bool justLoaded_ = true;
};

// The show step of a request: loads the dialog on the first request, shows it
// modally, and returns when it hides.
void ShowChooser();

// The loaded dialog, or nullptr before the first request.
modlg* ChooserDialog();

// Destroys the dialog, so that the next request loads a fresh one (tests use it).
void DestroyChooser();
