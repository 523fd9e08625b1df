// GameController's social half: what a game over sends online, the shares, the leaderboard
// screen and the leaderboard's questions to the social network.
#include <utility>

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "game/account/session_manager.h"
#include "game/leaderboard/tab_amigos_controller.h"
#include "game/leaderboard/tab_manager.h"
#include "game/service/client/web_service.h"
#include "game/session/games.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/game_controller.h"
#include "game/social/social_controller.h"
#include "game/texts/textos.h"

namespace game {

// Invoke finds its target by this text, so it must match the name used in
// ErrorConexionCargandoPuntajes. Awake registers it before any failure can schedule it.
void GameController::RegisterSocialCalls() {
    RegisterCall("FinFeedbackConexion", [this] { FinFeedbackConexion(); });
}

// Without the social controller or the permission nothing is sent, and no later attempt is
// scheduled here.
void GameController::PublicNewBestScore() {
    if (soController_ && soController_->IsLoggedInWithPermissions())
        soController_->SaveBestScoreIfLowerIsThere();
}

void GameController::PublicGameScore() {
    DataManager* record = DataManager::dataControl;
    if (record == nullptr || !record->BdUser()) return;
    SendGameScore(record->BdUser()->userId, static_cast<std::int64_t>(record->actualScore),
                  ScoreRetry::ONCE);
}

void GameController::SendGameScore(std::int32_t userId, std::int64_t score, ScoreRetry retry) {
    StartTask(
        WebService::ActualizarPuntaje(
            userId, score,
            [this, userId, score, retry](std::int32_t trees, std::optional<std::string> error) {
                // A report refused because the session expired is not lost: the session
                // manager logs the player in again in the background, and then the same
                // report goes once more, its trees shown when it is taken.
                if (retry == ScoreRetry::ONCE && WebService::IsSessionRefusal(error) &&
                    session != nullptr) {
                    session->AfterSessionRestored([this, userId, score] {
                        DataManager* record = DataManager::dataControl;
                        if (record == nullptr || !record->BdUser() ||
                            record->BdUser()->userId != userId)
                            return;
                        SendGameScore(userId, score, ScoreRetry::NONE);
                    });
                    return;
                }
                PuntajeActualizado(trees, std::move(error));
            }),
        "ActualizarPuntaje");
}

void GameController::PuntajeActualizado(std::int32_t arbolesMedallas,
                                        std::optional<std::string> error) {
    // On an error the panel still gets an answer, zero trees, while the account's total and the
    // users list are left as they are.
    if (error) {
        engine::Log::Info("error al intentar guardar puntaje en la bd, no se recibieron medallas");
        if (juegos) juegos->ShowTreesEarned(0);
        return;
    }
    // the service's users list now holds another score of the player's
    TabAmigosController::OwnScoreChanged();
    // The record is looked up again because the answer comes later and the player may have logged
    // out meanwhile; the trees are then shown but not added. Otherwise a total of 120 and 5 trees
    // give 125.
    DataManager* record = DataManager::dataControl;
    if (record && record->BdUser())
        record->BdUser()->userPuntaje += static_cast<std::int64_t>(arbolesMedallas);
    if (juegos) juegos->ShowTreesEarned(arbolesMedallas);
    engine::Log::Info("Puntaje nuevo fue guardado en la BD, se recibieron medallas");
}

void GameController::ErrorConexionCargandoPuntajes() {
    if (feedback_error_conexion) engine::SetActiveSafe(feedback_error_conexion, true);
    // Scheduled even when the scene has no notice object, since FinFeedbackConexion checks for
    // that itself.
    Invoke("FinFeedbackConexion", tiempoFeedbackConexion);
}

void GameController::FinFeedbackConexion() {
    if (feedback_error_conexion) engine::SetActiveSafe(feedback_error_conexion, false);
}

void GameController::ClickToLeaderboards() {
    DataManager* record = DataManager::dataControl;
    // A clan id of 0 or less counts as having no clan: 0 gives the caption for creating one, 7 the
    // caption for viewing it. Without an account the tabs are not prepared, but the screen still
    // opens.
    if (record && record->BdUser() && leaderboardsTabManager) {
        leaderboardsTabManager->PrepareTabs(record->BdUser()->userClanId <= 0
                                                ? Textos::Titulo_CrearClan
                                                : Textos::Titulo_VerMiClan);
    }
    if (session) session->ShowLoginStatusFeedback();
    ActivateOnly({leaderboards, leaderboardsBG});
}

// Shares the points of the last finished game, not the best score.
void GameController::ShareOnFB() {
    if (soController_ && DataManager::dataControl)
        soController_->ShareOnFB(DataManager::dataControl->actualScore);
}

void GameController::ShareOnTwitter() {
    if (soController_ && DataManager::dataControl)
        soController_->ShareOnTwitter(DataManager::dataControl->actualScore);
}

bool GameController::ConnectedToFB() const {
    return soController_ && soController_->IsLoggedInWithPermissions();
}

void GameController::LoadFriendsScores(
    std::function<void(std::optional<std::vector<User>>)> usersDescargados) {
    // Before the social controller exists (the first second) nobody is logged in there and
    // the tabs never ask; the handler is simply not called, as while a score save runs.
    if (soController_) soController_->LoadGameScores(std::move(usersDescargados));
}

void GameController::LoadPicture(bool load, engine::Component& g, const std::string& id,
                                 std::function<void(engine::SpritePtr)> img) {
    if (!load) {
        g.StopAllTasks();
        return;
    }
    // The task runs on the row and not on this controller, which is what lets the stop branch
    // above reach it. Before the social controller exists no task starts and `img` is not called.
    if (soController_) g.StartTask(soController_->LoadPicture(id, std::move(img)));
}

}  // namespace game
