/*
 * Checks how a GamesHelper steps through rounds of micro games while keeping difficulty, points
 * and lives. GoToNextGame drives it: it moves to the next position in the order, and once a round
 * is used up the next call reshuffles the order and raises the difficulty. The getters then
 * describe the current game, so the tests advance first and read afterwards. The shuffle draws
 * from the engine's shared random generator, so a test that predicts an order must seed it right
 * before the call that shuffles.
 */
#include "game/session/games_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/core/random.h"

namespace game {
namespace {

// Advances before reading, so the first entry is the first game played. Some tests ignore the
// result and use the calls just to play a round away.
std::vector<int> Positions(GamesHelper& helper, int calls) {
    std::vector<int> seen;
    for (int i = 0; i < calls; ++i) {
        helper.GoToNextGame();
        seen.push_back(helper.GetCurrentGamePos());
    }
    return seen;
}

// Sorts a copy and expects 0, 1, 2 and so on, which rules out both repeated and missing games. An
// empty order passes.
bool IsPermutation(const std::vector<std::int32_t>& order) {
    std::vector<std::int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != static_cast<std::int32_t>(i)) return false;
    }
    return true;
}

// The constructor arguments used throughout are the number of micro games, the lives, the
// difficulty multiplier and the points per won game.
TEST(GamesHelperTest, FirstRoundPlaysIndexOrderAtDifficultyOne) {
    GamesHelper helper(4, 3, 1.1f, 30);
    std::vector<bool> last;
    for (int expected = 0; expected < 4; ++expected) {
        helper.GoToNextGame();
        EXPECT_EQ(helper.GetCurrentGamePos(), expected);
        EXPECT_TRUE(helper.isFirstRound());
        EXPECT_EQ(helper.Round(), 1);
        EXPECT_EQ(helper.GetCurrentDifficulty(), 1.0f);
        last.push_back(helper.LastGameInRound());
    }
    EXPECT_EQ(last, (std::vector<bool>{false, false, false, true}));
}

TEST(GamesHelperTest, DifficultyRisesOncePerRoundInSinglePrecision) {
    engine::Random::Seed(7);
    GamesHelper helper(4, 3, 1.1f, 30);
    Positions(helper, 4);
    // Round 2 takes the full multiplier; later rounds take the mean of the old difficulty and the
    // multiplied one: (1.1 + 1.21) / 2 = 1.155, then (1.155 + 1.2705) / 2 = 1.21275. The float
    // steps are repeated here in this order because the loop compares exactly, and doubles could
    // differ in the last bits.
    const float round2 = 1.0f * 1.1f;
    const float round3 = (round2 + round2 * 1.1f) * 0.5f;
    const float round4 = (round3 + round3 * 1.1f) * 0.5f;
    const float expected[] = {round2, round3, round4};
    int round = 1;
    for (float difficulty : expected) {
        // The previous round stands on its last game at this point, so this call opens a new
        // round.
        helper.GoToNextGame();
        EXPECT_FALSE(helper.isFirstRound());
        // The round shown to the player counts up with the difficulty, one per round.
        EXPECT_EQ(helper.Round(), ++round);
        EXPECT_TRUE(IsPermutation(helper.GamesOrder()));
        // Within a round the difficulty holds still.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(helper.GetCurrentDifficulty(), difficulty);
            helper.GoToNextGame();
        }
        // The loop above checked three games and then moved on, so this is the fourth and last
        // one.
        EXPECT_EQ(helper.GetCurrentDifficulty(), difficulty);
        EXPECT_TRUE(helper.LastGameInRound());
    }
    EXPECT_FLOAT_EQ(round3, 1.155f);
}

TEST(GamesHelperTest, ShuffleIsForwardFisherYatesOverTheCurrentOrder) {
    // The same seed drives a reference shuffle of the previous round's order.
    engine::Random::Seed(1234);
    GamesHelper helper(5, 3, 1.1f, 30);
    Positions(helper, 5);
    // Seeding again right before the shuffling call makes the reference below use the same draws,
    // whatever was drawn earlier.
    engine::Random::Seed(99);
    helper.GoToNextGame();
    std::vector<std::int32_t> reference(5);
    std::iota(reference.begin(), reference.end(), 0);
    engine::Random::Seed(99);
    // Range must leave out its upper bound, as index 5 would be past the end. Step 0 picks from 0
    // to 4 and step 4 can pick 4 alone, yet still makes its draw.
    for (int i = 0; i < 5; ++i)
        std::swap(reference[static_cast<std::size_t>(i)],
                  reference[static_cast<std::size_t>(engine::Random::Range(i, 5))]);
    EXPECT_EQ(helper.GamesOrder(), reference);

    const std::vector<std::int32_t> previous = helper.GamesOrder();
    // One game of round 2 is already played, so four more calls finish it and the next one
    // shuffles. That shuffle starts from the previous order, not from 0 to 4.
    Positions(helper, 4);
    engine::Random::Seed(5);
    helper.GoToNextGame();
    reference = previous;
    engine::Random::Seed(5);
    for (int i = 0; i < 5; ++i)
        std::swap(reference[static_cast<std::size_t>(i)],
                  reference[static_cast<std::size_t>(engine::Random::Range(i, 5))]);
    EXPECT_EQ(helper.GamesOrder(), reference);
}

// With one game, the first game of a round is also its last, so the second call already reaches
// difficulty 1.1.
TEST(GamesHelperTest, SingleMicroGameMakesEveryCallANewRound) {
    GamesHelper helper(1, 3, 1.1f, 30);
    helper.GoToNextGame();
    EXPECT_TRUE(helper.isFirstRound());
    EXPECT_TRUE(helper.LastGameInRound());
    helper.GoToNextGame();
    EXPECT_FALSE(helper.isFirstRound());
    EXPECT_TRUE(helper.LastGameInRound());
    EXPECT_EQ(helper.GetCurrentGamePos(), 0);
    EXPECT_FLOAT_EQ(helper.GetCurrentDifficulty(), 1.1f);
}

TEST(GamesHelperTest, ResetRestoresAFreshGame) {
    GamesHelper helper(3, 3, 1.2f, 30);
    // Eight calls with three games per round end on the second game of round 3, at difficulty (1.2
    // + 1.44) / 2 = 1.32.
    Positions(helper, 8);
    helper.SumarPuntosAJuego();
    helper.LooseLife();
    helper.LooseLife();
    // Makes sure the difficulty has moved, since otherwise the check after Reset would prove
    // nothing.
    ASSERT_NE(helper.GetCurrentDifficulty(), 1.0f);

    helper.Reset();
    EXPECT_EQ(helper.PuntosJuego(), 0);
    EXPECT_EQ(helper.CurrentNumLifes(), 3);
    EXPECT_EQ(helper.GetCurrentDifficulty(), 1.0f);
    EXPECT_EQ(helper.Round(), 1);
    EXPECT_EQ(helper.GamesOrder(), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(Positions(helper, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(helper.isFirstRound());
    // The multiplier is the constructed one again: round 2 runs at exactly 1.2.
    helper.GoToNextGame();
    EXPECT_EQ(helper.GetCurrentDifficulty(), 1.2f);
}

// GetBestScore returns the larger of the given record and the current points: 6 x 30 = 180 stays
// below 250, while 10 x 30 = 300 beats it. Of three lives, the third loss is the one that ends the
// game.
TEST(GamesHelperTest, PointsLivesAndBestScore) {
    GamesHelper helper(4, 3, 1.1f, 30);
    for (int i = 0; i < 6; ++i)
        helper.SumarPuntosAJuego();
    EXPECT_EQ(helper.PuntosJuego(), 180);
    EXPECT_EQ(helper.GetBestScore(250), 250);
    for (int i = 0; i < 4; ++i)
        helper.SumarPuntosAJuego();
    EXPECT_EQ(helper.GetBestScore(250), 300);

    for (int i = 0; i < 2; ++i)
        helper.LooseLife();
    EXPECT_FALSE(helper.hasLostAllLifes());
    helper.LooseLife();
    EXPECT_TRUE(helper.hasLostAllLifes());
    EXPECT_EQ(helper.CurrentNumLifes(), 0);
}

}  // namespace
}  // namespace game
