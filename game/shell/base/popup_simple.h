// game/shell/base/popup_simple.h — the one small dialog for errors, questions and the medal
// notice, shared by the session manager and the clan screens.
//
// Using it: pick a kind (`PopupTipo`), prepare it with a message and its actions
// (`AlistarPopup`), then show its object (or call `MostrarPopup`). Close it by hiding its
// object: hiding clears the message and detaches the yes action, so the yes button only ever
// runs the action of the dialog on screen, once per press, and the no button only the refused
// action of the last two-action preparation. The dialog never hides itself when answered: the
// callers' actions do that as their first step. The error and medal kinds, which have no
// buttons, get a close control (`btnCerrar`).
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

// An answer to a dialog; an empty function is an absent action.
using PopupAction = std::function<void()>;

// How the dialog looks for one use: which labels and groups show, and whether the accepted
// action goes on the yes button. Kinds hold no state; callers make their own once.
class ITipoPopupSimple {
public:
    virtual ~ITipoPopupSimple() = default;
    // Sets up the widgets for `mensaje`. Returns the handle of `accepted` when the kind attached
    // it to `btnSi` (0 otherwise), so the dialog can detach it again.
    virtual engine::ListenerHandle PrepararPopup(const std::string& mensaje, engine::Text* Tmensaje,
                                                 engine::Text* TmensajePermanente,
                                                 engine::Button* btnSi, engine::Image* iMedalla,
                                                 const PopupAction& accepted) = 0;
};

// Message only.
class TipoPopupError : public ITipoPopupSimple {
public:
    engine::ListenerHandle PrepararPopup(const std::string& mensaje, engine::Text* Tmensaje,
                                         engine::Text* TmensajePermanente, engine::Button* btnSi,
                                         engine::Image* iMedalla,
                                         const PopupAction& accepted) override;
};

// Message and the medal.
class TipoPopupMedalla : public ITipoPopupSimple {
public:
    engine::ListenerHandle PrepararPopup(const std::string& mensaje, engine::Text* Tmensaje,
                                         engine::Text* TmensajePermanente, engine::Button* btnSi,
                                         engine::Image* iMedalla,
                                         const PopupAction& accepted) override;
};

// A question: message and the yes and no buttons.
class TipoPopupSiNo : public ITipoPopupSimple {
public:
    engine::ListenerHandle PrepararPopup(const std::string& mensaje, engine::Text* Tmensaje,
                                         engine::Text* TmensajePermanente, engine::Button* btnSi,
                                         engine::Image* iMedalla,
                                         const PopupAction& accepted) override;
};

// A question with the fixed warning line under it.
class TipoPopupSiNoAdvertencia : public ITipoPopupSimple {
public:
    engine::ListenerHandle PrepararPopup(const std::string& mensaje, engine::Text* Tmensaje,
                                         engine::Text* TmensajePermanente, engine::Button* btnSi,
                                         engine::Image* iMedalla,
                                         const PopupAction& accepted) override;
};

// The dialog kinds the game names; the dialogs themselves choose their look by kind object.
enum class TipoPopup { advertencia = 0, sino = 1, sinoPermanente = 2, registro = 3, inbox = 4 };

class PopupSimple : public engine::Component {
public:
    // Scene settings. `btnSi` and `btnNo` share a parent (the button group); `iMedalla`'s
    // parent is the medal group.
    engine::Button* btnSi = nullptr;
    engine::Button* btnNo = nullptr;
    engine::Text* tMensaje = nullptr;
    // The fixed warning line; its text is the scene's.
    engine::Text* tMPermanente = nullptr;
    engine::Image* iMedalla = nullptr;
    // The close control, shown when the kind shows no buttons; optional.
    engine::Button* btnCerrar = nullptr;

    // Sets the kind used by the next AlistarPopup (the caller keeps it alive).
    void PopupTipo(ITipoPopupSimple* kind) { popupHandler = kind; }
    // Prepares the dialog with one action (absent for the error and medal kinds).
    void AlistarPopup(const std::string& mensaje, PopupAction accepted);
    // Prepares it with an accepted action (yes) and a refused action (no).
    void AlistarPopup(const std::string& mensaje, PopupAction accepted, PopupAction refused);
    // Hides and shows the dialog again at once, so its appearing animation starts over; the
    // message and actions just prepared stay. `animado` has no effect.
    void MostrarPopup(bool animado = true);
    // The close control's click: hides the dialog.
    void Cerrar();

protected:
    void OnDisable() override;

private:
    void Prepare(const std::string& mensaje, PopupAction accepted);
    void DetachAccepted();

    ITipoPopupSimple* popupHandler = nullptr;
    PopupAction prevAccepted;
    PopupAction prevRefused;
    engine::ListenerHandle acceptedHandle = 0;
    engine::ListenerHandle refusedHandle = 0;
    bool restarting = false;
};

}  // namespace game
