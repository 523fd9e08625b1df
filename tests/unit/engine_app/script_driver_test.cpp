/*
 * Runs short scripts through ParseScript and ScriptDriver against a fake game, then checks the
 * code Run returns, the messages and what the game was told. The host's frame counter ties it
 * together: StepFrame advances it, ClockSeconds derives the time from it, and finger downs and
 * lifts are stamped with it, so timing is checked without real time passing. A test sets the
 * host's fields first, then calls Play, which appends the driver's messages to the test's string.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/app/script.h"
#include "engine/app/script_driver.h"

namespace engine {
namespace {

// A game of a few named objects and a 50 frames-a-second clock, recording what it is told.
class RecordingHost : public ScriptHost {
public:
    int frames = 0;
    std::map<std::string, bool> shown{{"mainMenu", true}, {"juegos", false}};
    std::map<std::string, std::string> texts{{"musicState", "SI"}};
    std::vector<std::string> events;
    // The counter is already 1 at the first comparison, so -1 never matches and juegos stays
    // hidden.
    int showJuegosAtFrame = -1;

    void StepFrame() override {
        ++frames;
        if (frames == showJuegosAtFrame) shown["juegos"] = true;
    }
    // Time moves only through StepFrame, so a timed command can end only by stepping frames.
    double ClockSeconds() override { return frames * 0.02; }
    // The game quits by itself at this frame (the back key on a menu); never when negative.
    int quitAtFrame = -1;
    bool QuitRequested() override { return quitAtFrame >= 0 && frames >= quitAtFrame; }
    Result<bool> IsShown(const std::string& n) override {
        // Checked with count first, because operator[] would insert the unknown name as a hidden
        // object.
        if (!shown.count(n)) return Failure("no object named " + n);
        return shown[n];
    }
    Result<std::string> Text(const std::string& n) override {
        if (!texts.count(n)) return Failure("no label named " + n);
        return texts[n];
    }
    Result<Vector2> ScreenPosition(const std::string&) override { return Vector2{10, 20}; }
    Result<void> Click(const std::string& n) override {
        // Recorded before the name is checked, so a refused click is in events too.
        events.push_back("click " + n);
        if (!shown.count(n)) return Failure("no button named " + n);
        return {};
    }
    Result<void> Type(const std::string&, const std::string&) override { return {}; }
    Result<void> Toggle(const std::string&, bool) override { return {}; }
    // The first finger's events read "down 5,6 @0", another finger's "down#2 5,6 @0".
    static std::string Finger(int finger) {
        // The host counts fingers from 0 and the text from 1: finger 1 gives "#2".
        return finger == 0 ? "" : "#" + std::to_string(finger + 1);
    }
    void TouchDown(int finger, float x, float y) override {
        // The casts avoid the decimals std::to_string prints for a float, 5.000000 instead of 5.
        events.push_back("down" + Finger(finger) + " " + std::to_string(int(x)) + "," +
                         std::to_string(int(y)) + " @" + std::to_string(frames));
    }
    void TouchMove(int finger, float x, float y) override {
        events.push_back("move" + Finger(finger) + " " + std::to_string(int(x)) + "," +
                         std::to_string(int(y)));
    }
    void TouchUp(int finger) override {
        events.push_back("up" + Finger(finger) + " @" + std::to_string(frames));
    }
    void Tilt(float, float, float) override {}
    void Back() override { events.push_back("back"); }
    Result<void> AnswerDialog(const std::string&) override { return Failure("no dialog is shown"); }
    Result<void> AnswerBrowser(const std::string&, const std::vector<std::string>&) override {
        return {};
    }
    std::vector<std::string> OpenedUrls() override { return {"market://details?id=x"}; }
    // Matches this one text exactly, not any part of LogTail, so every other expect-log fails.
    bool LogContains(const std::string& t) override { return t == "loading sd"; }
    std::string LogTail() override { return "loading sd\n"; }
    Result<void> Screenshot(const std::string&) override { return {}; }
    std::string Dump() override { return "mainMenu\n"; }
    std::vector<std::string> layoutProblems;
    std::vector<std::string> CheckLayout() override { return layoutProblems; }
    std::vector<std::string> smallTexts;
    int askedPixels = 0;
    std::vector<std::string> SmallTexts(int minPixels) override {
        askedPixels = minPixels;
        return smallTexts;
    }
};

// Messages are appended to out, so a second call with the same string keeps the first call's text.
// The result is the driver's code.
int Play(RecordingHost& host, const char* script, std::string* out) {
    ParsedScript s = ParseScript(script);
    // EXPECT rather than ASSERT, since a failed ASSERT returns no value and this function returns
    // int.
    EXPECT_TRUE(s.Ok()) << s.error;
    ScriptDriver driver(host, [out](const std::string& m) { *out += m; });
    return driver.Run(s.value);
}

TEST(ScriptDriver, TimeCommandsRunFramesByTheClock) {
    RecordingHost host;
    host.showJuegosAtFrame = 30;
    std::string out;
    // wait 1 takes 50 frames of 0.02 s and frames 5 makes 55. juegos appeared at frame 30, so
    // wait-until-shown must step no further.
    EXPECT_EQ(Play(host, "wait 1\nframes 5\nwait-until-shown juegos\nexpect-shown juegos\n", &out),
              0)
        << out;
    EXPECT_EQ(host.frames, 55 + 0) << "50 frames of wait, 5 more, then already shown at 30";
}

TEST(ScriptDriver, FingersAreHeldAcrossFramesAndSwipesMoveInSteps) {
    RecordingHost host;
    std::string out;
    // A tap costs two frames, one held and one after the lift: down at 0, up at 1, and the swipe
    // starts at 2.
    EXPECT_EQ(Play(host, "tap 5 6\nswipe 0 0 100 0 0.1\ntap-object enemy\n", &out), 0) << out;
    ASSERT_GE(host.events.size(), 6u);
    EXPECT_EQ(host.events[0], "down 5,6 @0");
    EXPECT_EQ(host.events[1], "up @1");
    EXPECT_EQ(host.events[2], "down 0,0 @2");
    // Counted from the end, so the number of swipe steps stays open. The last four events are the
    // final move, the swipe's lift, and tap-object's down and up.
    EXPECT_EQ(host.events[host.events.size() - 4], "move 100,0");
    EXPECT_EQ(host.events[host.events.size() - 2],
              "down 10,20 @" + std::to_string(host.frames - 2));
}

TEST(ScriptDriver, ASecondFingerGoesDownMovesAndLiftsBesideTheFirst) {
    RecordingHost host;
    std::string out;
    // Touch commands step no frames themselves: both fingers go down at 0, and only frames 1
    // advances the counter, so both lifts read @1.
    EXPECT_EQ(Play(host,
                   "touch-down 100 200\ntouch-down 2 300 400\nframes 1\ntouch-move 2 310 420\n"
                   "touch-move 1 110 210\ntouch-up 2\ntouch-up\n",
                   &out),
              0)
        << out;
    const std::vector<std::string> expected = {"down 100,200 @0", "down#2 300,400 @0",
                                               "move#2 310,420",  "move 110,210",
                                               "up#2 @1",         "up @1"};
    EXPECT_EQ(host.events, expected);
}

// A game that ends by itself before the script's last line fails the script, naming the first
// line that did not run; one that ends at the last line, or at `quit`, does not.
TEST(ScriptDriver, AGameEndingBeforeTheScriptFailsItAtTheFirstLineNotRun) {
    struct Case {
        const char* script;
        int quitAtFrame;
        int code;
        const char* message;
    };
    for (Case c :
         {Case{"frames 2\nkey back\nexpect-shown mainMenu\n", 3, 1,
               "script line 3: expect-shown mainMenu\n  not run: the game ended"},
          Case{"wait 1\nframes 3\n", 10, 1, "script line 2: frames 3\n  not run"},
          Case{"frames 2\nkey back\n", 3, 0, ""}, Case{"frames 2\nquit\nframes 5\n", 3, 0, ""}}) {
        RecordingHost host;
        host.quitAtFrame = c.quitAtFrame;
        std::string out;
        EXPECT_EQ(Play(host, c.script, &out), c.code) << c.script << out;
        if (*c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

TEST(ScriptDriver, FailedExpectationsNameTheLineTheExpectedAndTheSeen) {
    struct Case {
        const char* script;
        const char* message;
    };
    for (Case c :
         {Case{
              "expect-text musicState NO\n",
              "script line 1: expect-text musicState NO\n  expected: \"NO\"\n  seen:     \"SI\"\n"},
          Case{"wait 0.1\nexpect-hidden mainMenu\n",
               "script line 2: expect-hidden mainMenu\n  expected: mainMenu hidden\n  seen:     "
               "shown\n"},
          Case{"wait-until-shown juegos 0.5\n", "still hidden"},
          Case{"click settings\n", "no button named settings"},
          Case{"dialog positive\n", "no dialog is shown"},
          Case{"expect-log Finished loading\n", "last lines:\nloading sd"},
          Case{"expect-opened-url https://twitter\n", "market://details?id=x"}}) {
        RecordingHost host;
        std::string out;
        EXPECT_EQ(Play(host, c.script, &out), 1) << c.script;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST(ScriptDriver, CheckLayoutListsEveryProblemAndPassesWithoutAny) {
    RecordingHost host;
    std::string out;
    EXPECT_EQ(Play(host, "check-layout\n", &out), 0) << out;
    host.layoutProblems = {"menu/a: overlaps menu/b", "menu/c: lies partly off screen"};
    EXPECT_EQ(Play(host, "check-layout\n", &out), 1);
    EXPECT_NE(out.find("script line 1: check-layout\n"), std::string::npos) << out;
    EXPECT_NE(out.find("2 problem(s):\n    menu/a: overlaps menu/b\n    menu/c: lies partly off "
                       "screen"),
              std::string::npos)
        << out;
}

TEST(ScriptDriver, CheckTextSizeListsTheTextsDrawnTooSmall) {
    RecordingHost host;
    std::string out;
    EXPECT_EQ(Play(host, "check-text-size 14\n", &out), 0) << out;
    EXPECT_EQ(host.askedPixels, 14);
    // The host returns this list whatever the limit, so only its being empty or not decides the
    // result.
    host.smallTexts = {"clan/descripcion: text \"Plantamos\" drawn at 11 px"};
    EXPECT_EQ(Play(host, "check-text-size 14\n", &out), 1);
    EXPECT_NE(out.find("every shown text at 14 px or more"), std::string::npos) << out;
    EXPECT_NE(out.find("clan/descripcion: text \"Plantamos\" drawn at 11 px"), std::string::npos)
        << out;
}

TEST(ScriptDriver, QuitStopsBeforeTheRest) {
    RecordingHost host;
    std::string out;
    // musicState reads SI, so the last line would return 1 if it ran.
    EXPECT_EQ(Play(host, "expect-log loading sd\nquit\nexpect-text musicState NO\n", &out), 0);
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace engine
