/*
 * Fills the clan page in two steps: `MostrarClan` writes the clan's texts and starts the member
 * load, then `MostrarUsuariosClan` puts the members into the rows. The second step copies the clan
 * and the owner flag kept by the first into static fields of the row class, so `MostrarClan` has
 * to come first.
 */
#include "game/leaderboard/mi_clan_view.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/selectable.h"
#include "game/leaderboard/user_points_con_botones.h"
#include "game/shell/base/button_util.h"
#include "game/shell/base/input_validation.h"
#include "game/texts/textos.h"

namespace game {

namespace {

void SetLabel(engine::Text* label, const std::string& text) {
    if (label) label->text = text;
}

}  // namespace

void MiClanView::Awake() {
    LookUpLeaveButton();
}

// Also run before each use: the scene may give the button after the view was created.
void MiClanView::LookUpLeaveButton() {
    if (!btnSalirClan) return;
    // Each part is searched for only while it is null, so a value already set is kept and repeated
    // calls are harmless.
    if (!imgBtnSalirClan) imgBtnSalirClan = btnSalirClan->GetComponent<engine::Image>();
    if (!textBtnSalirClan)
        textBtnSalirClan = btnSalirClan->gameObject().GetComponentInChildren<engine::Text>(
            engine::IncludeHidden::Yes);
}

void MiClanView::MostrarClan(const Clan& c, bool owner,
                             const std::function<void()>& ObtenerListaUsuarios) {
    clan = c;
    // Frees a leave button still locked by an earlier operation.
    EliminandoUsuario(false);
    if (T_mensajes) {
        engine::SetActiveSafe(&T_mensajes->gameObject(), true);
        T_mensajes->text = Textos::Feedback_Cargando;
    }
    SetLabel(nombreClan, c.clanNombre.value_or(""));
    SetLabel(tagClan, c.clanTag.value_or(""));
    SetLabel(puntajeClan, std::to_string(c.clanPuntaje));
    SetLabel(descripcionClan, c.clanDescripcion.value_or(""));
    if (btnVerMensajes) engine::SetActiveSafe(&btnVerMensajes->gameObject(), owner);
    MostrarNumPeticiones(0);
    // Set before the loader runs: one that answers at once goes straight into
    // `MostrarUsuariosClan`, which reads this flag.
    mostrarBtnsPropietario = owner;
    if (ObtenerListaUsuarios) ObtenerListaUsuarios();
}

void MiClanView::PrepararBtnClicks(std::function<void()> clickSalirClan,
                                   std::function<void()> clickInbox) {
    // The old listeners go first, so repeated calls do not stack them. Handle 0 means none is
    // registered, and an empty function leaves its button without a listener from here.
    if (btnSalirClan) btnSalirClan->onClick.RemoveListener(clickSalirClan_);
    if (btnVerMensajes) btnVerMensajes->onClick.RemoveListener(clickVerMensajes_);
    clickSalirClan_ = clickVerMensajes_ = 0;
    if (btnSalirClan && clickSalirClan)
        clickSalirClan_ = btnSalirClan->onClick.AddListener(std::move(clickSalirClan));
    if (btnVerMensajes && clickInbox)
        clickVerMensajes_ = btnVerMensajes->onClick.AddListener(std::move(clickInbox));
}

void MiClanView::MostrarUsuariosClan(const std::optional<std::vector<User>>& users) {
    // An answer that comes after the page was hidden is dropped before it touches the static
    // fields the rows share.
    if (!gameObject().ActiveInHierarchy()) return;
    UserPointsConBotones::clan = clan;
    UserPointsConBotones::showOwnerButtons = mostrarBtnsPropietario;
    if (users) {
        SetLabel(miembrosClan, std::to_string(users->size()));
        // Assigned before `SetTotalCount`, which reloads the live rows and so needs the new
        // members in place.
        UserPointsConBotones::usuarios = *users;
        if (lista) {
            lista->SetTotalCount(static_cast<int>(users->size()));
            if (!users->empty()) lista->RefillCells();
        }
    } else if (lista) {
        // Only the row count drops to 0; the member label and the shared list keep their former
        // values.
        lista->SetTotalCount(0);
    }
    if (T_mensajes) {
        engine::SetActiveSafe(&T_mensajes->gameObject(), false);
        T_mensajes->text = Textos::Feedback_Cargando;
    }
}

void MiClanView::MostrarNumPeticiones(int peticiones) {
    if (!T_numMensajes) return;
    engine::GameObject* badge = T_numMensajes->gameObject().Parent();
    // For example, 3 shows the badge with "3", while 0 hides it and leaves the old number in the
    // hidden text.
    engine::SetActiveSafe(badge, peticiones > 0);
    if (peticiones > 0) T_numMensajes->text = std::to_string(peticiones);
}

void MiClanView::EliminandoUsuario(bool val) {
    LookUpLeaveButton();
    ButtonUtil::VisuallyEnableButton(btnSalirClan, imgBtnSalirClan, !val,
                                     InputValidation::colorGrayLight);
}

void MiClanView::BtnSalirEliminaClan(bool eliminaClan) {
    LookUpLeaveButton();
    const std::string& caption = eliminaClan ? Textos::Btn_EliminarClan : Textos::Btn_SalirClan;
    if (textBtnSalirClan && textBtnSalirClan->text != caption) textBtnSalirClan->text = caption;
}

}  // namespace game
