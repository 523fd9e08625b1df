// The end of a game on the real scene: the player record and its file, the game-over panel,
// the tree line, the rate prompt and playing again.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/platform/native_dialog.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/vibration.h"
#include "game/session/games.h"
#include "game/session/games_helper.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/base/rate_us.h"
#include "game/shell/base/sound_manager.h"
#include "game/shell/save/player_data.h"
#include "game/texts/textos.h"
#include "tests/scenes/session/session_test_support.h"

namespace game::testing {
namespace {

class GameOverTest : public ::testing::Test {
protected:
    GameOverTest() {
        // The process id and the test's name keep test processes that run side by side out of one
        // another's record files. Removing the directory first clears what an earlier process with
        // the same id may have left.
        dir = std::filesystem::temp_directory_path() /
              ("arbolada-game-over-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto dialog = std::make_unique<engine::HeadlessNativeDialog>();
        // The plain pointer has to be taken before the move, which leaves the local unique_ptr
        // empty. The local hides the member of the same name, hence this->. The opener and the
        // vibration below follow the same order.
        this->dialog = dialog.get();
        engine::NativeDialog::Install(std::move(dialog));
        auto opener = std::make_unique<engine::HeadlessUrlOpener>();
        this->opener = opener.get();
        engine::UrlOpener::Install(std::move(opener));
        auto vibration = std::make_unique<engine::HeadlessVibration>();
        this->vibration = vibration.get();
        engine::Vibration::Install(std::move(vibration));
        RateUs::SetStorePackageId("com.arbolada.prueba");
    }
    ~GameOverTest() override { std::filesystem::remove_all(dir); }

    // A fresh run of the application: the record read from the file, a new session.
    void Start(int bestScore = -1) {
        // The new harness is built before the assignment destroys the old one. A test that
        // restarts therefore calls h.reset() first, so that two sessions do not exist at once.
        h = std::make_unique<SessionHarness>(std::vector<MicroGameSettings>{
            {"A", "", "", false, false, "¡Ya!"}, {"B", "", "", false, false, "¡Ya!"}});
        h->AddShell(dir);
        // The default of -1 keeps the best score as AddShell left it. Zero or more replaces it in
        // memory alone; the file changes when the game next saves.
        if (bestScore >= 0) DataManager::dataControl->bestScore = bestScore;
    }

    // A stopped source or one without a clip gives an empty name, so a comparison with a clip's
    // name also proves that the source is playing.
    static std::string Playing(engine::AudioSource* source) {
        return source->IsPlaying() && source->clip ? source->clip->name : "";
    }

    // Wins `wins` micro-games, then loses until the game is over.
    void PlayToGameOver(int wins) {
        // The game-over panel must be hidden on entry, or the loop below plays nothing. A failed
        // ASSERT returns from this helper alone, and the calling test goes on with its own checks.
        h->Enter();
        ASSERT_TRUE(h->RunUntil([&] { return h->Playing() != nullptr; }, 2));
        while (!h->Shown("gameOver")) {
            ASSERT_TRUE(h->RunUntil([&] { return h->games->CorriendoTiempo(); }, 20));
            // Wins come first: with wins = 1 the first micro-game is won, the counter drops to 0,
            // and the following ones are lost until no life is left.
            if (wins-- > 0) {
                h->Playing()->ReportWon();
            } else {
                h->Playing()->ReportLost();
            }
            // After the last loss the clock does not start again, so waiting for the clock alone
            // would time out there. The 30 seconds cover the feedback, the new-round banner and an
            // explanation left to run out.
            ASSERT_TRUE(h->RunUntil(
                [&] { return h->games->CorriendoTiempo() || h->Shown("gameOver"); }, 30));
        }
    }

    PlayerData SavedRecord() {
        std::ifstream in(dir / "savedData.dat", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        engine::Result<PlayerData> decoded = DecodePlayerData(bytes);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed
        // decoding is reported, and the checks on the returned record still run.
        EXPECT_TRUE(decoded.Ok()) << decoded.error;
        return decoded.value;
    }

    std::filesystem::path dir;
    // These three pointers do not own their objects, which were handed to Install. They are made
    // once per test, so counts such as ShownCount add up across a restart of the session.
    engine::HeadlessNativeDialog* dialog = nullptr;
    engine::HeadlessUrlOpener* opener = nullptr;
    engine::HeadlessVibration* vibration = nullptr;
    std::unique_ptr<SessionHarness> h;
};

TEST_F(GameOverTest, LastLifeWritesTheRecordAndShowsThePanel) {
    Start(50);
    // Three wins at 30 points give 90, which beats the stored 50, so the score and the best score
    // both read 90.
    PlayToGameOver(3);
    EXPECT_EQ(h->games->Helper()->CurrentNumLifes(), 0);
    EXPECT_TRUE(h->Shown("gameOverBG"));
    EXPECT_TRUE(h->Shown("badResultBG"));
    // Losses put the lamps out from the highest number down, so lamp0 is the one that goes with
    // the last life.
    EXPECT_FALSE(h->Shown("badResultBG/lamp0"));
    EXPECT_FALSE(h->Shown("generalPanel"));
    EXPECT_FALSE(h->Shown("newRoundPanel"));
    EXPECT_EQ(h->PlayingIndex(), -1);
    EXPECT_EQ(h->Text("gameOver/puntajeJuego"), "90");
    EXPECT_EQ(h->Text("gameOver/mejorPuntaje"), "90");
    EXPECT_FALSE(h->Shown("gameOver/numArboles")) << "the tree line waits for the service";

    const PlayerData saved = SavedRecord();
    EXPECT_EQ(saved.actualScore, 90);
    EXPECT_EQ(saved.bestScore, 90);
    EXPECT_EQ(saved.gamesPlayed, 1);
}

TEST_F(GameOverTest, TheGamesPlayedCountStopsAtItsLargestValue) {
    Start();
    // Starting one below the limit, the first game brings the count to 2147483647 and the second
    // must leave it there instead of overflowing.
    DataManager::dataControl->gamesPlayed = std::numeric_limits<std::int32_t>::max() - 1;
    for (int game = 0; game < 2; ++game) {
        PlayToGameOver(0);
        EXPECT_EQ(SavedRecord().gamesPlayed, std::numeric_limits<std::int32_t>::max());
        // The rate prompt can be up at the end of a game. It is closed without an answer so that
        // none is open when the next game starts.
        if (dialog->IsShowing()) dialog->Dismiss();
        h->Click("StartNewGame");
    }
}

TEST_F(GameOverTest, ALowerScoreKeepsTheBestScore) {
    Start(250);
    PlayToGameOver(1);
    EXPECT_EQ(h->Text("gameOver/puntajeJuego"), "30");
    EXPECT_EQ(h->Text("gameOver/mejorPuntaje"), "250");
    EXPECT_EQ(SavedRecord().bestScore, 250);
    EXPECT_EQ(SavedRecord().actualScore, 30);
}

TEST_F(GameOverTest, RecordMomentOnlyWhenTheBestScoreWasBeaten) {
    const struct {
        int best;  // stored before the game; the game scores 60
        // An equal score is no record: 60 against a stored 60 expects false, while 60 against 30
        // expects true.
        bool record;
    } cases[] = {{-1, true}, {30, true}, {60, false}, {250, false}};
    for (const auto& c : cases) {
        // Without this, the file saved by the previous case would be read by the next Start, and
        // its counts and scores would carry over.
        std::filesystem::remove(dir / "savedData.dat");
        h.reset();
        Start(c.best);
        PlayToGameOver(2);
        EXPECT_EQ(h->Text("gameOver/puntajeJuego"), "60");
        EXPECT_EQ(h->Shown("gameOver/nuevoRecord"), c.record) << "best before: " << c.best;
        // The text is checked in all four cases, including those where the record line is hidden.
        EXPECT_EQ(h->Text("gameOver/nuevoRecord/texto"), "¡Nuevo récord!");
    }
}

TEST_F(GameOverTest, TheDeviceBuzzesOnEachLossAndAtTheGameOverUnlessEffectsAreOff) {
    Start();
    PlayToGameOver(1);
    // three lost micro-games, then the longer buzz of the game over
    EXPECT_EQ(vibration->Buzzes(), (std::vector<int>{120, 120, 120, 400}));

    vibration->Clear();
    // This call toggles the setting, so the assertion after it makes sure the effects went off and
    // not on.
    SoundManager::inst->ChangeFxState();
    ASSERT_TRUE(SoundManager::inst->IsFxOff());
    h->Click("gameOver/StartNewGame");
    // If the panel were still up, PlayToGameOver would return without playing, and the empty buzz
    // list would prove nothing.
    ASSERT_TRUE(h->RunUntil([&] { return !h->Shown("gameOver"); }, 2));
    PlayToGameOver(0);
    EXPECT_TRUE(vibration->Buzzes().empty()) << "the effects setting switches the buzz off";
}

TEST_F(GameOverTest, TreeLineFollowsTheServiceAnswerWhileThePanelIsShown) {
    Start();
    PlayToGameOver(0);
    const struct {
        int trees;
        bool shown;
        const char* number;
        // A pointer to the text, so the word is read when it is compared and not when the table is
        // built. The row for zero trees has null here and in number, which is why the loop skips
        // those checks for it.
        const std::string* word;
    } cases[] = {{5, true, "5", &Textos::FinJuego_arboles},
                 {0, false, nullptr, nullptr},
                 {1, true, "1", &Textos::FinJuego_arbol}};
    // The order matters: 0 has to hide a line that 5 had shown, and 1 has to bring it back with
    // the singular word.
    for (const auto& c : cases) {
        h->games->ShowTreesEarned(c.trees);
        EXPECT_EQ(h->Shown("gameOver/fondoTextArboles"), c.shown) << c.trees;
        if (!c.shown) continue;
        EXPECT_EQ(h->Text("gameOver/numArboles"), c.number);
        EXPECT_EQ(h->Text("gameOver/textArboles"), *c.word);
    }
    h->Leave();
    // The last accepted answer was 1. Seven differs from the earlier numbers, so finding it would
    // mean that the answer was taken after leaving.
    h->games->ShowTreesEarned(7);
    EXPECT_NE(h->Text("gameOver/numArboles"), "7") << "a late answer changes nothing";
}

TEST_F(GameOverTest, RatePromptComesEveryGameUntilRated) {
    Start();
    PlayToGameOver(0);
    ASSERT_TRUE(dialog->IsShowing());
    const engine::AlertDialog shown = *dialog->Showing();
    EXPECT_EQ(shown.title, "Califícanos");
    EXPECT_EQ(shown.message,
              "Si te ha gustado nuestra app, por favor tómate un momento para calificarla");
    EXPECT_EQ(shown.positive.label, "Calificar");
    EXPECT_EQ(shown.neutral.label, "Recordarme después");
    EXPECT_EQ(shown.negative.label, "No, gracias");

    // "Recordarme después" stores nothing; so does closing it with the back key.
    ASSERT_TRUE(dialog->Answer(engine::DialogAnswer::Neutral));
    // An answer is acted on during the next frame, so each one is followed by a frame before its
    // effect is checked.
    h->Frames(1);
    EXPECT_TRUE(h->driver.LogContains("Later was pressed"));
    EXPECT_FALSE(DataManager::dataControl->seemsToHaveRated);
    h->Click("StartNewGame");
    PlayToGameOver(0);
    EXPECT_EQ(dialog->ShownCount(), 2);
    ASSERT_TRUE(dialog->Answer(engine::DialogAnswer::Cancel));
    h->Frames(1);
    h->Click("StartNewGame");
    PlayToGameOver(0);
    EXPECT_EQ(dialog->ShownCount(), 3);

    ASSERT_TRUE(dialog->Answer(engine::DialogAnswer::Positive));
    EXPECT_TRUE(opener->Opened().empty()) << "the answer is handled on the main thread";
    h->Frames(1);
    EXPECT_TRUE(h->driver.LogContains("Accept was pressed"));
    EXPECT_EQ(opener->LastOpened(), "market://details?id=com.arbolada.prueba");
    // The rating is written to the file as soon as the answer is handled, with no further game
    // over needed. The count of 3 shows that this extra save does not add a game.
    EXPECT_TRUE(SavedRecord().seemsToHaveRated);
    EXPECT_EQ(SavedRecord().gamesPlayed, 3);
    h->Click("StartNewGame");
    PlayToGameOver(0);
    EXPECT_EQ(dialog->ShownCount(), 3);
}

TEST_F(GameOverTest, DecliningIsRememberedAcrossARestart) {
    Start();
    PlayToGameOver(0);
    // Declining sets the same flag as rating does, but opens no store page.
    ASSERT_TRUE(dialog->Answer(engine::DialogAnswer::Negative));
    h->Frames(1);
    EXPECT_TRUE(h->driver.LogContains("No was pressed"));
    EXPECT_TRUE(opener->Opened().empty());
    h.reset();

    Start();
    EXPECT_TRUE(DataManager::dataControl->seemsToHaveRated);
    PlayToGameOver(0);
    // The one prompt counted here is from before the restart; the second game over added none.
    EXPECT_EQ(dialog->ShownCount(), 1);
    EXPECT_EQ(SavedRecord().gamesPlayed, 2);
}

TEST_F(GameOverTest, EffectsAndMusicFollowTheGame) {
    Start();
    SoundManager& sound = *SoundManager::inst;
    h->Enter();
    ASSERT_TRUE(
        h->RunUntil([&] { return h->games->CorriendoTiempo() || h->Shown("areaExplicacion"); }, 2));
    // The music is checked one frame after play or its explanation begins, which gives the change
    // of track time to happen.
    h->Frames(1);
    EXPECT_TRUE(sound.bgJuego->IsPlaying());
    EXPECT_FALSE(sound.bgMain->IsPlaying());
    h->Click("areaExplicacion");
    h->Playing()->ReportWon();
    EXPECT_EQ(Playing(sound.audioFx), "9") << "victoria";
    h->Seconds(0.2);
    EXPECT_EQ(Playing(sound.audioFxSecondary), "11") << "conteo";
    ASSERT_TRUE(h->RunUntil([&] { return h->PlayingIndex() == 1; }, 10));
    h->Click("areaExplicacion");
    h->Playing()->ReportLost();
    // The lost feedback starts a frame after the report, unlike the won one, whose sound is
    // checked above with no frame between.
    h->Frames(1);
    EXPECT_EQ(Playing(sound.audioFx), "8") << "vfxPerdida";
    EXPECT_EQ(Playing(sound.audioFxSecondary), "12") << "bombilloSeApaga";
    ASSERT_TRUE(h->RunUntil([&] { return h->Shown("newRoundPanel"); }, 5));
    EXPECT_EQ(Playing(sound.audioFx), "5") << "vfxAceleracion";
    // Both micro-games of the first round are over, so this is the second round, at difficulty
    // 1.1.
    ASSERT_TRUE(h->RunUntil([&] { return h->games->CorriendoTiempo(); }, 10));
    EXPECT_FLOAT_EQ(sound.bgJuego->Pitch(), 1.1f) << "the music plays at the difficulty";

    // PlayToGameOver would enter the scene again, so the loop is repeated here. One life is
    // already gone and two more losses end the game.
    while (!h->Shown("gameOver")) {
        ASSERT_TRUE(h->RunUntil([&] { return h->games->CorriendoTiempo(); }, 20));
        h->Playing()->ReportLost();
        ASSERT_TRUE(
            h->RunUntil([&] { return h->games->CorriendoTiempo() || h->Shown("gameOver"); }, 30));
    }
    h->Frames(1);
    EXPECT_TRUE(sound.bgMain->IsPlaying()) << "the menu music returns at game over";
    EXPECT_FALSE(sound.bgJuego->IsPlaying());
}

TEST_F(GameOverTest, PlayAgainResetsLivesPointsDifficultyOrderAndLamps) {
    Start();
    PlayToGameOver(4);  // into the third round: difficulty above 1
    // Makes sure the difficulty really rose; otherwise the check for "1" after the restart would
    // pass without any reset.
    ASSERT_NE(h->Text("tDificultad"), "1");
    h->Click("StartNewGame");
    EXPECT_FALSE(h->Shown("gameOver"));
    EXPECT_FALSE(h->Shown("gameOverBG"));
    EXPECT_FALSE(h->Shown("badResultBG"));
    for (int i = 0; i < 3; ++i) {
        // The lamps' own flags are read because their parent panel is hidden by now, which would
        // hide lit lamps too.
        EXPECT_TRUE(h->driver.Get("badResultBG/lamp" + std::to_string(i)).ActiveSelf());
    }
    EXPECT_EQ(h->games->Helper()->CurrentNumLifes(), 3);
    EXPECT_EQ(h->games->Helper()->PuntosJuego(), 0);
    h->Seconds(0.05);
    // Nothing plays 0.05 s after the click, and the first micro-game is up at 0.15 s. It is again
    // number 0 with an explanation, as in any first round.
    EXPECT_EQ(h->PlayingIndex(), -1);
    h->Seconds(0.1);
    EXPECT_EQ(h->PlayingIndex(), 0);
    EXPECT_EQ(h->Text("tDificultad"), "1");
    EXPECT_TRUE(h->Shown("areaExplicacion"));
}

}  // namespace
}  // namespace game::testing
