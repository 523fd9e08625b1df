// The twenty operations of WebService: each composes its URL and body, sends one request, waits
// for it and decodes the reply into one callback.
#include "engine/net/url.h"
#include "game/service/json_helper.h"
#include "game/service/web_service.h"

namespace game {
namespace {

std::string UserUrl(std::string_view operation) {
    return WebService::URL() + std::string(WebService::URL_USER) + std::string(operation);
}

std::string ClanUrl(std::string_view operation) {
    return WebService::URL() + std::string(WebService::URL_CLAN) + std::string(operation);
}

// A text as a JSON string; an absent text is sent as "". Bytes that are not UTF-8 become
// U+FFFD rather than making the body invalid.
std::string JsonText(const std::optional<std::string>& text) {
    return JsonHelper::Dump(JsonHelper::Json(text.value_or("")));
}

// A payload record in its JSON form, with each absent text sent as "" like every other text
// of a request.
template <typename Payload>
std::string PayloadJson(const Payload& payload) {
    JsonHelper::Json value = JsonHelper::RecordToValue(payload);
    for (auto& member : value) {
        if (member.is_null()) member = "";
    }
    return JsonHelper::Dump(value);
}

// The timed task of every operation: send the request, wait until it has finished, decode the
// reply into the one call of `callback`. The request is built when the operation is called and
// sent only when the task is started.
template <typename Callback>
engine::Task Exchange(engine::HttpRequest request, std::string_view mainName,
                      void (*decode)(const engine::HttpResponse&, std::string_view,
                                     const Callback&),
                      Callback callback) {
    request.Send();
    co_await request;
    decode(request.Response(), mainName, callback);
}

engine::HttpRequest Get(std::string url) {
    return engine::HttpRequest::Get(std::move(url));
}
engine::HttpRequest Post(std::string url, std::string body) {
    return WebService::CreatePostRequest(std::move(url), std::move(body));
}

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

// --- User operations ---------------------------------------------------------------------

engine::Task WebService::ObtenerUsuarios(UsuariosCallback callback) {
    return Exchange(Get(UserUrl(GET_USUARIOS)), GET_USUARIOS, &WebService::DevolverUsuarios,
                    std::move(callback));
}

engine::Task WebService::BuscarUsuario(std::string idFB, UsuarioCallback callback) {
    return Exchange(Get(UserUrl(GET_USUARIO_FB) + "/" + engine::EscapeUrlPathSegment(idFB)),
                    GET_USUARIO_FB, &WebService::DevolverUsuario, std::move(callback));
}

engine::Task WebService::BuscarUsuario(int idUser, UsuarioCallback callback) {
    return Exchange(Get(UserUrl(GET_USUARIO) + "/" + Number(idUser)), GET_USUARIO,
                    &WebService::DevolverUsuario, std::move(callback));
}

engine::Task WebService::RegistrarUsuario(ParcialUser user, ConfirmacionCallback callback) {
    return Exchange(Post(UserUrl(POST_NUEVO_USUARIO), PayloadJson(user)), POST_NUEVO_USUARIO,
                    &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::RegistrarUsuario(ParcialUserConFN user, ConfirmacionCallback callback) {
    return Exchange(Post(UserUrl(POST_NUEVO_USUARIO), PayloadJson(user)), POST_NUEVO_USUARIO,
                    &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::EditarUsuario(EditUser user, ConfirmacionCallback callback) {
    return Exchange(Post(UserUrl(POST_EDIT_USUARIO), PayloadJson(user)), POST_EDIT_USUARIO,
                    &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::ObtenerRankingUsuarios(UsuariosCallback callback) {
    return Exchange(Get(UserUrl(GET_USUARIOS_RANKING)), GET_USUARIOS_RANKING,
                    &WebService::DevolverUsuarios, std::move(callback));
}

engine::Task WebService::ObtenerRankingUsuarios(int idClan, UsuariosCallback callback) {
    return Exchange(Get(UserUrl(GET_USUARIOS_CLAN_RANKING) + "/" + Number(idClan)),
                    GET_USUARIOS_CLAN_RANKING, &WebService::DevolverUsuarios, std::move(callback));
}

engine::Task WebService::ActualizarPuntaje(int idUser, std::int64_t puntaje,
                                           EnteroCallback callback) {
    // Both numbers travel as JSON strings here, unlike every other operation.
    return Exchange(
        Post(UserUrl(POST_USUARIOS_PUNTAJE),
             R"({"id":")" + Number(idUser) + R"(","puntaje":")" + Number(puntaje) + "\"}"),
        POST_USUARIOS_PUNTAJE, &WebService::DevolverEntero, std::move(callback));
}

engine::Task WebService::AnadirUsuarioAClan(int idUser, int idClan, ConfirmacionCallback callback) {
    return Exchange(
        Post(UserUrl(POST_ANADIR_USUARIO_CLAN),
             R"({"usuarioId":)" + Number(idUser) + R"(,"clanId":)" + Number(idClan) + "}"),
        POST_ANADIR_USUARIO_CLAN, &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::EliminarUsuarioDeClan(int idUser, ConfirmacionCallback callback) {
    return Exchange(Post(UserUrl(POST_REMOVER_USUARIO_CLAN), R"({"id":)" + Number(idUser) + "}"),
                    POST_REMOVER_USUARIO_CLAN, &WebService::DevolverConfirmacion,
                    std::move(callback));
}

engine::Task WebService::Login(std::optional<std::string> nom, std::optional<std::string> ape,
                               std::optional<std::string> cor, UsuarioCallback callback) {
    return Exchange(
        Post(UserUrl(POST_LOGIN), R"({"nombre":)" + JsonText(nom) + R"(,"apellido":)" +
                                      JsonText(ape) + R"(,"correo":)" + JsonText(cor) + "}"),
        POST_LOGIN, &WebService::DevolverUsuario, std::move(callback));
}

// --- Clan operations ---------------------------------------------------------------------

engine::Task WebService::ObtenerClan(int idClan, ClanCallback callback) {
    return Exchange(Get(ClanUrl(GET_CLAN) + "/" + Number(idClan)), GET_CLAN,
                    &WebService::DevolverClan, std::move(callback));
}

engine::Task WebService::CambiarAdmin(int idClan, int idNuevoUser, ConfirmacionCallback callback) {
    // The new owner goes first, although the clan comes first among the arguments.
    return Exchange(
        Post(ClanUrl(POST_CLAN_CHANGE_ADMIN),
             R"({"userId":)" + Number(idNuevoUser) + R"(,"userClan":)" + Number(idClan) + "}"),
        POST_CLAN_CHANGE_ADMIN, &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::ObtenerRankingClanes(ClanesCallback callback) {
    return Exchange(Get(ClanUrl(GET_CLANS_RANK)), GET_CLANS_RANK, &WebService::DevolverClanes,
                    std::move(callback));
}

engine::Task WebService::CrearClan(std::optional<std::string> nombre,
                                   std::optional<std::string> descripcion,
                                   std::optional<std::string> tag, int idPropietario,
                                   EnteroCallback callback) {
    // Arguments come as name, description, tag, owner; the body says name, owner, tag,
    // description.
    return Exchange(Post(ClanUrl(POST_CREAR_CLAN),
                         R"({"clanNombre":)" + JsonText(nombre) + R"(,"clanPropietario":)" +
                             Number(idPropietario) + R"(,"clanTag":)" + JsonText(tag) +
                             R"(,"clanDescripcion":)" + JsonText(descripcion) + "}"),
                    POST_CREAR_CLAN, &WebService::DevolverEntero, std::move(callback));
}

engine::Task WebService::SolicitarUnionAClan(int idUsuario, int idClan,
                                             ConfirmacionCallback callback) {
    return Exchange(
        Post(ClanUrl(POST_SOLICITAR_UNION_CLAN),
             R"({"idUsuario":)" + Number(idUsuario) + R"(,"idClan":)" + Number(idClan) + "}"),
        POST_SOLICITAR_UNION_CLAN, &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::ObtenerPeticionesClan(int idClan, PeticionesCallback callback) {
    return Exchange(Get(ClanUrl(GET_CLAN_PETICIONES) + "/" + Number(idClan)), GET_CLAN_PETICIONES,
                    &WebService::DevolverPeticiones, std::move(callback));
}

engine::Task WebService::ResponderSolicitudUnion(bool aceptar, int idPeticion,
                                                 ConfirmacionCallback callback) {
    // One constant, picked once, names both the URL and the reply's result key.
    const std::string_view operation = aceptar ? POST_ACEPTAR_UNION_CLAN : POST_RECHAZAR_UNION_CLAN;
    return Exchange(Post(ClanUrl(operation), R"({"idPeticion":)" + Number(idPeticion) + "}"),
                    operation, &WebService::DevolverConfirmacion, std::move(callback));
}

engine::Task WebService::EliminarClan(int idClan, ConfirmacionCallback callback) {
    return Exchange(Post(ClanUrl(POST_ELIMINAR_CLAN), R"({"idClan":)" + Number(idClan) + "}"),
                    POST_ELIMINAR_CLAN, &WebService::DevolverConfirmacion, std::move(callback));
}

}  // namespace game
