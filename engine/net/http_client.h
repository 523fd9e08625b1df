// engine/net/http_client.h — the HTTP(S) client of the runtime, on libcurl's multi interface.
//
// Everything happens on the main thread: Send (on a request) adds its transfer to the client,
// Pump (once per frame) moves every transfer forward without blocking and finishes those that
// ended, calling their OnDone hooks. Several transfers run at once and share connections.
//
// Security: HTTPS peers are always verified (certificate chain and host name) against the
// system's certificate authorities plus, when the settings name one, an extra CA file (the local
// server's self-signed certificate). There is no switch to turn the checks off.
//
// Every transfer ends within the settings' time-out as a network error, so a reply that never
// comes cannot hold a waiting task forever. There are no retries and no redirects. A reply may
// come compressed (gzip, where the server offers it); the body handed on is always decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/result.h"
#include "engine/core/clock.h"
#include "engine/net/http_request.h"

namespace engine {

// Installation settings of the client; the defaults suit the local server.
struct HttpClientSettings {
    // A PEM file of extra certificate authorities trusted besides the system's; empty: none.
    // Only a regular file of at most MAX_CA_FILE_BYTES is used (Configure leaves out anything
    // else, with a warning in the log).
    std::string caFile;
    // Longest time a whole transfer may take, connection included, before it fails.
    double timeoutSeconds = 30.0;
};

// The client is outside work for the runtime: once a transfer starts while a runtime exists,
// the runtime pumps the client at the start of every frame, and its fixed clock waits for the
// transfers in flight before it starts the next frame.
class HttpClient : public OutsideWork {
public:
    // Larger than any bundle of certificate authorities (the system's whole one is about
    // 200 KB).
    static constexpr std::uint64_t MAX_CA_FILE_BYTES = 4 * 1024 * 1024;

    explicit HttpClient(HttpClientSettings settings = {});
    // Transfers still in flight end with a network error (no OnDone is called).
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process's one client, which the frame loop pumps; created on first use.
    static HttpClient& Shared();

    // Replaces the settings; they apply to transfers sent afterwards. When nothing is in flight
    // the connections kept open for reuse are closed too, so no later transfer rides on a
    // connection checked under the old settings.
    void Configure(HttpClientSettings settings);
    const HttpClientSettings& Settings() const { return settings_; }

    // Moves every transfer forward without blocking and finishes those that ended. Call once
    // per frame on the main thread.
    void Pump();
    // Number of transfers sent and not yet finished.
    std::size_t InFlight() const { return inFlight_; }
    // Bytes of the replies of finished transfers since the client was made, as they came over
    // the network (heads, and bodies before they were decoded), for figures. In the browser the
    // decoded bodies' bytes: a page is not told what came over the wire.
    std::uint64_t BytesReceived() const { return bytesReceived_; }
    // Blocks until a transfer's socket is ready or `maxSeconds` have passed; the fast clock uses
    // it to wait in real time for outside work instead of spinning. Pump afterwards.
    void WaitForActivity(double maxSeconds);

    // OutsideWork, called by the runtime: transfers in flight; wait up to `maxWaitSeconds`
    // for activity, then Pump().
    // A page cannot wait for the browser's transfers inside a frame, so in the browser build
    // nothing holds a frame back, unless the page suspends the module while it waits (the
    // browser's test program).
#ifdef __EMSCRIPTEN__
    bool HasWorkInFlight() const override;
#else
    bool HasWorkInFlight() const override {
        return inFlight_ > 0;
    }
#endif
    void Pump(double maxWaitSeconds) override;
    // Every transfer ends by its own time-out; the frame may wait that long and a little more.
    double MaxWaitSeconds() const override {
        return settings_.timeoutSeconds + 5.0;
    }

#ifdef __EMSCRIPTEN__
    // The page's word that the browser's fetch `fetchId` ended: 0 with its reply in place, or
    // how it failed. A transfer that is gone (abandoned) is not touched.
    static void EndFetch(int fetchId, int failure);
    // Room for the header lines of fetch `fetchId`'s reply, or null when it is gone.
    static char* FetchHeaders(int fetchId, int length);
#endif

private:
    friend class HttpRequest;
    void Start(HttpRequest::Transfer& transfer);
    void Abandon(HttpRequest::Transfer& transfer);
    void Finish(HttpRequest::Transfer& transfer, int curlCode);
    // Loads and starts libcurl and makes the multi handle on the first transfer; fails, saying
    // why, when the library cannot be loaded.
    Result<void> EnsureMulti();
    void* TakeHandle();  // a CURL* from the idle ones, or a new one
    void ReturnHandle(void* easy);

    HttpClientSettings settings_;
    void* multi_ = nullptr;  // CURLM*, kept out of this header
    std::size_t inFlight_ = 0;
    std::uint64_t bytesReceived_ = 0;
    // Finished transfers whose OnDone has not run yet; an abandoned one removes itself.
    std::vector<HttpRequest::Transfer*> finished_;
    std::vector<HttpRequest::Transfer*> running_;
    std::vector<void*> idleHandles_;  // CURL*, reset and ready for the next transfer
};

}  // namespace engine
