// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/chooseranswer.h"

#include "chooser/filelist.h"
#include "chooser/folderlist.h"
#include "chooser/modlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QPushButton>
#include <QTimer>

namespace testing {

namespace {

constexpr int kPollMs = 10;
constexpr int kPolls = 200;

int gAnswersGiven = 0;

void Poll(std::function<void(modlg*)> answer, int pollsLeft)
{
    QTimer::singleShot(kPollMs, qApp, [answer = std::move(answer), pollsLeft]() mutable {
        auto* dialog = qobject_cast<modlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (pollsLeft > 0) {
                Poll(std::move(answer), pollsLeft - 1);
            }
            return;
        }
        ++gAnswersGiven;
        answer(dialog);
    });
}

} // namespace

void WhenChooserShown(std::function<void(modlg*)> answer)
{
    Poll(std::move(answer), kPolls);
}

void AnswerChooser(const QString& file)
{
    WhenChooserShown([file](modlg* dialog) {
        if (file.isEmpty()) {
            dialog->cncl()->click();
            return;
        }
        const QFileInfo info(file);
        dialog->Dir1()->setPath(info.absolutePath());
        const QList<QListWidgetItem*> found = dialog->File1()->findItems(info.fileName(), Qt::MatchExactly);
        if (!found.isEmpty()) {
            dialog->File1()->setCurrentItem(found.constFirst());
        }
        dialog->Cmd_Disp()->click();
    });
}

int ChooserAnswersGiven()
{
    return gAnswersGiven;
}

void ResetChooserAnswersGiven()
{
    gAnswersGiven = 0;
}

} // namespace testing
