#include "server/api/social_check.h"

#include <curl/curl.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "server/store/arbolada_store.h"

namespace server {

namespace {

// Past this many kept answers the expired ones go, and all of them when none has expired: the
// cache stays small whatever a flood of tokens brings.
constexpr size_t CACHE_LIMIT = 10000;

// A return below size * count makes libcurl fail the transfer: with 65,000 bytes held, 1,000 more
// are refused.
size_t Collect(char* data, size_t size, size_t count, void* out) {
    auto& body = *static_cast<std::string*>(out);
    // A Graph answer to either call is tiny; anything far larger is not one.
    if (body.size() + size * count > 64 * 1024) return 0;
    body.append(data, size * count);
    return size * count;
}

using Clock = std::chrono::steady_clock;

// One GET of URL with "Authorization: Bearer BEARER", by DEADLINE; the answer's JSON when it
// came with status 200, else null.
nlohmann::json GraphGet(const std::string& url, const std::string& bearer,
                        Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return nullptr;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return nullptr;
    const std::string authorization = "Authorization: Bearer " + bearer;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, authorization.c_str()), curl_slist_free_all);
    if (!headers) return nullptr;
    std::string body;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy.get()) != CURLE_OK) return nullptr;
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return nullptr;
    return nlohmann::json::parse(body, nullptr, false);
}

std::string TextMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return "";
    return object[key].get<std::string>();
}

}  // namespace

SocialCheck::SocialCheck(SocialCheckSettings settings) : settings_(std::move(settings)) {}

std::string SocialCheck::VouchedId(const std::string& token) {
    if (token.empty() || settings_.graphUrl.empty() || settings_.appToken.empty()) return "";
    // The key is the token's hash (the same SHA-256 the sessions are kept by): the cache holds
    // no token.
    const std::string key = SessionTokenHash(token);
    const auto now = Clock::now();
    if (settings_.cacheFor.count() > 0) {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(key); it != cache_.end()) {
            if (now < it->second.until) return it->second.facebookId;
            cache_.erase(it);
        }
    }
    std::string id = AskNetwork(token);
    if (!id.empty() && settings_.cacheFor.count() > 0) {
        std::lock_guard lock(mutex_);
        if (cache_.size() >= CACHE_LIMIT) {
            std::erase_if(cache_, [&](const auto& entry) { return entry.second.until <= now; });
            if (cache_.size() >= CACHE_LIMIT) cache_.clear();
        }
        cache_[key] = Answer{id, Clock::now() + settings_.cacheFor};
    }
    return id;
}

std::string SocialCheck::AskNetwork(const std::string& token) const {
    const Clock::time_point deadline = Clock::now() + settings_.timeout;
    const nlohmann::json me = GraphGet(settings_.graphUrl + "me?fields=id", token, deadline);
    const std::string id = TextMember(me, "id");
    if (id.empty()) return "";
    // Whose app the token was issued to, in the app's own name. The call takes the token it
    // inspects as its input_token parameter; the app's token goes in the header.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> escaper(curl_easy_init(),
                                                                curl_easy_cleanup);
    if (!escaper) return "";
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(escaper.get(), token.data(), static_cast<int>(token.size())), curl_free);
    if (!escaped) return "";
    const nlohmann::json debug =
        GraphGet(settings_.graphUrl + "debug_token?input_token=" + escaped.get(),
                 settings_.appToken, deadline);
    const nlohmann::json data =
        debug.is_object() && debug.contains("data") ? debug["data"] : nlohmann::json();
    const bool valid = data.is_object() && data.contains("is_valid") &&
                       data["is_valid"].is_boolean() && data["is_valid"].get<bool>();
    if (!valid || TextMember(data, "app_id") != settings_.appId ||
        TextMember(data, "user_id") != id) {
        return "";
    }
    return id;
}

}  // namespace server
