// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The chooser dialog: its layout, the request protocol as requesters use it, OK and
// Cancel, the drive, folder and file lists, the pattern box, the keyboard, and what
// happens when a folder or a drive cannot be read.

// Mouse input goes through the window system's path, as a real double-click does:
// press, release, press, release, with Qt telling the double-click from the timing.
#define QTEST_QPA_MOUSE_HANDLING

#include "base/globals.h"
#include "base/paths.h"
#include "chooser/drivelist.h"
#include "chooser/filelist.h"
#include "chooser/folderlist.h"
#include "chooser/modlg.h"
#include "chooser/volumes.h"
#include "controls/twips.h"
#include "support/chooseranswer.h"
#include "support/ordinaryuser.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder tree to browse:
//   movies/  a.avi B.AVI c.mkv README " spaced name.avi" élan.avi .hidden.avi
//   movies/sub/  d.avi      movies/Filme é/  (empty)
//   other/  x.avi
class Tree
{
public:
    // Each file is created empty, its folder made on the way. The names are decoded as UTF-8 by
    // hand, so they do not depend on the locale. "Filme é" is made separately because no file
    // leads to it.
    Tree()
    {
        for (const char* name :
             {"movies/a.avi", "movies/B.AVI", "movies/c.mkv", "movies/README", "movies/ spaced name.avi",
              "movies/élan.avi", "movies/.hidden.avi", "movies/sub/d.avi", "other/x.avi"}) {
            const QString path = dir_.filePath(QString::fromUtf8(name));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
        }
        QDir().mkpath(dir_.filePath(QStringLiteral("movies/Filme é")));
    }

    // Without an argument this is the tree's root, the parent of movies and other.
    QString path(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
    }

private:
    QTemporaryDir dir_;
};

class ScriptedVolumes final : public VolumeSource
{
public:
    // Puts itself in place of the system's drives for as long as it lives, and takes itself out
    // again in the destructor.
    explicit ScriptedVolumes(QList<Volume> volumes)
        : list(std::move(volumes))
    {
        SetVolumes(this);
    }
    ~ScriptedVolumes() override { SetVolumes(nullptr); }
    // A copy would call SetVolumes(nullptr) on its own destruction and unregister the original
    // while that is still in use.
    ScriptedVolumes(const ScriptedVolumes&) = delete;
    ScriptedVolumes& operator=(const ScriptedVolumes&) = delete;

    QList<Volume> volumes() override { return list; }

    // Public so that a test can change the drives after init(), as drives() does before its first
    // request.
    QList<Volume> list;
};

// The shown texts in row order, so a comparison with a list of names checks the sorting as well.
QStringList Names(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        names.append(list->item(i)->text());
    }
    return names;
}

// Demands exactly one match: a name that is missing or listed twice gives false. The last line
// checks that making an item current also selects it and that the list reports it as file name
// bytes.
bool Select(FileList* list, const QString& name)
{
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    if (found.size() != 1) {
        return false;
    }
    list->setCurrentItem(found.first());
    return list->selectedName() == QFile::encodeName(name);
}

// Compares full paths, not the shown text, which is just the last part of the path. The result is
// -1 when the folder is not listed, which some tests expect.
int RowOf(const FolderList* list, const QString& path)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->entryPath(i) == path) {
            return i;
        }
    }
    return -1;
}

void Click(QListWidget* list, int row, bool twice = false)
{
    QListWidgetItem* item = list->item(row);
    // A row scrolled out of view has its rectangle outside the viewport, and a click there would
    // hit nothing. The position is relative to the viewport, which is therefore the widget that
    // gets the mouse events.
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    if (twice) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
}

// One request as a requester makes it; `answer` runs while the dialog is shown
// modally and is expected to close it. Returns false if it left the dialog open.
bool Request(const QString& pattern, const std::function<void(modlg*)>& answer)
{
    // Has to be in place before ShowChooser(), which passes it on to the dialog.
    gChooserPattern = pattern;
    // Shared: an answer still waiting when a request never came outlives this call.
    auto closed = std::make_shared<bool>(false);
    // Registered before the dialog is shown, because ShowChooser() does not return until the
    // dialog has closed.
    testing::WhenChooserShown([answer, closed](modlg* dialog) {
        // A QVERIFY that fails inside the answer returns from the answer alone. The dialog is then
        // still open, so this function returns false and the caller's own QVERIFY stops the test
        // too.
        answer(dialog);
        *closed = !dialog->isVisible();
        // Closes a dialog the answer left open; otherwise ShowChooser() would wait forever and the
        // test would hang.
        if (!*closed) {
            dialog->reject();
        }
    });
    ShowChooser();
    // Also false when the answer did not run at all.
    return *closed;
}

} // namespace

class ChooserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void window();
    void requestProtocol();
    void dialogOutlivesItsRequester();
    void highlightedFolderFirstThenBeepThenAnswer();
    void doubleClickOnAFileAnswers();
    void clickOpensAFolderOnce();
    void patternFollowsTyping_data();
    void patternFollowsTyping();
    void namesReturnedUnchanged_data();
    void namesReturnedUnchanged();
    void namesNotValidUtf8ListedAndReturnedAsBytes();
    void requestWhileShowingIsCancelled();
    void drives();
    void unreadableFolderIsNotOpened_data();
    void unreadableFolderIsNotOpened();
    void openFolderGoneBetweenRequests();
    void tabOrder();
    void keys_data();
    void keys();
    void arrowsMoveTheHighlight();
    void downStartsAtTheFirstFile();
    void hiddenFoldersNeedADotPattern();

private:
    std::unique_ptr<testing::TempProgramFolder> program_;
    std::unique_ptr<Tree> tree_;
    std::unique_ptr<ScriptedVolumes> volumes_;
    // The current folder belongs to the whole process, so cleanup() puts back the one found here.
    QString startFolder_;
    // Counted by the function init() sets in place of the real beep.
    int beeps_ = 0;
};

// Runs before each test and each data row. The dialog starts in the process's current folder, so
// the tree must exist and movies must be current before a test makes a dialog. The one drive is
// "/", without a label, so what is mounted on the machine plays no part.
void ChooserTest::init()
{
    program_ = std::make_unique<testing::TempProgramFolder>();
    tree_ = std::make_unique<Tree>();
    volumes_ = std::make_unique<ScriptedVolumes>(QList<Volume>{{QStringLiteral("/"), QString()}});
    startFolder_ = QDir::currentPath();
    QDir::setCurrent(tree_->path(QStringLiteral("movies")));
    beeps_ = 0;
    SetChooserBeep([this] { ++beeps_; });
}

void ChooserTest::cleanup()
{
    // The dialog kept between requests goes first: it would bring its open folder into the next
    // test, and it should not outlive the drives and folders it shows.
    DestroyChooser();
    SetChooserBeep({});
    // Leaves the tree before tree_ deletes it, so the process is not left standing in a removed
    // folder.
    QDir::setCurrent(startFolder_);
    volumes_.reset();
    tree_.reset();
    program_.reset();
}

void ChooserTest::layout_data()
{
    // The object name; for the two controls that share the name Label1 a space and their index
    // follow.
    QTest::addColumn<QString>("name");
    // Position and size within Frame1: x, y, width, height.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");

    QTest::newRow("pat") << "pat" << QRect(900, 180, 2055, 285) << "*.*";
    QTest::newRow("Drive1") << "Drive1" << QRect(120, 480, 2775, 315) << "";
    QTest::newRow("Label1(0)") << "Label1 0" << QRect(120, 840, 1095, 255) << "&Directories";
    QTest::newRow("Dir1") << "Dir1" << QRect(120, 1080, 2895, 1380) << "";
    // This caption reaches from y 1440 to 1695, inside the folder list, which covers 1080 to 2460.
    // window() checks that the list is on top.
    QTest::newRow("Label1(1)") << "Label1 1" << QRect(120, 1440, 1095, 255) << "&Files";
    QTest::newRow("Label2") << "Label2" << QRect(120, 2520, 2295, 255) << "Files:";
    QTest::newRow("File1") << "File1" << QRect(120, 2820, 2895, 1005) << "";
    QTest::newRow("cncl") << "cncl" << QRect(120, 3900, 735, 375) << "&Cancel";
    QTest::newRow("Cmd_Disp") << "Cmd_Disp" << QRect(2160, 3900, 855, 375) << "&Ok";
}

void ChooserTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);

    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget* control = nullptr;
    // Both captions have the object name Label1, so findChild() could return either one. The last
    // character of the row's name, 0 or 1, is matched against the Index property instead.
    if (name.startsWith(QLatin1String("Label1 "))) {
        const int index = name.back().digitValue();
        for (QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("Label1"))) {
            if (label->property("Index").toInt() == index) {
                control = label;
            }
        }
        // With no match control is still null and this comparison fails.
        QCOMPARE(control, dialog.Label1(index));
    } else {
        control = dialog.findChild<QWidget*>(name);
    }
    QVERIFY(control != nullptr);
    // The rectangle compared next is relative to the parent, so it means something only when the
    // parent is Frame1.
    QCOMPARE(control->parentWidget(), dialog.Frame1());
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    QVERIFY(control->isVisible());
    // The drive, folder and file lists match none of these types; their text column is empty and
    // is not compared.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->text(), text);
    }
}

void ChooserTest::window()
{
    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), gAppTitle);
    QCOMPARE(dialog.parentWidget(), nullptr);
    QCOMPARE(dialog.size(), QSize(Twips(3225), Twips(4785)));
    // Equal limits mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    // A title bar without a menu or buttons: the dialog offers Ok and Cancel as its ways out.
    // keys() covers a close command that comes from the window system all the same.
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));

    // The frame overhangs the client area by 30 twips on the right and at the bottom.
    QCOMPARE(dialog.Frame1()->geometry(), TwipsRect(0, 0, 3255, 4815));
    // 3255 - 3225 = 30 twips in width, and 4815 - 4785 = 30 in height. right() and bottom() are
    // one pixel less than the full extent on both sides, so that pixel cancels out.
    QCOMPARE(dialog.Frame1()->geometry().right() - dialog.rect().right(), Twips(30));
    QCOMPARE(dialog.Frame1()->geometry().bottom() - dialog.rect().bottom(), Twips(30));

    // Light grey where no control stands: right of "&Directories", above the folder list.
    const QImage image = dialog.grab().toImage();
    // The grabbed image is in device pixels. At a ratio of 2 the logical point (x, y) lies at (2x,
    // 2y), so the point has to be scaled before the colour is read.
    const qreal ratio = image.devicePixelRatio();
    // The point (2000, 960) lies right of the caption, which ends at 120 + 1095 = 1215, below the
    // drive list, which ends at 480 + 315 = 795, and above the folder list, which starts at 1080.
    QCOMPARE(QColor(image.pixel(QPoint(Twips(2000), Twips(960)) * ratio)), QColor(192, 192, 192));

    // "&Files" lies under the folder list, which covers it.
    const QPoint underneath = dialog.Label1(1)->geometry().center();
    // childAt() gives the innermost widget under the point, which for a list is its viewport. That
    // is why a descendant of Dir1 is accepted as well as Dir1 itself.
    QWidget* top = dialog.Frame1()->childAt(underneath);
    QVERIFY(top == dialog.Dir1() || dialog.Dir1()->isAncestorOf(top));

    // Nothing else is shown: no MkDir button, drop-down list or prompt.
    for (QWidget* child : dialog.Frame1()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The controls of the layout have object names; a direct child without one is accepted
        // just as long as it is hidden.
        QVERIFY2(!child->objectName().isEmpty() || !child->isVisible(),
                 qPrintable(child->metaObject()->className()));
    }
    // These two counts go through all levels, so a control nested deeper than the loop looks is
    // found too.
    QCOMPARE(dialog.findChildren<QComboBox*>().size(), 1);
    QCOMPARE(dialog.findChildren<QPushButton*>().size(), 2);
}

// Three requests run through one dialog, because what matters is what each leaves for the next:
// the open folder, the last answer, the pattern and the cancelled flag.
void ChooserTest::requestProtocol()
{
    const QString movies = tree_->path(QStringLiteral("movies"));
    const QString sub = tree_->path(QStringLiteral("movies/sub"));

    // First request, with an empty pattern: it behaves as "*.*" and leaves "*.*".
    QVERIFY(Request(QString(), [&](modlg* dialog) {
        QCOMPARE(gChooserPattern, QStringLiteral("*.*"));
        QCOMPARE(dialog->pat()->text(), QStringLiteral("*.*"));
        QCOMPARE(dialog->File1()->pattern(), QStringLiteral("*.*"));
        QVERIFY(!gChooserCancelled);
        // The first request opens in the process's current folder, which init() has set to movies.
        QCOMPARE(dialog->Dir1()->path(), movies);
        QVERIFY(Names(dialog->File1()).contains(QStringLiteral("README")));
        // The user opens a subfolder, types a narrower pattern and picks a file.
        dialog->pat()->setText(QStringLiteral("*.AVI"));
        QVERIFY(dialog->Dir1()->setPath(sub));
        // Opening a folder in Dir1 moves the file list along. The typed pattern stays in force:
        // *.AVI still lists d.avi, since case is ignored.
        QCOMPARE(dialog->File1()->path(), sub);
        QVERIFY(Select(dialog->File1(), QStringLiteral("d.avi")));
        dialog->Cmd_Disp()->click();
    }));
    QVERIFY(!gChooserCancelled);
    QCOMPARE(gChooserResult, QFile::encodeName(sub + QStringLiteral("/d.avi")));
    // What the user typed stays in the dialog; the requester's pattern is not overwritten with
    // *.AVI.
    QCOMPARE(gChooserPattern, QStringLiteral("*.*"));
    QVERIFY(ChooserDialog() != nullptr);
    // The dialog is hidden, not destroyed, which is how it still knows its folder at the next
    // request.
    QVERIFY(ChooserDialog()->isHidden());

    // Second request: it opens where the first ended, shows the requested pattern
    // again; the user cancels and the earlier answer stays.
    QFile(JoinPath(sub, QStringLiteral("new.mkv"))).open(QIODevice::WriteOnly);
    // Compared with the dialog of the next request, to prove that it is the same object and not a
    // new one opened in the same folder.
    const modlg* first = ChooserDialog();
    QVERIFY(Request(QStringLiteral("*.*"), [&](modlg* dialog) {
        QCOMPARE(dialog, first);
        QVERIFY(!gChooserCancelled);
        QCOMPARE(dialog->Dir1()->path(), sub);
        QCOMPARE(dialog->pat()->text(), QStringLiteral("*.*"));
        // The folder was read again: a file added meanwhile is listed.
        QCOMPARE(Names(dialog->File1()), QStringList({"d.avi", "new.mkv"}));
        // The earlier choice of d.avi is gone, so pressing OK right away cannot return it a second
        // time.
        QVERIFY(dialog->File1()->selectedName().isEmpty());
        dialog->cncl()->click();
    }));
    QVERIFY(gChooserCancelled);
    // After a cancel the old answer is still there. A requester therefore has to look at the flag
    // before it uses the result.
    QCOMPARE(gChooserResult, QFile::encodeName(sub + QStringLiteral("/d.avi")));

    // Third request: activation clears the cancelled flag again.
    QVERIFY(Request(QStringLiteral("*.mkv"), [&](modlg* dialog) {
        QVERIFY(!gChooserCancelled);
        // The pattern of this request is applied before the dialog is shown: d.avi is already
        // filtered out.
        QCOMPARE(Names(dialog->File1()), QStringList({"new.mkv"}));
        QVERIFY(Select(dialog->File1(), QStringLiteral("new.mkv")));
        dialog->Cmd_Disp()->click();
    }));
    QVERIFY(!gChooserCancelled);
    QCOMPARE(gChooserResult, QFile::encodeName(sub + QStringLiteral("/new.mkv")));
}

void ChooserTest::dialogOutlivesItsRequester()
{
    auto requester = std::make_unique<QWidget>();
    QVERIFY(Request(QStringLiteral("*.*"), [](modlg* dialog) { dialog->cncl()->click(); }));
    requester.reset();
    // A QPointer becomes null when its object is deleted, so the end of the dialog can be checked
    // without touching freed memory.
    QPointer<modlg> dialog = ChooserDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->parent(), nullptr);

    // It goes when the application is about to end, not later.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    // The slot ran directly, inside the call above. The dialog must be gone by now, since a
    // deletion left to the event loop might not be carried out once the application is ending.
    QVERIFY(dialog == nullptr);
    QCOMPARE(ChooserDialog(), nullptr);
}

void ChooserTest::highlightedFolderFirstThenBeepThenAnswer()
{
    const QString sub = tree_->path(QStringLiteral("movies/sub"));
    // A recognisable old answer, to show that the first two presses of OK do not touch the result.
    gChooserResult = "/earlier/answer.avi";
    modlg dialog;
    dialog.show();
    QVERIFY(Select(dialog.File1(), QStringLiteral("a.avi")));
    // Highlighted without being opened, as the arrow keys do.
    dialog.Dir1()->setCurrentRow(RowOf(dialog.Dir1(), sub));
    QCOMPARE(dialog.Dir1()->highlightedPath(), sub);

    // A file is selected as well, but the highlighted folder differs from the open one and comes
    // first: this press opens sub and gives no answer.
    dialog.Cmd_Disp()->click();
    QCOMPARE(dialog.Dir1()->path(), sub);
    QCOMPARE(dialog.File1()->path(), sub);
    // Highlight and open folder now agree, so the next press goes on to the file list. Reading sub
    // has also dropped the selection of a.avi.
    QCOMPARE(dialog.Dir1()->highlightedPath(), sub);
    QVERIFY(dialog.isVisible());
    QCOMPARE(beeps_, 0);
    QCOMPARE(gChooserResult, QByteArray("/earlier/answer.avi"));

    // No file selected now: a beep, and nothing else.
    dialog.Cmd_Disp()->click();
    QCOMPARE(beeps_, 1);
    QVERIFY(dialog.isVisible());
    QVERIFY(!gChooserCancelled);
    QCOMPARE(gChooserResult, QByteArray("/earlier/answer.avi"));

    QVERIFY(Select(dialog.File1(), QStringLiteral("d.avi")));
    dialog.Cmd_Disp()->click();
    QVERIFY(dialog.isHidden());
    // Still the one beep from before: an accepted answer makes no sound.
    QCOMPARE(beeps_, 1);
    QVERIFY(!gChooserCancelled);
    QCOMPARE(gChooserResult, QFile::encodeName(JoinPath(sub, QStringLiteral("d.avi"))));
}

void ChooserTest::doubleClickOnAFileAnswers()
{
    // Shown directly instead of through ShowChooser(), so the dialog itself must set the flag and
    // the result when it is answered.
    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QList<QListWidgetItem*> found =
        dialog.File1()->findItems(QStringLiteral("c.mkv"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    Click(dialog.File1(), dialog.File1()->row(found.first()), true);
    QVERIFY(dialog.isHidden());
    QVERIFY(!gChooserCancelled);
    QCOMPARE(gChooserResult, QFile::encodeName(tree_->path(QStringLiteral("movies/c.mkv"))));
}

void ChooserTest::clickOpensAFolderOnce()
{
    const QString movies = tree_->path(QStringLiteral("movies"));
    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    FolderList* folders = dialog.Dir1();

    Click(folders, RowOf(folders, JoinPath(movies, QStringLiteral("sub"))));
    // Retried, because the folder may be opened from the event loop some time after the click.
    QTRY_COMPARE(folders->path(), JoinPath(movies, QStringLiteral("sub")));
    QCOMPARE(dialog.File1()->path(), folders->path());
    QCOMPARE(Names(dialog.File1()), QStringList({"d.avi"}));

    // A double-click on the parent opens the parent, and only that.
    Click(folders, RowOf(folders, movies), true);
    QTRY_COMPARE(folders->path(), movies);
    // The first click of the pair fills the list anew, so the second may land on a different
    // folder. The wait lets such a late opening happen, and the path is then compared once more.
    QTest::qWait(50);
    QCOMPARE(folders->path(), movies);
    QCOMPARE(folders->highlightedPath(), movies);
    QVERIFY(dialog.isVisible());
}

void ChooserTest::patternFollowsTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");

    // Sorted without regard to case, so B.AVI stands between a.avi and c.mkv. The name with the
    // leading space comes first and the accented one last. The hidden .hidden.avi is missing
    // although it ends in .avi.
    const QStringList avi{" spaced name.avi", "a.avi", "B.AVI", "élan.avi"};
    QTest::newRow("*.AVI, any case") << "*.AVI" << avi;
    QTest::newRow("*.avi;*.mkv") << "*.avi;*.mkv"
                                 << QStringList{" spaced name.avi", "a.avi", "B.AVI", "c.mkv", "élan.avi"};
    QTest::newRow("*.* takes names without a dot")
        << "*.*" << QStringList{" spaced name.avi", "a.avi", "B.AVI", "c.mkv", "README", "élan.avi"};
    QTest::newRow("a dot first takes hidden names") << ".*" << QStringList{".hidden.avi"};
    // A pattern without a wildcard has to fit the whole name, again in either case.
    QTest::newRow("one name") << "readme" << QStringList{"README"};
    QTest::newRow("matches nothing") << "*.xyz" << QStringList();
}

void ChooserTest::patternFollowsTyping()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);

    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The box starts with *.*, which must go before the keys are typed, or they would be added to
    // it.
    dialog.pat()->selectAll();
    QTest::keyClick(dialog.pat(), Qt::Key_Backspace);
    // For "*.avi;*.mkv" this types "*.avi;*.mk". The last key follows separately, so that the
    // state in between can be looked at.
    QTest::keyClicks(dialog.pat(), typed.chopped(1));
    // The list follows each key, not only the last.
    QVERIFY(!dialog.File1()->pattern().isEmpty());
    QTest::keyClicks(dialog.pat(), typed.right(1));
    QCOMPARE(dialog.File1()->pattern(), typed);
    QCOMPARE(Names(dialog.File1()), names);
    QVERIFY(dialog.isVisible());
    // Typing does not reach the requester's pattern, not even while the dialog is still open.
    QCOMPARE(gChooserPattern, QString("*.*"));
}

void ChooserTest::namesReturnedUnchanged_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    QTest::newRow("spaces") << "movies"
                            << " spaced name.avi";
    QTest::newRow("non-ASCII") << "movies"
                               << "élan.avi";
    QTest::newRow("leading dot") << "movies"
                                 << ".hidden.avi";
    QTest::newRow("non-ASCII folder") << "movies/Filme é"
                                      << "Übung 1.mkv";
}

void ChooserTest::namesReturnedUnchanged()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    const QString path = tree_->path(folder);
    // The files in movies exist already and are merely opened; "Übung 1.mkv" is created here. This
    // comes before the dialog is made, so the first reading of the folder finds it.
    QFile(JoinPath(path, name)).open(QIODevice::WriteOnly);

    modlg dialog;
    dialog.show();
    // movies is open from the start; another folder has to be found in the list and opened first.
    if (folder != QLatin1String("movies")) {
        const int row = RowOf(dialog.Dir1(), path);
        QVERIFY(row >= 0);
        QCOMPARE(dialog.Dir1()->item(row)->text(), QFileInfo(path).fileName());
        QVERIFY(dialog.Dir1()->setPath(path));
    }
    if (name.startsWith(QLatin1Char('.'))) {
        // Hidden names are listed for a pattern that begins with a dot.
        dialog.pat()->setText(QStringLiteral(".*"));
    }
    QVERIFY(Select(dialog.File1(), name));
    dialog.Cmd_Disp()->click();
    QVERIFY(dialog.isHidden());
    QCOMPARE(gChooserResult, QFile::encodeName(JoinPath(path, name)));
    // Turns the answer back into a name and asks the file system, so the check does not rest on
    // the string comparison alone.
    QVERIFY(QFile::exists(QFile::decodeName(gChooserResult)));
}

void ChooserTest::namesNotValidUtf8ListedAndReturnedAsBytes()
{
    // A Latin-1 folder holding a Latin-1 file, beside a UTF-8 name that shows alike.
    const QByteArray movies = QFile::encodeName(tree_->path(QStringLiteral("movies")));
    // \xc9 and \xe9 are É and é in Latin-1. Alone they are not valid UTF-8, so these names cannot
    // make the way through a decoded string unharmed, and the system calls below take the bytes as
    // they are.
    const QByteArray folder = movies + "/\xc9t\xe9";
    const QByteArray file = folder + "/caf\xe9.avi";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    // If open() fails it returns -1, and close(-1) fails as well, so the one check covers both
    // calls.
    QVERIFY(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
    QVERIFY(::close(::open((folder + "/caf\xc3\xa9.avi").constData(), O_CREAT | O_WRONLY, 0600)) == 0);
    // The temporary tree's own clean-up reads names decoded and would miss these.
    const auto removeAll = [&] {
        ::unlink(file.constData());
        ::unlink((folder + "/caf\xc3\xa9.avi").constData());
        ::rmdir(folder.constData());
    };
    // Runs removeAll() on whichever way the test is left, including the early return of a failed
    // QVERIFY, and before cleanup() deletes the tree. this serves merely as a pointer that is not
    // null, since the deleter is skipped for null; nothing is done to the object.
    const std::unique_ptr<void, std::function<void(void*)>> removed(this, [&](void*) { removeAll(); });

    QVERIFY(Request(QStringLiteral("*.AVI"), [&](modlg* dialog) {
        // The folder is listed, readably, and opened by its bytes with a click.
        const int row = RowOf(dialog->Dir1(), QFile::decodeName(folder));
        QVERIFY(row >= 0);
        QCOMPARE(dialog->Dir1()->item(row)->text(), QStringLiteral("\u00c9t\u00e9"));
        // The text is for reading and the bytes are for opening: a folder opened by its shown name
        // would not be found on disk.
        QCOMPARE(dialog->Dir1()->entryNativePath(row), folder);
        Click(dialog->Dir1(), row);
        QTRY_COMPARE(dialog->Dir1()->nativePath(), folder);
        QCOMPARE(dialog->File1()->nativePath(), folder);
        // Both files are there; the pattern matches what is shown.
        QCOMPARE(Names(dialog->File1()), QStringList({"caf\u00e9.avi", "caf\u00e9.avi"}));
        // Both rows show the same text, and just the bytes tell them apart: the UTF-8 name is in
        // row 0 and the Latin-1 name in row 1.
        QCOMPARE(dialog->File1()->nameOf(dialog->File1()->item(0)), QByteArray("caf\xc3\xa9.avi"));
        QCOMPARE(dialog->File1()->nameOf(dialog->File1()->item(1)), QByteArray("caf\xe9.avi"));
        // Chosen by row, because Select() demands a single match and two items have this text.
        dialog->File1()->setCurrentRow(1);
        dialog->Cmd_Disp()->click();
    }));
    QVERIFY(!gChooserCancelled);
    // The Latin-1 bytes come back exactly; the UTF-8 neighbour that looks the same would be a
    // different file.
    QCOMPARE(gChooserResult, file);

    // The next request opens the same folder again, by its bytes.
    QVERIFY(Request(QStringLiteral("*.*"), [&](modlg* dialog) {
        QCOMPARE(dialog->Dir1()->nativePath(), folder);
        QCOMPARE(dialog->File1()->count(), 2);
        dialog->cncl()->click();
    }));
}

void ChooserTest::requestWhileShowingIsCancelled()
{
    // A second request while the dialog is up (an accessibility client can press a
    // button behind it) is cancelled at once; the first one goes on unharmed.
    gChooserResult = "/earlier.avi";
    bool secondCancelled = false;
    QByteArray secondResult;
    QVERIFY(Request(QStringLiteral("*.*"), [&](modlg* dialog) {
        // Called from inside the answer, while the outer ShowChooser() is still waiting. It has to
        // return at once, or the test would stop here.
        ShowChooser();
        // Copied right away, because the answer to the first request overwrites both globals a few
        // lines on.
        secondCancelled = gChooserCancelled;
        secondResult = gChooserResult;
        QVERIFY(dialog->isVisible());
        QVERIFY(Select(dialog->File1(), QStringLiteral("c.mkv")));
        dialog->Cmd_Disp()->click();
    }));
    QVERIFY(secondCancelled);
    QCOMPARE(secondResult, QByteArray("/earlier.avi"));
    // The second request has set the flag; answering the first must clear it again, or its
    // requester would take a good answer for a cancel.
    QVERIFY(!gChooserCancelled);
    QCOMPARE(gChooserResult, QFile::encodeName(tree_->path(QStringLiteral("movies/c.mkv"))));
}

void ChooserTest::drives()
{
    const QString movies = tree_->path(QStringLiteral("movies"));
    const QString other = tree_->path(QStringLiteral("other"));
    const QString gone = tree_->path(QStringLiteral("gone"));
    // The third root is not created anywhere, so choosing it fails as a drive without a disk does.
    volumes_->list = {{QStringLiteral("/"), QString()},
                      {other, QStringLiteral("OTHER")},
                      {gone, QStringLiteral("NO DISK")}};
    testing::RecordingMessageBoxes messages;

    QVERIFY(Request(QStringLiteral("*.*"), [&](modlg* dialog) {
        DriveList* drives = dialog->Drive1();
        QCOMPARE(drives->roots(), QStringList({"/", other, gone}));
        QCOMPARE(drives->drive(), QStringLiteral("/"));

        // A drive that cannot be read: back to the open folder's drive, silently.
        drives->setCurrentIndex(drives->findData(gone));
        QCOMPARE(drives->drive(), QStringLiteral("/"));
        QCOMPARE(dialog->Dir1()->path(), movies);
        QCOMPARE(dialog->File1()->path(), movies);
        QVERIFY(dialog->isVisible());
        // Looks for a message box still standing open, in addition to the recorded ones checked
        // after the request.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY(qobject_cast<QMessageBox*>(w) == nullptr || !w->isVisible());
        }

        // Each drive keeps its own current folder.
        drives->setCurrentIndex(drives->findData(other));
        QCOMPARE(dialog->Dir1()->path(), other);
        QCOMPARE(Names(dialog->File1()), QStringList({"x.avi"}));
        drives->setCurrentIndex(drives->findData(QStringLiteral("/")));
        // Going back to "/" opens movies, the folder last open on that drive, and not the root
        // itself.
        QCOMPARE(dialog->Dir1()->path(), movies);
        // Opening a folder on another drive moves the drive list with it.
        QVERIFY(dialog->Dir1()->setPath(other));
        // other also lies below "/", so both drives hold this folder. The deeper root is the one
        // that counts.
        QCOMPARE(drives->drive(), other);
        dialog->cncl()->click();
    }));
    QVERIFY(messages.shown.isEmpty());

    // The unreadable drive is still offered at the next request; choosing it once
    // more again falls back to the open folder.
    QVERIFY(Request(QStringLiteral("*.*"), [&](modlg* dialog) {
        DriveList* drives = dialog->Drive1();
        // The drive is kept between requests along with the open folder, so the fallback this time
        // is other and not "/".
        QCOMPARE(drives->drive(), other);
        drives->setCurrentIndex(drives->findData(gone));
        QCOMPARE(drives->drive(), other);
        QCOMPARE(dialog->Dir1()->path(), other);
        QVERIFY(Select(dialog->File1(), QStringLiteral("x.avi")));
        dialog->Cmd_Disp()->click();
    }));
    QCOMPARE(gChooserResult, QFile::encodeName(JoinPath(other, QStringLiteral("x.avi"))));
}

void ChooserTest::unreadableFolderIsNotOpened_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("byClick"); // else by OK on the highlighted entry

    // Three ways to make a folder unreadable, each reached by both routes, give six rows.
    for (const char* how : {"vanished", "replaced by a file", "no permission"}) {
        QTest::addRow("%s, clicked", how) << QString::fromLatin1(how) << true;
        QTest::addRow("%s, highlighted and OK", how) << QString::fromLatin1(how) << false;
    }
}

void ChooserTest::unreadableFolderIsNotOpened()
{
    QFETCH(QString, how);
    QFETCH(bool, byClick);
    const QString movies = tree_->path(QStringLiteral("movies"));
    const QString sub = JoinPath(movies, QStringLiteral("sub"));
    const bool noPermission = how == QLatin1String("no permission");
    // Filled for the one row that takes the permissions away: root can read a folder whatever its
    // mode, so that row needs an ordinary user and is skipped when there is none.
    std::optional<testing::OrdinaryUser> user;
    if (noPermission) {
        user.emplace(tree_->path());
        if (!user->failure().isEmpty()) {
            QSKIP(qPrintable(user->failure()));
        }
    }

    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Looked up before the folder is spoiled, so the list still offers an entry that can no longer
    // be opened.
    const int row = RowOf(dialog.Dir1(), sub);
    QVERIFY(row >= 0);
    if (how == QLatin1String("vanished")) {
        QVERIFY(QDir(sub).removeRecursively());
    } else if (how == QLatin1String("replaced by a file")) {
        QVERIFY(QDir(sub).removeRecursively());
        QVERIFY(QFile(sub).open(QIODevice::WriteOnly));
    } else {
        // An empty set of permissions, mode 0: the folder exists and is listed, but not even its
        // owner can read it.
        QVERIFY(QFile::setPermissions(sub, QFileDevice::Permissions()));
    }

    if (byClick) {
        Click(dialog.Dir1(), row);
        // Nothing is expected to change, so there is no condition to wait for. The fixed wait
        // gives a delayed opening the chance to run and be noticed.
        QTest::qWait(20);
    } else {
        dialog.Dir1()->setCurrentRow(row);
        dialog.Cmd_Disp()->click();
    }
    QCOMPARE(dialog.Dir1()->path(), movies);
    // The highlight must return to the open folder. If it stayed on sub, the next OK would try
    // that folder again instead of answering with the selected file.
    QCOMPARE(dialog.Dir1()->highlightedPath(), movies);
    QCOMPARE(dialog.File1()->path(), movies);
    QVERIFY(dialog.isVisible());
    // A folder that is gone is no longer offered.
    QCOMPARE(RowOf(dialog.Dir1(), sub) >= 0, noPermission);
    // Given back so that the temporary tree can be read and removed. In the other rows sub is
    // missing or a plain file, and the result of the call does not matter.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The dialog is still usable.
    QVERIFY(Select(dialog.File1(), QStringLiteral("a.avi")));
    dialog.Cmd_Disp()->click();
    QVERIFY(dialog.isHidden());
    QCOMPARE(gChooserResult, QFile::encodeName(JoinPath(movies, QStringLiteral("a.avi"))));
}

void ChooserTest::openFolderGoneBetweenRequests()
{
    const QString movies = tree_->path(QStringLiteral("movies"));
    const QString sub = JoinPath(movies, QStringLiteral("sub"));
    QVERIFY(Request(QStringLiteral("*.*"), [&](modlg* dialog) {
        QVERIFY(dialog->Dir1()->setPath(sub));
        dialog->cncl()->click();
    }));
    QVERIFY(QDir(sub).removeRecursively());
    QVERIFY(Request(QStringLiteral("*.*"), [&](modlg* dialog) {
        // The kept dialog falls back to the parent of the folder that has vanished, and the file
        // list goes with it.
        QCOMPARE(dialog->Dir1()->path(), movies);
        QCOMPARE(dialog->File1()->path(), movies);
        QCOMPARE(RowOf(dialog->Dir1(), sub), -1);
        QVERIFY(Select(dialog->File1(), QStringLiteral("B.AVI")));
        dialog->Cmd_Disp()->click();
    }));
    QCOMPARE(gChooserResult, QFile::encodeName(JoinPath(movies, QStringLiteral("B.AVI"))));
}

void ChooserTest::tabOrder()
{
    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The first control is repeated at the end, so the last Tab proves that the focus comes round
    // again.
    const QList<QWidget*> order{dialog.pat(),   dialog.cncl(), dialog.Cmd_Disp(), dialog.Drive1(),
                                dialog.File1(), dialog.Dir1(), dialog.pat()};
    QCOMPARE(QApplication::focusWidget(), order.first());
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    // The focus already stands on the last entry, index 6, so the way back starts at 6 - 1 = 5,
    // the folder list, and ends at 0.
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    // The accelerators of the two captions reach the lists they name.
    QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), dialog.Dir1());
    // The caption &Files lies hidden under the folder list, but its accelerator still works and
    // leads to the file list.
    QTest::keyClick(&dialog, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), dialog.File1());
}

void ChooserTest::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("Enter in the pattern box") << "pat" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter in the file list") << "File1" << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter in the folder list") << "Dir1" << int(Qt::Key_Enter) << false;
    QTest::newRow("Enter in the drive list") << "Drive1" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on OK") << "Cmd_Disp" << int(Qt::Key_Return) << false;
    // A focused button takes Enter for itself, so OK does not act as the default here.
    QTest::newRow("Enter on Cancel presses Cancel") << "cncl" << int(Qt::Key_Return) << true;
    QTest::newRow("Escape in the file list") << "File1" << int(Qt::Key_Escape) << true;
    QTest::newRow("Escape in the pattern box") << "pat" << int(Qt::Key_Escape) << true;
    // Key 0 stands for no key at all: keys() calls close() for this row.
    QTest::newRow("window system's close command") << "File1" << 0 << true;
}

void ChooserTest::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, cancelled);
    // Set to tell a cancel, which must leave it alone, from an answer, which replaces it.
    gChooserResult = "/earlier.avi";

    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // With a file selected and the highlight on the open folder, one OK is enough to answer. Enter
    // in the folder list therefore answers too instead of opening something.
    QVERIFY(Select(dialog.File1(), QStringLiteral("c.mkv")));
    auto* target = dialog.findChild<QWidget*>(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    if (key == 0) {
        dialog.close();
    } else {
        QTest::keyClick(target, Qt::Key(key));
    }
    QVERIFY(dialog.isHidden());
    QCOMPARE(gChooserCancelled, cancelled);
    QCOMPARE(gChooserResult, cancelled ? QByteArray("/earlier.avi")
                                       : QFile::encodeName(tree_->path(QStringLiteral("movies/c.mkv"))));
    // A beep would mean that OK was carried out without a file.
    QCOMPARE(beeps_, 0);
}

void ChooserTest::arrowsMoveTheHighlight()
{
    const QString movies = tree_->path(QStringLiteral("movies"));
    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    FileList* files = dialog.File1();
    files->setFocus();
    files->setCurrentRow(0);
    QTest::keyClick(files, Qt::Key_Down);
    QCOMPARE(files->selectedName(), QFile::encodeName(files->item(1)->text()));
    QTest::keyClick(files, Qt::Key_End);
    QCOMPARE(files->selectedName(), QFile::encodeName(files->item(files->count() - 1)->text()));

    // In the folder list the highlight moves without opening anything; Enter opens.
    FolderList* folders = dialog.Dir1();
    folders->setFocus();
    QCOMPARE(folders->highlightedPath(), movies);
    QTest::keyClick(folders, Qt::Key_Down);
    const QString first = folders->highlightedPath();
    // The folders inside movies stand below it in the list, so one step down reaches the first of
    // them.
    QVERIFY(first.startsWith(movies + QLatin1Char('/')));
    QCOMPARE(folders->path(), movies);
    QCOMPARE(files->path(), movies);
    // The first Up returns to movies and the second goes on to its parent, which is the root of
    // the tree.
    QTest::keyClick(folders, Qt::Key_Up);
    QTest::keyClick(folders, Qt::Key_Up);
    QCOMPARE(folders->highlightedPath(), tree_->path());
    // The highlight differs from the open folder, so Enter opens that folder and the dialog stays.
    // The tree's root holds no files, and still there is no beep.
    QTest::keyClick(folders, Qt::Key_Return);
    QCOMPARE(folders->path(), tree_->path());
    QCOMPARE(files->path(), tree_->path());
    QVERIFY(dialog.isVisible());
    QCOMPARE(beeps_, 0);
}

void ChooserTest::downStartsAtTheFirstFile()
{
    modlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    FileList* files = dialog.File1();
    // Down is pressed twice below, which takes two files to show a step.
    QVERIFY(files->count() >= 2);
    files->setFocus();
    // Nothing selected, with or without a current line: Down takes the first file.
    for (const bool current : {false, true}) {
        // Removes the selection but may leave a current line, which the two branches then set or
        // clear. NoUpdate keeps either call from selecting anything.
        files->clearSelection();
        if (current) {
            files->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        } else {
            files->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
        }
        QVERIFY(files->selectedName().isEmpty());
        // With row 0 current, an ordinary list would step to row 1 and pass over the first file.
        // The second press then moves on as usual.
        QTest::keyClick(files, Qt::Key_Down);
        QCOMPARE(files->selectedName(), files->nameOf(files->item(0)));
        QTest::keyClick(files, Qt::Key_Down);
        QCOMPARE(files->selectedName(), files->nameOf(files->item(1)));
    }
}

void ChooserTest::hiddenFoldersNeedADotPattern()
{
    const QString movies = tree_->path(QStringLiteral("movies"));
    // Made before the dialog, so that its absence from the list comes from the pattern and not
    // from the time of reading.
    QVERIFY(QDir(movies).mkdir(QStringLiteral(".thumbnails")));
    const QString hidden = JoinPath(movies, QStringLiteral(".thumbnails"));
    modlg dialog;
    dialog.show();
    QCOMPARE(dialog.Dir1()->path(), movies);
    QCOMPARE(RowOf(dialog.Dir1(), hidden), -1);
    QVERIFY(RowOf(dialog.Dir1(), JoinPath(movies, QStringLiteral("sub"))) >= 0);
    QVERIFY(!Names(dialog.File1()).contains(QStringLiteral(".hidden.avi")));

    dialog.pat()->setText(QStringLiteral(".*"));
    // The pattern acts on both lists: a dot in front brings up hidden folders and hidden files
    // together.
    QVERIFY(RowOf(dialog.Dir1(), hidden) >= 0);
    QCOMPARE(Names(dialog.File1()), QStringList{QStringLiteral(".hidden.avi")});
    // Reading the folders again for a new pattern does not change which one is open.
    QCOMPARE(dialog.Dir1()->path(), movies);

    dialog.pat()->setText(QStringLiteral("*.avi"));
    QCOMPARE(RowOf(dialog.Dir1(), hidden), -1);
    // Opened through a dot pattern, a hidden folder stays open and listed as the
    // open folder when the pattern goes back.
    dialog.pat()->setText(QStringLiteral(".*"));
    QVERIFY(dialog.Dir1()->setPath(hidden));
    dialog.pat()->setText(QStringLiteral("*.*"));
    QCOMPARE(dialog.Dir1()->path(), hidden);
    // An open folder has to stay in its own list even when the pattern would hide it, or the
    // highlight would have no line to stand on.
    QVERIFY(RowOf(dialog.Dir1(), hidden) >= 0);
}

QTEST_MAIN(ChooserTest)
#include "test_chooser.moc"
