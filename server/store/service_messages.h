#pragma once
// The messages arbolada-server sends under "mensaje", in the game's language. The game reads a
// message that contains " correctamente" as a confirmation, so confirmations carry it and no
// refusal ever does (nor " satisfactoriamente", nor digits alone).

namespace server::messages {

// Confirmations.
inline constexpr const char* REGISTERED = "Usuario registrado correctamente.";
inline constexpr const char* EDITED = "Usuario actualizado correctamente.";
inline constexpr const char* ADDED_TO_CLAN = "Usuario añadido al clan correctamente.";
inline constexpr const char* REMOVED_FROM_CLAN = "Usuario retirado del clan correctamente.";
inline constexpr const char* OWNER_CHANGED = "Administrador cambiado correctamente.";
inline constexpr const char* REQUEST_SENT = "Solicitud enviada correctamente.";
inline constexpr const char* REQUEST_ACCEPTED = "Solicitud aceptada correctamente.";
inline constexpr const char* REQUEST_REJECTED = "Solicitud rechazada correctamente.";
inline constexpr const char* CLAN_DELETED = "Clan eliminado correctamente.";
inline constexpr const char* LOGGED_OUT = "Sesión cerrada correctamente.";

// Lookups that find nobody.
inline constexpr const char* USER_NOT_FOUND = "Usuario no encontrado.";
inline constexpr const char* CLAN_NOT_FOUND = "Clan no encontrado.";
inline constexpr const char* REQUEST_NOT_FOUND = "Solicitud no encontrada.";

// Refusals by the rules.
inline constexpr const char* ALREADY_REGISTERED =
    "Ya existe un usuario registrado con ese nombre, apellido y correo.";
inline constexpr const char* FACEBOOK_TAKEN =
    "Esa cuenta de Facebook ya está asociada a otro usuario.";
inline constexpr const char* NAME_REQUIRED = "El nombre es obligatorio.";
inline constexpr const char* BAD_SCORE = "El puntaje no es válido.";
inline constexpr const char* CLAN_NAME_REQUIRED = "El nombre del clan es obligatorio.";
inline constexpr const char* CLAN_NAME_TAKEN = "Ya existe un clan con ese nombre.";
inline constexpr const char* IN_A_CLAN = "El usuario ya pertenece a un clan.";
inline constexpr const char* ALREADY_MEMBER = "El usuario ya es miembro de este clan.";
inline constexpr const char* CLAN_FULL = "El clan está completo.";
inline constexpr const char* REQUEST_PENDING = "Ya hay una solicitud pendiente para este clan.";
inline constexpr const char* REQUESTS_FULL = "El clan no admite más solicitudes por ahora.";
inline constexpr const char* OWNER_NOT_MEMBER = "El nuevo administrador debe ser miembro del clan.";
inline constexpr const char* NOT_ASKED = "El usuario no ha pedido unirse a este clan.";
inline constexpr const char* IN_NO_CLAN = "El usuario no pertenece a ningún clan.";
inline constexpr const char* OWNER_NOT_ALONE =
    "El administrador solo puede salir del clan cuando es su único miembro.";
inline constexpr const char* CLAN_NOT_EMPTY =
    "Solo se puede eliminar un clan que tenga como mucho un miembro.";

// Sessions: an acting operation whose session is no longer live (SESSION_EXPIRED), or that came
// with none, or with another player's (SESSION_INVALID); and log-ins that come too often for
// one player's name or from one address. The game logs in again on either refusal.
inline constexpr const char* SESSION_EXPIRED = "Tu sesión expiró; vuelve a ingresar.";
inline constexpr const char* SESSION_INVALID = "Tu sesión no es válida; vuelve a ingresar.";
inline constexpr const char* LOGIN_THROTTLED =
    "Demasiados intentos de ingreso; intenta de nuevo en unos minutos.";

// Requests the service cannot read, and its own trouble.
inline constexpr const char* BAD_REQUEST = "Solicitud no válida.";
// (The player reads these: they speak of the player's data, not of requests.)
inline constexpr const char* TEXT_TOO_LONG = "Uno de los datos es demasiado largo.";
inline constexpr const char* TEXT_CONTROL = "Uno de los datos tiene caracteres no permitidos.";
inline constexpr const char* SERVER_ERROR = "Error del servidor; intenta de nuevo más tarde.";

}  // namespace server::messages
