// game/shell/base/input_validation.h — the checks of the registration and login form and the
// button and row colours that many screens share.
//
// A class of static, read-only members: the form's constants (`MIN_LETTERS`, `BAD_EMAIL`,
// `BAD_FIELD`), the e-mail test and the colours. Nothing here throws or logs.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace game {

class InputValidation {
public:
    // Shortest first name or surname the form accepts.
    static constexpr int MIN_LETTERS = 3;
    // The form's messages: a bad e-mail, a first name or surname too short.
    static const std::string BAD_EMAIL;
    static const std::string BAD_FIELD;

    // The e-mail pattern, kept exactly as the service's other clients use it. Inside its
    // brackets `-` and `.` are literal and `\w` is a letter or digit of any script or "_".
    static constexpr std::string_view EMAIL_PATTERN =
        R"(^([\w-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([\w-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$)";

    // True when `email` (UTF-8) is a plain address (ParseMailAddress) and matches
    // EMAIL_PATTERN as a whole. Bad UTF-8, or any failure, gives false.
    static bool IsValidEmail(std::string_view email);
    // The address parser behind IsValidEmail: a plain addr-spec, local part "@" domain, each
    // non-empty; the local part a dot-atom or a quoted string, the domain a dot-atom or a
    // bracketed literal. No display name, no angle brackets, no comments.
    static bool ParseMailAddress(std::string_view address);

    // Colours, RGBA 0..1.
    static constexpr engine::Color colorBtnEnabled{1, 1, 1, 1};
    static constexpr engine::Color colorBtnFB = engine::Color::FromBytes(71, 89, 147);
    static constexpr engine::Color colorBtnBlue = engine::Color::FromBytes(5, 51, 76);
    static constexpr engine::Color colorBtnDisabled{0.5f, 0.5f, 0.5f, 0.2f};
    static constexpr engine::Color colorRegular{1, 1, 1, 1};
    static constexpr engine::Color colorGray{0, 0, 0, 0.5f};
    static constexpr engine::Color colorGrayLight = engine::Color::FromBytes(208, 210, 211);
    static constexpr engine::Color colorTransp{1, 1, 1, 0};
};

}  // namespace game
