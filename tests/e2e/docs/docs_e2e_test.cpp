// The command lines of the README and docs/ as a reader runs them: every program and script
// answers --help at once, the client's examples work against a real local server, the scripts
// the docs show play headless, and every setting stands in its table with its default. A
// command the docs name that changes must change there too, or this fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/settings/settings.h"
#include "server/app/server_options.h"
#include "tests/support/command_run.h"
#include "tests/support/server_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;
using test_support::ShellQuoted;

const fs::path SOURCE = ARBOLADA_SOURCE_DIR;

std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fenced code blocks of a Markdown file, each block's text without its fences.
std::vector<std::string> CodeBlocks(const std::string& markdown) {
    std::vector<std::string> blocks;
    std::istringstream lines(markdown);
    std::string line, block;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside) blocks.push_back(block);
            inside = !inside;
            block.clear();
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

// The one code block of FILE that holds `marker`.
std::string BlockWith(const fs::path& file, const std::string& marker) {
    std::vector<std::string> found;
    for (const std::string& block : CodeBlocks(Read(file)))
        if (block.find(marker) != std::string::npos) found.push_back(block);
    EXPECT_EQ(found.size(), 1u) << file << " has " << found.size() << " blocks with " << marker;
    return found.empty() ? "" : found.front();
}

class Docs : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("arbolada_docs_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Docs, EveryProgramAndScriptAnswersHelpAtOnce) {
    std::vector<std::string> commands = {ARBOLADA_PROGRAM, ARBOLADA_SERVER_PATH,
                                         ARBOLADA_CLIENT_PATH, ARBOLADA_SAVE_PATH,
                                         ARBOLADA_SOCIAL_SIM_PATH};
    // the benchmarks' and the cluster test's helper programs this tree builds
    std::istringstream helpers(ARBOLADA_HELPER_PROGRAMS);
    for (std::string helper; std::getline(helpers, helper, ',');)
        if (!helper.empty()) commands.push_back(helper);
    // Every script a reader may run: the executables of scripts/ and bench/, and the page
    // tests' runner.
    for (const fs::path& folder : {SOURCE / "scripts", SOURCE / "bench"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const fs::perms perms = entry.status().permissions();
            if (entry.is_regular_file() && (perms & fs::perms::owner_exec) != fs::perms::none)
                commands.push_back(entry.path().string());
        }
    }
    commands.push_back((SOURCE / "tests" / "web" / "run_tests.py").string());
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // `timeout`: a script that took --help for work would run far longer
        const test_support::CommandRun run =
            RunCommand("cd " + ShellQuoted(dir.string()) + " && timeout 60 " +
                       ShellQuoted(command) + " --help </dev/null 2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string name = fs::path(command).filename().string();
        EXPECT_NE(run.output.find(name), std::string::npos) << "its help names it:\n" << run.output;
    }
}

// docs/tools.md's examples of arbolada-client, line by line, against a real server as an
// operator runs it (sessions required).
TEST_F(Docs, TheClientExamplesWorkAgainstALocalServer) {
    server_test::TestDatabase database(server_test::Engine::SQLITE);
    server_test::ServerProcess server(database.Url(), {"--set", "auth=required"});
    ASSERT_TRUE(server.Running());
    const std::string url =
        "https://localhost:" + std::to_string(server.Port()) + "/VIVERERIDADIREDIVE/Services/";
    const std::string block = BlockWith(SOURCE / "docs" / "tools.md", "\"$URL\"");
    std::istringstream lines(block);
    std::string line;
    int run = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        SCOPED_TRACE(line);
        ++run;
        const test_support::CommandRun result =
            RunCommand("cd " + ShellQuoted(dir.string()) + " && PATH=" +
                       ShellQuoted(fs::path(ARBOLADA_CLIENT_PATH).parent_path().string()) +
                       ":\"$PATH\" URL=" + ShellQuoted(url) +
                       " CA=" + ShellQuoted(server_test::Certificate().certFile) + " bash -c " +
                       ShellQuoted(line) + " 2>&1");
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find("\"error\":null"), std::string::npos) << result.output;
    }
    EXPECT_GE(run, 5) << block;
}

// The scripts the docs show play to their end: the script driver's example, which ends in the
// first micro-game with a screenshot, and the one that draws the README's pictures.
TEST_F(Docs, TheScriptsOfTheDocsPlayHeadless) {
    const struct {
        std::string what, script;
        std::vector<std::string> pictures;
    } cases[] = {
        {"docs/script-language.md's example",
         BlockWith(SOURCE / "docs" / "script-language.md", "screenshot micro-game.png"),
         {"micro-game.png"}},
        {"docs/images/screenshots.txt",
         Read(SOURCE / "docs" / "images" / "screenshots.txt"),
         {"menu.png", "micro-game.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "run");
        fs::create_directories(dir / "run");
        std::ofstream(dir / "run" / "script.txt") << c.script;
        // docs/images/screenshots.txt's own first lines give this command
        const test_support::CommandRun run = RunCommand(
            "cd " + ShellQuoted((dir / "run").string()) + " && " + ShellQuoted(ARBOLADA_PROGRAM) +
            " --headless --fast --size 360x640 --seed 3 --data-dir data --script script.txt 2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& picture : c.pictures)
            EXPECT_GT(fs::exists(dir / "run" / picture) ? fs::file_size(dir / "run" / picture) : 0,
                      1000u)
                << picture;
    }
    EXPECT_NE(Read(SOURCE / "docs" / "images" / "screenshots.txt")
                  .find("arbolada --headless --fast --size 360x640 --seed 3"),
              std::string::npos)
        << "the pictures' script gives the command this test runs";
}

// Each setting of the game stands in docs/game.md's table with its default, and each setting
// of the server in docs/server.md's.
TEST(DocsTables, EverySettingStandsInItsTableWithItsDefault) {
    const std::string game = Read(SOURCE / "docs" / "game.md");
    for (const engine::SettingInfo& info : engine::KnownSettings()) {
        const std::string row =
            "| `" + std::string(info.key) + "` | " +
            (info.defaultValue.empty() ? "(empty)" : "`" + std::string(info.defaultValue) + "`") +
            " |";
        EXPECT_NE(game.find(row), std::string::npos) << "docs/game.md lacks the row " << row;
    }
    // A server setting has its row, or is named in one (an older name of a setting).
    std::string rows;
    std::istringstream server(Read(SOURCE / "docs" / "server.md"));
    for (std::string line; std::getline(server, line);)
        if (line.rfind("| `", 0) == 0) rows += line + "\n";
    for (const std::string& key : server::SETTING_KEYS)
        EXPECT_NE(rows.find("`" + key + "`"), std::string::npos)
            << "docs/server.md's settings table lacks " << key;
}

// Every relative link of the README, CONTRIBUTING and docs/ leads to a file of the clone.
TEST(DocsTables, EveryLinkLeadsToAFileOfTheClone) {
    std::vector<fs::path> pages = {SOURCE / "README.md", SOURCE / "CONTRIBUTING.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    for (const fs::path& page : pages) {
        const std::string text = Read(page);
        // [text](target) and src="target"
        for (const std::string& opening : {std::string("]("), std::string("src=\"")}) {
            for (std::size_t at = text.find(opening); at != std::string::npos;
                 at = text.find(opening, at + 1)) {
                const std::size_t start = at + opening.size();
                std::string target = text.substr(start, text.find_first_of(")\"", start) - start);
                target = target.substr(0, target.find('#'));
                if (target.empty() || target.find("://") != std::string::npos) continue;
                EXPECT_TRUE(fs::exists(page.parent_path() / target))
                    << page.filename() << " links to " << target << ", which is not there";
            }
        }
    }
}

}  // namespace
