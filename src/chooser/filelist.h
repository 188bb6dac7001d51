#pragma once

// The chooser's file list: the names of one folder's files that match a pattern.

#include <QListWidget>
#include <QString>
#include <QStringList>

class FileList : public QListWidget
{
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Shows the files of this folder; a folder that cannot be read shows none.
    void setPath(const QString& path);
    // Reads the folder again.
    void refresh();

    QString pattern() const { return pattern_; }
    // Shows only the names that match (see FilePattern); the folder is not read again.
    void setPattern(const QString& pattern);

    // The name of the selected file, empty when none is selected.
    QString selectedName() const;

private:
    void fill();

    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    // Every file of the folder, sorted, so that typing a pattern only filters.
    QStringList names_;
};
