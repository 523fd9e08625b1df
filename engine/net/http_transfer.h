// engine/net/http_transfer.h — internal: the state a request shares with the client while its
// transfer runs. Only engine/net includes this header.
#pragma once

#include <curl/curl.h>

#include "engine/net/http_request.h"

namespace engine {

struct HttpRequest::Transfer {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::string body;
    std::string headerName;
    std::string headerValue;

    HttpClient* client = nullptr;  // set while in flight
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool sent = false;
    bool done = false;

    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::function<void()> onDone;
};

}  // namespace engine
