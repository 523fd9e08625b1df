/*
 * Each kind turns into three flags that the free Prepare function applies to the shared widgets,
 * returning the yes listener's handle. PopupSimple keeps that handle and the no button's, because
 * a listener can be removed only through its handle. The order is PopupTipo, AlistarPopup, then
 * showing the object; hiding it runs OnDisable, which undoes the message and the yes action.
 */
#include "game/shell/base/popup_simple.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

namespace {

// What one kind shows; the groups are the parents of the yes button and the medal image.
struct KindLook {
    bool warning;
    bool buttons;
    bool medal;
};

// Widgets that are null are skipped. A result of 0 means that nothing was attached, which the
// callers rely on when they test a handle before removing it.
engine::ListenerHandle Prepare(const KindLook& look, const std::string& mensaje,
                               engine::Text* Tmensaje, engine::Text* TmensajePermanente,
                               engine::Button* btnSi, engine::Image* iMedalla,
                               const PopupAction& accepted) {
    if (Tmensaje) {
        engine::SetActiveSafe(&Tmensaje->gameObject(), true);
        Tmensaje->text = mensaje;
    }
    if (TmensajePermanente) engine::SetActiveSafe(&TmensajePermanente->gameObject(), look.warning);
    // Switching the parent shows or hides yes and no together; a yes button without a parent keeps
    // its state.
    if (btnSi && btnSi->gameObject().Parent())
        engine::SetActiveSafe(btnSi->gameObject().Parent(), look.buttons);
    if (iMedalla && iMedalla->gameObject().Parent())
        engine::SetActiveSafe(iMedalla->gameObject().Parent(), look.medal);
    // A kind without buttons drops the action: TipoPopupMedalla passes buttons as false, so even a
    // non-empty `accepted` gives 0.
    if (look.buttons && btnSi && accepted) return btnSi->onClick.AddListener(accepted);
    return 0;
}

}  // namespace

engine::ListenerHandle TipoPopupError::PrepararPopup(const std::string& mensaje,
                                                     engine::Text* Tmensaje,
                                                     engine::Text* TmensajePermanente,
                                                     engine::Button* btnSi, engine::Image* iMedalla,
                                                     const PopupAction& accepted) {
    return Prepare({false, false, false}, mensaje, Tmensaje, TmensajePermanente, btnSi, iMedalla,
                   accepted);
}

engine::ListenerHandle TipoPopupMedalla::PrepararPopup(
    const std::string& mensaje, engine::Text* Tmensaje, engine::Text* TmensajePermanente,
    engine::Button* btnSi, engine::Image* iMedalla, const PopupAction& accepted) {
    return Prepare({false, false, true}, mensaje, Tmensaje, TmensajePermanente, btnSi, iMedalla,
                   accepted);
}

engine::ListenerHandle TipoPopupSiNo::PrepararPopup(const std::string& mensaje,
                                                    engine::Text* Tmensaje,
                                                    engine::Text* TmensajePermanente,
                                                    engine::Button* btnSi, engine::Image* iMedalla,
                                                    const PopupAction& accepted) {
    return Prepare({false, true, false}, mensaje, Tmensaje, TmensajePermanente, btnSi, iMedalla,
                   accepted);
}

engine::ListenerHandle TipoPopupSiNoAdvertencia::PrepararPopup(
    const std::string& mensaje, engine::Text* Tmensaje, engine::Text* TmensajePermanente,
    engine::Button* btnSi, engine::Image* iMedalla, const PopupAction& accepted) {
    return Prepare({true, true, false}, mensaje, Tmensaje, TmensajePermanente, btnSi, iMedalla,
                   accepted);
}

void PopupSimple::AlistarPopup(const std::string& mensaje, PopupAction accepted) {
    // The earlier refusal goes before its handle is cleared; otherwise it would stay on the no
    // button and could no longer be removed.
    if (btnNo && refusedHandle) btnNo->onClick.RemoveListener(refusedHandle);
    refusedHandle = 0;
    prevRefused = nullptr;
    Prepare(mensaje, std::move(accepted));
}

void PopupSimple::AlistarPopup(const std::string& mensaje, PopupAction accepted,
                               PopupAction refused) {
    if (btnNo && refusedHandle) btnNo->onClick.RemoveListener(refusedHandle);
    refusedHandle = 0;
    prevRefused = std::move(refused);
    // An empty `refused` attaches nothing and leaves the handle at 0. This listener outlives
    // hiding and goes only at the next AlistarPopup.
    if (btnNo && prevRefused) refusedHandle = btnNo->onClick.AddListener(prevRefused);
    Prepare(mensaje, std::move(accepted));
}

void PopupSimple::Prepare(const std::string& mensaje, PopupAction accepted) {
    // A dialog prepared again without being hidden in between must not keep the earlier
    // question's action on the yes button.
    DetachAccepted();
    prevAccepted = std::move(accepted);
    ENGINE_ASSERT(popupHandler, "PopupSimple: set a kind with PopupTipo before AlistarPopup");
    acceptedHandle =
        popupHandler->PrepararPopup(mensaje, tMensaje, tMPermanente, btnSi, iMedalla, prevAccepted);
    if (btnCerrar) {
        // Reads the state the kind has just set, so it must come after PrepararPopup. For
        // TipoPopupSiNo the group is active and the close control is hidden; for TipoPopupError it
        // is the reverse. A missing yes button or parent counts as no buttons, so the dialog can
        // still be closed.
        const bool buttonsShown =
            btnSi && btnSi->gameObject().Parent() && btnSi->gameObject().Parent()->ActiveSelf();
        engine::SetActiveSafe(&btnCerrar->gameObject(), !buttonsShown);
    }
}

void PopupSimple::MostrarPopup(bool /*animado*/) {
    // Only the look restarts: the preparation just made stays (message and actions).
    restarting = true;
    // Hiding a shown dialog runs OnDisable, which `restarting` makes return early; without the
    // flag the new message would be cleared and the yes action detached before the dialog
    // reappears.
    gameObject().SetActive(false);
    restarting = false;
    gameObject().SetActive(true);
}

void PopupSimple::Cerrar() {
    engine::SetActiveSafe(&gameObject(), false);
}

void PopupSimple::OnDisable() {
    if (restarting) return;
    if (tMensaje) tMensaje->text.clear();
    DetachAccepted();
}

void PopupSimple::DetachAccepted() {
    // Zeroing the handle afterwards makes a repeated call harmless, as when a hidden dialog is
    // prepared again.
    if (btnSi && acceptedHandle) btnSi->onClick.RemoveListener(acceptedHandle);
    acceptedHandle = 0;
}

}  // namespace game
