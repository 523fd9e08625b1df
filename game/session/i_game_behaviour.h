// game/session/i_game_behaviour.h — the contract every micro-game meets.
//
// Exactly one component on each micro-game's object (a direct child of the session object)
// implements it; `Games` calls it in this order: `Load` once during set-up, then per play
// `SetSpeed` (only when the session controls speeds), `RoundTime` when play starts and
// `GameEnded` when the micro-game was won or lost. During play the micro-game reports back with
// `Games::LostGame`, `WonGame`, `ShouldAddEnergy` or `ShouldAddEnergyForTotal`, directly or by
// the messages "LostGame" / "ShouldAddEnergy" sent up its hierarchy.
#pragma once

namespace game {

class IGameBehaviour {
public:
    virtual ~IGameBehaviour() = default;
    // One-time preparation (bounds, pools, own collaborators); may do nothing.
    virtual void Load() = 0;
    // Play starts: `time` is the seconds the time meter takes to run out.
    virtual void RoundTime(float time) = 0;
    // The speed range for the moving pieces, already multiplied by the difficulty.
    virtual void SetSpeed(float min, float max) = 0;
    // The micro-game was won or lost: stop its activity, clear its pieces.
    virtual void GameEnded() = 0;
};

}  // namespace game
