// The request side of WebService: installation and requests.
#include "game/service/web_service.h"

#include "engine/app/settings.h"
#include "engine/net/http_client.h"

namespace game {
namespace {

// Filled on the first call from a default-constructed Settings, so there is a value even before
// Configure, which then overwrites it.
std::string& BaseUrl() {
    static std::string url = engine::Settings().Get("service.url");
    return url;
}

}  // namespace

void WebService::Configure(const engine::Settings& settings) {
    BaseUrl() = settings.Get("service.url");
    engine::HttpClient::Shared().Configure(engine::HttpClientSettings{
        .caFile = settings.Get("service.ca"),
        .timeoutSeconds = settings.GetSeconds("service.timeout"),
    });
}

// Returns a reference to the shared text, so a later Configure shows through it; requests already
// built keep the URL they were composed with.
const std::string& WebService::URL() {
    return BaseUrl();
}

engine::HttpRequest WebService::CreatePostRequest(std::string url, std::string paramJson) {
    return engine::HttpRequest::Post(std::move(url), std::move(paramJson), "Content-Type",
                                     "application/json");
}

}  // namespace game
