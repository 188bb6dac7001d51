// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/messageboxes.h"

#include "base/seams.h"

#include <QMessageBox>

namespace {

// A message box over the middle of its parent window. Qt's own placement guesses the
// frames when none is known yet (a window shown an instant ago, at a first start), and
// the guess puts the box well above the middle.
class CentredMessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QWidget* parent = parentWidget(); parent != nullptr && parent->window()->isVisible()) {
            move(parent->window()->geometry().center() - rect().center());
        }
    }
};

class RealMessageBoxes final : public MessageBoxes
{
public:
    void notice(QWidget* parent, const QString& caption, const QString& text) override
    {
        CentredMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }

    void warning(QWidget* parent, const QString& caption, const QString& text) override
    {
        CentredMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
        QMessageBox* outer = shownWarning_;
        shownWarning_ = &box;
        box.exec();
        shownWarning_ = outer;
    }

    bool rewordWarning(const QString& text) override
    {
        if (shownWarning_ == nullptr) {
            return false;
        }
        shownWarning_->setText(text);
        return true;
    }

    bool confirm(QWidget* parent, const QString& caption, const QString& text) override
    {
        CentredMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                              parent);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }

    bool retry(QWidget* parent, const QString& caption, const QString& text) override
    {
        CentredMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Retry | QMessageBox::Cancel,
                              parent);
        box.setDefaultButton(QMessageBox::Retry);
        return box.exec() == QMessageBox::Retry;
    }

private:
    QMessageBox* shownWarning_ = nullptr;
};

} // namespace

MessageBoxes& WindowMessageBoxes()
{
    static RealMessageBoxes boxes;
    return boxes;
}
