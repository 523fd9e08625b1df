// arbolada-client — runs one backend service operation from the shell, through the game's own
// WebService, and prints one line {"result":…,"error":…}.
//
//   arbolada-client [--settings FILE] [--set KEY=VALUE]… [--url BASE_URL] [--ca FILE]
//                   [--session FILE] OPERATION ARGS…
//
// OPERATION is a WebService operation's name and ARGS its arguments in the operation's order:
// texts as they are, numbers in decimal, booleans as true/false, records as JSON text.
// --session FILE keeps the session a log-in is given in FILE (readable only by its owner) and
// sends the one kept there with the operation, so the operations that act for a player work
// against a service that requires sessions.
// Exit status: 0 when the error text is absent, 1 when it is present, 2 for bad arguments.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/settings.h"
#include "engine/app/task_runner.h"
#include "game/service/json_helper.h"
#include "game/service/web_service.h"

namespace {

using game::JsonHelper;
using game::WebService;
using Json = JsonHelper::Json;

constexpr const char* USAGE =
    "usage: arbolada-client [--settings FILE] [--set KEY=VALUE]... [--url BASE_URL] [--ca FILE]\n"
    "                       [--session FILE] OPERATION ARGS...\n"
    "  --session FILE  keep the session a Login gives in FILE and send it with later operations\n"
    "operations (arguments in order):\n"
    "  ObtenerUsuarios\n"
    "  BuscarUsuario ID | BuscarUsuario --fb FACEBOOK_ID [ACCESS_TOKEN]\n"
    "  RegistrarUsuario PARCIAL_USER_JSON      (ParcialUserConFN when it has userfechaN)\n"
    "  EditarUsuario EDIT_USER_JSON\n"
    "  ObtenerRankingUsuarios [ID_CLAN]\n"
    "  ActualizarPuntaje ID_USER PUNTAJE\n"
    "  AnadirUsuarioAClan ID_USER ID_CLAN\n"
    "  EliminarUsuarioDeClan ID_USER\n"
    "  Login NOMBRE APELLIDO CORREO\n"
    "  CerrarSesion                             (ends the session of --session FILE)\n"
    "  ObtenerClan ID_CLAN\n"
    "  CambiarAdmin ID_CLAN ID_NUEVO_USER\n"
    "  ObtenerRankingClanes\n"
    "  CrearClan NOMBRE DESCRIPCION TAG ID_PROPIETARIO\n"
    "  SolicitarUnionAClan ID_USUARIO ID_CLAN\n"
    "  ObtenerPeticionesClan ID_CLAN\n"
    "  ResponderSolicitudUnion true|false ID_PETICION\n"
    "  EliminarClan ID_CLAN\n";

// A bad command line: the reason goes to standard error and the program exits 2.
struct BadArguments {
    std::string reason;
};

// What an operation's callback produced, in the printed form.
struct Printed {
    Json result;
    std::optional<std::string> error;
};

using Report = std::function<void(Printed)>;
// Makes the operation's unstarted task, which reports through the given function.
using Starter = std::function<engine::Task(Report)>;

template <typename Integer>
Integer ParseInteger(const std::string& text, const char* what) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw BadArguments{std::string(what) + " must be a decimal integer, not '" + text + "'"};
    }
    return value;
}

bool ParseBoolean(const std::string& text, const char* what) {
    if (text == "true") return true;
    if (text == "false") return false;
    throw BadArguments{std::string(what) + " must be true or false, not '" + text + "'"};
}

template <typename Record>
Record ParseRecord(const std::string& text, const char* what) {
    engine::Result<Record> record = JsonHelper::RecordFromJson<Record>(text);
    if (!record.Ok()) throw BadArguments{std::string(what) + ": " + record.error};
    return std::move(record.value);
}

// The callbacks of each result type, turning the result into its printed form.
template <typename Record>
game::ServiceCallback<std::optional<Record>> RecordReport(Report report) {
    return [report](std::optional<Record> record, std::optional<std::string> error) {
        report({record ? JsonHelper::RecordToValue(*record) : Json(nullptr), std::move(error)});
    };
}

template <typename Record>
game::ServiceCallback<std::optional<std::vector<Record>>> ListReport(Report report) {
    return [report](std::optional<std::vector<Record>> list, std::optional<std::string> error) {
        report({list ? JsonHelper::ListToValue(*list) : Json(nullptr), std::move(error)});
    };
}

template <typename Value>
game::ServiceCallback<Value> ValueReport(Report report) {
    return [report](Value value, std::optional<std::string> error) {
        report({Json(value), std::move(error)});
    };
}

void ExpectCount(const std::vector<std::string>& args, std::size_t count, const std::string& name) {
    if (args.size() != count) {
        throw BadArguments{name + " takes " + std::to_string(count) + " argument" +
                           (count == 1 ? "" : "s") + ", got " + std::to_string(args.size())};
    }
}

// Reads the operation's arguments now, so that a bad command line sends nothing.
Starter Prepare(const std::string& name, const std::vector<std::string>& a) {
    if (name == "ObtenerUsuarios") {
        ExpectCount(a, 0, name);
        return [](Report r) { return WebService::ObtenerUsuarios(ListReport<game::User>(r)); };
    }
    if (name == "BuscarUsuario") {
        if (!a.empty() && a[0] == "--fb") {
            if (a.size() != 3) ExpectCount(a, 2, name + " --fb");
            const std::string token = a.size() == 3 ? a[2] : "";
            return [id = a[1], token](Report r) {
                return WebService::BuscarUsuario(id, RecordReport<game::User>(r), token);
            };
        }
        ExpectCount(a, 1, name);
        const int id = ParseInteger<int>(a[0], "ID");
        return
            [id](Report r) { return WebService::BuscarUsuario(id, RecordReport<game::User>(r)); };
    }
    if (name == "RegistrarUsuario") {
        ExpectCount(a, 1, name);
        const JsonHelper::Json parsed = JsonHelper::Parse(a[0]).value;
        if (parsed.is_object() && parsed.contains("userfechaN")) {
            auto user = ParseRecord<game::ParcialUserConFN>(a[0], "PARCIAL_USER_JSON");
            return [user](Report r) {
                return WebService::RegistrarUsuario(user, ValueReport<bool>(r));
            };
        }
        auto user = ParseRecord<game::ParcialUser>(a[0], "PARCIAL_USER_JSON");
        return
            [user](Report r) { return WebService::RegistrarUsuario(user, ValueReport<bool>(r)); };
    }
    if (name == "EditarUsuario") {
        ExpectCount(a, 1, name);
        auto user = ParseRecord<game::EditUser>(a[0], "EDIT_USER_JSON");
        return [user](Report r) { return WebService::EditarUsuario(user, ValueReport<bool>(r)); };
    }
    if (name == "ObtenerRankingUsuarios") {
        if (a.empty()) {
            return [](Report r) {
                return WebService::ObtenerRankingUsuarios(ListReport<game::User>(r));
            };
        }
        ExpectCount(a, 1, name);
        const int idClan = ParseInteger<int>(a[0], "ID_CLAN");
        return [idClan](Report r) {
            return WebService::ObtenerRankingUsuarios(idClan, ListReport<game::User>(r));
        };
    }
    if (name == "ActualizarPuntaje") {
        ExpectCount(a, 2, name);
        const int idUser = ParseInteger<int>(a[0], "ID_USER");
        const auto puntaje = ParseInteger<std::int64_t>(a[1], "PUNTAJE");
        return [=](Report r) {
            return WebService::ActualizarPuntaje(idUser, puntaje, ValueReport<std::int32_t>(r));
        };
    }
    if (name == "AnadirUsuarioAClan") {
        ExpectCount(a, 2, name);
        const int idUser = ParseInteger<int>(a[0], "ID_USER");
        const int idClan = ParseInteger<int>(a[1], "ID_CLAN");
        return [=](Report r) {
            return WebService::AnadirUsuarioAClan(idUser, idClan, ValueReport<bool>(r));
        };
    }
    if (name == "EliminarUsuarioDeClan") {
        ExpectCount(a, 1, name);
        const int idUser = ParseInteger<int>(a[0], "ID_USER");
        return [=](Report r) {
            return WebService::EliminarUsuarioDeClan(idUser, ValueReport<bool>(r));
        };
    }
    if (name == "Login") {
        ExpectCount(a, 3, name);
        return [a](Report r) {
            return WebService::Login(a[0], a[1], a[2], RecordReport<game::User>(r));
        };
    }
    if (name == "CerrarSesion") {
        ExpectCount(a, 0, name);
        const std::string token = WebService::SessionToken();
        if (token.empty())
            throw BadArguments{"CerrarSesion needs --session FILE holding a session"};
        return [token](Report r) {
            WebService::SetSessionToken({});
            return WebService::CerrarSesion(token, ValueReport<bool>(r));
        };
    }
    if (name == "ObtenerClan") {
        ExpectCount(a, 1, name);
        const int idClan = ParseInteger<int>(a[0], "ID_CLAN");
        return
            [=](Report r) { return WebService::ObtenerClan(idClan, RecordReport<game::Clan>(r)); };
    }
    if (name == "CambiarAdmin") {
        ExpectCount(a, 2, name);
        const int idClan = ParseInteger<int>(a[0], "ID_CLAN");
        const int idNuevoUser = ParseInteger<int>(a[1], "ID_NUEVO_USER");
        return [=](Report r) {
            return WebService::CambiarAdmin(idClan, idNuevoUser, ValueReport<bool>(r));
        };
    }
    if (name == "ObtenerRankingClanes") {
        ExpectCount(a, 0, name);
        return [](Report r) { return WebService::ObtenerRankingClanes(ListReport<game::Clan>(r)); };
    }
    if (name == "CrearClan") {
        ExpectCount(a, 4, name);
        const int idPropietario = ParseInteger<int>(a[3], "ID_PROPIETARIO");
        return [a, idPropietario](Report r) {
            return WebService::CrearClan(a[0], a[1], a[2], idPropietario,
                                         ValueReport<std::int32_t>(r));
        };
    }
    if (name == "SolicitarUnionAClan") {
        ExpectCount(a, 2, name);
        const int idUsuario = ParseInteger<int>(a[0], "ID_USUARIO");
        const int idClan = ParseInteger<int>(a[1], "ID_CLAN");
        return [=](Report r) {
            return WebService::SolicitarUnionAClan(idUsuario, idClan, ValueReport<bool>(r));
        };
    }
    if (name == "ObtenerPeticionesClan") {
        ExpectCount(a, 1, name);
        const int idClan = ParseInteger<int>(a[0], "ID_CLAN");
        return [=](Report r) {
            return WebService::ObtenerPeticionesClan(idClan, ListReport<game::Peticion>(r));
        };
    }
    if (name == "ResponderSolicitudUnion") {
        ExpectCount(a, 2, name);
        const bool aceptar = ParseBoolean(a[0], "the first argument");
        const int idPeticion = ParseInteger<int>(a[1], "ID_PETICION");
        return [=](Report r) {
            return WebService::ResponderSolicitudUnion(aceptar, idPeticion, ValueReport<bool>(r));
        };
    }
    if (name == "EliminarClan") {
        ExpectCount(a, 1, name);
        const int idClan = ParseInteger<int>(a[0], "ID_CLAN");
        return [=](Report r) { return WebService::EliminarClan(idClan, ValueReport<bool>(r)); };
    }
    throw BadArguments{"unknown operation '" + name + "'"};
}

// Takes `--url X` and `--ca X` out of `args`.
void TakeShortcut(std::vector<std::string>& args, const std::string& flag,
                  std::optional<std::string>& value) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != flag) continue;
        if (i + 1 == args.size()) throw BadArguments{flag + " needs a value"};
        value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Starter starter;
    try {
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            std::cout << USAGE;
            return 0;
        }
        // The program's own options come before OPERATION; everything after it is ARGS.
        std::size_t operationAt = 0;
        while (operationAt < args.size() && args[operationAt].starts_with("--")) {
            operationAt += args[operationAt].find('=') == std::string::npos ? 2u : 1u;
        }
        if (operationAt >= args.size()) throw BadArguments{"no OPERATION given"};
        std::vector<std::string> options(args.begin(),
                                         args.begin() + static_cast<std::ptrdiff_t>(operationAt));
        const std::string operation = args[operationAt];
        const std::vector<std::string> operands(
            args.begin() + static_cast<std::ptrdiff_t>(operationAt) + 1, args.end());

        std::optional<std::string> url;
        std::optional<std::string> ca;
        std::optional<std::string> sessionFile;
        TakeShortcut(options, "--url", url);
        TakeShortcut(options, "--ca", ca);
        TakeShortcut(options, "--session", sessionFile);
        engine::Settings settings;
        if (auto taken = settings.TakeFromCommandLine(options); !taken) {
            throw BadArguments{taken.error};
        }
        if (!options.empty()) throw BadArguments{"unknown option '" + options[0] + "'"};
        if (url) {
            if (auto set = settings.Set("service.url=" + *url); !set) throw BadArguments{set.error};
        }
        if (ca) {
            if (auto set = settings.Set("service.ca=" + *ca); !set) throw BadArguments{set.error};
        }
        WebService::Configure(settings);
        if (sessionFile) {
            if (auto used = WebService::UseSessionFile(*sessionFile); !used) {
                throw BadArguments{used.error};
            }
        }
        starter = Prepare(operation, operands);
    } catch (const BadArguments& bad) {
        // One line (a refused setting names its key, value and range); --help has the rest.
        std::cerr << "arbolada-client: " << bad.reason << " (--help lists the arguments)\n";
        return 2;
    }

    std::optional<Printed> printed;
    engine::RunTaskToEnd(starter([&printed](Printed p) { printed = std::move(p); }));
    if (!printed) {
        std::cerr << "arbolada-client: the operation ended without calling back\n";
        return 1;
    }
    Json line = Json::object();
    line["result"] = printed->result;
    line["error"] = printed->error ? Json(*printed->error) : Json(nullptr);
    std::cout << JsonHelper::Dump(line) << "\n";
    return printed->error ? 1 : 0;
}
