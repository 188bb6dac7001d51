#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class ContextHelp;
class ElasticPanel;
class QLineEdit;
class QListWidget;
class ToolButton;
class movies;
struct MovieEntry;

// The movie book: the catalogue of titles and their video files, kept in "movies.txt"
// in the program folder. It loads when created, saves after every change and
// whenever it closes; it deletes itself when closed.
class config : public QWidget
{
    Q_OBJECT

public:
    explicit config(movies* player);
    ~config() override;

    // The list of titles; the player reads its selection when an entry is handed over.
    QListWidget* List1() const;
    // The index of the selected entry of List1, -1 when no entry is selected. An entry
    // can be current (the keyboard's position) without being selected.
    int selectedIndex() const;

    // The list file, as built while loading.
    QString listFilePath() const { return listFile_; }
    // The catalogue as it stands: the entries of List1 with their paths, then those
    // kept beyond the book's capacity.
    QList<MovieEntry> entries() const;

    QWidget* Panel1() const { return Panel1_; }
    ElasticPanel* VSElastic1() const { return VSElastic1_; }
    QLineEdit* Text1() const { return Text1_; }
    ContextHelp* WsHelp1() const { return WsHelp1_; }
    ToolButton* CUAToolButton(int number) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadBook();
    void placeOnScreen();
    void arrangeControls();
    void addEntry();
    void deleteEntry();
    void viewEntry();
    void printBook();
    void saveBook();

    QPointer<movies> player_;
    QWidget* Panel1_;
    ToolButton* CUAToolButton6_;
    ToolButton* CUAToolButton7_;
    ToolButton* CUAToolButton5_;
    ElasticPanel* VSElastic1_;
    QLineEdit* Text1_;
    QListWidget* List1_;
    ToolButton* CUAToolButton1_;
    ToolButton* CUAToolButton4_;
    ToolButton* CUAToolButton3_;
    ToolButton* CUAToolButton2_;
    ContextHelp* WsHelp1_ = nullptr;

    QString listFile_;
    // Entries of the file beyond the 1001 the book holds: not shown, written back as read.
    QList<MovieEntry> beyond_;
    // The file exists but could not be read: saving what little was read would lose it.
    bool keepFile_ = false;
    // The last save failed and the user has been told: a save that fails again says nothing.
    bool saveFailing_ = false;
    // Frame margins are known only once the window manager has framed the window.
    bool framed_ = false;
    bool unloaded_ = false;
};
