// arbolada-save — inspect or write the game's save file.
//
//   arbolada-save show FILE    prints the record as JSON (the nine members, bdUser nested or
//                              null); the file is only read
//   arbolada-save write FILE   reads that JSON on standard input and replaces FILE with it,
//                              atomically, as the game saves
//
// Exit status: 0 done; 1 the file could not be written (or the game is running on its folder);
// 2 bad usage or bad input (a missing, damaged or foreign FILE for show, malformed JSON for
// write), with one line on standard error and nothing written.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/storage/storage.h"
#include "game/service/json_helper.h"
#include "game/shell/save/player_data.h"
#include "game/shell/save/save_file.h"

namespace {

const char* USAGE =
    "usage: arbolada-save show FILE | arbolada-save write FILE < record.json\n"
    "  show FILE   prints the game's save file FILE (savedData.dat) as JSON; FILE is only read\n"
    "  write FILE  replaces FILE with the JSON record read on standard input, atomically, as\n"
    "              the game saves\n"
    "exit status: 0 done, 1 FILE could not be written, 2 bad usage or bad input\n";

// Bad usage is one line, as every refusal of the tool is.
int Usage() {
    std::cerr << "usage: arbolada-save show FILE | arbolada-save write FILE < record.json "
                 "(--help says more)\n";
    return 2;
}

int Show(const std::string& path) {
    if (!engine::Storage::Exists(path)) {
        std::cerr << "arbolada-save: " << path << ": no such file\n";
        return 2;
    }
    engine::Result<std::string> bytes =
        engine::Storage::ReadAll(path, game::SaveFile::MAX_SAVE_BYTES);
    if (!bytes.Ok()) {
        std::cerr << "arbolada-save: " << path << ": " << bytes.error << "\n";
        return 2;
    }
    engine::Result<game::PlayerData> decoded = game::DecodePlayerData(bytes.value);
    if (!decoded.Ok()) {
        std::cerr << "arbolada-save: " << path << ": not a save file: " << decoded.error << "\n";
        return 2;
    }
    nlohmann::ordered_json json;
    game::WriteJson(json, decoded.value);
    std::cout << json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return 0;
}

int Write(const std::string& path) {
    const std::string input((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
    engine::Result<nlohmann::ordered_json> parsed = game::JsonHelper::Parse(input);
    if (!parsed.Ok()) {
        std::cerr << "arbolada-save: standard input: " << parsed.error << "\n";
        return 2;
    }
    if (!parsed.value.is_object()) {
        std::cerr << "arbolada-save: standard input: expected a JSON object\n";
        return 2;
    }
    game::PlayerData data;
    if (engine::Result<void> read = game::ReadJson(parsed.value, data); !read) {
        std::cerr << "arbolada-save: standard input: " << read.error << "\n";
        return 2;
    }
    // The game holds its data folder while it runs; a record written under it now would be
    // replaced by the game's next save.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    engine::Result<engine::DataDirectoryLock> lock =
        engine::Storage(folder.empty() ? "." : folder).LockDataDirectory();
    if (lock.Refused()) {
        std::cerr << "arbolada-save: " << path
                  << ": the game is running on this folder; close it first\n";
        return 1;
    }
    game::SaveFile file(path);
    engine::Result<void> saved = file.Save(data);
    if (!saved.Ok()) {
        std::cerr << "arbolada-save: " << path << ": " << saved.error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << USAGE;
        return 0;
    }
    if (argc != 3) return Usage();
    const std::string_view command = argv[1];
    if (command == "show") return Show(argv[2]);
    if (command == "write") return Write(argv[2]);
    return Usage();
}
