// The loopback server of the client tests in the browser's test program: the one server that
// serves the program's page (arbolada-loopback-peer), driven through its /_peer/ calls with the
// browser's synchronous XMLHttpRequest, which leaves the transport under test alone.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/assert.h"
#include "engine/base/url_coding.h"
#include "engine/base/utf8.h"
#include "tests/unit/engine_net/loopback_server.h"

// clang-format off
// The answer of the peer's call `name` (a POST of `body`), in memory the caller frees.
EM_JS(char*, arbolada_peer_call, (const char* name, const char* body), {
    var request = new XMLHttpRequest();
    request.open("POST", "/_peer/" + UTF8ToString(name), false);
    request.send(UTF8ToString(body));
    var text = request.status === 200 ? request.responseText
                                      : JSON.stringify({ error: "HTTP " + request.status });
    return allocateUTF8(text);
});

EM_JS(char*, arbolada_page_origin, (), {
    var text = location.origin + "/";
    return allocateUTF8(text);
});
// clang-format on

namespace testing_support {
namespace {

using nlohmann::json;

json Call(const std::string& name, const json& body = json::object()) {
    char* text = arbolada_peer_call(name.c_str(), body.dump().c_str());
    json answer = json::parse(text);
    std::free(text);
    ENGINE_ASSERT(!answer.contains("error"), "the peer refused " + name + ": " + answer.dump());
    return answer;
}

std::string Origin() {
    char* text = arbolada_page_origin();
    std::string origin = text;
    std::free(text);
    return origin;
}

json ReplyJson(const CannedReply& reply) {
    json headers = json::array();
    for (const auto& [name, value] : reply.headers)
        headers.push_back({name, value});
    // The calls are JSON text, which holds UTF-8 only: other bytes (a gzipped body) travel
    // percent-escaped.
    json out = {
        {"status", reply.status}, {"delay", reply.delaySeconds}, {"headers", std::move(headers)}};
    if (engine::Utf8::IsValid(reply.body)) {
        out["body"] = reply.body;
    } else {
        out["escapedBody"] = engine::EscapeUrlPathSegment(reply.body);
    }
    return out;
}

bool serverAlive = false;

}  // namespace

LoopbackServer::LoopbackServer(Scheme scheme) {
    ENGINE_ASSERT(scheme == Scheme::Http, "the browser's test program has no HTTPS server");
    ENGINE_ASSERT(!serverAlive, "the browser's test program has one loopback server at a time");
    serverAlive = true;
    const std::string origin = Origin();
    port_ = std::atoi(origin.substr(origin.rfind(':') + 1).c_str());
    Call("reset");
}

LoopbackServer::~LoopbackServer() {
    // Wakes the replies still held back, as stopping a server does.
    Call("reset");
    serverAlive = false;
}

std::string LoopbackServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void LoopbackServer::ReplyToAll(CannedReply reply) {
    Call("reply", ReplyJson(reply));
}

void LoopbackServer::ReplyTo(const std::string& path, CannedReply reply) {
    json call = ReplyJson(reply);
    call["path"] = path;
    Call("reply", call);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
    std::vector<RecordedRequest> requests;
    const json state = Call("state");
    for (const json& seen : state.at("requests")) {
        RecordedRequest request{seen.at("method").get<std::string>(),
                                seen.at("path").get<std::string>(),
                                seen.at("body").get<std::string>(),
                                {}};
        for (const json& header : seen.at("headers"))
            request.headers.emplace(header.at(0).get<std::string>(),
                                    header.at(1).get<std::string>());
        requests.push_back(std::move(request));
    }
    return requests;
}

int LoopbackServer::MaxConcurrent() const {
    return Call("state").at("maxConcurrent").get<int>();
}

int UnusedLoopbackPort() {
    return Call("unused-port").at("port").get<int>();
}

}  // namespace testing_support
