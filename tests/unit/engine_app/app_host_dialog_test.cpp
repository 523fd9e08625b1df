// The script's `dialog` answers go to the headless native dialog and its handler runs on the
// next frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/sdl/sdl_app_host.h"
#include "engine/platform/native_dialog.h"

namespace engine {
namespace {

TEST(AppHostDialogTest, ScriptAnswersReachTheHandlerOfTheButtonPressed) {
    auto headless = std::make_unique<HeadlessNativeDialog>();
    NativeDialog::Install(std::move(headless));
    SdlAppHost host({.headless = true, .fast = true});
    ASSERT_TRUE(host.Open());
    EXPECT_EQ(host.AnswerDialog("positive").error, "no dialog is shown");

    std::string pressed;
    AlertDialog dialog;
    dialog.title = "Califícanos";
    dialog.cancelable = false;
    dialog.positive = {"Calificar", [&] { pressed = "positive"; }};
    dialog.negative = {"No, gracias", [&] { pressed = "negative"; }};
    NativeDialog::Current().ShowAlert(dialog);
    EXPECT_EQ(host.AnswerDialog("neutral").error, "the dialog has no neutral button");
    EXPECT_EQ(host.AnswerDialog("cancel").error, "the dialog cannot be closed without an answer");
    EXPECT_EQ(host.AnswerDialog("negative").error, "");
    EXPECT_EQ(pressed, "");
    host.StepFrame();
    EXPECT_EQ(pressed, "negative");
    EXPECT_EQ(host.AnswerDialog("negative").error, "no dialog is shown");
}

// A dialog the game left open goes with its host: the next game of the same process (a
// benchmark's next run) neither shows it nor can press a button whose handler reaches into the
// game that is gone.
TEST(AppHostDialogTest, ADialogLeftOpenGoesWithItsHost) {
    NativeDialog::Install(std::make_unique<HeadlessNativeDialog>());
    {
        SdlAppHost host({.headless = true, .fast = true});
        ASSERT_TRUE(host.Open());
        AlertDialog dialog;
        dialog.title = "Califícanos";
        dialog.positive = {"Calificar",
                           [] { ADD_FAILURE() << "a handler of a game that is gone"; }};
        NativeDialog::Current().ShowAlert(dialog);
    }
    SdlAppHost next({.headless = true, .fast = true});
    ASSERT_TRUE(next.Open());
    EXPECT_EQ(next.AnswerDialog("positive").error, "no dialog is shown");
    next.StepFrame();
}

}  // namespace
}  // namespace engine
