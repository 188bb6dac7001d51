// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/bookfind.h"

#include "book/titlefind.h"
#include "controls/elasticpanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>

namespace {

// "/" as typed, whatever the keyboard layout needs for it; not a shortcut with it.
bool IsFindSlash(const QKeyEvent* key)
{
    // text() holds the character the key press produced, so a slash that needs Shift, as on a
    // German layout, counts too. That is why Shift is not among the refused modifiers.
    return key->text() == QLatin1String("/") &&
           (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

} // namespace

BookFind::BookFind(ElasticPanel* panel, QListWidget* list, QWidget* window)
    : QObject(window)
    , panel_(panel)
    , list_(list)
    , window_(window)
    , line_(new QLineEdit(panel))
    , next_(new QShortcut(QKeySequence(Qt::Key_F3), window))
{
    line_->setObjectName(QStringLiteral("Find1"));
    line_->setAccessibleName(QStringLiteral("find a movie by its title"));
    line_->setPlaceholderText(QStringLiteral("find a title: Enter or F3 finds the next, Escape closes"));
    line_->setFrame(false);
    // Reached by its keys only: the window's keyboard order stays as designed.
    line_->setFocusPolicy(Qt::ClickFocus);
    line_->hide();
    // The two palettes differ in their text colour only. findFrom() switches between them to show
    // whether the last search had a match.
    found_ = line_->palette();
    notFound_ = found_;
    notFound_.setColor(QPalette::Text, QColor(192, 0, 0));

    auto* openKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window);
    connect(openKey, &QShortcut::activated, this, &BookFind::open);
    // F3 works only while the line is open: open() enables it and close() disables it again.
    next_->setEnabled(false);
    connect(next_, &QShortcut::activated, this, &BookFind::findNext);
    // textEdited comes from the user's editing only, not from setText(). With no current entry the
    // row is -1, so the search starts at 0.
    connect(line_, &QLineEdit::textEdited, this, [this] {
        // A longer text keeps the entry found while it still holds it.
        findFrom(qMax(0, list_->currentRow()));
    });

    // A change only sets the flag. Filling the list with a thousand rows therefore folds no title
    // until the next search asks for them.
    const auto stale = [this] { foldedStale_ = true; };
    QAbstractItemModel* model = list_->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this, stale);

    line_->installEventFilter(this);
    list_->installEventFilter(this);
    // Keys the controls leave, a button's "/" among them, come to the window.
    window_->installEventFilter(this);
}

bool BookFind::isOpen() const
{
    // Asks whether the line itself is shown within the panel, so the answer stays true while the
    // whole window is hidden or not yet shown.
    return line_->isVisibleTo(panel_);
}

void BookFind::open()
{
    QWidget* focus = QApplication::focusWidget();
    // Opened again from within the line, it keeps the widget noted before. Otherwise close() would
    // try to give the focus back to the line it has just hidden.
    if (focus != line_) {
        focusBefore_ = focus;
    }
    if (!isOpen()) {
        // Resizes of the list are followed only while the line is open, so its place is worked out
        // afresh at each opening.
        place();
        line_->show();
        next_->setEnabled(true);
        // The status line gives way to the line while it is open.
        panel_->update();
    }
    line_->setFocus(Qt::ShortcutFocusReason);
    line_->selectAll();
}

void BookFind::close()
{
    if (!isOpen()) {
        return;
    }
    // Asked before hide(), because a hidden widget loses the focus and the answer would then be
    // false.
    const bool hadFocus = line_->hasFocus();
    line_->hide();
    next_->setEnabled(false);
    panel_->update();
    if (hadFocus) {
        // The pointer turns null when its widget is destroyed. In that case, or when the widget is
        // hidden, the list takes the focus.
        QWidget* back = focusBefore_ != nullptr && focusBefore_->isVisible() ? focusBefore_.data() : list_;
        back->setFocus(Qt::OtherFocusReason);
    }
}

void BookFind::findNext()
{
    // With no current entry this is -1 + 1 = 0, the top. With the last of ten current it passes
    // 10, and going round is left to NextTitleContaining().
    findFrom(list_->currentRow() + 1);
}

void BookFind::findFrom(int from)
{
    const QString text = FoldedForFind(line_->text());
    const int row = NextTitleContaining(foldedTitles(), text, from);
    // An empty text is not coloured as a failed search. After a miss the selection stays where it
    // was.
    line_->setPalette(row >= 0 || text.isEmpty() ? found_ : notFound_);
    if (row < 0) {
        return;
    }
    list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    list_->scrollToItem(list_->item(row));
}

void BookFind::place()
{
    // Down to the panel's edge: a sliver of band left below would draw a sliver of caption.
    const QRect band = panel_->captionBand().adjusted(0, 1, 0, 0);
    // The line is the panel's child but takes the list's own x, so the list's parent must share
    // the panel's left edge.
    line_->setGeometry(list_->x(), band.top(), list_->width(), qMax(1, band.height()));
    QFont font = panel_->font();
    if (QFontMetrics(font).height() > line_->height()) {
        font.setPixelSize(qMax(8, line_->height() - 2));
    }
    line_->setFont(font);
}

const QStringList& BookFind::foldedTitles()
{
    // Index n of the folded titles must stay row n of the list, as findFrom() selects the row by
    // that index.
    if (foldedStale_) {
        folded_.clear();
        folded_.reserve(list_->count());
        for (int i = 0; i < list_->count(); ++i) {
            folded_.append(FoldedForFind(list_->item(i)->text()));
        }
        foldedStale_ = false;
    }
    return folded_;
}

bool BookFind::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed here and still reaches the list.
    if (watched == list_ && event->type() == QEvent::Resize && isOpen()) {
        place();
    }
    if (event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == line_) {
        // Enter and Escape are consumed, so they do not travel on to the window. Other keys, "/"
        // included, go to the line as text.
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: findNext(); return true;
        case Qt::Key_Escape: close(); return true;
        default: return false;
        }
    }
    if ((watched == list_ || watched == window_) && IsFindSlash(key)) {
        open();
        return true;
    }
    // With the line closed, Escape is left to the window's own handling.
    if (watched == window_ && key->key() == Qt::Key_Escape && isOpen()) {
        close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
