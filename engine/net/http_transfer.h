// engine/net/http_transfer.h — internal: the state a request shares with the client while its
// transfer runs. Only engine/net includes this header.
#pragma once

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

#include "engine/net/http_request.h"

namespace engine {

struct HttpRequest::Transfer {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::string body;
    std::string headerName;
    std::string headerValue;
    std::vector<std::pair<std::string, std::string>> extraHeaders;

    HttpClient* client = nullptr;  // set while in flight
#ifndef __EMSCRIPTEN__
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
#else
    int fetchId = 0;         // the page's name for the browser's fetch
    std::string headerText;  // the reply's header lines as the page wrote them
#endif
    bool sent = false;
    bool done = false;

    HttpResponse response;
#ifndef __EMSCRIPTEN__
    char errorBuffer[CURL_ERROR_SIZE] = {};
#endif
    std::function<void()> onDone;
};

}  // namespace engine
