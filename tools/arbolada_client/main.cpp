// arbolada-client — runs one backend service operation from the shell, through the game's own
// WebService, and prints one line {"result":…,"error":…}.
//
//   arbolada-client [--settings FILE] [--set KEY=VALUE]… [--url BASE_URL] [--ca FILE]
//                   [--session FILE] OPERATION ARGS…
//
// OPERATION is a WebService operation's name and ARGS its arguments in the operation's order:
// texts as they are, numbers in decimal, booleans as true/false, records as JSON text. The
// operations, their arguments and --help come from the protocol table
// (game/service/protocol.h, OPERATIONS).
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

#include "engine/app/task_runner.h"
#include "engine/base/assert.h"
#include "engine/settings/settings.h"
#include "game/service/client/web_service.h"
#include "game/service/json_helper.h"
#include "game/service/protocol.h"

namespace {

using game::JsonHelper;
using game::WebService;
using Json = JsonHelper::Json;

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

namespace protocol = game::protocol;
using protocol::Operation;

// The words of an operation's arguments as the table gives them.
std::vector<std::string> Words(const char* arguments) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = arguments; *c; ++c) {
        if (*c == ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// A word that stands for a value (in capitals, maybe "[X]" or "X..."); any other word is given
// as it stands.
bool IsValueWord(const std::string& word) {
    return !word.empty() && (word[0] == '[' || (word[0] >= 'A' && word[0] <= 'Z'));
}

// The values of ARGS by the words of an operation's arguments, with the word each stands for;
// nothing when ARGS do not have that form.
struct Values {
    std::vector<std::string> values;
    std::vector<std::string> names;

    const std::string& Text(std::size_t i) const { return values.at(i); }
    template <typename Integer = int>
    Integer Number(std::size_t i) const {
        return ParseInteger<Integer>(values.at(i), names.at(i).c_str());
    }
};
std::optional<Values> Match(const Operation& op, const std::vector<std::string>& args) {
    Values out;
    std::size_t at = 0;
    for (const std::string& word : Words(op.arguments)) {
        if (!IsValueWord(word)) {
            if (at >= args.size() || args[at] != word) return std::nullopt;
            ++at;
        } else if (word.front() == '[') {
            if (at < args.size()) {
                out.values.push_back(args[at++]);
                out.names.push_back(word.substr(1, word.size() - 2));
            }
        } else if (word.ends_with("...")) {
            if (at >= args.size()) return std::nullopt;
            for (; at < args.size(); ++at) {
                out.values.push_back(args[at]);
                out.names.push_back(word.substr(0, word.size() - 3));
            }
        } else {
            if (at >= args.size()) return std::nullopt;
            out.values.push_back(args[at++]);
            out.names.push_back(word);
        }
    }
    if (at != args.size()) return std::nullopt;
    return out;
}

// What the command line's values make of each operation: the game's call with its typed
// arguments, reporting its result in the printed form.
using Preparation = std::function<Starter(const Values&)>;
std::map<const Operation*, Preparation> Preparations() {
    using game::Clan;
    using game::Peticion;
    using game::User;
    std::map<const Operation*, Preparation> p;
    p[&protocol::GetAllUsuarios] = [](const Values&) -> Starter {
        return [](Report r) { return WebService::ObtenerUsuarios(ListReport<User>(r)); };
    };
    p[&protocol::GetUsuariosxFacebook] = [](const Values& v) -> Starter {
        return [ids = v.values](Report r) {
            return WebService::ObtenerUsuariosPorFacebook(ids, ListReport<User>(r));
        };
    };
    p[&protocol::GetUsuario] = [](const Values& v) -> Starter {
        return [id = v.Number(0)](Report r) {
            return WebService::BuscarUsuario(id, RecordReport<User>(r));
        };
    };
    p[&protocol::GetUsuarioxFacebook] = [](const Values& v) -> Starter {
        const std::string token = v.values.size() > 1 ? v.Text(1) : "";
        return [id = v.Text(0), token](Report r) {
            return WebService::BuscarUsuario(id, RecordReport<User>(r), token);
        };
    };
    p[&protocol::AddUser] = [](const Values& v) -> Starter {
        const JsonHelper::Json parsed = JsonHelper::Parse(v.Text(0)).value;
        if (parsed.is_object() && parsed.contains("userfechaN")) {
            auto user = ParseRecord<game::ParcialUserConFN>(v.Text(0), v.names[0].c_str());
            return [user](Report r) {
                return WebService::RegistrarUsuario(user, ValueReport<bool>(r));
            };
        }
        auto user = ParseRecord<game::ParcialUser>(v.Text(0), v.names[0].c_str());
        return
            [user](Report r) { return WebService::RegistrarUsuario(user, ValueReport<bool>(r)); };
    };
    p[&protocol::EditUser] = [](const Values& v) -> Starter {
        auto user = ParseRecord<game::EditUser>(v.Text(0), v.names[0].c_str());
        return [user](Report r) { return WebService::EditarUsuario(user, ValueReport<bool>(r)); };
    };
    p[&protocol::GetRankingFromUser] = [](const Values&) -> Starter {
        return [](Report r) { return WebService::ObtenerRankingUsuarios(ListReport<User>(r)); };
    };
    p[&protocol::GetUsersRankingFromClans] = [](const Values& v) -> Starter {
        return [idClan = v.Number(0)](Report r) {
            return WebService::ObtenerRankingUsuarios(idClan, ListReport<User>(r));
        };
    };
    p[&protocol::ActualizarPuntaje] = [](const Values& v) -> Starter {
        return [idUser = v.Number(0), puntaje = v.Number<std::int64_t>(1)](Report r) {
            return WebService::ActualizarPuntaje(idUser, puntaje, ValueReport<std::int32_t>(r));
        };
    };
    p[&protocol::AddUsuarioClan] = [](const Values& v) -> Starter {
        return [idUser = v.Number(0), idClan = v.Number(1)](Report r) {
            return WebService::AnadirUsuarioAClan(idUser, idClan, ValueReport<bool>(r));
        };
    };
    p[&protocol::RemoveUsuarioClan] = [](const Values& v) -> Starter {
        return [idUser = v.Number(0)](Report r) {
            return WebService::EliminarUsuarioDeClan(idUser, ValueReport<bool>(r));
        };
    };
    p[&protocol::Login] = [](const Values& v) -> Starter {
        return [a = v.values](Report r) {
            return WebService::Login(a[0], a[1], a[2], RecordReport<User>(r));
        };
    };
    p[&protocol::Logout] = [](const Values&) -> Starter {
        const std::string token = WebService::SessionToken();
        if (token.empty()) {
            throw BadArguments{std::string(protocol::Logout.call) +
                               " needs --session FILE holding a session"};
        }
        return [token](Report r) {
            WebService::SetSessionToken({});
            return WebService::CerrarSesion(token, ValueReport<bool>(r));
        };
    };
    p[&protocol::GetClan] = [](const Values& v) -> Starter {
        return [idClan = v.Number(0)](Report r) {
            return WebService::ObtenerClan(idClan, RecordReport<Clan>(r));
        };
    };
    p[&protocol::CambiarAdmin] = [](const Values& v) -> Starter {
        return [idClan = v.Number(0), idNuevoUser = v.Number(1)](Report r) {
            return WebService::CambiarAdmin(idClan, idNuevoUser, ValueReport<bool>(r));
        };
    };
    p[&protocol::GetRankingFromClans] = [](const Values&) -> Starter {
        return [](Report r) { return WebService::ObtenerRankingClanes(ListReport<Clan>(r)); };
    };
    p[&protocol::CreateClan] = [](const Values& v) -> Starter {
        return [a = v.values, idPropietario = v.Number(3)](Report r) {
            return WebService::CrearClan(a[0], a[1], a[2], idPropietario,
                                         ValueReport<std::int32_t>(r));
        };
    };
    p[&protocol::CreatePeticion] = [](const Values& v) -> Starter {
        return [idUsuario = v.Number(0), idClan = v.Number(1)](Report r) {
            return WebService::SolicitarUnionAClan(idUsuario, idClan, ValueReport<bool>(r));
        };
    };
    p[&protocol::GetPeticiones] = [](const Values& v) -> Starter {
        return [idClan = v.Number(0)](Report r) {
            return WebService::ObtenerPeticionesClan(idClan, ListReport<Peticion>(r));
        };
    };
    for (bool aceptar : {true, false}) {
        p[aceptar ? &protocol::AceptarPeticion : &protocol::RechazarPeticion] =
            [aceptar](const Values& v) -> Starter {
            return [aceptar, idPeticion = v.Number(0)](Report r) {
                return WebService::ResponderSolicitudUnion(aceptar, idPeticion,
                                                           ValueReport<bool>(r));
            };
        };
    }
    p[&protocol::EliminarClan] = [](const Values& v) -> Starter {
        return [idClan = v.Number(0)](Report r) {
            return WebService::EliminarClan(idClan, ValueReport<bool>(r));
        };
    };
    ENGINE_ASSERT(p.size() == protocol::OPERATIONS.size(),
                  "arbolada-client prepares every operation of protocol::OPERATIONS");
    return p;
}

// What --help says besides an operation's arguments.
const char* Note(const Operation& op) {
    if (&op == &protocol::AddUser) return "(a ParcialUserConFN when it has userfechaN)";
    if (&op == &protocol::Logout) return "(ends the session of --session FILE)";
    return "";
}

// The usage, with every operation of the table under its call's name.
std::string Usage() {
    std::string usage =
        "usage: arbolada-client [--settings FILE] [--set KEY=VALUE]... [--url BASE_URL] "
        "[--ca FILE]\n"
        "                       [--session FILE] OPERATION ARGS...\n"
        "  --session FILE  keep the session a Login gives in FILE and send it with later "
        "operations\n"
        "operations (arguments in order):\n";
    std::vector<std::string> calls;
    std::map<std::string, std::string> lines;
    for (const Operation* op : protocol::OPERATIONS) {
        std::string form = op->call;
        if (*op->arguments) form += std::string(" ") + op->arguments;
        if (*Note(*op)) form += std::string("   ") + Note(*op);
        std::string& line = lines[op->call];
        if (line.empty()) {
            calls.push_back(op->call);
            line = form;
        } else {
            line += " | " + form;
        }
    }
    for (const std::string& call : calls)
        usage += "  " + lines[call] + "\n";
    return usage;
}

// Reads the operation's arguments now, so that a bad command line sends nothing: the table's
// entry with that call whose arguments have the form given (one that starts with the word given
// first, such as --fb, when there is one).
Starter Prepare(const std::string& name, const std::vector<std::string>& args) {
    std::vector<const Operation*> named;
    for (const Operation* op : protocol::OPERATIONS)
        if (name == op->call) named.push_back(op);
    if (named.empty()) throw BadArguments{"unknown operation '" + name + "'"};
    std::vector<const Operation*> led;
    for (const Operation* op : named) {
        const std::vector<std::string> words = Words(op->arguments);
        if (!args.empty() && !words.empty() && !IsValueWord(words[0]) && words[0] == args[0])
            led.push_back(op);
    }
    const std::vector<const Operation*>& candidates = led.empty() ? named : led;
    static const std::map<const Operation*, Preparation> PREPARATIONS = Preparations();
    for (const Operation* op : candidates) {
        if (std::optional<Values> values = Match(*op, args)) return PREPARATIONS.at(op)(*values);
    }
    std::string forms;
    for (const Operation* op : candidates)
        forms += std::string(forms.empty() ? "" : " | ") + name +
                 (*op->arguments ? std::string(" ") + op->arguments : std::string());
    throw BadArguments{"the arguments of " + name + " are: " + forms + "; got " +
                       std::to_string(args.size())};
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
            std::cout << Usage();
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
