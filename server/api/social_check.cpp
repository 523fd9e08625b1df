/*
 * Turns an access token into the person's id with one blocking GET to the Graph endpoint.
 * CheckedSocialId sets up the transfer, libcurl hands the reply piece by piece to Collect, and the
 * id comes back only after the transfer, the 200 status and the JSON's shape have passed in that
 * order; a failed check gives an empty text.
 */
#include "server/api/social_check.h"

#include <curl/curl.h>

#include <memory>
#include <nlohmann/json.hpp>

namespace server {

namespace {

// A return below size * count makes libcurl fail the transfer: with 65,000 bytes held, 1,000 more
// are refused.
size_t Collect(char* data, size_t size, size_t count, void* out) {
    auto& body = *static_cast<std::string*>(out);
    // A Graph answer to "me?fields=id" is tiny; anything far larger is not one.
    if (body.size() + size * count > 64 * 1024) return 0;
    body.append(data, size * count);
    return size * count;
}

}  // namespace

std::string CheckedSocialId(const std::string& graphUrl, const std::string& token,
                            std::chrono::milliseconds timeout) {
    if (token.empty() || graphUrl.empty()) return "";
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return "";
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(easy.get(), token.data(), static_cast<int>(token.size())), curl_free);
    if (!escaped) return "";
    const std::string url = graphUrl + "me?fields=id&access_token=" + escaped.get();
    std::string body;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy.get()) != CURLE_OK) return "";
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return "";
    // The false turns off exceptions: broken JSON gives a discarded value, which is_object
    // refuses.
    const auto answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object() || !answer.contains("id") || !answer["id"].is_string()) return "";
    return answer["id"].get<std::string>();
}

}  // namespace server
