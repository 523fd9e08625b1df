// game/leaderboard/mi_clan_view.h — `MiClanView`, the page of the player's own clan.
//
// Shows the clan (name, tag, score, description, member count), its members as
// `UserPointsConBotones` rows, the leave button (which reads "Eliminar clan" when the player is
// alone in it) and, for the owner, the inbox button with the count of pending requests.
// `TabMiClanController` fills it; the view itself only shows.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"
#include "game/service/clan.h"
#include "game/service/user.h"

namespace engine {
class Button;
class Image;
class RecyclingList;
class Text;
}  // namespace engine

namespace game {

class MiClanView : public engine::Component {
public:
    // Scene settings; the count badge is `T_numMensajes`'s parent.
    engine::Text* nombreClan = nullptr;
    engine::Text* tagClan = nullptr;
    engine::Text* puntajeClan = nullptr;
    engine::Text* descripcionClan = nullptr;
    engine::Text* miembrosClan = nullptr;
    engine::Button* btnSalirClan = nullptr;
    engine::Button* btnVerMensajes = nullptr;
    engine::Text* T_mensajes = nullptr;
    engine::Text* T_numMensajes = nullptr;
    engine::RecyclingList* lista = nullptr;
    // Looked up on `btnSalirClan` when the view is created.
    engine::Image* imgBtnSalirClan = nullptr;
    engine::Text* textBtnSalirClan = nullptr;

    bool mostrarBtnsPropietario = false;
    std::optional<Clan> clan;

    // Shows `clan` (the owner's buttons when `mostrarBtnsPropietario`) and runs the member load.
    void MostrarClan(const Clan& clan, bool mostrarBtnsPropietario,
                     const std::function<void()>& ObtenerListaUsuarios);
    // Replaces the leave and inbox buttons' listeners (each only when given).
    void PrepararBtnClicks(std::function<void()> clickSalirClan, std::function<void()> clickInbox);
    // Fills the member list (no list: no rows); only while the page is shown.
    void MostrarUsuariosClan(const std::optional<std::vector<User>>& users);
    // The count badge: hidden for 0 or less, else showing the number.
    void MostrarNumPeticiones(int peticiones);
    // Disables the leave button while a leave, expel or delete runs.
    void EliminandoUsuario(bool val);
    // The leave button reads "Eliminar clan" when leaving deletes the clan.
    void BtnSalirEliminaClan(bool eliminaClan);

protected:
    void Awake() override;

private:
    void LookUpLeaveButton();
    engine::ListenerHandle clickSalirClan_ = 0;
    engine::ListenerHandle clickVerMensajes_ = 0;
};

}  // namespace game
