/*
 * Starts the game without a window and plays scripts on it. Opening first clears state shared by
 * the whole process, then opens the host, resumes the saved session, registers the scenes and
 * loads the first. The fixture wraps this for one screen size per test, with a temporary folder
 * that must outlast the host.
 */
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/app/script.h"
#include "engine/app/script_driver.h"
#include "engine/base/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/native_dialog.h"
#include "engine/platform/package_loader.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/client/web_service.h"

namespace test_support {

std::string SizeName(const ScreenSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// On 720x1280, "check-layout\nquit\n" becomes "check-layout\ncheck-text-size 14\nquit\n". The
// search includes the line break, so a last check-layout without one is left as it is. A square
// screen counts as portrait.
std::string WithTextSizeChecks(const std::string& script, const ScreenSize& size) {
    if (size.width > size.height) return script;
    const std::string check = "check-layout\n";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = script.find(check); at != std::string::npos;
         at = script.find(check, from)) {
        out += script.substr(from, at - from) + check + "check-text-size " +
               std::to_string(MIN_TEXT_PIXELS) + "\n";
        // Continues after the copied line, so text is neither copied twice nor matched again.
        from = at + check.size();
    }
    return out + script.substr(from);
}

std::unique_ptr<engine::SdlAppHost> OpenHeadlessGame(const std::filesystem::path& dataDir,
                                                     int width, int height) {
    // Captured log lines and package loader state belong to the process, so they would otherwise
    // carry over from an earlier game in the same test program.
    engine::Log::ClearCaptured();
    engine::PackageLoader::Reset();
    // a new run has no dialog open from an earlier game of the same test program
    engine::NativeDialog::Install(std::make_unique<engine::HeadlessNativeDialog>());
    engine::SdlAppHost::Config config;
    config.headless = true;
    config.fast = true;
    config.width = width;
    config.height = height;
    auto host = std::make_unique<engine::SdlAppHost>(config);
    const engine::Result<void> opened = host->Open();
    // An ASSERT macro needs a function returning void, so the failure is recorded here and null is
    // returned for the caller to check.
    EXPECT_TRUE(opened) << opened.error;
    if (!opened) return nullptr;
    engine::Log::SetConsoleEnabled(false);
    game::SceneSettings scene;
    scene.dataDir = dataDir.string();
    // The session is resumed before the first scene loads, so that scene starts with it in place.
    game::WebService::ResumeSessionIn(dataDir);
    game::RegisterGameScenes(host->GetRuntime(), scene);
    host->GetRuntime().LoadScene("first");
    return host;
}

int PlayScript(engine::SdlAppHost& host, const std::string& script, std::string& messages) {
    engine::ParsedScript parsed = engine::ParseScript(script);
    // A script that does not parse returns 2 before any of it is played.
    if (!parsed.Ok()) {
        messages += parsed.error;
        return 2;
    }
    engine::ScriptDriver driver(host, [&](const std::string& m) { messages += m; });
    return driver.Run(parsed.value);
}

void GameAtScreenSize::SetUp() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // Names of parameterised tests contain slashes, which would make nested folders: "Sizes/Menu"
    // and "Fits/720x1280" become "Sizes_Menu_Fits_720x1280".
    for (char& c : name)
        if (c == '/') c = '_';
    dataDir = std::filesystem::temp_directory_path() /
              ("arbolada_" + std::to_string(::getpid()) + "_" + name);
    // Clears what an earlier process with the same id may have left, so the game starts without a
    // save.
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    host = OpenHeadlessGame(dataDir, GetParam().width, GetParam().height);
    ASSERT_NE(host, nullptr);
}

void GameAtScreenSize::TearDown() {
    // The host goes before its folder is deleted. It may be null here, as TearDown also runs after
    // a failed SetUp.
    host.reset();
    std::filesystem::remove_all(dataDir);
}

void GameAtScreenSize::Play(const std::string& script) {
    std::string messages;
    EXPECT_EQ(PlayScript(*host, script, messages), 0) << messages;
}

}  // namespace test_support
