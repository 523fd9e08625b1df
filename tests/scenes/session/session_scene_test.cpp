// The game session played headless on the real scene, with test micro-games.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/ui/selectable.h"
#include "game/scenes/session_feedback.h"
#include "game/session/games.h"
#include "game/session/games_helper.h"
#include "tests/scenes/session/session_test_support.h"

namespace game::testing {
namespace {

// Plays the session on simulated time and pins down when each stage begins and ends: set-up,
// explanation, play, won or lost feedback, the new-round banner and the next micro-game. Most
// tests reach the first micro-game through EnterAndReachFirstGame and then call TapExplanation,
// because the clock stands still until the explanation ends. They report a result through the test
// micro-game and step frames or seconds to just before and just after an expected moment.
// PlayTracedGame instead records a whole game frame by frame, so that two runs, with and without
// the visual feedback, can be compared.
std::vector<MicroGameSettings> ThreeGames() {
    return {{"A", "Juego A", "toca a", false, false, "¡Ya!"},
            {"B", "Juego B", "sacúdelo", false, false, "¡Ya!"},
            {"C", "Juego C", "gira", false, false, "¡Ya!"}};
}

// Set-up (7 frames per micro-game) + 0.2 s + 0.1 s, then the first micro-game is active.
void EnterAndReachFirstGame(SessionHarness& h) {
    h.Enter();
    // Two seconds leave ample room for the 21 set-up frames and the 0.3 s of waits. A failure here
    // returns from the helper alone, so the calling test still runs on.
    ASSERT_TRUE(h.RunUntil([&] { return h.Playing() != nullptr; }, 2.0));
}

// Ends the explanation the way a player does, by tapping it.
void TapExplanation(SessionHarness& h) {
    h.Click("areaExplicacion");
}

TEST(SessionSceneTest, FirstGameStartsShortlyAfterSetUpWithAnExplanation) {
    SessionHarness h(ThreeGames());
    h.Enter();
    // Seven lookups per micro-game, one per frame, then awoke.
    h.Frames(3 * 7);
    // Set-up is complete after 21 frames, yet nothing plays: the 0.2 s and 0.1 s waits come after
    // it.
    EXPECT_TRUE(h.games->awoke);
    EXPECT_EQ(h.Playing(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.MicroGame(i).loads, 1);
    // The two extra frames absorb the rounding of the waits to whole frames.
    h.Seconds(0.2 + 0.1 + 2 * SessionHarness::FRAME);
    ASSERT_EQ(h.PlayingIndex(), 0);
    EXPECT_TRUE(h.Shown("areaExplicacion"));
    EXPECT_EQ(h.Text("textExplicacion"), "Juego A");
    // The subtitle is shown in capitals while the title keeps its case: "toca a" becomes "TOCA A".
    EXPECT_EQ(h.Text("textExplicacionSubtitulo"), "TOCA A");
    EXPECT_EQ(h.Text("tDificultad"), "1");
    EXPECT_EQ(h.Text("tVelocidad"), "-1");
    EXPECT_FALSE(h.games->CorriendoTiempo());
    // A micro-game is handed its round time when play starts, so the count stays at 0 during the
    // explanation.
    EXPECT_EQ(h.MicroGame(0).roundTimes, 0);
}

TEST(SessionSceneTest, ExplanationEndsAfterSevenSecondsOrOnceOnATap) {
    SessionHarness h(ThreeGames());
    EnterAndReachFirstGame(h);
    // The explanation is checked at 6.9 s and at 7.05 s, close on both sides of its end at seven
    // seconds.
    h.Seconds(6.9);
    EXPECT_EQ(h.MicroGame(0).roundTimes, 0);
    h.Seconds(0.15);
    EXPECT_EQ(h.MicroGame(0).roundTimes, 1);
    // At difficulty 1 a round lasts the full ten seconds.
    EXPECT_FLOAT_EQ(h.MicroGame(0).lastRoundTime, 10.0f);
    EXPECT_TRUE(h.games->CorriendoTiempo());
    EXPECT_FALSE(h.Shown("areaExplicacion"));

    // Second micro-game: a tap starts it at once and cancels the scheduled end.
    h.MicroGame(0).ReportWon();
    ASSERT_TRUE(h.RunUntil([&] { return h.PlayingIndex() == 1; }, 10));
    // One second in, the scheduled end is still six seconds away, so the tap has something to
    // cancel.
    h.Seconds(1.0);
    TapExplanation(h);
    EXPECT_EQ(h.MicroGame(1).roundTimes, 1);
    EXPECT_FALSE(h.Shown("areaExplicacion"));
    EXPECT_FALSE(h.games->IsInvoking("PararExplicacion"));
    // This goes past the moment of the cancelled end, eight seconds after the explanation
    // appeared. It is also less than the ten-second round, so the micro-game is still in play.
    h.Seconds(7.0);
    EXPECT_EQ(h.MicroGame(1).roundTimes, 1) << "the scheduled end must not start it again";
}

TEST(SessionSceneTest, RoundsPlayInOrderThenShuffledFasterAndUnexplained) {
    // A fixed seed makes the shuffles of the second and third rounds the same on each run.
    engine::Random::Seed(3);
    SessionHarness h(ThreeGames());
    EnterAndReachFirstGame(h);
    std::vector<int> order;
    std::vector<std::string> difficulty;
    std::vector<float> roundTime;
    std::vector<bool> explained;
    std::vector<std::string> rounds;
    for (int played = 0; played < 9; ++played) {
        // The longest gap is between rounds: five seconds of won feedback and five of banner, well
        // within the limit.
        ASSERT_TRUE(h.RunUntil([&] { return h.Playing() != nullptr; }, 20));
        TestMicroGame* game = h.Playing();
        order.push_back(h.PlayingIndex());
        difficulty.push_back(h.Text("tDificultad"));
        rounds.push_back(h.Text("tRonda"));
        explained.push_back(h.Shown("areaExplicacion"));
        // The round time is set when play starts, so the explanation has to end before
        // lastRoundTime is read below.
        if (explained.back()) TapExplanation(h);
        roundTime.push_back(game->lastRoundTime);
        game->ReportWon();
        h.Frames(1);
        // Waits until the won micro-game is put away. Otherwise the next pass would find it still
        // playing and record it twice.
        ASSERT_TRUE(h.RunUntil([&] { return h.Playing() == nullptr; }, 1));
    }
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{0, 1, 2}));
    for (int round = 1; round < 3; ++round) {
        // Sorting drops the shuffled order: what is required is that each round plays every
        // micro-game once, not that it follows a certain permutation.
        std::vector<int> played(order.begin() + 3 * round, order.begin() + 3 * round + 3);
        std::sort(played.begin(), played.end());
        EXPECT_EQ(played, (std::vector<int>{0, 1, 2})) << "round " << round + 1;
    }
    EXPECT_EQ(explained,
              (std::vector<bool>{true, true, true, false, false, false, false, false, false}));
    EXPECT_EQ(difficulty[0], "1");
    EXPECT_EQ(difficulty[3], "1.1");
    // The steps are not equal: 1 goes up by a tenth to 1.1, and 1.1 times 1.05 gives 1.155.
    EXPECT_EQ(difficulty[6], "1.155");
    EXPECT_EQ(rounds,
              (std::vector<std::string>{"Ronda 1", "Ronda 1", "Ronda 1", "Ronda 2", "Ronda 2",
                                        "Ronda 2", "Ronda 3", "Ronda 3", "Ronda 3"}));
    // The round time is ten seconds divided by the difficulty: 10 / 1.1 is about 9.09.
    EXPECT_NEAR(roundTime[3], 9.09f, 0.01f);
    EXPECT_EQ(h.games->Helper()->PuntosJuego(), 9 * 30);
}

TEST(SessionSceneTest, TimeMeterRunsOutAfterTenSecondsLostOrWonByLasting) {
    // The last flag is what separates the two: with it set, a micro-game that runs out of time is
    // won, and without it, lost.
    std::vector<MicroGameSettings> games = {{"lasting", "", "", false, true, "¡Ya!"},
                                            {"plain", "", "", false, false, "¡Ya!"}};
    SessionHarness h(games);
    // Set before the scene is entered, so the game starts with five lives and the one loss below
    // leaves four.
    h.games->maxLifes = 5;
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    h.Seconds(9.9);
    EXPECT_FALSE(h.games->GameEnd());
    h.Seconds(0.2);
    EXPECT_TRUE(h.games->GameEnd());
    EXPECT_EQ(h.games->Helper()->PuntosJuego(), 30) << "endTimeWin wins when the time runs out";
    EXPECT_TRUE(h.Shown("gameResultWin"));

    ASSERT_TRUE(h.RunUntil([&] { return h.PlayingIndex() == 1; }, 10));
    TapExplanation(h);
    // The first micro-game was checked at 9.9 s and 10.1 s; here the second check is enough. The
    // loss adds no points, so the score stays at 30.
    h.Seconds(10.1);
    EXPECT_TRUE(h.games->GameEnd());
    EXPECT_EQ(h.games->Helper()->PuntosJuego(), 30);
    EXPECT_EQ(h.games->Helper()->CurrentNumLifes(), 4) << "silence is a loss";
    EXPECT_EQ(h.MicroGame(1).ended, 1);
}

TEST(SessionSceneTest, TimeMeterShowsTheComingMicroGamesFullTimeFromItsExplanationOn) {
    SessionHarness h(ThreeGames());
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    h.Seconds(3.0);
    // Ended with time left (won, then lost): the next explanation shows a full meter, which
    // holds still until play starts.
    for (int next : {1, 2}) {
        SCOPED_TRACE(next);
        // After three of ten seconds the meter is near 0.7. The assertion proves that it had
        // dropped, so the full meter seen later must have been refilled.
        const float left = h.games->sliderT->NormalizedValue();
        ASSERT_LT(left, 0.8f);
        if (next == 1)
            h.Playing()->ReportWon();
        else
            h.Playing()->ReportLost();
        ASSERT_TRUE(h.RunUntil([&] { return h.PlayingIndex() == next; }, 15));
        EXPECT_TRUE(h.Shown("areaExplicacion"));
        EXPECT_TRUE(h.Shown("sliderTiempo"));
        EXPECT_FLOAT_EQ(h.games->sliderT->NormalizedValue(), 1.0f);
        h.Seconds(2.0);
        EXPECT_FLOAT_EQ(h.games->sliderT->NormalizedValue(), 1.0f);
        TapExplanation(h);
        // Runs the meter down again, so that the next pass also starts from a partly empty one.
        h.Seconds(3.0);
    }
}
TEST(SessionSceneTest, EnergyMeterWinsAtTheTenthReportOrAfterTotalReports) {
    // The fourth field turns the energy meter on for both micro-games.
    std::vector<MicroGameSettings> games = {{"energia", "", "", true, false, "¡Ya!"},
                                            {"total", "", "", true, false, "¡Ya!"}};
    SessionHarness h(games);
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    EXPECT_TRUE(h.Shown("sliderEnergia"));
    for (int i = 0; i < 9; ++i)
        h.MicroGame(0).ReportEnergy();
    // The frame gives the meter a chance to end the micro-game, and nine reports must not do so.
    // The tenth ends it within the call, with no frame needed.
    h.Frames(1);
    EXPECT_FALSE(h.games->GameEnd());
    h.MicroGame(0).ReportEnergy();
    EXPECT_TRUE(h.games->GameEnd());
    EXPECT_EQ(h.games->Helper()->PuntosJuego(), 30);
    // A loss reported after the meter filled does not count.
    h.MicroGame(0).ReportLost();
    EXPECT_EQ(h.games->Helper()->CurrentNumLifes(), 3);
    EXPECT_EQ(h.MicroGame(0).ended, 1);

    ASSERT_TRUE(h.RunUntil([&] { return h.PlayingIndex() == 1; }, 10));
    TapExplanation(h);
    for (int i = 0; i < 3; ++i)
        h.games->ShouldAddEnergyForTotal(4);
    EXPECT_FALSE(h.games->GameEnd());
    // With a total of 4, three calls leave the micro-game running and the fourth wins it, whatever
    // the ten reports of the other way of counting.
    h.games->ShouldAddEnergyForTotal(4);
    EXPECT_TRUE(h.games->GameEnd());
    EXPECT_EQ(h.games->Helper()->PuntosJuego(), 60);
}

TEST(SessionSceneTest, EachMicroGameEndsExactlyOnce) {
    SessionHarness h(ThreeGames());
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    TestMicroGame* game = h.Playing();
    // The first report decides. If the later ones counted, the score would be 60 or a life would
    // be gone, in place of 30 points and three lives.
    game->ReportWon();
    game->ReportLost();
    game->ReportWon();
    h.Seconds(11);  // the time meter is stopped and cannot end it again
    EXPECT_EQ(game->ended, 1);
    EXPECT_EQ(h.games->Helper()->PuntosJuego(), 30);
    EXPECT_EQ(h.games->Helper()->CurrentNumLifes(), 3);
}

TEST(SessionSceneTest, WonFeedbackLastsFiveSecondsWithTheCountUp) {
    SessionHarness h(ThreeGames());
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    h.MicroGame(0).ReportWon();
    EXPECT_TRUE(h.Shown("gameResultWin"));
    EXPECT_TRUE(h.Shown("gameResultWinBG/winAnim0")) << "first round shows the first animation";
    EXPECT_FALSE(h.Shown("generalPanel"));
    EXPECT_FALSE(h.Shown("gamesPanel"));
    // A win puts the micro-game away within the report itself; a loss takes one more frame.
    EXPECT_EQ(h.PlayingIndex(), -1);
    EXPECT_EQ(h.Text("gameResultWin/parcial"), "30");
    EXPECT_EQ(h.Text("gameResultWin/total"), "0");
    // The count-up moves the 30 points from the partial to the total, and is finished before the
    // panel closes.
    h.Seconds(4.9);
    EXPECT_EQ(h.Text("gameResultWin/parcial"), "0");
    EXPECT_EQ(h.Text("gameResultWin/total"), "30");
    EXPECT_EQ(h.PlayingIndex(), -1);
    // That makes 5.05 s since the win, just past the five seconds of feedback.
    h.Seconds(0.15);
    EXPECT_EQ(h.PlayingIndex(), 1);
    EXPECT_FALSE(h.Shown("gameResultWin"));
    EXPECT_TRUE(h.Shown("areaExplicacion"));
    EXPECT_FALSE(h.Shown("generalPanel")) << "the general panel returns when play starts";
    TapExplanation(h);
    EXPECT_TRUE(h.Shown("generalPanel"));
}

TEST(SessionSceneTest, LostFeedbackWaitsTheAnimationAFrameAndTwoPointOneSeconds) {
    SessionHarness h(ThreeGames());
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    EXPECT_TRUE(h.Shown("generalPanel/vida2")) << "three lamps lit in the bar while playing";
    h.MicroGame(0).ReportLost();
    // Without a losing animation only the one frame passes before the lose panels.
    EXPECT_EQ(h.PlayingIndex(), 0);
    h.Frames(1);
    EXPECT_EQ(h.PlayingIndex(), -1);
    EXPECT_TRUE(h.Shown("gameResultLose"));
    EXPECT_TRUE(h.Shown("badResultBG"));
    EXPECT_TRUE(h.Shown("gameResultLoseBG"));
    h.Seconds(1.0);
    EXPECT_FALSE(h.Shown("badResultBG/lamp2")) << "the first loss puts out the third lamp";
    EXPECT_TRUE(h.Shown("badResultBG/lamp1"));
    // 2.05 s have passed since the lose panels appeared, just short of 2.1; the next 0.1 s crosses
    // it.
    h.Seconds(1.05);
    EXPECT_EQ(h.PlayingIndex(), -1);
    h.Seconds(0.1);
    EXPECT_EQ(h.PlayingIndex(), 1);
    EXPECT_FALSE(h.Shown("gameResultLose"));
    TapExplanation(h);
    EXPECT_TRUE(h.Shown("generalPanel/vida1"));
    EXPECT_FALSE(h.Shown("generalPanel/vida2")) << "the bar shows the two lives left";
}

TEST(SessionSceneTest, NewRoundBannerStaysFiveSecondsAfterTheLastMicroGame) {
    // With a single micro-game each win also completes a round, so the banner follows the won
    // feedback directly.
    SessionHarness h({{"solo", "", "", false, false, "¡Ya!"}});
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    h.MicroGame(0).ReportWon();
    h.Seconds(5.05);
    EXPECT_TRUE(h.Shown("newRoundPanel"));
    EXPECT_TRUE(h.Shown("newRoundPanelBG"));
    EXPECT_FALSE(h.Shown("gameResultWin"));
    EXPECT_EQ(h.PlayingIndex(), -1);
    // The banner has been up about 4.95 s here, and about 5.05 s after the next step.
    h.Seconds(4.9);
    EXPECT_EQ(h.PlayingIndex(), -1);
    h.Seconds(0.1);
    EXPECT_EQ(h.PlayingIndex(), 0);
    EXPECT_FALSE(h.Shown("newRoundPanel"));
    EXPECT_EQ(h.Text("tDificultad"), "1.1");
    EXPECT_FALSE(h.Shown("areaExplicacion"));
    // The first count came from the explained round. The second is there as soon as the banner
    // closes, with no tap.
    EXPECT_EQ(h.MicroGame(0).roundTimes, 2) << "later rounds start play at once";
}

// A tap on the won panel or on the banner goes on at once once the panel has been up a second;
// a tap in its first second changes nothing (and is not kept for later), nor does one while
// paused.
TEST(SessionSceneTest, ATapEndsTheWonPanelAndTheBannerAfterTheirFirstSecond) {
    SessionHarness h({{"solo", "", "", false, false, "¡Ya!"}});
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    h.MicroGame(0).ReportWon();
    // The order is that of play: skipping the won panel leads to the banner, which the second pass
    // then skips too.
    for (const char* panel : {"gameResultWin", "newRoundPanel"}) {
        SCOPED_TRACE(panel);
        ASSERT_TRUE(h.RunUntil([&] { return h.Shown(panel); }, 6));
        h.Seconds(0.5);
        h.Click(panel);
        // The panel is now 1.2 s old. A tap remembered from 0.5 s would have closed it by this
        // point.
        h.Seconds(0.7);
        EXPECT_TRUE(h.Shown(panel)) << "a tap in the first second";
        h.games->ClickPause();
        h.games->SkipFeedback();  // as a tap would, were the pause not over it
        // The pause holds the panel's time still, so its own five seconds are not used up and
        // cannot be what closes it.
        h.Seconds(0.5);
        h.Click("BackToGame");
        h.Frames(2);
        EXPECT_TRUE(h.Shown(panel)) << "a tap while paused";
        // The unpaused time is still little more than a second, so only this tap explains the
        // panel's going.
        h.Click(panel);
        h.Frames(2);
        EXPECT_FALSE(h.Shown(panel)) << "a tap after its first second";
    }
    EXPECT_EQ(h.PlayingIndex(), 0);
    EXPECT_EQ(h.Text("tDificultad"), "1.1") << "the next round";
    EXPECT_EQ(h.MicroGame(0).roundTimes, 2);
}

TEST(SessionSceneTest, PauseFreezesTheMeterAndResumeShowsTheGamesPanelOnlyDuringPlay) {
    SessionHarness h(ThreeGames());
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    h.Seconds(2.0);
    h.Click("ClickPause");
    const float frozen = h.games->SliderTCurrentValue();
    EXPECT_TRUE(h.Shown("pausaPanel"));
    EXPECT_EQ(h.Text("pausaPanel/textopuntaje"), "0");
    EXPECT_FALSE(h.Shown("gamesPanel"));
    EXPECT_FALSE(h.Shown("generalPanel"));
    // Twice the length of a round: had the clock run on, the micro-game would have ended. The
    // value must be exactly the same, not just close.
    h.Seconds(20.0);
    EXPECT_EQ(h.games->SliderTCurrentValue(), frozen);
    EXPECT_FALSE(h.games->GameEnd());

    h.Click("BackToGame");
    EXPECT_TRUE(h.Shown("gamesPanel"));
    EXPECT_TRUE(h.Shown("sliderTiempo"));
    EXPECT_TRUE(h.Shown("generalPanel"));
    EXPECT_FALSE(h.Shown("pausaPanel"));
    h.Seconds(1.0);
    EXPECT_LT(h.games->SliderTCurrentValue(), frozen);

    // During the feedback (the back key pauses then), resuming keeps the games panel hidden,
    // and the bar too, which the won feedback hides until its end.
    h.MicroGame(0).ReportWon();
    // Called directly because the general panel is hidden during the feedback.
    h.games->ClickPause();
    EXPECT_EQ(h.Text("pausaPanel/textopuntaje"), "30");
    // Ten seconds is twice the won feedback, so the next micro-game would be up if the waits ran
    // on.
    h.Seconds(10.0);
    EXPECT_EQ(h.PlayingIndex(), -1) << "the feedback waits stand still while paused";
    h.Click("BackToGame");
    EXPECT_FALSE(h.Shown("gamesPanel"));
    EXPECT_FALSE(h.Shown("generalPanel"));
}

TEST(SessionSceneTest, LeavingStopsEverythingAndComingBackStartsAFreshGame) {
    SessionHarness h(ThreeGames());
    EnterAndReachFirstGame(h);
    TapExplanation(h);
    h.MicroGame(0).ReportWon();
    // Half a second into the won feedback its waits are still pending, so leaving has something to
    // stop.
    h.Seconds(0.5);
    h.Leave();
    EXPECT_EQ(h.games->RunningTaskCount(), 0);
    EXPECT_FALSE(h.games->IsInvoking());
    h.Enter();
    ASSERT_TRUE(h.RunUntil([&] { return h.PlayingIndex() == 0; }, 2.0));
    // The win before leaving was worth 30 points, so 0 shows that the new entry did not go on with
    // the old game.
    EXPECT_EQ(h.games->Helper()->PuntosJuego(), 0);
    EXPECT_TRUE(h.Shown("areaExplicacion"));
}

TEST(SessionSceneTest, LeavingDuringSetUpStillLetsTheNextEntryStart) {
    SessionHarness h(ThreeGames());
    h.Enter();
    // Five of the 21 set-up frames: the scene is left in the middle of the first micro-game's
    // lookups.
    h.Frames(5);
    h.Leave();
    h.Frames(5);
    h.Enter();
    ASSERT_TRUE(h.RunUntil([&] { return h.PlayingIndex() == 0; }, 2.0));
    // The set-up begins again on the second entry, but must not load a micro-game a second time.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.MicroGame(i).loads, 1) << "each micro-game loads once";
}

// One game played the same way every time, frame by frame: in micro-game A an enemy is crushed
// and energy added every 7 frames until the meter is full, the others are lost, until the last
// life. Each frame's trace line holds what the session decides: the micro-game, whether play
// runs, the meters, points and lives.
std::vector<std::string> PlayTracedGame(bool withFeedback, bool* sawShake = nullptr,
                                        bool* sawPoints = nullptr) {
    // Both runs use the same seed, so they shuffle the rounds alike and their traces can be
    // compared line by line.
    engine::Random::Seed(21);
    SessionHarness h({{"A", "", "", true, false, "¡Ya!"}, {"B", "", "", true, false, "¡Ya!"}});
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("arbolada-feedback-" + std::to_string(::getpid()));
    // Both runs in one process share this path. Clearing it keeps the second from starting with
    // the record of the first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    h.AddShell(dir);
    engine::GameObject& cameraObject = h.runtime.ActiveScene().CreateObject("camara");
    cameraObject.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    // The camera is made in both runs, so the feedback is the one difference between the two
    // scenes.
    engine::Camera& camera = cameraObject.AddComponent<engine::Camera>();
    SessionFeedback* feedback = withFeedback ? &AddSessionFeedback(h.scene) : nullptr;
    h.Enter();
    std::vector<std::string> trace;
    // A limit of 12000 frames keeps a game that never ends from hanging the test; the check after
    // the loop then fails.
    for (int frame = 0; frame < 60 * 200 && !h.Shown("gameOver"); ++frame) {
        h.Frames(1);
        TestMicroGame* playing = h.Playing();
        // Read before the tap below, so a frame that ends an explanation does not also report a
        // result.
        const bool running = h.games->CorriendoTiempo();
        // Taps and actions fall on fixed frame numbers, never on what the feedback shows, so both
        // runs get the same input.
        if (playing != nullptr && h.Shown("areaExplicacion") && frame % 90 == 0) {
            h.Click("areaExplicacion");
        }
        if (running && playing != nullptr && frame % 7 == 0) {
            // Micro-game A needs ten of these beats to fill its meter, while the other is lost on
            // its first. Each full round thus brings 30 points and costs one life.
            if (h.PlayingIndex() == 0) {
                h.games->EnemyCrushed({0.5f, -1.0f, 0.0f});
                playing->ReportEnergy();
            } else {
                playing->ReportLost();
            }
        }
        const GamesHelper* model = h.games->Helper();
        // A line reads like "0 1 7.500000 0.300000 30 2". The helper can still be null in the
        // first frames, and a dash then stands for points and lives. Meters are compared to six
        // decimals.
        trace.push_back(std::to_string(h.PlayingIndex()) + " " + std::to_string(running) + " " +
                        std::to_string(h.games->SliderTCurrentValue()) + " " +
                        std::to_string(h.games->sliderE->NormalizedValue()) + " " +
                        (model ? std::to_string(model->PuntosJuego()) + " " +
                                     std::to_string(model->CurrentNumLifes())
                               : std::string("-")));
        if (feedback != nullptr) {
            // The shake must be reported and visible in the same frame. Once set, the flag stays
            // set for the rest of the game.
            if (sawShake != nullptr && feedback->Shaking() && camera.drawShift.x != 0) {
                *sawShake = true;
            }
            if (sawPoints != nullptr && h.Shown("masPuntos") && h.Text("masPuntos") == "+30") {
                *sawPoints = true;
            }
        }
    }
    EXPECT_TRUE(h.Shown("gameOver"));
    EXPECT_EQ(camera.drawShift.x, 0.0f) << "no shake outlasts its moment";
    // The shake goes through the draw shift alone, so the camera's position has to be untouched at
    // the end.
    EXPECT_EQ(camera.transform().Position().x, 0.0f) << "the camera itself never moves";
    std::filesystem::remove_all(dir);
    return trace;
}

TEST(SessionSceneTest, FeedbackNeverChangesPointsTimingsOrTheOrderOfEndings) {
    bool sawShake = false, sawPoints = false;
    const std::vector<std::string> plain = PlayTracedGame(false);
    const std::vector<std::string> shown = PlayTracedGame(true, &sawShake, &sawPoints);
    EXPECT_TRUE(sawShake) << "a crushed enemy shakes the picture";
    EXPECT_TRUE(sawPoints) << "the won micro-game's \"+30\" rises";
    // Equal lengths are required first, because the loop indexes both traces by the length of one.
    // Inside it, ASSERT stops at the first differing frame, where the runs parted.
    ASSERT_EQ(plain.size(), shown.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(plain[i], shown[i]) << "frame " << i;
    // the traced game scores and ends with no life: its last line ends "points lives"
    const std::string& last = plain.back();
    // Searching from livesAt - 1 skips the space already found. In a line ending "60 0", the text
    // after livesAt is "0" and the text between the two spaces is "60".
    const std::size_t livesAt = last.rfind(' '), pointsAt = last.rfind(' ', livesAt - 1);
    EXPECT_EQ(last.substr(livesAt + 1), "0") << last;
    EXPECT_GE(std::stoi(last.substr(pointsAt + 1, livesAt - pointsAt - 1)), 30) << last;
}

}  // namespace
}  // namespace game::testing
