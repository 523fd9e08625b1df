// game/leaderboard/tab_amigos_controller.h — the friends tab: the ranking of the player and
// their social-network friends by the game's scores there, with each one's medals from the
// service.
//
// Each visit asks the social network again (through the game controller) and shows the answer
// in the social network's order; medals come in a second step from the service's user list,
// matched by social-network id. The message line says "Cargando..." while the scores load and
// tells of an error or of an empty ranking.
//
// A service that gives sessions is asked for the friends' records only (by their social-network
// ids); any other for its list of all users, which is megabytes at its full size and, on our
// service, holds the first `users_limit` players only. Either list is kept between visits: a
// visit gives the friends their medals from the kept list at once, and asks the service again
// only when the list is older than `leaderboard.users_keep` seconds (a minute by default), the
// player's own score changed since it came (OwnScoreChanged), or it holds the records of other
// friends than the ranking's; the medals follow the fresh list when it arrives.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/leaderboard/friends_source.h"
#include "game/leaderboard/i_user_data_provider.h"
#include "game/service/user.h"

namespace engine {
class RecyclingList;
class Settings;
class Text;
}  // namespace engine

namespace game {

class TabManager;
class UserPointsNuevoOLargo;

class TabAmigosController : public engine::Component, public IUserDataProvider {
public:
    // Scene settings.
    engine::RecyclingList* verticalScroll = nullptr;
    FriendsSource* gameController = nullptr;
    // The list's view, hidden until the first ranking arrives.
    UserPointsNuevoOLargo* itemListaView = nullptr;
    TabManager* tabManager = nullptr;
    engine::Text* t_Mensajes = nullptr;

    // The service's users as last loaded (all of them, or the friends' records), kept between
    // visits (shared, never changed).
    std::shared_ptr<const std::vector<User>> usuarios = std::make_shared<const std::vector<User>>();
    // The last friends' score list from the social network.
    std::vector<User> usuariosFB;
    // The ranking shown, shared with the rows.
    std::shared_ptr<std::vector<User>> usersAmigos = std::make_shared<std::vector<User>>();
    // The social-network ids of `usersAmigos`, in order; absent until the first ranking.
    std::optional<std::vector<std::string>> idsFBAmigos;

    // How long a kept users list serves visits: `leaderboard.users_keep` (seconds of unscaled
    // game clock). Call at start-up; until then a minute.
    static void Configure(const engine::Settings& settings);
    // The player's own score changed on the service: the next visit asks for the users again.
    static void OwnScoreChanged();

    TabAmigosController();
    void Start() override;

    // Opens the tab (its button) and asks for the ranking when logged in on both sides.
    void VerTabAmigos();
    // The social network's answer: the ranking, or absent after an error.
    void MostrarAmigos(std::optional<std::vector<User>> usersDescargados);
    // Whether the kept `usuarios` may serve a visit without asking the service.
    bool UsuariosVigentes() const;
    // Reloads `usuarios` from the service (keeping them on failure), then calls back.
    void ObtenerUsuarios(std::function<void()> usersRecargados);
    // Gives each friend the medals of the service's user with the same social-network id.
    void ObtenerMedallas();
    // True when `u`'s social-network id is one of the ranking's.
    bool EqualFBID(const User& u) const;
    // Shows `mensaje` on the message line; absent hides the line.
    void MostrarMensaje(const std::optional<std::string>& mensaje);

    const User* GetDatos(int pos) const override;

private:
    static inline double keepSeconds_ = 60;
    static inline int ownScoreVersion_ = 0;
    bool usuariosLoaded_ = false;  // `usuarios` came from the service at least once
    double usuariosAt_ = 0;        // unscaled clock time they came
    int usuariosVersion_ = 0;      // ownScoreVersion_ when they were asked for
    // The social-network ids `usuarios` were asked for, sorted; absent for the list of all users.
    std::optional<std::vector<std::string>> usuariosAskedFor_;
    engine::TaskHandle refresh_{};
};

}  // namespace game
