#pragma once

// The contract between the player window and the movie book, declared below both so
// that the book never includes the player: the player hands itself to the book it
// opens as the book's owner, and reads the book's selection through BookSelection.

class QColor;
class QString;
class QTimer;
class QWidget;

// What the movie book needs of the player window that opened it.
class BookOwner
{
public:
    virtual ~BookOwner() = default;
    // The player window: the book's messages sit over it and the book opens on its screen.
    virtual QWidget* ownerWindow() = 0;
    // The colour of the player's panel (VSElastic1), which the book copies as it loads.
    virtual QColor panelColour() const = 0;
    // The player's hand-over timer (daemon): the book starts it to have its selected
    // entry played; the player reads the selection when it fires.
    virtual QTimer* handOverTimer() const = 0;
};

// What the player needs of the movie book while it is open.
class BookSelection
{
public:
    virtual ~BookSelection() = default;
    // The position of the selected entry in the book's list (List1), -1 when none.
    virtual int selectedPosition() const = 0;
    // The selected entry's title as the list shows it; empty when none is selected.
    virtual QString selectedTitle() const = 0;
    // How many entries the list holds, and selects the one at this position.
    virtual int entryCount() const = 0;
    virtual void selectPosition(int position) = 0;
};
