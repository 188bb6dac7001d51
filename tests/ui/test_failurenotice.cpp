// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Failures that keep arriving while the box of the first is up are counted in it: the
// real message boxes, with more failures told from inside the box's own event loop,
// as a second start or the desktop's media controls tell them.

#include "base/seams.h"
#include "ui/failurenotice.h"
#include "ui/messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

QList<QMessageBox*> ShownBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            boxes.append(box);
        }
    }
    return boxes;
}

QString CountLine(int more)
{
    return QStringLiteral("and %1 more").arg(more);
}

} // namespace

class FailureNoticeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetMessages(&WindowMessageBoxes()); }
    void cleanupTestCase() { SetMessages(nullptr); }
    void laterFailuresAreCountedInTheShownBox_data();
    void laterFailuresAreCountedInTheShownBox();
};

void FailureNoticeTest::laterFailuresAreCountedInTheShownBox_data()
{
    QTest::addColumn<int>("later");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("hundreds") << 300;
}

void FailureNoticeTest::laterFailuresAreCountedInTheShownBox()
{
    QFETCH(int, later);
    FailureNotice notice(CountLine);
    int mostBoxes = 0;
    QString seen;
    // Runs inside the first box's event loop.
    QTimer::singleShot(50, [&] {
        for (int i = 0; i < later; ++i) {
            notice.tell(nullptr, QStringLiteral("Flickbin"),
                        QStringLiteral("file %1 cannot be played").arg(i));
            mostBoxes = std::max(mostBoxes, static_cast<int>(ShownBoxes().size()));
        }
        const QList<QMessageBox*> boxes = ShownBoxes();
        mostBoxes = std::max(mostBoxes, static_cast<int>(boxes.size()));
        if (!boxes.isEmpty()) {
            seen = boxes.constFirst()->text();
            boxes.constFirst()->accept();
        }
    });
    notice.tell(nullptr, QStringLiteral("Flickbin"), QStringLiteral("first cannot be played"));
    QCOMPARE(mostBoxes, 1);
    QCOMPARE(seen, later == 0 ? QStringLiteral("first cannot be played")
                              : QStringLiteral("first cannot be played\n\nand %1 more").arg(later));
    QVERIFY(ShownBoxes().isEmpty());

    // Once it has been closed, the next failure has a box of its own, counted afresh.
    QTimer::singleShot(50, [&] {
        const QList<QMessageBox*> boxes = ShownBoxes();
        QCOMPARE(boxes.size(), 1);
        seen = boxes.constFirst()->text();
        boxes.constFirst()->accept();
    });
    notice.tell(nullptr, QStringLiteral("Flickbin"), QStringLiteral("next cannot be played"));
    QCOMPARE(seen, QStringLiteral("next cannot be played"));
}

QTEST_MAIN(FailureNoticeTest)
#include "test_failurenotice.moc"
