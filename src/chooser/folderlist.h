// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The chooser's folder list: the open folder with the folders above it and its
// subfolders. The highlight (the current entry) moves with the keyboard without
// opening anything; a click opens the entry. Paths are kept as the system's bytes;
// the QString forms are for showing.

#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QList>
#include <QListWidget>
#include <QString>

class FolderList : public QListWidget
{
    Q_OBJECT

public:
    explicit FolderList(QWidget* parent = nullptr);

    // The open folder.
    QString path() const { return QFile::decodeName(path_); }
    QByteArray nativePath() const { return path_; }
    // Opens the folder and highlights it. A folder that cannot be read is not opened:
    // false, and nothing changes.
    bool setPath(const QString& path) { return setNativePath(QFile::encodeName(path)); }
    bool setNativePath(const QByteArray& path);
    // Reads the open folder again; if it can no longer be read, opens the nearest
    // folder above it that can.
    void refresh();

    // The full path of the highlighted entry, empty when none is.
    QString highlightedPath() const { return QFile::decodeName(highlightedNativePath()); }
    QByteArray highlightedNativePath() const;
    // The full path of any entry.
    QString entryPath(int row) const { return QFile::decodeName(entryNativePath(row)); }
    QByteArray entryNativePath(int row) const;
    // The row of the open folder.
    int openRow() const { return openRow_; }

    // Whether subfolders whose names begin with a dot (hidden ones) are listed; they
    // are not unless the file pattern begins with a dot.
    void setShowsDotNames(bool shows);

Q_SIGNALS:
    // The open folder changed.
    void pathChanged(const QString& path);
    // The user clicked an entry; the dialog decides what that does.
    void entryClicked(const QByteArray& path);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Reads the folder's subfolders, then fills the lines.
    void rebuild(const QByteArray& path);
    void fill();

    QByteArray path_;
    // Every subfolder of the open folder, hidden ones too; the lines show those that
    // the pattern lets through.
    QList<QByteArray> subfolders_;
    int openRow_ = -1;
    bool showsDotNames_ = false;
    QIcon openIcon_;
    QIcon closedIcon_;
};
