#pragma once
// The user and clan services of arbolada-server on the HTTP router: the twenty operations the
// game calls, each under /VIVERERIDADIREDIVE/Services/<service>.svc/<operation>, plus /health.
//
// Every operation answers status 200 with {"<operation>Result":"<answer as a JSON string>"}: a
// record, a list of records, or {"mensaje":"…"} for confirmations, refusals, numbers (as decimal
// strings) and requests that cannot be read. Only the HTTP layer's own limits (size, rate,
// unknown paths) answer with other statuses, and those bodies are {"mensaje":"…"} too.

#include <functional>
#include <string>

#include "server/http/router.h"
#include "server/store/arbolada_store.h"

namespace server {

inline constexpr const char* SERVICE_ROOT = "/VIVERERIDADIREDIVE/Services/";
inline constexpr const char* USER_SERVICE = "UsuarioServices.svc/";
inline constexpr const char* CLAN_SERVICE = "ClanesService.svc/";

// Where storage failures are reported (the player only sees a generic message); may be empty.
using FailureLog = std::function<void(const std::string& operation, const std::string& error)>;

// Adds the operations and the health check to ROUTER; STORE must outlive it.
void AddServiceRoutes(Router& router, ArboladaStore& store, FailureLog failureLog);

}  // namespace server
