/*
 * Checks that a native dialog's answer reaches its handler through the runtime, and that the URL
 * opener records what it was asked to open. The fixture installs a headless dialog and plays the
 * person by calling Answer on it. The handler does not run inside that call: it waits until the
 * runtime steps, and then leaves its name and thread in the fixture for the test to compare.
 */
#include "engine/platform/native_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/url_opener.h"

namespace engine {
namespace {

class NativeDialogTest : public testing::Test {
protected:
    NativeDialogTest() {
        auto headless = std::make_unique<HeadlessNativeDialog>();
        // The raw pointer is taken before ownership moves to NativeDialog, and serves only while
        // this dialog stays installed.
        dialog = headless.get();
        NativeDialog::Install(std::move(headless));
    }

    // The handlers capture the fixture and each records its own name, so the answers show which
    // one ran and how often.
    AlertDialog ThreeButtons(bool cancelable = true) {
        AlertDialog d;
        d.title = "Califícanos";
        d.message = "¿Sí?";
        d.cancelable = cancelable;
        d.positive = {"Calificar", [this] { Answered("positive"); }};
        d.neutral = {"Recordarme después", [this] { Answered("neutral"); }};
        d.negative = {"No, gracias", [this] { Answered("negative"); }};
        return d;
    }
    void Answered(std::string which) {
        answers.push_back(std::move(which));
        onMainThread.push_back(std::this_thread::get_id() == mainThread);
    }

    Runtime runtime;
    HeadlessNativeDialog* dialog = nullptr;
    // The fixture is built on the thread that runs the test and steps the runtime, so that one
    // counts as the main thread.
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> answers;
    std::vector<bool> onMainThread;
};

TEST_F(NativeDialogTest, AnswerFromAnotherThreadRunsItsHandlerOnTheMainThreadNextFrame) {
    NativeDialog::Current().ShowAlert(ThreeButtons());
    ASSERT_TRUE(dialog->IsShowing());
    EXPECT_EQ(dialog->Showing()->neutral.label, "Recordarme después");

    bool accepted = false;
    std::thread person([&] { accepted = dialog->Answer(DialogAnswer::Negative); });
    // Joining first makes it certain that the answer was given and that accepted can be read
    // without a race.
    person.join();
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(dialog->IsShowing());
    EXPECT_TRUE(answers.empty()) << "handlers wait for the main thread's drain";
    runtime.Step();
    EXPECT_EQ(answers, std::vector<std::string>{"negative"});
    EXPECT_EQ(onMainThread, std::vector<bool>{true});
}

TEST_F(NativeDialogTest, CancelClosesWithoutAHandlerUnlessTheDialogForbidsIt) {
    NativeDialog::Current().ShowAlert(ThreeButtons(false));
    // A refused cancel leaves the dialog open.
    EXPECT_FALSE(dialog->Answer(DialogAnswer::Cancel));
    EXPECT_TRUE(dialog->IsShowing());

    NativeDialog::Current().ShowAlert(ThreeButtons(true));
    EXPECT_EQ(dialog->ShownCount(), 2);
    // Cancel counts as a successful answer but queues no handler, so the step below leaves the
    // answers empty.
    EXPECT_TRUE(dialog->Answer(DialogAnswer::Cancel));
    runtime.Step();
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(dialog->Answer(DialogAnswer::Positive)) << "no dialog is open";
}

TEST_F(NativeDialogTest, AMissingButtonCannotBePressed) {
    AlertDialog d = ThreeButtons();
    // An empty button has no label and no handler. Pressing it is refused and leaves the dialog
    // open, so the positive button still works afterwards.
    d.neutral = {};
    NativeDialog::Current().ShowAlert(std::move(d));
    EXPECT_FALSE(dialog->Answer(DialogAnswer::Neutral));
    EXPECT_TRUE(dialog->Answer(DialogAnswer::Positive));
    runtime.Step();
    EXPECT_EQ(answers, std::vector<std::string>{"positive"});
}

TEST(UrlOpenerTest, HeadlessOpenerRecordsAddressesForPrefixChecks) {
    auto headless = std::make_unique<HeadlessUrlOpener>();
    HeadlessUrlOpener* opener = headless.get();
    UrlOpener::Install(std::move(headless));
    EXPECT_EQ(opener->LastOpened(), "");
    UrlOpener::Current().Open("market://details?id=com.arbolada.juego");
    // WasOpened compares only the beginning, so a check need not know the whole address.
    EXPECT_TRUE(opener->WasOpened("market://details?id="));
    EXPECT_FALSE(opener->WasOpened("https://"));
    EXPECT_EQ(opener->LastOpened(), "market://details?id=com.arbolada.juego");
}

}  // namespace
}  // namespace engine
