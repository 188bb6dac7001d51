#pragma once

#include <QWidget>

class QListWidget;
class movies;

// The movie book: the catalogue of titles and their video files, kept in "movies.txt"
// in the program folder. It loads when created and saves whenever it closes.
class config : public QWidget
{
    Q_OBJECT

public:
    explicit config(movies* player);
    ~config() override;

    // The list of titles; the player reads its selection when an entry is handed over.
    QListWidget* List1() const;
};
