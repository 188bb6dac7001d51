// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Opening a clip and seeking in it, as a user sees it: the real program started on a
// clip (`flickbin CLIP`, which opens it paused at its first picture), side by side with
// the stand-alone player started paused on the same clip
// (mpv --no-config --vo=x11 --ao=null --pause --keep-open=yes --input-ipc-server=SOCKET).
// Each a process of its own, in turn, on a private X server large enough for a 2160p
// picture at its own size, watched from this process:
//
// - open: from the exec to the first drawing of the picture, a drawing into the window
//   covering at least half the picture's area with the picture in it (not a plain
//   background: the rows looked at hold many colours);
// - seek: the Right key pressed through the XTEST extension (an exact 5 s seek forward),
//   against mpv's `seek 5 relative exact` over its socket, to the drawing of the new
//   picture (a drawing as above whose pixels differ from the picture before). Seeks go
//   forward from the start and back again (Left, `seek -5`), alternately, several in each
//   process; the forward ones are the goal, the backward ones are shown.
//
// --keep-open=yes only keeps mpv from quitting at the clip's end, as the program does.
// The stand-alone player is also opened without --ao=null, left to its own choice of audio
// output: where the machine has no sound, each of its drivers (SDL's too, which the
// program's engine leaves out) is tried in turn before the null output, on the way to the
// first picture. Not a goal: it tells what --ao=null spares the baseline.
//
//   bench_seek [--quick] [--runs N] [--media DIR]
//
// With BENCH_TRACE set, each open and seek, and every drawing looked at, go to standard
// error.

#include "support/benchclips.h"
#include "support/benchsupport.h"
#include "support/xwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

using namespace bench;

namespace {

// Forward and backward seeks: at least this many forward ones of each side and clip.
constexpr int kForwardSeeks = 10;
constexpr std::uint32_t kKeysymRight = 0xff53;
constexpr std::uint32_t kKeysymLeft = 0xff51;

bool gTrace = false;

// Keys pressed, the focus given and the screen's pixels read, on a connection of its
// own. XTEST is spoken directly (its client library is not part of the build): its
// one request used, FakeInput (2).
xcb_extension_t gXTestExtension = {"XTEST", 0};
constexpr std::uint8_t kXTestFakeInput = 2;

struct FakeInputRequest
{
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length;
    std::uint8_t type;
    std::uint8_t detail;
    std::uint8_t pad0[2];
    std::uint32_t time;
    std::uint32_t root;
    std::uint8_t pad1[8];
    std::int16_t rootX;
    std::int16_t rootY;
    std::uint8_t pad2[7];
    std::uint8_t deviceId;
};
static_assert(sizeof(FakeInputRequest) == 36);

struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The window's pixels, as they stood before a seek.
struct Snapshot
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const
    {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
        return x < width && i < pixels.size() ? pixels[i] : 0xffffffffU;
    }
};

// What the rows of a drawn rectangle show: how many colours, and whether they differ
// from the snapshot.
struct Look
{
    int colours = 0;
    bool changed = true;
};

class Keyboard
{
public:
    explicit Keyboard(const QString& display)
    {
        int screenNumber = 0;
        connection_ = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
        if (xcb_connection_has_error(connection_) != 0) {
            Fail(QStringLiteral("no connection to the X server"));
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i) {
            xcb_screen_next(&screens);
        }
        root_ = screens.data->root;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &gXTestExtension);
        if (extension == nullptr || extension->present == 0) {
            Fail(QStringLiteral("the X server has no XTEST extension"));
        }
        right_ = keycode(kKeysymRight);
        left_ = keycode(kKeysymLeft);
        if (right_ == 0 || left_ == 0) {
            Fail(QStringLiteral("the X server's keyboard has no arrow keys"));
        }
    }
    ~Keyboard() { xcb_disconnect(connection_); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    std::uint8_t right() const { return right_; }
    std::uint8_t left() const { return left_; }

    // Without a window manager the focus is given by hand, as a click would.
    void focus(std::uint32_t window)
    {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }

    // Presses and releases the key; returns when the press was sent.
    double press(std::uint8_t key)
    {
        fake(XCB_KEY_PRESS, key);
        xcb_flush(connection_);
        const double at = NowMs();
        fake(XCB_KEY_RELEASE, key);
        xcb_flush(connection_);
        return at;
    }

    // A few full rows of the rectangle (a quarter and three quarters down, clear of the
    // middle, where the stand-alone player draws its seek bar).
    Look look(std::uint32_t window, int x, int y, int width, int height, const Snapshot* before)
    {
        Look result;
        result.changed = before == nullptr;
        std::set<std::uint32_t> colours;
        for (const int row : {y + height / 4, y + height * 3 / 4}) {
            const std::vector<std::uint32_t> pixels = ReadPixels(connection_, window, x, row, width, 1);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                if (colours.size() < 4096) {
                    colours.insert(pixels[i]);
                }
                if (before != nullptr && pixels[i] != before->at(x + static_cast<int>(i), row)) {
                    result.changed = true;
                }
            }
        }
        result.colours = static_cast<int>(colours.size());
        return result;
    }

    Snapshot snapshot(std::uint32_t window)
    {
        // In bands: the whole of a 2160p window is more than one reply may carry.
        const Size whole = size(window);
        Snapshot shot{whole.width, whole.height, {}};
        for (int y = 0; y < whole.height; y += 256) {
            const int rows = std::min(256, whole.height - y);
            const std::vector<std::uint32_t> band = ReadPixels(connection_, window, 0, y, whole.width, rows);
            if (band.size() != static_cast<std::size_t>(whole.width) * static_cast<std::size_t>(rows)) {
                Fail(QStringLiteral("the window's pixels could not be read"));
            }
            shot.pixels.insert(shot.pixels.end(), band.begin(), band.end());
        }
        return shot;
    }

    struct Size
    {
        int width = 0;
        int height = 0;
    };
    Size size(std::uint32_t window)
    {
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        return geometry ? Size{geometry->width, geometry->height} : Size{};
    }

private:
    void sync()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    void fake(std::uint8_t type, std::uint8_t key)
    {
        FakeInputRequest request{};
        request.type = type;
        request.detail = key;
        request.root = root_;
        iovec parts[4] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        xcb_protocol_request_t protocol = {1, &gXTestExtension, kXTestFakeInput, 1};
        xcb_send_request(connection_, 0, parts + 2, &protocol);
    }

    std::uint8_t keycode(std::uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            connection_,
            xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr));
        if (!mapping) {
            return 0;
        }
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perKey = mapping->keysyms_per_keycode;
        for (int key = 0; key < count; ++key) {
            for (int i = 0; i < perKey; ++i) {
                if (keysyms[key * perKey + i] == keysym) {
                    return static_cast<std::uint8_t>(setup->min_keycode + key);
                }
            }
        }
        return 0;
    }

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint8_t right_ = 0;
    std::uint8_t left_ = 0;
};

// The stand-alone player's command socket.
class MpvSocket
{
public:
    bool connect(const QString& path, double deadlineMs)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
            return false;
        }
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        while (NowMs() < deadlineMs) {
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                return true;
            }
            ::close(fd_);
            fd_ = -1;
            usleep(2000);
        }
        return false;
    }
    ~MpvSocket()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // Sends one command line; returns when it was written.
    double send(const QByteArray& json)
    {
        // Replies are not read; whatever came before is dropped so the socket never fills.
        char drop[4096];
        while (recv(fd_, drop, sizeof drop, MSG_DONTWAIT) > 0) {
        }
        const QByteArray line = json + '\n';
        const double at = NowMs();
        if (write(fd_, line.constData(), static_cast<std::size_t>(line.size())) != line.size()) {
            Fail(QStringLiteral("the stand-alone player's socket took no command"));
        }
        return at;
    }

private:
    int fd_ = -1;
};

struct Side
{
    QString name;
    bool program = false; // the program, else the stand-alone player
    // The stand-alone player left to choose its own audio output (on a machine without
    // sound, after trying every driver it has), opens only.
    bool ownAudio = false;
    std::vector<double> openMs;
    std::vector<double> forwardMs;
    std::vector<double> backMs;
};

struct Picture
{
    double ms = 0;
};

// The first drawing of a picture into the window (at least half the clip's area, many
// colours in its rows) that differs from the one before (none: any picture); nothing once the
// deadline has passed.
std::optional<Picture> NextPicture(XWatcher& watcher, Keyboard& keyboard, std::uint32_t window,
                                   const BenchClip& clip, const Snapshot* before, double sinceMs,
                                   double deadlineMs)
{
    const double least = 0.5 * clip.width * clip.height;
    for (;;) {
        const std::optional<XWatcher::Drawing> drawing = watcher.nextDrawing(deadlineMs);
        if (!drawing) {
            return std::nullopt;
        }
        if (drawing->window != window || static_cast<double>(drawing->width) * drawing->height < least) {
            continue;
        }
        const Look look =
            keyboard.look(window, drawing->x, drawing->y, drawing->width, drawing->height, before);
        // The clips' noise gives nearly every pixel a colour of its own; a background,
        // the tool row or the play bar have a few.
        const bool picture = look.colours >= std::max(16, drawing->width / 16) && look.changed;
        if (gTrace) {
            Say(QStringLiteral("  %7 ms: drawing %1 x %2 at %3,%4: %5 colours%6")
                    .arg(drawing->width)
                    .arg(drawing->height)
                    .arg(drawing->x)
                    .arg(drawing->y)
                    .arg(look.colours)
                    .arg(picture ? QStringLiteral(", the picture") : QString())
                    .arg(drawing->ms - sinceMs, 0, 'f', 1));
        }
        if (picture) {
            return Picture{drawing->ms};
        }
    }
}

// Waits until the window has drawn nothing for a while: what follows the picture (a
// fit, the play bar) is done with before a key is pressed.
void Settle(XWatcher& watcher, int quietMs, double deadlineMs)
{
    for (;;) {
        const double quietUntil = std::min(NowMs() + quietMs, deadlineMs);
        if (!watcher.nextDrawing(quietUntil) || NowMs() >= deadlineMs) {
            return;
        }
    }
}

void RunOnce(Side& side, const BenchClip& clip, const QString& file, const QString& mpv,
             const XServer& server, XWatcher& watcher, Keyboard& keyboard, int seeks, bool measured)
{
    std::unique_ptr<ProgramCopy> copy;
    QTemporaryDir socketFolder;
    const QString socketPath = QDir(socketFolder.path()).filePath(QStringLiteral("mpv.socket"));
    QString program;
    QStringList arguments;
    if (side.program) {
        // A fresh folder each time: no settings or resume point left by the run before.
        copy = std::make_unique<ProgramCopy>();
        if (!copy->valid()) {
            Fail(QStringLiteral("the program could not be copied into a fresh folder"));
        }
        program = copy->executable();
        arguments = QStringList{file};
    } else {
        program = mpv;
        arguments = QStringList{QStringLiteral("--no-config"), QStringLiteral("--vo=x11")};
        if (!side.ownAudio) {
            arguments << QStringLiteral("--ao=null");
        }
        arguments << QStringLiteral("--pause") << QStringLiteral("--keep-open=yes")
                  << QStringLiteral("--input-ipc-server=") + socketPath << file;
    }
    watcher.drain();
    Child child;
    if (!child.start(program, arguments, server.environment())) {
        Fail(QStringLiteral("%1 could not be started").arg(program));
    }
    const double deadline = NowMs() + 30000;
    const std::optional<std::uint32_t> window = watcher.waitForWindow(child.pid(), deadline);
    if (!window) {
        Fail(QStringLiteral("%1 showed no window within 30 s").arg(side.name));
    }
    watcher.watchDrawing(*window);
    const std::optional<Picture> first =
        NextPicture(watcher, keyboard, *window, clip, nullptr, child.startMs(), deadline);
    if (!first) {
        const Keyboard::Size size = keyboard.size(*window);
        Fail(QStringLiteral("%1 drew no picture of %2 within 30 s (its window: %3 x %4)")
                 .arg(side.name, clip.name)
                 .arg(size.width)
                 .arg(size.height));
    }
    const double openMs = first->ms - child.startMs();
    if (gTrace) {
        Say(QStringLiteral("%1, %2: first picture %3 ms after the exec")
                .arg(side.name, clip.name)
                .arg(openMs, 0, 'f', 1));
    }
    if (measured) {
        side.openMs.push_back(openMs);
    }

    MpvSocket socket;
    if (!side.program && !socket.connect(socketPath, NowMs() + 10000)) {
        Fail(QStringLiteral("the stand-alone player opened no socket"));
    }
    keyboard.focus(*window);
    for (int seek = 0; seek < seeks; ++seek) {
        Settle(watcher, 300, NowMs() + 10000);
        // The picture as it stands now, after whatever was drawn since.
        const Snapshot before = keyboard.snapshot(*window);
        const bool forward = seek % 2 == 0;
        const double sent =
            side.program
                ? keyboard.press(forward ? keyboard.right() : keyboard.left())
                : socket.send(forward ? QByteArrayLiteral(R"({"command":["seek",5,"relative","exact"]})")
                                      : QByteArrayLiteral(R"({"command":["seek",-5,"relative","exact"]})"));
        const std::optional<Picture> landed =
            NextPicture(watcher, keyboard, *window, clip, &before, sent, NowMs() + 20000);
        if (!landed) {
            Fail(QStringLiteral("%1 drew no new picture within 20 s of a seek %2")
                     .arg(side.name, forward ? QStringLiteral("forward") : QStringLiteral("back")));
        }
        const double ms = landed->ms - sent;
        if (gTrace) {
            Say(QStringLiteral("%1, %2: seek %3 drawn after %4 ms")
                    .arg(side.name, clip.name, forward ? QStringLiteral("forward") : QStringLiteral("back"))
                    .arg(ms, 0, 'f', 1));
        }
        if (measured) {
            (forward ? side.forwardMs : side.backMs).push_back(ms);
        }
    }
    watcher.requestClose(*window);
    const Child::Result result = child.wait(10000);
    if (side.program && (!result.exited || result.code != 0)) {
        Fail(QStringLiteral("the program did not end cleanly when its window was closed (exit code %1)")
                 .arg(result.code));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = ParseOptions(argc, argv, "[--media DIR]");
    gTrace = qEnvironmentVariableIsSet("BENCH_TRACE");
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        Fail(QStringLiteral("mpv is not installed: there is nothing to compare with"));
    }
    struct Case
    {
        BenchClip clip;
        QString file;
        bool openGoal = false;
        bool seeks = false;
    };
    std::vector<Case> cases;
    if (options.quick) {
        // The committed 5 s clip: one seek forward lands on its end, which both keep shown.
        cases.push_back(
            {BenchClip{QStringLiteral("clip-320x240.mp4"), QStringLiteral("320 x 240"), 320, 240, 25, 5},
             QDir(ClipsFolder()).filePath(QStringLiteral("clip-320x240.mp4")), true, true});
    } else {
        const QString media = options.media.isEmpty()
                                  ? QDir(BinFolder()).filePath(QStringLiteral("../bench-media"))
                                  : options.media;
        for (const auto& [name, openGoal, seeks] :
             {std::tuple{QStringLiteral("h264-720p30.mp4"), true, true},
              std::tuple{QStringLiteral("h264-1080p60.mp4"), true, false},
              std::tuple{QStringLiteral("h264-2160p30.mp4"), false, true}}) {
            const BenchClip& clip = FindBenchClip(name);
            cases.push_back({clip, MakeBenchClip(media, clip), openGoal, seeks});
        }
    }
    // Room for a 2160p picture at its own size with the program's tool row and play bar.
    XServer server(4096, 2560);
    XWatcher watcher(server.display());
    if (!watcher.connected()) {
        Fail(QStringLiteral("the X server has no DAMAGE extension"));
    }
    Keyboard keyboard(server.display());

    for (const Case& item : cases) {
        std::vector<Side> sides{
            {QStringLiteral("flickbin"), true, false, {}, {}, {}},
            {QStringLiteral("mpv --vo=x11"), false, false, {}, {}, {}},
            {QStringLiteral("mpv --vo=x11 with its own audio output"), false, true, {}, {}, {}}};
        // Enough forward seeks in all the measured runs together; back as many.
        const int seeks =
            item.seeks ? (options.quick ? 1 : 2 * ((kForwardSeeks + options.runs - 1) / options.runs)) : 0;
        for (int round = 0; round < options.warmups + options.runs; ++round) {
            // Each side goes first in turn.
            for (std::size_t i = 0; i < sides.size(); ++i) {
                Side& side = sides[(static_cast<std::size_t>(round) + i) % sides.size()];
                RunOnce(side, item.clip, item.file, mpv, server, watcher, keyboard, side.ownAudio ? 0 : seeks,
                        round >= options.warmups);
            }
        }
        const Side& ours = sides[0];
        const Side& peer = sides[1];
        const Side& ownAudio = sides[2];
        const QString title = item.clip.title;
        const QString opens = QStringLiteral("median of %1").arg(ours.openMs.size());
        PrintRow({QStringLiteral("Open %1 (flickbin CLIP): exec to the first picture drawn").arg(title),
                  QStringLiteral("ms"), Median(ours.openMs), Median(peer.openMs),
                  item.openGoal ? std::optional<double>(1.0) : std::nullopt, peer.name, opens},
                 options.quick);
        PrintRow(
            {QStringLiteral("Open %1: exec to the first picture, against the stand-alone player choosing its "
                            "own audio output (not a goal)")
                 .arg(title),
             QStringLiteral("ms"), Median(ours.openMs), Median(ownAudio.openMs), std::nullopt, ownAudio.name,
             opens},
            options.quick);
        if (!item.seeks) {
            continue;
        }
        PrintRow({QStringLiteral("Seek in %1, paused: Right (exact 5 s forward) to the new picture drawn")
                      .arg(title),
                  QStringLiteral("ms"), Median(ours.forwardMs), Median(peer.forwardMs), 1.0,
                  QStringLiteral("mpv --vo=x11, seek 5 relative exact"),
                  QStringLiteral("median of %1").arg(ours.forwardMs.size())},
                 options.quick);
        if (!ours.backMs.empty()) {
            PrintRow({QStringLiteral("Seek in %1, paused: Left (exact 5 s back) to the new picture drawn")
                          .arg(title),
                      QStringLiteral("ms"), Median(ours.backMs), Median(peer.backMs), std::nullopt,
                      QStringLiteral("mpv --vo=x11, seek -5 relative exact"),
                      QStringLiteral("median of %1").arg(ours.backMs.size())},
                     options.quick);
        }
    }
    return 0;
}
