/*
 * Plays a list of parsed commands as a chain of coroutines against the host. Play awaits Execute
 * for each command, Execute may await Advance, and whichever piece needs a frame parks its handle
 * in waiting_, which gives control back to the caller of Start or Resume. Resume continues that
 * innermost piece, and a piece that ends passes control and its bool outwards to the one awaiting
 * it. Run steps the frames itself, while an outside loop calls Start once and then Resume after
 * each frame. A false from Execute ends the play with exitCode_ 1.
 */
#include "engine/app/script_driver.h"
#include "engine/base/assert.h"
#include "engine/base/charconv.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

namespace engine {

// A coroutine of the play that yields a bool. Awaiting one runs it; when it ends it hands
// control back to its awaiter, so a frame wait deep inside the play suspends the whole play.
class ScriptDriver::Steps {
public:
    struct promise_type {
        bool value = true;
        // Stays empty for the outermost piece, Play, which nothing awaits.
        std::coroutine_handle<> continuation;

        Steps get_return_object() {
            return Steps(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // The body waits for its first resume, so the awaiter is recorded, and Start has stored
        // play_, before any command runs.
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            // Suspending at the end keeps the frame alive, so the value can still be read and
            // play_.done() asked; the owner destroys it later.
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (h.promise().continuation) return h.promise().continuation;
                // With no awaiter, control falls back to the resume() call in
                // ScriptDriver::Resume.
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_value(bool v) { value = v; }
        // An exception that escapes a piece ends the program; failures have to travel as false
        // results.
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    explicit Steps(Handle h) : handle_(h) {}
    // Emptying the source leaves one owner, so the frame is destroyed once.
    Steps(Steps&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Steps& operator=(Steps&&) = delete;
    ~Steps() {
        if (handle_) handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        handle_.promise().continuation = awaiter;
        return handle_;
    }
    bool await_resume() const noexcept { return handle_.promise().value; }

    // For the driver: takes the outermost coroutine over.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// `co_await NextFrame{this}`: the play stops here until the host has stepped one frame.
struct ScriptDriver::NextFrame {
    ScriptDriver* driver;
    bool await_ready() const noexcept { return false; }
    // Only the innermost handle is kept; the pieces around it stay suspended through their
    // continuations.
    void await_suspend(std::coroutine_handle<> h) noexcept { driver->waiting_ = h; }
    void await_resume() const noexcept {}
};

namespace {

std::string NumberText(float value) {
    char buffer[32];
    auto [end, ec] = engine::ToChars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace

ScriptDriver::ScriptDriver(ScriptHost& host, Output out, LineDone lineDone)
    : host_(host), out_(std::move(out)), lineDone_(std::move(lineDone)) {}

// Destroying the outer frame also destroys the Steps temporaries it is awaiting, so a play dropped
// halfway frees its inner pieces too. waiting_ owns nothing.
ScriptDriver::~ScriptDriver() {
    if (play_) play_.destroy();
}

// play_ stays set after the play has ended, so one driver plays one script.
bool ScriptDriver::Start(const std::vector<ScriptCommand>& commands) {
    ENGINE_ASSERT(!play_,
                  "ScriptDriver::Start while a play runs; make a new driver for a new play");
    play_ = Play(commands).Release();
    // Play has not begun yet and counts as the waiting piece, so Resume can start it like any
    // other.
    waiting_ = play_;
    return Resume();
}

bool ScriptDriver::Resume() {
    if (!play_ || play_.done()) return false;
    // Cleared before resuming, because the resumed code stores the next waiting piece here.
    std::coroutine_handle<> next = std::exchange(waiting_, {});
    next.resume();
    return !play_.done();
}

// Start already runs commands up to the first frame wait, so a script of checks alone steps no
// frame here.
int ScriptDriver::Run(const std::vector<ScriptCommand>& commands) {
    bool running = Start(commands);
    while (running) {
        host_.StepFrame();
        running = Resume();
    }
    return exitCode_;
}

ScriptDriver::Steps ScriptDriver::Advance(double seconds) {
    if (seconds <= 0) co_return true;
    const double until = host_.ClockSeconds() + seconds;
    // The tolerance absorbs rounding in a clock summed from small steps. Waiting 0.5 s from 2.0
    // aims at 2.5, and a clock at 2.4999999999 ends the wait instead of costing one more frame.
    do {
        co_await NextFrame{this};
    } while (host_.ClockSeconds() < until - 1e-9 && !host_.QuitRequested());
    co_return true;
}

// Returns false in every case, so a caller can report and fail in one co_return.
bool ScriptDriver::Fail(const ScriptCommand& c, const std::string& expected,
                        const std::string& seen) {
    out_("script line " + std::to_string(c.line) + ": " + c.source + "\n  expected: " + expected +
         "\n  seen:     " + seen + "\n");
    return false;
}

ScriptDriver::Steps ScriptDriver::Play(const std::vector<ScriptCommand>& commands) {
    exitCode_ = 0;
    for (const ScriptCommand& c : commands) {
        // Asked only before a line, so a game that quits during the last line still gives exit
        // code 0.
        if (host_.QuitRequested()) {
            // the game ended by itself (the back key on a menu, a closed window): what is left
            // never ran, and the script must not pass as if it had
            out_("script line " + std::to_string(c.line) + ": " + c.source +
                 "\n  not run: the game ended before this line\n");
            exitCode_ = 1;
            break;
        }
        // Lives in Play's frame, which stays suspended while Execute runs, so the pointer remains
        // valid across frames.
        bool stop = false;
        const bool passed = co_await Execute(c, &stop);
        // Called before the failure check, so the failing line is reported too, but a line that
        // never ran is not.
        if (lineDone_) lineDone_(c, passed);
        if (!passed) {
            exitCode_ = 1;
            break;
        }
        if (stop) break;
    }
    co_return exitCode_ == 0;
}

// The cases index c.numbers unchecked, so a command must carry as many numbers as its case reads,
// including the seconds of wait-until-shown.
ScriptDriver::Steps ScriptDriver::Execute(const ScriptCommand& c, bool* stop) {
    auto error = [&](const Result<void>& done) {
        return done ? true : Fail(c, "no error", done.error);
    };
    switch (c.op) {
        case ScriptOp::Wait:
            co_await Advance(c.numbers[0]);
            co_return true;
        case ScriptOp::Frames:
            // The count is cut to a whole number, and zero or less runs no frame. A quit ends the
            // loop early but the line still passes; Play then reports the next line, if there is
            // one.
            for (int i = 0; i < static_cast<int>(c.numbers[0]) && !host_.QuitRequested(); ++i)
                co_await NextFrame{this};
            co_return true;
        case ScriptOp::WaitUntilShown: {
            // The object is checked before the deadline, so one already shown passes without a
            // frame, 0 seconds checks once, and one appearing in the last frame still counts.
            const double until = host_.ClockSeconds() + c.numbers[0];
            for (;;) {
                // the object may not exist yet (its scene is still loading): keep waiting
                Result<bool> shown = host_.IsShown(c.name);
                if (shown && shown.value) co_return true;
                if (host_.ClockSeconds() >= until || host_.QuitRequested())
                    co_return Fail(c, c.name + " shown within " + NumberText(c.numbers[0]) + " s",
                                   shown ? "still hidden" : shown.error);
                co_await NextFrame{this};
            }
        }
        case ScriptOp::Tap:
            // A frame between press and release lets the game see them apart; the one after lets
            // it handle the release before the next line.
            host_.TouchDown(0, c.numbers[0], c.numbers[1]);
            co_await NextFrame{this};
            host_.TouchUp(0);
            co_await NextFrame{this};
            co_return true;
        case ScriptOp::TouchDown:
            // No frame is waited for, so several fingers can go down between the same two frames;
            // the script adds its own waits.
            host_.TouchDown(c.finger, c.numbers[0], c.numbers[1]);
            co_return true;
        case ScriptOp::TouchMove:
            host_.TouchMove(c.finger, c.numbers[0], c.numbers[1]);
            co_return true;
        case ScriptOp::TouchUp:
            host_.TouchUp(c.finger);
            co_return true;
        case ScriptOp::Swipe: {
            const float x1 = c.numbers[0], y1 = c.numbers[1], x2 = c.numbers[2], y2 = c.numbers[3];
            const double seconds = std::max(0.0f, c.numbers[4]);
            host_.TouchDown(0, x1, y1);
            co_await NextFrame{this};
            // Timed from after the press frame, so the first move is normally at the start point.
            // Swiping x from 100 to 300 in 0.5 s with 0.25 s frames gives t = 0, 0.5, 1 and x =
            // 100, 200, 300.
            const double start = host_.ClockSeconds();
            for (;;) {
                // The cap makes the last move land on the end point however long the frame was;
                // zero seconds goes straight there without dividing.
                double t =
                    seconds > 0 ? std::min(1.0, (host_.ClockSeconds() - start) / seconds) : 1.0;
                host_.TouchMove(0, static_cast<float>(x1 + (x2 - x1) * t),
                                static_cast<float>(y1 + (y2 - y1) * t));
                co_await NextFrame{this};
                // Tested after the frame, so the end position gets a frame of its own before the
                // finger lifts. A quit also leaves through the release below.
                if (t >= 1.0 || host_.QuitRequested()) break;
            }
            host_.TouchUp(0);
            co_await NextFrame{this};
            co_return true;
        }
        case ScriptOp::TapObject: {
            // Read once before the press, so a moving object is tapped where it was when the line
            // began.
            Result<Vector2> at = host_.ScreenPosition(c.name);
            if (!at) co_return Fail(c, c.name + " on screen", at.error);
            host_.TouchDown(0, at.value.x, at.value.y);
            co_await NextFrame{this};
            host_.TouchUp(0);
            co_await NextFrame{this};
            co_return true;
        }
        case ScriptOp::Tilt:
            host_.Tilt(c.numbers[0], c.numbers[1], c.numbers[2]);
            co_return true;
        case ScriptOp::Key:
            host_.Back();
            co_await NextFrame{this};
            co_return true;
        case ScriptOp::Click: {
            Result<void> clicked = host_.Click(c.name);
            if (!clicked) co_return Fail(c, c.name + " clicked", clicked.error);
            co_await NextFrame{this};
            co_return true;
        }
        case ScriptOp::Type:
            co_return error(host_.Type(c.name, c.text));
        case ScriptOp::Toggle:
            // Any word other than "on" switches off; an empty list makes at() throw, which ends
            // the program.
            co_return error(host_.Toggle(c.name, c.words.at(0) == "on"));
        case ScriptOp::Dialog: {
            Result<void> answered = host_.AnswerDialog(c.name);
            if (!answered) co_return Fail(c, "a dialog on screen", answered.error);
            co_await NextFrame{this};
            co_return true;
        }
        case ScriptOp::Browser: {
            Result<void> answered = host_.AnswerBrowser(c.name, c.words);
            if (!answered) co_return Fail(c, "a page open in the browser", answered.error);
            co_await NextFrame{this};
            co_return true;
        }
        case ScriptOp::ExpectOpenedUrl: {
            std::vector<std::string> urls = host_.OpenedUrls();
            // rfind limited to position 0 is a prefix test. Any address in the host's list may
            // match, not just the latest.
            for (const std::string& u : urls)
                if (u.rfind(c.name, 0) == 0) co_return true;
            std::string seen = urls.empty() ? "no address opened" : "";
            for (const std::string& u : urls)
                seen += (seen.empty() ? "" : ", ") + u;
            co_return Fail(c, "an opened address starting with " + c.name, seen);
        }
        case ScriptOp::ExpectShown:
        case ScriptOp::ExpectHidden: {
            Result<bool> shown = host_.IsShown(c.name);
            bool want = c.op == ScriptOp::ExpectShown;
            // An object that cannot be looked up fails expect-hidden as well; missing does not
            // count as hidden.
            if (!shown) co_return Fail(c, c.name + (want ? " shown" : " hidden"), shown.error);
            if (shown.value != want)
                co_return Fail(c, c.name + (want ? " shown" : " hidden"),
                               shown.value ? "shown" : "hidden");
            co_return true;
        }
        case ScriptOp::ExpectText: {
            Result<std::string> text = host_.Text(c.name);
            if (!text) co_return Fail(c, "\"" + c.text + "\"", text.error);
            // The match is exact, blanks and case included; the quotes in the message make stray
            // blanks visible.
            if (text.value != c.text)
                co_return Fail(c, "\"" + c.text + "\"", "\"" + text.value + "\"");
            co_return true;
        }
        case ScriptOp::ExpectLog:
            if (host_.LogContains(c.text)) co_return true;
            co_return Fail(c, "the log to contain \"" + c.text + "\"",
                           "last lines:\n" + host_.LogTail());
        case ScriptOp::CheckLayout: {
            std::vector<std::string> problems = host_.CheckLayout();
            if (problems.empty()) co_return true;
            std::string seen = std::to_string(problems.size()) + " problem(s):";
            for (const std::string& p : problems)
                seen += "\n    " + p;
            co_return Fail(c, "nothing off screen, every text in its box, no controls overlapping",
                           seen);
        }
        case ScriptOp::CheckTextSize: {
            const int minPixels = static_cast<int>(c.numbers[0]);
            std::vector<std::string> small = host_.SmallTexts(minPixels);
            if (small.empty()) co_return true;
            std::string seen = std::to_string(small.size()) + " text(s):";
            for (const std::string& s : small)
                seen += "\n    " + s;
            co_return Fail(c, "every shown text at " + std::to_string(minPixels) + " px or more",
                           seen);
        }
        case ScriptOp::Screenshot:
            co_return error(host_.Screenshot(c.name));
        case ScriptOp::Dump:
            out_(host_.Dump());
            co_return true;
        // Passes like any other line, so the exit code stays 0; only the flag tells Play to skip
        // the rest.
        case ScriptOp::Quit:
            *stop = true;
            co_return true;
    }
    co_return true;
}

}  // namespace engine
