// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/config.h"

#include "base/droppedfiles.h"
#include "base/globals.h"
#include "base/lines.h"
#include "base/paths.h"
#include "base/savefile.h"
#include "base/seams.h"
#include "base/startup.h"
#include "base/userfolders.h"
#include "book/bookfile.h"
#include "book/bookfind.h"
#include "book/bookmarks.h"
#include "book/bookprinter.h"
#include "book/movielist.h"
#include "chooser/modlg.h"
#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"
#include "controls/stockpictures.h"
#include "controls/toolbutton.h"
#include "controls/twips.h"
#include "help/hlp.h"
#include "ui/windowservices.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Client area as designed; the width becomes the screen's at load.
constexpr int kDesignWidth = 4695;
constexpr int kDesignHeight = 2265;
// Panel1 reaches 30 below the client area; VSElastic1 is 30 narrower than Panel1.
constexpr int kPanelHeight = 2295;
constexpr int kElasticTop = 330;
constexpr int kElasticHeight = 1935;
constexpr int kElasticInset = 30;
// Margins of the list and the title box inside VSElastic1, kept when the window widens.
constexpr int kListLeft = 240;
constexpr int kListRightMargin = 210;
constexpr int kTextRightMargin = 570;

// The tool row: each button's number, name, place, picture and help text, in the order
// they are made. The button without a help text turns on bubble help.
struct ToolButtonDesign
{
    int number = 0;
    const char* name = nullptr;
    QPoint twips;
    StockPicture picture = StockPicture::Open;
    const char* help = nullptr;
};
constexpr std::array<ToolButtonDesign, 7> kToolRow{{
    {6, "CUAToolButton6", {3480, 0}, StockPicture::BubbleHelp, ""},
    {7, "CUAToolButton7", {2880, 0}, StockPicture::Add, "add the new movie"},
    {5, "CUAToolButton5", {3840, 0}, StockPicture::Help, "general help"},
    {1, "CUAToolButton1", {600, 0}, StockPicture::View, "view the hilighted movie below"},
    {4, "CUAToolButton4", {4200, 0}, StockPicture::Exit, "exit the movie book"},
    {3, "CUAToolButton3", {1680, 0}, StockPicture::Delete, "delete the hilighted movie"},
    {2, "CUAToolButton2", {1200, 0}, StockPicture::Print, "print the book"},
}};

// The buttons in their numbers' order.
std::array<ToolButton*, kToolRow.size()> MakeToolRow(QWidget* panel)
{
    std::array<ToolButton*, kToolRow.size()> row{};
    for (const ToolButtonDesign& design : kToolRow) {
        row.at(static_cast<std::size_t>(design.number - 1)) =
            new ToolButton(panel, design.name, design.twips, design.picture, QString::fromUtf8(design.help));
    }
    return row;
}

const QString kDeleteQuestion = QStringLiteral("are you sure you want to delete this item?");

} // namespace

config::config(BookOwner* owner)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , owner_(owner)
    , player_(owner != nullptr ? owner->ownerWindow() : nullptr)
    , Panel1_(new QWidget(this))
    , CUAToolButtons_(MakeToolRow(Panel1_))
    , VSElastic1_(new ElasticPanel(Panel1_))
    , Text1_(new QLineEdit(VSElastic1_))
    , List1_(new QListWidget(VSElastic1_))
{
    setObjectName(QStringLiteral("config"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the player window ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowIcon(BookIcon());
    setGeometry(TwipsRect(1185, 1770, kDesignWidth, kDesignHeight));

    Panel1_->setObjectName(QStringLiteral("Panel1"));
    Panel1_->setAutoFillBackground(true);
    QPalette panelColours = Panel1_->palette();
    panelColours.setColor(QPalette::Window, QColor(128, 128, 128));
    Panel1_->setPalette(panelColours);

    VSElastic1_->setObjectName(QStringLiteral("VSElastic1"));
    VSElastic1_->setBackColor(QColor(0, 0, 255));
    VSElastic1_->setBevel({QColor(192, 192, 192), 1});

    Text1_->setObjectName(QStringLiteral("Text1"));
    SetTag(Text1_, QStringLiteral("enter the name of a new movie"));
    Text1_->setAccessibleName(QStringLiteral("enter the name of a new movie"));
    Text1_->installEventFilter(this);

    List1_->setObjectName(QStringLiteral("List1"));
    SetTag(List1_, QStringLiteral("select a movie, double click to play"));
    List1_->setAccessibleName(QStringLiteral("select a movie, double click to play"));
    List1_->setSelectionMode(QAbstractItemView::SingleSelection);
    List1_->setSortingEnabled(false);
    List1_->installEventFilter(this);
    // Files dropped on the list are added; the list's own drag and drop stays off.
    List1_->viewport()->setAcceptDrops(true);
    List1_->viewport()->installEventFilter(this);

    // Positions as designed; the widths follow the window (arrangeControls).
    List1_->setGeometry(TwipsRect(kListLeft, 120, 4215, 1005));
    Text1_->setGeometry(TwipsRect(kListLeft, 1320, 3855, 375));

    // The context-help control watches the controls, so it comes after them.
    WsHelp1_ = new ContextHelp(this);
    WsHelp1_->setObjectName(QStringLiteral("WsHelp1"));

    SetTabOrder({CUAToolButton(4), CUAToolButton(2), CUAToolButton(3), CUAToolButton(1), CUAToolButton(5),
                 List1_, Text1_, CUAToolButton(7), CUAToolButton(6)});
    // The find line (Ctrl+F, "/"): the window owns it.
    new BookFind(VSElastic1_, List1_, this);

    connect(WsHelp1_, &ContextHelp::help, this,
            [this](QWidget* control) { ShowTagHelp(VSElastic1_, control); });
    connect(CUAToolButton(7), &QToolButton::clicked, this, &config::addEntry);
    connect(CUAToolButton(1), &QToolButton::clicked, this, &config::viewEntry);
    connect(List1_, &QListWidget::itemDoubleClicked, this, &config::viewEntry);
    connect(CUAToolButton(3), &QToolButton::clicked, this, &config::deleteEntry);
    connect(CUAToolButton(2), &QToolButton::clicked, this, &config::printBook);
    connect(CUAToolButton(5), &QToolButton::clicked, this, [] { ShowHelpLauncher(); });
    connect(CUAToolButton(4), &QToolButton::clicked, this, &QWidget::close);
    connect(CUAToolButton(6), &QToolButton::clicked, this, [this] { WsHelp1_->setBubbleDelay(20); });

    // The window opens with the focus where its keyboard order starts, not on the
    // first control made: a typed letter or a blank must not land on bubble help.
    CUAToolButton(4)->setFocus();

    // The marks first: each item loaded asks them what it shows.
    marks_ = new BookMarks(this, List1_, VSElastic1_, entries_, player_ != nullptr ? owner_ : nullptr);
    loadBook();
}

config::~config() = default;

QListWidget* config::List1() const
{
    return List1_;
}

int config::selectedIndex() const
{
    const QListWidgetItem* item = List1_->currentItem();
    return item != nullptr && item->isSelected() ? List1_->row(item) : -1;
}

int config::entryCount() const
{
    return entries_.count();
}

void config::selectPosition(int position)
{
    List1_->setCurrentRow(position);
}

QList<QByteArray> config::playablePaths() const
{
    QList<QByteArray> paths;
    paths.reserve(entries_.count());
    for (const MovieEntry& entry : entries_.shown()) {
        paths.append(marks_ != nullptr && marks_->isAbsent(entry.path) ? QByteArray() : entry.path);
    }
    return paths;
}

QString config::selectedTitle() const
{
    const int index = selectedIndex();
    return index < 0 ? QString() : ListedTitle(entries_.at(index).title);
}

void config::loadBook()
{
    setWindowTitle(gAppTitle + QStringLiteral(" Movie Book"));
    listFile_ = JoinPath(MovieListFolder(), QStringLiteral("movies.txt"));

    const OpenedBook opened = OpenBookFile(listFile_, kMovieSlots);
    for (const OpenedBook::Message& message : std::as_const(opened.messages)) {
        if (message.kind == OpenedBook::Message::Kind::Warning) {
            Messages().warning(player_, gMessageCaption, message.text);
        } else {
            Messages().notice(player_, gMessageCaption, message.text);
        }
    }
    readOnly_ = opened.readOnly;
    readOnlyReason_ = opened.readOnlyReason;
    entries_.load(opened.entries, opened.tail, kMovieSlots);
    for (const MovieEntry& entry : entries_.shown()) {
        List1_->addItem(new MarkedItem(ListedTitle(entry.title), marks_));
    }
    writePaths();

    placeOnScreen();
    if (player_ != nullptr) {
        VSElastic1_->setBackColor(owner_->panelColour());
    }
}

void config::placeOnScreen()
{
    const QScreen* screen = player_ != nullptr ? player_->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    // The frame, as the user sees it, spans the screen: once the window manager has
    // framed the window, its borders come off the client width.
    const int borders = framed_ ? frameGeometry().width() - width() : 0;
    setFixedSize(area.width() - borders, Twips(kDesignHeight));
    move(area.topLeft());
    // A hidden window gets its resize event only when shown; the controls follow now.
    arrangeControls();
}

bool config::event(QEvent* event)
{
    // Only a move or a show can reveal the frame. Every other event is the base
    // class's alone: a deferred delete deletes this window inside it, and making the
    // child widgets sends events here before framed_ is initialised.
    if (event->type() != QEvent::Move && event->type() != QEvent::Show) {
        return QWidget::event(event);
    }
    const bool handled = QWidget::event(event);
    if (!framed_ && isVisible() && frameGeometry().width() != width()) {
        framed_ = true;
        placeOnScreen();
    }
    return handled;
}

void config::resizeEvent(QResizeEvent* /*event*/)
{
    arrangeControls();
}

void config::arrangeControls()
{
    // Panel1 spans the window's width; the list and the title box keep their right
    // margins inside VSElastic1.
    Panel1_->setGeometry(0, 0, width(), Twips(kPanelHeight));
    const int elasticWidth = width() - Twips(kElasticInset);
    VSElastic1_->setGeometry(0, Twips(kElasticTop), elasticWidth, Twips(kElasticHeight));
    List1_->resize(elasticWidth - Twips(kListLeft) - Twips(kListRightMargin), List1_->height());
    Text1_->resize(elasticWidth - Twips(kListLeft) - Twips(kTextRightMargin), Text1_->height());
}

bool config::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1_->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop)) {
        auto* drag = static_cast<QDropEvent*>(event);
        const QList<QByteArray> files = DroppedFiles(drag->mimeData());
        if (files.isEmpty()) {
            drag->ignore();
        } else {
            drag->acceptProposedAction();
            if (event->type() == QEvent::Drop && !refusedAsReadOnly()) {
                addDroppedFiles(files);
            }
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == Text1_ && (enter || key->key() == Qt::Key_Tab)) {
        if (Text1_->text().isEmpty()) {
            // Nothing to add: Tab moves on to the next control as everywhere else.
            return enter;
        }
        addEntry();
        return true;
    }
    if (watched == List1_ && enter) {
        // The keyboard's double-click.
        viewEntry();
        return true;
    }
    if (watched == List1_ && key->key() == Qt::Key_Delete &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The keyboard's delete button, the keypad's too: the same question, the same deletion.
        deleteEntry();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void config::addEntry()
{
    const QString title = Text1_->text();
    if (title.isEmpty() || refusedAsReadOnly()) {
        return;
    }
    if (entries_.isFull()) {
        Messages().notice(this, gMessageCaption, BookFullText(kMovieSlots));
        return;
    }
    gChooserPattern = QStringLiteral("*.*");
    ShowChooser();
    // The chooser has no parent to hand the focus back to.
    activateWindow();
    if (gChooserCancelled) {
        return;
    }
    const MovieEntry entry{FileText(title), gChooserResult};
    if (!IsStorableEntry(entry)) {
        // A line break would split the entry and shift every one after it in the file.
        Messages().warning(this, gMessageCaption, LineBreakText(DisplayName(gChooserResult)));
        return;
    }
    appendEntry(entry);
    Text1_->clear();
    // Saved at once: a logout, a kill or a crash later on must not take the entry along.
    saveBook();
}

void config::appendEntry(const MovieEntry& entry)
{
    entries_.append(entry);
    List1_->addItem(new MarkedItem(ListedTitle(entry.title), marks_));
    writePaths();
    // A new entry at the end of a long list is shown, not left below its last line.
    List1_->scrollToItem(List1_->item(List1_->count() - 1));
}

void config::writePaths() const
{
    entries_.writePaths(gMoviePaths);
}

void config::takePaths()
{
    entries_.takePaths(gMoviePaths);
}

bool config::refusedAsReadOnly()
{
    if (!readOnly_) {
        return false;
    }
    Messages().warning(this, gMessageCaption, ReadOnlyBookText(listFile_, readOnlyReason_));
    return true;
}

void config::addDroppedFiles(const QList<QByteArray>& files)
{
    bool added = false;
    for (const QByteArray& path : files) {
        // Folders and whatever else is not a file to play are left out.
        struct stat status = {};
        if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        const MovieEntry entry{TitleOfFile(path), path};
        if (!IsStorableEntry(entry)) {
            Messages().warning(this, gMessageCaption, LineBreakText(DisplayName(path)));
            continue;
        }
        if (entries_.isFull()) {
            Messages().notice(this, gMessageCaption, BookFullText(kMovieSlots));
            break;
        }
        appendEntry(entry);
        added = true;
    }
    // Saved as any add is, once for the whole drop.
    if (added) {
        saveBook();
    }
}

void config::deleteEntry()
{
    // A read-only book holds no entry, but the key or the button asks for a change
    // all the same: the user is told why none is made.
    if (refusedAsReadOnly()) {
        return;
    }
    const int k = selectedIndex();
    if (k < 0) {
        return;
    }
    if (!Messages().confirm(this, gAppTitle, kDeleteQuestion)) {
        return;
    }
    entries_.remove(k);
    delete List1_->takeItem(k);
    writePaths();
    List1_->setCurrentItem(nullptr);
    List1_->clearSelection();
    saveBook();
}

void config::viewEntry()
{
    if (selectedIndex() < 0 || player_ == nullptr) {
        return;
    }
    // The player reads the selection when its timer fires, not now.
    owner_->playTimer()->start();
}

void config::printBook()
{
    PrintInBackground(CatalogueLines(entries_.shown()));
}

void config::saveBook()
{
    if (readOnly_) {
        return;
    }
    takePaths();
    const QByteArray content = entries_.fileContent();
    QString error;
    while (!SaveFileWhole(listFile_, content, &error)) {
        // The save at closing is the last chance, so its failure is always told, and
        // the user may free space or mend the folder and try again.
        if (unloaded_) {
            if (!Messages().retry(this, gMessageCaption, BookSaveFailedText(listFile_, error, true))) {
                return;
            }
            continue;
        }
        // Told once: every change while the fault lasts would otherwise ask for an OK.
        // The entries stay in the list, so the next save that works writes them all.
        if (!saveFailing_) {
            saveFailing_ = true;
            Messages().warning(this, gMessageCaption, BookSaveFailedText(listFile_, error, false));
        }
        return;
    }
    saveFailing_ = false;
    entries_.markSaved();
}

void config::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        unloaded_ = true;
        // Only a change, or a failed save, makes the file be written again.
        takePaths();
        if (!readOnly_ && entries_.unsaved()) {
            saveBook();
        }
    }
    event->accept();
}
