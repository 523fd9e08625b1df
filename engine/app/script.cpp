#include "engine/app/script.h"
#include "engine/base/charconv.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// One row of the grammar. The parts are read in a fixed order, name, numbers, text, whatever the
// row asks for.
struct Syntax {
    std::string_view word;
    ScriptOp op;
    int numbers;  // numbers after the word (and after NAME when `named`)
    bool named;   // a NAME (or other single word) comes first
    bool rest;    // TEXT: the rest of the line
};

constexpr Syntax SYNTAX[] = {
    {"wait", ScriptOp::Wait, 1, false, false},
    {"frames", ScriptOp::Frames, 1, false, false},
    {"wait-until-shown", ScriptOp::WaitUntilShown, 0, true, false},
    {"tap", ScriptOp::Tap, 2, false, false},
    {"touch-down", ScriptOp::TouchDown, 0, false, false},
    {"touch-move", ScriptOp::TouchMove, 0, false, false},
    {"touch-up", ScriptOp::TouchUp, 0, false, false},
    {"swipe", ScriptOp::Swipe, 5, false, false},
    {"tap-object", ScriptOp::TapObject, 0, true, false},
    {"tilt", ScriptOp::Tilt, 3, false, false},
    {"key", ScriptOp::Key, 0, true, false},
    {"click", ScriptOp::Click, 0, true, false},
    {"type", ScriptOp::Type, 0, true, true},
    {"toggle", ScriptOp::Toggle, 0, true, false},
    {"dialog", ScriptOp::Dialog, 0, true, false},
    {"browser", ScriptOp::Browser, 0, true, false},
    {"expect-opened-url", ScriptOp::ExpectOpenedUrl, 0, true, false},
    {"expect-shown", ScriptOp::ExpectShown, 0, true, false},
    {"expect-hidden", ScriptOp::ExpectHidden, 0, true, false},
    {"expect-text", ScriptOp::ExpectText, 0, true, true},
    {"expect-log", ScriptOp::ExpectLog, 0, false, true},
    {"check-layout", ScriptOp::CheckLayout, 0, false, false},
    {"check-text-size", ScriptOp::CheckTextSize, 1, false, false},
    {"screenshot", ScriptOp::Screenshot, 0, true, false},
    {"dump", ScriptOp::Dump, 0, false, false},
    {"quit", ScriptOp::Quit, 0, false, false},
};

// Dropping '\r' too lets files with CRLF line ends parse like the others.
std::string_view Trim(std::string_view s) {
    auto a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Takes the next blank-separated word off the front of `s`.
std::string_view NextWord(std::string_view& s) {
    // On a blank or empty rest the search gives npos; the min turns that into the size, so the
    // result is an empty word rather than an out-of-range substr. Callers read an empty word as
    // "nothing left".
    s = s.substr(std::min(s.size(), s.find_first_not_of(" \t")));
    auto end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
    return word;
}

// The whole word must be a number, so "1.5s" is refused and not read as 1.5.
bool ParseNumber(std::string_view w, float* out) {
    auto [end, ec] = engine::FromChars(w.data(), w.data() + w.size(), *out);
    return ec == std::errc() && end == w.data() + w.size();
}

// Fingers are counted from 1 in scripts, from 0 in the game.
constexpr int MAX_FINGERS = 10;

// [F] X Y of touch-down and touch-move, [F] of touch-up.
Result<void> ParseFinger(ScriptCommand& c, std::string_view rest, int coordinates) {
    std::vector<float> numbers;
    for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
        float v = 0;
        if (!ParseNumber(w, &v)) return Failure("'" + std::string(w) + "' is not a number");
        numbers.push_back(v);
    }
    const std::string word = c.source.substr(0, c.source.find_first_of(" \t"));
    const std::string usage =
        word + (coordinates > 0 ? " needs [FINGER] X Y" : " takes only [FINGER]");
    if (numbers.size() != static_cast<std::size_t>(coordinates) &&
        numbers.size() != static_cast<std::size_t>(coordinates) + 1)
        return Failure(usage);
    if (numbers.size() > static_cast<std::size_t>(coordinates)) {
        const float f = numbers.front();
        if (f != static_cast<float>(static_cast<int>(f)) || f < 1 || f > MAX_FINGERS)
            return Failure("a finger is a whole number from 1 to " + std::to_string(MAX_FINGERS));
        c.finger = static_cast<int>(f) - 1;
        numbers.erase(numbers.begin());
    }
    c.numbers = std::move(numbers);
    return {};
}

// Checks the words that only some commands allow.
Result<void> CheckWords(ScriptCommand& c, std::string_view rest) {
    switch (c.op) {
        case ScriptOp::TouchDown:
        case ScriptOp::TouchMove:
            return ParseFinger(c, rest, 2);
        case ScriptOp::TouchUp:
            return ParseFinger(c, rest, 0);
        case ScriptOp::Key:
            if (c.name != "back") return Failure("key knows only 'back', not '" + c.name + "'");
            break;
        case ScriptOp::Toggle: {
            std::string_view state = NextWord(rest);
            if (state != "on" && state != "off") return Failure("toggle needs NAME on|off");
            c.words.emplace_back(state);
            break;
        }
        case ScriptOp::Dialog:
            if (c.name != "positive" && c.name != "neutral" && c.name != "negative" &&
                c.name != "cancel")
                return Failure("dialog needs positive, neutral, negative or cancel");
            break;
        case ScriptOp::Browser:
            if (!Trim(rest).empty()) {
                if (c.name == "cancel") return Failure("browser cancel takes nothing after it");
                if (NextWord(rest) != "deny")
                    return Failure("browser USER_ID may be followed only by deny");
                for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest))
                    c.words.emplace_back(w);
                if (c.words.empty()) return Failure("deny needs at least one permission");
            }
            break;
        case ScriptOp::WaitUntilShown:
            if (std::string_view w = NextWord(rest); !w.empty()) {
                float s = 0;
                if (!ParseNumber(w, &s) || s < 0)
                    return Failure("wait-until-shown NAME [S]: bad seconds");
                c.numbers.push_back(s);
            } else {
                c.numbers.push_back(10.0f);  // the default patience
            }
            if (!Trim(rest).empty()) return Failure("wait-until-shown takes NAME and seconds only");
            break;
        default:
            if (!Trim(rest).empty()) return Failure("too many words");
            break;
    }
    return {};
}

}  // namespace

ParsedScript ParseScript(std::string_view text) {
    std::vector<ScriptCommand> commands;
    int lineNo = 0;
    // The lineNo test lets an empty text enter once; it then breaks as a blank line and gives an
    // empty list, not an error.
    while (!text.empty() || lineNo == 0) {
        ++lineNo;
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The rest of the text moves on before the line is examined, so every `continue` below
        // still makes progress.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        std::string_view body = Trim(line);
        if (body.empty() || body.front() == '#') {
            if (text.empty()) break;
            continue;
        }
        std::string_view rest = body;
        std::string_view word = NextWord(rest);
        const Syntax* syntax = nullptr;
        for (const Syntax& s : SYNTAX)
            if (s.word == word) syntax = &s;
        auto fail = [&](const std::string& why) -> ParsedScript {
            return Failure("line " + std::to_string(lineNo) + ": " + why + " (" +
                           std::string(body) + ")");
        };
        if (!syntax) return fail("unknown command '" + std::string(word) + "'");
        ScriptCommand c;
        c.op = syntax->op;
        c.line = lineNo;
        c.source = std::string(body);
        if (syntax->named) {
            c.name = std::string(NextWord(rest));
            if (c.name.empty()) return fail(std::string(word) + " needs a name");
        }
        // Exactly as many numbers as the row states are stored, in the order written: "swipe 10 20
        // 30 40 0.5" puts the seconds in numbers[4].
        for (int i = 0; i < syntax->numbers; ++i) {
            float v = 0;
            std::string_view w = NextWord(rest);
            if (w.empty() || !ParseNumber(w, &v))
                return fail(std::string(word) + " needs " + std::to_string(syntax->numbers) +
                            " number(s)");
            c.numbers.push_back(v);
        }
        if (syntax->rest) {
            // TEXT keeps its inner blanks; one separating blank after the name is dropped
            if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
                rest.remove_prefix(1);
            // For "type box  hi" the name leaves two blanks; one is dropped and the text is " hi".
            // Blanks at the line's end went with the first Trim. Without a name the text is
            // trimmed and must not be empty, while "expect-text box" may legally expect an empty
            // text.
            c.text = std::string(syntax->named ? rest : Trim(rest));
            if (!syntax->named && c.text.empty()) return fail(std::string(word) + " needs a text");
        } else if (Result<void> words = CheckWords(c, rest); !words) {
            return fail(words.error);
        }
        // Safe to index here, as both commands have one number in the table.
        if ((c.op == ScriptOp::Wait || c.op == ScriptOp::Frames) && c.numbers[0] < 0)
            return fail("a duration cannot be negative");
        commands.push_back(std::move(c));
        if (text.empty()) break;
    }
    return commands;
}

ParsedScript LoadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failure("cannot read script " + path);
    std::ostringstream s;
    s << in.rdbuf();
    ParsedScript parsed = ParseScript(s.str());
    if (!parsed) return Failure(path + ": " + parsed.error);
    return parsed;
}

}  // namespace engine
