// arbolada — the game. See game/app/game_options.h for the command line and
// docs/script-language.md for the script driver.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef __EMSCRIPTEN__
#include "engine/app/browser.h"
#endif
#include "engine/app/script.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/base/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "engine/storage/storage.h"
#include "game/app/game_options.h"
#include "game/assets/content/game_content.h"
#include "game/leaderboard/tab_amigos_controller.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/client/web_service.h"
#include "game/shell/save/save_file.h"
#include "game/social/social_controller.h"

int main(int argc, char** argv) {
    // A write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG instead of killing the
    // game: the save reports it like a full disk and keeps the previous file, the art cache
    // draws the picture again next time.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    engine::Settings settings;
    // A refused setting is one line naming the key, the value and its range.
    if (auto taken = settings.TakeFromCommandLine(args); !taken) {
        std::fprintf(stderr, "arbolada: %s\n", taken.error.c_str());
        return 2;
    }
    engine::Result<game::GameOptions> parsed = game::ParseGameOptions(args);
    if (!parsed.Ok()) {
        std::fprintf(stderr, "arbolada: %s\n%s(arbolada --help explains each option)\n",
                     parsed.error.c_str(), game::GameSynopsis());
        return 2;
    }
    const game::GameOptions& options = parsed.value;
    if (options.help) {
        std::fputs(game::GameUsage().c_str(), stdout);
        return 0;
    }
    if (!options.dataDir.empty()) {
        if (engine::Result<void> set = settings.Set("data.dir=" + options.dataDir); !set) {
            std::fprintf(stderr, "arbolada: %s\n", set.error.c_str());
            return 2;
        }
    }

    engine::ParsedScript script;
    if (!options.script.empty()) {
        script = engine::LoadScript(options.script);
        if (!script.Ok()) {
            std::fprintf(stderr, "arbolada: %s\n", script.error.c_str());
            return 2;
        }
    }
    if (options.seed) engine::Random::Seed(*options.seed);

    engine::SdlAppHost::Config config;
    config.headless = options.headless;
    config.fast = options.fast;
    config.width = options.width;
    config.height = options.height;
    const std::string& driver = settings.Get("render.driver");
    if (driver != "auto" && driver != "software" && driver != "accelerated") {
        std::fprintf(stderr,
                     "arbolada: render.driver must be auto, software or accelerated, not \"%s\"\n",
                     driver.c_str());
        return 2;
    }
    engine::LogLevel shown = engine::LogLevel::Info;
    if (!engine::Log::LevelByName(settings.Get("log.level"), shown)) {
        std::fprintf(stderr,
                     "arbolada: log.level must be detail, info, warning or error, not \"%s\"\n",
                     settings.Get("log.level").c_str());
        return 2;
    }
    if (driver == "software") config.drawing = engine::SdlRenderer::WindowDrawing::Software;
    if (driver == "accelerated") config.drawing = engine::SdlRenderer::WindowDrawing::Accelerated;
    config.idleRate = static_cast<double>(settings.GetCount("render.idle_fps"));

    // One copy of the game per data folder, for its whole run: a second one would undo the
    // first one's saves and remove its temporary files.
    const std::filesystem::path dataDir = game::ResolveDataDir(settings.Get("data.dir"));
    const engine::Storage storage(dataDir);
    const engine::Result<void> made = storage.EnsureDataDirectory();
    engine::Result<engine::DataDirectoryLock> lock = storage.LockDataDirectory();
    if (lock.Refused()) {
        const std::string message = "Arbolada ya está abierto con la carpeta de datos " +
                                    dataDir.string() +
                                    ". Ciérralo antes de abrirlo otra vez, o usa otra carpeta "
                                    "(--data-dir).";
        std::fprintf(stderr, "arbolada: %s\n", message.c_str());
        engine::SdlAppHost::ShowStopMessage(config, "Arbolada", message);
        return 1;
    }

    // On the heap: in a page the host outlives main, which returns to the browser's event loop.
    auto hostOwner = std::make_unique<engine::SdlAppHost>(config);
    engine::SdlAppHost& host = *hostOwner;
    engine::Result<void> opened = host.Open();
    engine::Log::SetConsoleLevel(shown);  // after Open, which turns the console on
    if (!opened) {
        std::fprintf(stderr, "arbolada: %s\n", opened.error.c_str());
        return 1;
    }

    game::WebService::Configure(settings);
    game::SceneSettings sceneSettings;
    if (!made) {
        engine::Log::Error("The data folder cannot be used, the game will not be saved: " +
                           made.error);
    } else if (!lock) {
        engine::Log::Warning("The data folder cannot be locked for this run (" + lock.error +
                             "); another copy of the game started on it would not be stopped.");
    }
    sceneSettings.dataDir = dataDir.string();
#ifndef __EMSCRIPTEN__
    // Pictures drawn on the first start are loaded from the cache folder on later ones; they
    // never take the room the save needs. (A page keeps none: its folder is the save's, which
    // the browser's storage holds whole and reads at every start.)
    static_assert(game::ArtCache::DEFAULT_RESERVE_BYTES >= 4 * game::SaveFile::MAX_SAVE_BYTES);
    game::GameContent::Get().SetCacheFolder(
        game::ResolveCacheDir(settings.Get("cache.dir"), settings.Get("data.dir")) / "art");
#endif
    // The player's service session lives beside the save file, readable only by its owner.
    game::WebService::ResumeSessionIn(dataDir);
    sceneSettings.badFilesKept = static_cast<int>(settings.GetCount("save.bad_files_kept"));
    sceneSettings.packagesLocation = settings.Get("packages.dir");
    game::SocialController::Configure(settings, dataDir);
    game::TabAmigosController::Configure(settings);
    game::RegisterGameScenes(host.GetRuntime(), sceneSettings);
    host.GetRuntime().LoadScene("first");

#ifdef __EMSCRIPTEN__
    engine::RunInBrowser(std::move(hostOwner), std::move(script.value));
    return 0;
#else
    if (!options.script.empty())
        return host.RunScript(script.value,
                              [](const std::string& m) { std::fputs(m.c_str(), stderr); });
    return host.RunUntilQuit();
#endif
}
