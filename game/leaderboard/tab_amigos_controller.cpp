#include "game/leaderboard/tab_amigos_controller.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "engine/ui/graphic.h"
#include "engine/ui/recycling_list.h"
#include "game/leaderboard/tab_manager.h"
#include "game/leaderboard/user_points_nuevo_o_largo.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/data_manager.h"
#include "game/texts/textos.h"

namespace game {

namespace {

void SetRows(engine::RecyclingList* list, int count) {
    if (list) list->SetTotalCount(count);
}

}  // namespace

void TabAmigosController::Configure(const engine::Settings& settings) {
    keepSeconds_ = settings.GetSeconds("leaderboard.users_keep");
}

void TabAmigosController::OwnScoreChanged() {
    ++ownScoreVersion_;
}

TabAmigosController::TabAmigosController() {
    RegisterCall("VerTabAmigos", [this] { VerTabAmigos(); });
}

void TabAmigosController::Start() {
    UserPointsNuevoOLargo::SetUsuarios(usersAmigos);
}

void TabAmigosController::VerTabAmigos() {
    if (tabManager) tabManager->ButtonSelectedTabAmigos();
    const bool account = DataManager::dataControl && DataManager::dataControl->BdUser();
    if (account && gameController && gameController->ConnectedToFB()) {
        engine::Log::Detail("VerTabAmigos");
        MostrarMensaje(Textos::Feedback_Cargando);
        gameController->LoadFriendsScores(
            [this](std::optional<std::vector<User>> users) { MostrarAmigos(std::move(users)); });
        return;
    }
    MostrarMensaje(std::nullopt);
    SetRows(verticalScroll, 0);
}

void TabAmigosController::MostrarAmigos(std::optional<std::vector<User>> usersDescargados) {
    if (!usersDescargados) {
        MostrarMensaje(Textos::Feedback_Error);
        SetRows(verticalScroll, 0);
        return;
    }
    usuariosFB = std::move(*usersDescargados);
    if (usuariosFB.empty()) {
        SetRows(verticalScroll, 0);
        MostrarMensaje(Textos::Feedback_SinUsuarios);
        return;
    }
    idsFBAmigos.emplace();
    idsFBAmigos->reserve(usuariosFB.size());
    for (const User& u : usuariosFB)
        idsFBAmigos->push_back(u.userFacebookId.value_or(""));
    *usersAmigos = usuariosFB;
    UserPointsNuevoOLargo::SetUsuarios(usersAmigos);
    // The list's view is shown before the rows are filled, so that the rows are shown when
    // they start their picture loads. SetTotalCount reloads every live row: the refill the new
    // ranking needs.
    if (itemListaView) engine::SetActiveSafe(&itemListaView->gameObject(), true);
    SetRows(verticalScroll, static_cast<int>(usersAmigos->size()));
    // the kept list gives the medals at once; a stale one is asked for again meanwhile
    ObtenerMedallas();
    if (!UsuariosVigentes()) ObtenerUsuarios([this] { ObtenerMedallas(); });
    MostrarMensaje(std::nullopt);
}

bool TabAmigosController::UsuariosVigentes() const {
    if (!usuariosLoaded_ || usuariosVersion_ != ownScoreVersion_ ||
        engine::Runtime::Current().UnscaledTime() - usuariosAt_ >= keepSeconds_) {
        return false;
    }
    // the friends' records serve the friends they were asked for, no others
    if (!usuariosAskedFor_ || !idsFBAmigos) return true;
    return std::all_of(idsFBAmigos->begin(), idsFBAmigos->end(), [this](const std::string& id) {
        return std::binary_search(usuariosAskedFor_->begin(), usuariosAskedFor_->end(), id);
    });
}

void TabAmigosController::ObtenerUsuarios(std::function<void()> usersRecargados) {
    if (IsRunning(refresh_)) return;  // the answer on its way serves this visit too
    const int version = ownScoreVersion_;
    // A service that gives sessions is asked for the friends' records only; any other for the
    // list of every player (the protocol's one way).
    std::optional<std::vector<std::string>> askedFor;
    if (WebService::GivesSessions() && idsFBAmigos) {
        askedFor = *idsFBAmigos;
        std::sort(askedFor->begin(), askedFor->end());
        askedFor->erase(std::unique(askedFor->begin(), askedFor->end()), askedFor->end());
    }
    auto received = [this, version, askedFor, done = std::move(usersRecargados)](
                        std::optional<std::vector<User>> users, std::optional<std::string>) {
        if (users) {
            usuarios = std::make_shared<const std::vector<User>>(std::move(*users));
            usuariosLoaded_ = true;
            usuariosAt_ = engine::Runtime::Current().UnscaledTime();
            usuariosVersion_ = version;
            usuariosAskedFor_ = askedFor;
        } else {
            engine::Log::Warning("error cargando users");
        }
        if (done) done();
    };
    refresh_ = StartTask(askedFor ? WebService::ObtenerUsuariosPorFacebook(*askedFor, received)
                                  : WebService::ObtenerUsuarios(received));
}

bool TabAmigosController::EqualFBID(const User& u) const {
    if (!idsFBAmigos || !u.userFacebookId || u.userFacebookId->empty()) return false;
    return std::find(idsFBAmigos->begin(), idsFBAmigos->end(), *u.userFacebookId) !=
           idsFBAmigos->end();
}

void TabAmigosController::ObtenerMedallas() {
    if (usuarios->empty() || usersAmigos->empty()) return;
    std::vector<const User*> selected;
    for (const User& u : *usuarios)
        if (EqualFBID(u)) selected.push_back(&u);
    // Each friend gets the medals of the first service user with their id; a friend without a
    // service account gets none. (Requiring every friend to have exactly one account before
    // anybody got medals would almost never show any: most friends have no account.)
    for (User& friendUser : *usersAmigos) {
        auto match = std::find_if(selected.begin(), selected.end(), [&](const User* u) {
            return u->userFacebookId == friendUser.userFacebookId;
        });
        friendUser.userPuntaje = match != selected.end() ? (*match)->userPuntaje : 0;
    }
    if (itemListaView) itemListaView->ActualizarMedalla();
    SetRows(verticalScroll, static_cast<int>(usersAmigos->size()));
}

void TabAmigosController::MostrarMensaje(const std::optional<std::string>& mensaje) {
    if (!t_Mensajes) return;
    if (!mensaje) {
        engine::SetActiveSafe(&t_Mensajes->gameObject(), false);
        return;
    }
    engine::SetActiveSafe(&t_Mensajes->gameObject(), true);
    t_Mensajes->text = *mensaje;
}

const User* TabAmigosController::GetDatos(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(usersAmigos->size())) return nullptr;
    return &(*usersAmigos)[static_cast<std::size_t>(pos)];
}

}  // namespace game
