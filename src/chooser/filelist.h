// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The chooser's file list: the names of one folder's files that match a pattern. Each
// line shows a readable form of the name and keeps the name's bytes with it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>

class FileList : public QListWidget
{
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    // The folder, as shown.
    QString path() const { return QFile::decodeName(path_); }
    QByteArray nativePath() const { return path_; }
    // Shows the files of this folder; a folder that cannot be read shows none.
    void setPath(const QByteArray& path);
    // Reads the folder again.
    void refresh();

    QString pattern() const { return pattern_; }
    // Shows only the names whose shown form matches (see FilePattern); the folder is
    // not read again.
    void setPattern(const QString& pattern);

    // The name of the selected file as the folder holds it, empty when none is selected.
    QByteArray selectedName() const;
    // The name of the file on a line, as the folder holds it.
    QByteArray nameOf(const QListWidgetItem* line) const;

protected:
    // With no file selected, Down selects the first file rather than the second.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    QByteArray path_;
    QString pattern_ = QStringLiteral("*.*");
    // Every file of the folder, sorted, so that typing a pattern only filters.
    QList<QByteArray> names_;
    // Their shown forms, line for line.
    QStringList shownNames_;
    // The bytes of the name on each line of the list.
    QList<QByteArray> rowNames_;
};
