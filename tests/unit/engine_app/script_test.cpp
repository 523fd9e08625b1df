/*
 * Checks how script text becomes a list of ScriptCommand, without running any of it. One long
 * script covers the accepted forms, and its commands are then looked up by position, so adding or
 * moving a script line shifts the indices below it. A table of bad scripts covers the refusals,
 * where ParseScript returns an error with its line number and no commands.
 */
#include <gtest/gtest.h>

#include "engine/app/script.h"

namespace engine {
namespace {

TEST(Script, ParsesEveryCommandWithItsArguments) {
    ParsedScript s = ParseScript(
        "# start-up\n"
        "wait 1.5\n"
        "frames 3\n"
        "wait-until-shown mainMenu\n"
        "wait-until-shown juegos 20\n"
        "\n"
        "tap 360 640\n"
        "touch-down 1 2\ntouch-move 3 4\ntouch-up\n"
        "touch-down 2 5 6\ntouch-move 2 7 8\ntouch-up 2\n"
        "swipe 10 20 30 40 0.5\n"
        "tap-object enemy3\n"
        "tilt 0 -9.8 0.5\n"
        "key back\n"
        "click settings/ClickBackToMain\n"
        "type nombre  José  Pérez \n"
        "toggle terminos on\n"
        "dialog neutral\n"
        "browser 1001 deny publish_actions user_friends\n"
        "browser cancel\n"
        "expect-opened-url https://twitter\n"
        "expect-shown mainMenu\nexpect-hidden juegos\n"
        "expect-text musicState SI\n"
        "expect-text vacio\n"
        "expect-log Finished loading scene main in\n"
        "check-layout\nscreenshot out/menu.png\ndump\nquit\n");
    ASSERT_TRUE(s.Ok()) << s.error;
    ASSERT_EQ(s.value.size(), 31u);
    std::vector<ScriptCommand> c = s.value;
    // the fingers: the first by default, the second named
    EXPECT_EQ(c[5].finger, 0);
    // Two numbers are X and Y for the first finger. With three, the leading one names the finger,
    // counted from 1 in the script and from 0 in the command: "touch-down 2 5 6" gives finger 1.
    EXPECT_EQ(c[5].numbers, (std::vector<float>{1, 2}));
    EXPECT_EQ(c[7].finger, 0);
    for (int i = 8; i < 11; ++i)
        EXPECT_EQ(c[static_cast<std::size_t>(i)].finger, 1)
            << c[static_cast<std::size_t>(i)].source;
    EXPECT_EQ(c[9].numbers, (std::vector<float>{7, 8}));
    EXPECT_TRUE(c[10].numbers.empty());
    // Removes the three second-finger commands just checked, so every later index drops by three:
    // swipe moves from 11 to 8 and quit from 30 to 27.
    c.erase(c.begin() + 8, c.begin() + 11);
    EXPECT_EQ(c[0].op, ScriptOp::Wait);
    // Comment lines count towards line numbers though they yield no command.
    EXPECT_EQ(c[0].line, 2);
    EXPECT_FLOAT_EQ(c[0].numbers[0], 1.5f);
    EXPECT_EQ(c[2].name, "mainMenu");
    EXPECT_FLOAT_EQ(c[2].numbers[0], 10.0f) << "default patience";
    EXPECT_FLOAT_EQ(c[3].numbers[0], 20.0f);
    EXPECT_EQ(c[8].numbers.size(), 5u);
    EXPECT_FLOAT_EQ(c[10].numbers[1], -9.8f);
    EXPECT_EQ(c[12].name, "settings/ClickBackToMain");
    EXPECT_EQ(c[13].name, "nombre");
    // One blank after the name separates it from the text. The second blank is kept, and the one
    // at the end of the line is dropped.
    EXPECT_EQ(c[13].text, " José  Pérez") << "the text keeps its inner blanks";
    EXPECT_EQ(c[14].words, std::vector<std::string>{"on"});
    EXPECT_EQ(c[16].name, "1001");
    // Only the refused permissions are kept; the word deny is not among them.
    EXPECT_EQ(c[16].words, (std::vector<std::string>{"publish_actions", "user_friends"}));
    EXPECT_EQ(c[17].name, "cancel");
    EXPECT_EQ(c[21].text, "SI");
    EXPECT_EQ(c[22].text, "") << "an empty expected text is allowed";
    EXPECT_EQ(c[23].text, "Finished loading scene main in");
    EXPECT_EQ(c[24].op, ScriptOp::CheckLayout);
    EXPECT_EQ(c[27].op, ScriptOp::Quit);
}

TEST(Script, ReportsTheFirstBadLineWithItsNumber) {
    struct Case {
        const char* script;
        const char* expected;
    };
    // The first case has a valid line before the bad one, so the number must come from the
    // script's line. The touch-down cases give one number and four, either side of the accepted
    // two or three.
    for (Case c : {Case{"wait 1\njump 3\n", "line 2: unknown command 'jump'"},
                   Case{"tap 10\n", "line 1: tap needs 2 number(s)"},
                   Case{"tap 10 y\n", "line 1: tap needs 2 number(s)"},
                   Case{"touch-down 10\n", "line 1: touch-down needs [FINGER] X Y"},
                   Case{"touch-down 1 2 3 4\n", "line 1: touch-down needs [FINGER] X Y"},
                   Case{"touch-move 0 5 5\n", "line 1: a finger is a whole number from 1 to 10"},
                   Case{"touch-down 1.5 5 5\n", "line 1: a finger is a whole number"},
                   Case{"touch-up 2 3\n", "line 1: touch-up takes only [FINGER]"},
                   Case{"wait -1\n", "line 1: a duration cannot be negative"},
                   Case{"key home\n", "line 1: key knows only 'back'"},
                   Case{"toggle t maybe\n", "line 1: toggle needs NAME on|off"},
                   Case{"dialog yes\n", "line 1: dialog needs positive"},
                   Case{"browser 7 allow x\n", "line 1: browser USER_ID may be followed only"},
                   Case{"click\n", "line 1: click needs a name"},
                   Case{"quit now\n", "line 1: too many words"},
                   Case{"expect-log\n", "line 1: expect-log needs a text"}}) {
        ParsedScript s = ParseScript(c.script);
        EXPECT_FALSE(s.Ok()) << c.script;
        // rfind from position 0 tests for a prefix, so a case may give just the start of the
        // message.
        EXPECT_EQ(s.error.rfind(c.expected, 0), 0u) << s.error;
        // Commands parsed before the bad line are discarded too, such as the wait 1 of the first
        // case.
        EXPECT_TRUE(s.value.empty());
    }
    EXPECT_FALSE(LoadScript("/no/such/script.txt").Ok());
}

}  // namespace
}  // namespace engine
