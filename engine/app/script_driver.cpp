#include "engine/app/script_driver.h"

#include <algorithm>
#include <charconv>

namespace engine {

namespace {

std::string NumberText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace

ScriptDriver::ScriptDriver(ScriptHost& host, Output out) : host_(host), out_(std::move(out)) {}

void ScriptDriver::Advance(double seconds) {
    if (seconds <= 0) return;
    const double until = host_.ClockSeconds() + seconds;
    do {
        host_.StepFrame();
    } while (host_.ClockSeconds() < until - 1e-9 && !host_.QuitRequested());
}

bool ScriptDriver::Fail(const ScriptCommand& c, const std::string& expected,
                        const std::string& seen) {
    out_("script line " + std::to_string(c.line) + ": " + c.source + "\n  expected: " + expected +
         "\n  seen:     " + seen + "\n");
    return false;
}

int ScriptDriver::Run(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& c : commands) {
        if (host_.QuitRequested()) return 0;
        bool stop = false;
        if (!Execute(c, &stop)) return 1;
        if (stop) return 0;
    }
    return 0;
}

bool ScriptDriver::Execute(const ScriptCommand& c, bool* stop) {
    auto error = [&](const std::string& e) { return e.empty() ? true : Fail(c, "no error", e); };
    switch (c.op) {
        case ScriptOp::Wait:
            Advance(c.numbers[0]);
            return true;
        case ScriptOp::Frames:
            for (int i = 0; i < static_cast<int>(c.numbers[0]) && !host_.QuitRequested(); ++i)
                host_.StepFrame();
            return true;
        case ScriptOp::WaitUntilShown: {
            const double until = host_.ClockSeconds() + c.numbers[0];
            for (;;) {
                // the object may not exist yet (its scene is still loading): keep waiting
                bool shown = false;
                std::string e = host_.IsShown(c.name, &shown);
                if (e.empty() && shown) return true;
                if (host_.ClockSeconds() >= until || host_.QuitRequested())
                    return Fail(c, c.name + " shown within " + NumberText(c.numbers[0]) + " s",
                                e.empty() ? "still hidden" : e);
                host_.StepFrame();
            }
        }
        case ScriptOp::Tap:
            host_.TouchDown(c.numbers[0], c.numbers[1]);
            host_.StepFrame();
            host_.TouchUp();
            host_.StepFrame();
            return true;
        case ScriptOp::TouchDown:
            host_.TouchDown(c.numbers[0], c.numbers[1]);
            return true;
        case ScriptOp::TouchMove:
            host_.TouchMove(c.numbers[0], c.numbers[1]);
            return true;
        case ScriptOp::TouchUp:
            host_.TouchUp();
            return true;
        case ScriptOp::Swipe: {
            const float x1 = c.numbers[0], y1 = c.numbers[1], x2 = c.numbers[2], y2 = c.numbers[3];
            const double seconds = std::max(0.0f, c.numbers[4]);
            host_.TouchDown(x1, y1);
            host_.StepFrame();
            const double start = host_.ClockSeconds();
            for (;;) {
                double t =
                    seconds > 0 ? std::min(1.0, (host_.ClockSeconds() - start) / seconds) : 1.0;
                host_.TouchMove(static_cast<float>(x1 + (x2 - x1) * t),
                                static_cast<float>(y1 + (y2 - y1) * t));
                host_.StepFrame();
                if (t >= 1.0 || host_.QuitRequested()) break;
            }
            host_.TouchUp();
            host_.StepFrame();
            return true;
        }
        case ScriptOp::TapObject: {
            float x = 0, y = 0;
            std::string e = host_.ScreenPosition(c.name, &x, &y);
            if (!e.empty()) return Fail(c, c.name + " on screen", e);
            host_.TouchDown(x, y);
            host_.StepFrame();
            host_.TouchUp();
            host_.StepFrame();
            return true;
        }
        case ScriptOp::Tilt:
            host_.Tilt(c.numbers[0], c.numbers[1], c.numbers[2]);
            return true;
        case ScriptOp::Key:
            host_.Back();
            host_.StepFrame();
            return true;
        case ScriptOp::Click: {
            std::string e = host_.Click(c.name);
            if (!e.empty()) return Fail(c, c.name + " clicked", e);
            host_.StepFrame();
            return true;
        }
        case ScriptOp::Type:
            return error(host_.Type(c.name, c.text));
        case ScriptOp::Toggle:
            return error(host_.Toggle(c.name, c.words.at(0) == "on"));
        case ScriptOp::Dialog: {
            std::string e = host_.AnswerDialog(c.name);
            if (!e.empty()) return Fail(c, "a dialog on screen", e);
            host_.StepFrame();
            return true;
        }
        case ScriptOp::Browser: {
            std::string e = host_.AnswerBrowser(c.name, c.words);
            if (!e.empty()) return Fail(c, "a page open in the browser", e);
            host_.StepFrame();
            return true;
        }
        case ScriptOp::ExpectOpenedUrl: {
            std::vector<std::string> urls = host_.OpenedUrls();
            for (const std::string& u : urls)
                if (u.rfind(c.name, 0) == 0) return true;
            std::string seen = urls.empty() ? "no address opened" : "";
            for (const std::string& u : urls)
                seen += (seen.empty() ? "" : ", ") + u;
            return Fail(c, "an opened address starting with " + c.name, seen);
        }
        case ScriptOp::ExpectShown:
        case ScriptOp::ExpectHidden: {
            bool shown = false;
            std::string e = host_.IsShown(c.name, &shown);
            bool want = c.op == ScriptOp::ExpectShown;
            if (!e.empty()) return Fail(c, c.name + (want ? " shown" : " hidden"), e);
            if (shown != want)
                return Fail(c, c.name + (want ? " shown" : " hidden"), shown ? "shown" : "hidden");
            return true;
        }
        case ScriptOp::ExpectText: {
            std::string text;
            std::string e = host_.Text(c.name, &text);
            if (!e.empty()) return Fail(c, "\"" + c.text + "\"", e);
            if (text != c.text) return Fail(c, "\"" + c.text + "\"", "\"" + text + "\"");
            return true;
        }
        case ScriptOp::ExpectLog:
            if (host_.LogContains(c.text)) return true;
            return Fail(c, "the log to contain \"" + c.text + "\"",
                        "last lines:\n" + host_.LogTail());
        case ScriptOp::CheckLayout: {
            std::vector<std::string> problems = host_.CheckLayout();
            if (problems.empty()) return true;
            std::string seen = std::to_string(problems.size()) + " problem(s):";
            for (const std::string& p : problems)
                seen += "\n    " + p;
            return Fail(c, "nothing off screen, every text in its box, no controls overlapping",
                        seen);
        }
        case ScriptOp::Screenshot:
            return error(host_.Screenshot(c.name));
        case ScriptOp::Dump:
            out_(host_.Dump());
            return true;
        case ScriptOp::Quit:
            *stop = true;
            return true;
    }
    return true;
}

}  // namespace engine
