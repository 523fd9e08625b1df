// game/leaderboard/tab_amigos_controller.h — the friends tab: the ranking of the player and
// their social-network friends by the game's scores there, with each one's medals from the
// service.
//
// Each visit asks the social network again (through the game controller) and shows the answer
// in the social network's order; medals come in a second step from the service's user list,
// matched by social-network id. The message line says "Cargando..." while the scores load and
// tells of an error or of an empty ranking.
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

    // The service's users as last loaded.
    std::vector<User> usuarios;
    // The last friends' score list from the social network.
    std::vector<User> usuariosFB;
    // The ranking shown, shared with the rows.
    std::shared_ptr<std::vector<User>> usersAmigos = std::make_shared<std::vector<User>>();
    // The social-network ids of `usersAmigos`, in order; absent until the first ranking.
    std::optional<std::vector<std::string>> idsFBAmigos;

    TabAmigosController();
    void Start() override;

    // Opens the tab (its button) and asks for the ranking when logged in on both sides.
    void VerTabAmigos();
    // The social network's answer: the ranking, or absent after an error.
    void MostrarAmigos(std::optional<std::vector<User>> usersDescargados);
    // Reloads `usuarios` from the service (keeping them on failure), then calls back.
    void ObtenerUsuarios(std::function<void()> usersRecargados);
    // Gives each friend the medals of the service's user with the same social-network id.
    void ObtenerMedallas();
    // True when `u`'s social-network id is one of the ranking's.
    bool EqualFBID(const User& u) const;
    // Shows `mensaje` on the message line; absent hides the line.
    void MostrarMensaje(const std::optional<std::string>& mensaje);

    const User* GetDatos(int pos) const override;
};

}  // namespace game
