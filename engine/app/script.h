// Script: the play scripts of the script driver, parsed.
//
// A script is one command a line (docs/script-language.md has each one); blank lines and lines
// starting with '#' are skipped. Parsing checks every line before anything runs, so a typo
// on line 40 is reported before the game starts rather than after a minute of play:
//
//   time      wait S · frames N · wait-until-shown NAME [S]
//   fingers   tap X Y · touch-down [F] X Y · touch-move [F] X Y · touch-up [F] ·
//             swipe X1 Y1 X2 Y2 S · tap-object NAME · tilt X Y Z · key back
//   widgets   click NAME · type NAME TEXT · toggle NAME on|off
//   platform  dialog positive|neutral|negative|cancel · browser USER_ID [deny PERMISSION…] ·
//             browser cancel · expect-opened-url PREFIX
//   checks    expect-shown NAME · expect-hidden NAME · expect-text NAME TEXT ·
//             expect-log TEXT · check-layout · check-text-size PIXELS · screenshot FILE.png ·
//             dump · quit
//
// TEXT is the rest of the line after the name (it may hold blanks, and may be empty). F is a
// finger, 1 to 10 in the order a hand would put them down; without it a command moves the
// first finger (as tap, swipe and tap-object always do), so `touch-down 2 X Y` puts a second
// finger down beside the first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/result.h"

namespace engine {

enum class ScriptOp {
    Wait,
    Frames,
    WaitUntilShown,
    Tap,
    TouchDown,
    TouchMove,
    TouchUp,
    Swipe,
    TapObject,
    Tilt,
    Key,
    Click,
    Type,
    Toggle,
    Dialog,
    Browser,
    ExpectOpenedUrl,
    ExpectShown,
    ExpectHidden,
    ExpectText,
    ExpectLog,
    CheckLayout,
    CheckTextSize,
    Screenshot,
    Dump,
    Quit,
};

// One parsed line.
struct ScriptCommand {
    ScriptOp op = ScriptOp::Quit;
    int line = 0;                    // 1-based line in the file
    std::string source;              // the line as written, for messages
    std::string name;                // NAME, key, dialog answer, user id, URL prefix or file
    std::string text;                // TEXT of type / expect-text / expect-log
    std::vector<float> numbers;      // seconds, counts, coordinates, in the order written
    std::vector<std::string> words;  // browser: the permissions after "deny"; toggle: on|off
    int finger = 0;                  // touch-down, touch-move, touch-up: 0 is the first finger
};

// A script's commands, or the error "line N: …" of its first bad line.
using ParsedScript = Result<std::vector<ScriptCommand>>;

// Parses a whole script text.
ParsedScript ParseScript(std::string_view text);
// Reads and parses a script file; an unreadable file is an error too.
ParsedScript LoadScript(const std::string& path);

}  // namespace engine
