// The request side of WebService: installation and requests.
#include "game/service/client/web_service.h"

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/net/http_client.h"
#include "engine/settings/settings.h"
#include "engine/storage/storage.h"

namespace game {
namespace {

std::string& BaseUrl() {
    static std::string url = engine::Settings().Get("service.url");
    return url;
}

struct SessionState {
    std::string token;
    std::filesystem::path file;
    std::function<void()> onRefused;
    // The service at URL() has answered with the session header (a session, or the empty
    // header of a service that gives them): it is one that knows sessions.
    bool givesSessions = false;
};
SessionState& Session() {
    static SessionState state;
    return state;
}

}  // namespace

void WebService::Configure(const engine::Settings& settings) {
    BaseUrl() = settings.Get("service.url");
    std::function<void()> onRefused = std::move(Session().onRefused);
    Session() = SessionState{};
    Session().onRefused = std::move(onRefused);
    engine::HttpClient::Shared().Configure(engine::HttpClientSettings{
        .caFile = settings.Get("service.ca"),
        .timeoutSeconds = settings.GetSeconds("service.timeout"),
    });
}

const std::string& WebService::URL() {
    return BaseUrl();
}

engine::Result<void> WebService::UseSessionFile(std::filesystem::path file) {
    SessionState& session = Session();
    session.file = std::move(file);
    session.token.clear();
    // Only a regular file of a session's size: a FIFO or a device there must neither hold the
    // start nor fill the memory.
    engine::FileTrouble trouble = engine::FileTrouble::NONE;
    engine::Result<std::string> text =
        engine::Storage::ReadAll(session.file, MAX_SESSION_FILE_BYTES, &trouble);
    if (trouble == engine::FileTrouble::MISSING) return {};
    if (!text) return text.AsError();
    auto stored = nlohmann::json::parse(text.value, nullptr, false);
    if (!stored.is_object() || !stored.contains("token") || !stored["token"].is_string()) {
        return engine::Failure("the session file " + session.file.string() + " is unreadable");
    }
    // A session is worth something only to the service that gave it: one kept for another
    // address (the game pointed elsewhere since) is never sent there, and goes.
    if (!stored.contains("service") || stored["service"] != URL()) {
        engine::Log::Info("The service session kept for another service address was dropped");
        SetSessionToken({}, Forget::FILE_TOO);
        return {};
    }
    session.token = stored["token"].get<std::string>();
    session.givesSessions = !session.token.empty();
    return {};
}

void WebService::ResumeSessionIn(const std::filesystem::path& dataDir) {
    if (auto used = UseSessionFile(dataDir / SESSION_FILE); !used)
        engine::Log::Warning("The service session was dropped: " + used.error);
}

const std::string& WebService::SessionToken() {
    return Session().token;
}

void WebService::SetSessionToken(std::string token) {
    SetSessionToken(std::move(token), Forget::WHEN_CHANGED);
}

void WebService::SetSessionToken(std::string token, Forget forget) {
    SessionState& session = Session();
    if (session.token == token && forget == Forget::WHEN_CHANGED) return;
    session.token = std::move(token);
    if (!session.token.empty()) session.givesSessions = true;
    if (session.file.empty()) return;
    if (session.token.empty()) {
        // Through the storage layer: in a page the removal must reach the browser's storage
        // too, or the forgotten token would come back with the next start.
        engine::Result<void> removed = engine::Storage::Remove(session.file);
        if (!removed)
            engine::Log::Warning("the ended service session was not removed: " + removed.error);
        return;
    }
    const std::string text = nlohmann::json{{"service", URL()}, {"token", session.token}}.dump();
    engine::Result<void> written =
        engine::Storage::ReplaceAtomically(session.file, text, engine::Storage::Access::OWNER_ONLY);
    if (!written) engine::Log::Warning("the service session was not kept: " + written.error);
}

bool WebService::GivesSessions() {
    return Session().givesSessions;
}

void WebService::NoteGivesSessions() {
    Session().givesSessions = true;
}

void WebService::OnSessionRefused(std::function<void()> handler) {
    Session().onRefused = std::move(handler);
}

void WebService::SessionRefused() {
    SetSessionToken({});
    if (Session().onRefused) {
        // A copy: the handler may replace itself.
        std::function<void()> handler = Session().onRefused;
        handler();
    }
}

bool WebService::IsSessionRefusal(const std::optional<std::string>& error) {
    return error && (*error == SESSION_REFUSED || *error == SESSION_INVALID);
}

engine::HttpRequest WebService::CreatePostRequest(std::string url, std::string paramJson) {
    return engine::HttpRequest::Post(std::move(url), std::move(paramJson), "Content-Type",
                                     "application/json");
}

}  // namespace game
