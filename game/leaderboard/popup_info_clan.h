// game/leaderboard/popup_info_clan.h — `PopupInfoClan`, the details of one clan.
//
// A popup over the screen with the clan's name, tag, score, description and member count, its
// members ranked, and either the join button or the request-sent mark (neither for the owner
// and the members). It closes with its own control; closing drops the join listener.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/ui_event.h"
#include "game/service/clan.h"
#include "game/service/user.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class PopupInfoClan : public engine::Component {
public:
    // Scene settings.
    engine::Text* nombreClan = nullptr;
    engine::Text* tagClan = nullptr;
    engine::Text* puntajeClan = nullptr;
    engine::Text* descripcionClan = nullptr;
    engine::Text* miembrosClan = nullptr;
    engine::Button* btnUnionClan = nullptr;
    engine::GameObject* imgSolicitudUnionHecha = nullptr;
    // The member list; its rows are the friends ranking's `UserPointsNuevoOLargo`.
    engine::RecyclingList* inf_PopupClan = nullptr;

    // Fills the clan's texts; the join button, the mark and the members start hidden/empty.
    void MostrarPopupClan(const Clan& clan);
    // The join button shown exactly when not `enviada`, the request-sent mark when it is.
    void SolicitudUnionEnviada(bool enviada);
    // Replaces the join button's listener (none when `listener` is empty).
    void BtnUnionClanListener(std::function<void()> listener);
    // The member count and the member rows (the rows' shared list becomes the members).
    void MostrarListaUsuarios(const std::vector<User>& users);

protected:
    void OnDisable() override;

private:
    engine::ListenerHandle listenerBtnUnion = 0;
};

}  // namespace game
