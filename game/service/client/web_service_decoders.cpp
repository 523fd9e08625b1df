// The reply side of WebService: cleaning a reply and the decoders that turn it into the
// callback's (result, error text).
#include <cctype>
#include <charconv>

#include "engine/base/log.h"
#include "game/service/client/web_service.h"
#include "game/service/json_helper.h"
#include "game/texts/textos.h"

namespace game {
namespace {

using Json = JsonHelper::Json;

// Replies come from outside: anything malformed is simply "not JSON" here.
Json Parse(std::string_view text) {
    engine::Result<Json> parsed = JsonHelper::Parse(text);
    return parsed.Ok() ? std::move(parsed.value) : Json();
}

std::string ResultKey(std::string_view mainName) {
    return std::string(mainName) + std::string(WebService::RESPONSE_ADDED);
}

// A reply's body as the log gets it: at most this many bytes (a proxy's page can be long).
constexpr std::size_t LOGGED_BODY = 500;

// The transport check every decoder starts with: the error text of a failed request, absent
// when a reply of status 200 arrived. A request that got no reply at all (refused, time-out,
// certificate not trusted) gives the player our own Spanish text; the network library's text,
// in English and with host and port, goes to the log for whoever looks into it. A reply of
// another status is the service's own refusal when its body is our {"mensaje":"…"} (the rate
// limit, a body too large): the player reads that message; any other body (a proxy's error
// page) gives our Spanish text, and the body goes to the log.
std::optional<std::string> TransportFailure(const engine::HttpResponse& www) {
    if (www.error) {
        engine::Log::Warning("El servicio no respondió: " + *www.error);
        return Textos::Feedback_Error;
    }
    if (www.status == WebService::STATUS_OK) return std::nullopt;
    std::string logged = www.body.substr(0, LOGGED_BODY);
    if (www.body.size() > LOGGED_BODY) logged += "…";
    engine::Log::Warning("El servicio respondió con el estado " + std::to_string(www.status) +
                         ": " + logged);
    const Json parsed = Parse(www.body);
    if (parsed.is_object()) {
        const auto found = parsed.find(WebService::KEY_ERROR);
        if (found != parsed.end() && found->is_string() && !found->get<std::string>().empty())
            return found->get<std::string>();
    }
    return Textos::Feedback_Error;
}

// What the message check found in the cleaned text.
struct Message {
    bool present = false;             // the text is an object with a "mensaje" member
    std::optional<std::string> text;  // its value, when that is a string
};

Message FindMessage(const std::optional<std::string>& cleaned) {
    if (!cleaned) return {};
    const Json parsed = Parse(*cleaned);
    if (!parsed.is_object()) return {};
    const auto found = parsed.find(WebService::KEY_ERROR);
    if (found == parsed.end()) return {};
    if (found->is_string()) return {true, found->get<std::string>()};
    return {true, std::nullopt};
}

// A message that is not a text still means the service refused; it must not read as success.
std::string MessageOrFeedbackError(const Message& message) {
    return message.text ? *message.text : Textos::Feedback_Error;
}

// The decimal text of a 32-bit signed integer, with optional sign and surrounding blanks.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template <typename Record>
void DecodeRecord(const engine::HttpResponse& www, std::string_view mainName,
                  const ServiceCallback<std::optional<Record>>& callback) {
    if (auto failure = TransportFailure(www)) return callback(std::nullopt, std::move(failure));
    const std::optional<std::string> cleaned =
        WebService::ObtenerRespuestaLimpia(www.body, ResultKey(mainName));
    const Message message = FindMessage(cleaned);
    if (message.present) return callback(std::nullopt, MessageOrFeedbackError(message));
    // An empty answer or one that is not this record's object holds no record: a failure.
    if (!cleaned || cleaned->empty()) return callback(std::nullopt, Textos::Feedback_Error);
    engine::Result<Record> record = JsonHelper::RecordFromJson<Record>(*cleaned);
    if (!record.Ok()) return callback(std::nullopt, Textos::Feedback_Error);
    callback(std::move(record.value), std::nullopt);
}

template <typename Record>
void DecodeList(const engine::HttpResponse& www, std::string_view mainName,
                const ServiceCallback<std::optional<std::vector<Record>>>& callback) {
    if (auto failure = TransportFailure(www)) return callback(std::nullopt, std::move(failure));
    const std::optional<std::string> cleaned =
        WebService::ObtenerRespuestaLimpia(www.body, ResultKey(mainName));
    const Message message = FindMessage(cleaned);
    if (message.present) return callback(std::nullopt, MessageOrFeedbackError(message));
    if (!cleaned || cleaned->empty()) return callback(std::vector<Record>{}, std::nullopt);
    engine::Result<std::vector<Record>> list = JsonHelper::FromJson<Record>(mainName, *cleaned);
    if (!list.Ok()) return callback(std::nullopt, Textos::Feedback_Error);
    callback(std::move(list.value), std::nullopt);
}

}  // namespace

std::optional<std::string> WebService::ObtenerRespuestaLimpia(const std::string& rawResp,
                                                              std::string_view mainName) {
    const Json parsed = Parse(rawResp);
    if (parsed.is_object()) {
        const auto found = parsed.find(mainName);
        if (found != parsed.end()) {
            if (found->is_string()) return found->get<std::string>();
            return std::nullopt;
        }
    }
    return rawResp;
}

void WebService::DevolverUsuario(const engine::HttpResponse& www, std::string_view mainName,
                                 const UsuarioCallback& callback) {
    DecodeRecord<User>(www, mainName, callback);
}

void WebService::DevolverClan(const engine::HttpResponse& www, std::string_view mainName,
                              const ClanCallback& callback) {
    DecodeRecord<Clan>(www, mainName, callback);
}

void WebService::DevolverUsuarios(const engine::HttpResponse& www, std::string_view mainName,
                                  const UsuariosCallback& callback) {
    DecodeList<User>(www, mainName, callback);
}

void WebService::DevolverClanes(const engine::HttpResponse& www, std::string_view mainName,
                                const ClanesCallback& callback) {
    DecodeList<Clan>(www, mainName, callback);
}

void WebService::DevolverPeticiones(const engine::HttpResponse& www, std::string_view mainName,
                                    const PeticionesCallback& callback) {
    DecodeList<Peticion>(www, mainName, callback);
}

void WebService::DevolverEntero(const engine::HttpResponse& www, std::string_view mainName,
                                const EnteroCallback& callback) {
    if (auto failure = TransportFailure(www)) return callback(-1, std::move(failure));
    if (www.body.empty()) return callback(-1, Textos::Feedback_Error);
    const Message message = FindMessage(ObtenerRespuestaLimpia(www.body, ResultKey(mainName)));
    if (!message.present) return callback(-1, Textos::Feedback_Error);
    // The number has to arrive as a text; a JSON number under "mensaje" is not accepted.
    if (message.text) {
        if (const auto number = ParseInt32(*message.text)) return callback(*number, std::nullopt);
    }
    callback(-1, MessageOrFeedbackError(message));
}

void WebService::DevolverConfirmacion(const engine::HttpResponse& www, std::string_view mainName,
                                      const ConfirmacionCallback& callback) {
    static constexpr std::string_view CONFIRMATIONS[] = {
        "Se guardo corectamente",
        " satisfactoriamente",
        " correctamente",
    };
    if (auto failure = TransportFailure(www)) return callback(false, std::move(failure));
    const std::optional<std::string> cleaned =
        ObtenerRespuestaLimpia(www.body, ResultKey(mainName));
    if (!cleaned || cleaned->empty()) return callback(true, Textos::Feedback_Error);
    const Message message = FindMessage(cleaned);
    if (message.present) {
        // Only a text can hold a confirmation phrase; null, numbers and objects are refusals.
        if (message.text) {
            for (const std::string_view phrase : CONFIRMATIONS) {
                if (message.text->find(phrase) != std::string::npos) {
                    return callback(true, std::nullopt);
                }
            }
        }
        return callback(false, MessageOrFeedbackError(message));
    }
    if (cleaned->find("Validation failed") != std::string::npos) {
        return callback(false, Textos::Feedback_Error);
    }
    callback(true, std::nullopt);
}

}  // namespace game
