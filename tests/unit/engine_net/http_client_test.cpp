// The HTTP client against real servers on loopback: what goes on the wire, what comes back,
// and how transfers end when the peer is missing, slow, untrusted or no longer wanted.
#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "engine/base/url_coding.h"
#include "tests/unit/engine_net/loopback_server.h"

namespace {

using engine::HttpClient;
using engine::HttpClientSettings;
using engine::HttpRequest;
using testing_support::CannedReply;
using testing_support::LoopbackServer;
using testing_support::Scheme;

// Pumps as the frame loop does until every request has ended (or a generous safety limit).
void PumpUntilDone(HttpClient& client, const std::vector<HttpRequest*>& requests) {
    // The steady clock cannot be set back or forward while the test runs, so the 20 seconds hold
    // even if the system time changes.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto allDone = [&] {
        for (const HttpRequest* request : requests) {
            if (!request->IsDone()) return false;
        }
        return true;
    };
    // The limit is checked only between rounds, so it ends the loop but does not cancel a transfer
    // that is still running.
    while (!allDone() && std::chrono::steady_clock::now() < limit) {
        client.WaitForActivity(0.05);
        client.Pump();
    }
    // ASSERT_TRUE returns from this helper alone, so after a transfer that did not end the calling
    // test still goes on to its own checks.
    ASSERT_TRUE(allDone()) << "a transfer did not end";
}

TEST(HttpClient, SendsGetAndPostAsGivenAndReadsEveryStatus) {
    LoopbackServer server;
    server.ReplyTo("/ok", {200, R"({"a":1})"});
    server.ReplyTo("/created", {201, "made"});
    server.ReplyTo("/broken", {500, "Internal failure ñ"});
    HttpClient client;

    HttpRequest get = HttpRequest::Get(server.BaseUrl() + "ok");
    // Escaped quotes and non-ASCII letters are in the body so that re-encoding or re-escaping on
    // the way would show in the comparison below.
    HttpRequest post =
        HttpRequest::Post(server.BaseUrl() + "created", R"({"nombre":"Ñandú \"x\""})",
                          "Content-Type", "application/json");
    HttpRequest failed = HttpRequest::Get(server.BaseUrl() + "broken");
    // All three are sent before the first Pump, so they run together and may reach the server in
    // any order.
    for (HttpRequest* request : {&get, &post, &failed})
        request->Send(client);
    PumpUntilDone(client, {&get, &post, &failed});

    EXPECT_EQ(get.Status(), 200);
    EXPECT_EQ(get.Body(), R"({"a":1})");
    EXPECT_FALSE(get.Error());
    EXPECT_EQ(post.Status(), 201);
    EXPECT_EQ(post.Body(), "made");
    EXPECT_FALSE(post.Error());
    EXPECT_EQ(failed.Status(), 500);
    EXPECT_EQ(failed.Body(), "Internal failure ñ");
    EXPECT_FALSE(failed.Error()) << "a reply of any status is not a network error";

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Requests are told apart by path because their arrival order is not fixed; "/ok" and
    // "/broken" both take the GET branch.
    for (const auto& request : requests) {
        if (request.path == "/created") {
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.body, R"({"nombre":"Ñandú \"x\""})");
            EXPECT_EQ(request.Header("Content-Type"), "application/json");
            // Exactly one header means that the caller's type did not go out beside a default one.
            EXPECT_EQ(request.HeaderCount("Content-Type"), 1u);
            // A client that sends "Expect: 100-continue" may hold back the body until the server
            // answers, which would delay a POST.
            EXPECT_EQ(request.HeaderCount("Expect"), 0u);
        } else {
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(request.body, "");
            EXPECT_EQ(request.HeaderCount("Content-Type"), 0u);
        }
    }
}

TEST(HttpClient, LargePostBodyArrivesWhole) {
    LoopbackServer server;
    HttpClient client;
    // 200000 bytes do not fit in one TCP segment, so the body has to be sent and put together
    // again in several pieces.
    const std::string body(200000, 'x');
    HttpRequest post =
        HttpRequest::Post(server.BaseUrl() + "big", body, "Content-Type", "application/json");
    post.Send(client);
    PumpUntilDone(client, {&post});
    // This must be an ASSERT, because the next line indexes the first request and would read past
    // the end of an empty list.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, body);
    EXPECT_EQ(post.Status(), 200);
}

TEST(HttpClient, RunsSeveralTransfersAtOnce) {
    LoopbackServer server;
    // Holding each reply for 0.3 s makes the transfers overlap at the server; served one by one,
    // four would take at least 1.2 s.
    server.ReplyToAll({200, "slow", 0.3});
    HttpClient client;
    std::vector<HttpRequest> requests;
    for (int i = 0; i < 4; ++i)
        requests.push_back(HttpRequest::Get(server.BaseUrl() + "r"));
    std::vector<HttpRequest*> pointers;
    // Pointers are taken and requests sent only after the vector is full, since push_back may move
    // the elements to new storage.
    for (HttpRequest& request : requests) {
        request.Send(client);
        pointers.push_back(&request);
    }
    // No Pump has run yet, so a request has to count as in flight from Send on.
    EXPECT_EQ(client.InFlight(), 4u);
    PumpUntilDone(client, pointers);
    EXPECT_EQ(client.InFlight(), 0u);
    // Two at once already proves overlap; asking for all four would make the test depend on how
    // threads are scheduled.
    EXPECT_GE(server.MaxConcurrent(), 2) << "the transfers were served one after another";
    for (const HttpRequest& request : requests)
        EXPECT_EQ(request.Body(), "slow");
}

TEST(HttpClient, OnDoneRunsOnceOnAPumpAndMaySendMore) {
    LoopbackServer server;
    HttpClient client;
    HttpRequest first = HttpRequest::Get(server.BaseUrl() + "first");
    HttpRequest second = HttpRequest::Get(server.BaseUrl() + "second");
    int calls = 0;
    // The hook sends the second request from inside the Pump that ended the first, so the client
    // has to accept a new transfer at that point.
    first.OnDone([&] {
        ++calls;
        second.Send(client);
    });
    first.Send(client);
    PumpUntilDone(client, {&first, &second});
    // One more Pump gives a hook that wrongly stayed registered the chance to run again before the
    // calls are counted.
    client.Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second.Status(), 200);
}

TEST(HttpClient, RefusedConnectionIsANetworkError) {
    HttpClient client;
    // The port was just bound and released without anyone listening on it, so the connection is
    // refused instead of being left to time out.
    HttpRequest request = HttpRequest::Get(
        "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/x");
    request.Send(client);
    PumpUntilDone(client, {&request});
    ASSERT_TRUE(request.Error());
    EXPECT_NE(request.Error()->find("Failed to connect"), std::string::npos) << *request.Error();
    EXPECT_EQ(request.Status(), 0);
    EXPECT_EQ(request.Body(), "");
}

TEST(HttpClient, SlowReplyEndsAtTheTimeOut) {
    LoopbackServer server;
    // The reply is held far beyond the 0.3 s time-out, yet the test does not last 5 s: the
    // server's destructor wakes the waiting handler.
    server.ReplyToAll({200, "too late", 5.0});
    HttpClient client(HttpClientSettings{.caFile = "", .timeoutSeconds = 0.3});
    HttpRequest request = HttpRequest::Get(server.BaseUrl() + "slow");
    request.Send(client);
    PumpUntilDone(client, {&request});
    ASSERT_TRUE(request.Error());
    EXPECT_NE(request.Error()->find("timed out"), std::string::npos) << *request.Error();
    EXPECT_EQ(request.Status(), 0);
    EXPECT_EQ(request.Body(), "");
}

TEST(HttpClient, AHugeTimeOutNeverEndsARequestEarly) {
    // Each of these overflowed the conversion to milliseconds and ended requests after 1 ms.
    LoopbackServer server;
    // The delay of 100 ms is well above 1 ms, so a request that is cut short ends before its reply
    // and is noticed.
    server.ReplyToAll({200, "in time", 0.1});
    // In milliseconds 9.3e15 s is 9.3e18, just above the largest signed 64-bit value of about
    // 9.22e18; 1e300 is far beyond it, and infinity has no integer value at all.
    for (double timeout : {1e300, 9.3e15, std::numeric_limits<double>::infinity()}) {
        HttpClient client(HttpClientSettings{.caFile = "", .timeoutSeconds = timeout});
        HttpRequest request = HttpRequest::Get(server.BaseUrl() + "slow");
        request.Send(client);
        PumpUntilDone(client, {&request});
        // The message is built only when the check fails, so Error() is dereferenced only when it
        // holds a text.
        EXPECT_FALSE(request.Error()) << timeout << ": " << *request.Error();
        EXPECT_EQ(request.Body(), "in time") << timeout;
    }
}

TEST(HttpClient, AbandonedRequestLeavesTheClientAndNeverCallsBack) {
    LoopbackServer server;
    server.ReplyToAll({200, "late", 0.2});
    HttpClient client;
    bool called = false;
    {
        HttpRequest request = HttpRequest::Get(server.BaseUrl() + "gone");
        request.OnDone([&] { called = true; });
        request.Send(client);
        // One Pump sets the transfer going, while the reply is held for 0.2 s, so the request is
        // destroyed in mid-transfer at the end of this block.
        client.Pump();
        EXPECT_EQ(client.InFlight(), 1u);
    }
    EXPECT_EQ(client.InFlight(), 0u);
    EXPECT_FALSE(called);

    // Two requests whose hooks each destroy the other: whichever ends first (both usually end
    // in the same Pump, the other then finished but its hook not yet run) drops the other, and
    // exactly one hook runs. They end after the abandoned request's reply was sent, which
    // must not reach its hook either.
    server.ReplyToAll({200, "now", 0.3});
    // Each request is held by a unique_ptr so that the other's hook can destroy it early by
    // resetting the pointer.
    auto first = std::make_unique<HttpRequest>(HttpRequest::Get(server.BaseUrl() + "a"));
    auto second = std::make_unique<HttpRequest>(HttpRequest::Get(server.BaseUrl() + "b"));
    int hooks = 0;
    first->OnDone([&] {
        ++hooks;
        second.reset();
    });
    second->OnDone([&] {
        ++hooks;
        first.reset();
    });
    first->Send(client);
    second->Send(client);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // PumpUntilDone would keep a raw pointer to the request that gets destroyed, so this loop
    // watches the client's count instead.
    while (client.InFlight() > 0) {
        client.WaitForActivity(0.05);
        client.Pump();
    }
    client.Pump();
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(client.InFlight(), 0u);
    EXPECT_FALSE(called);
}

TEST(HttpClient, HttpsTrustsTheConfiguredCaAndRefusesAnUnknownOne) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "in the browser, TLS and trust are the browser's";
#endif
    // The server makes its own new certificate, which the system's trust store therefore cannot
    // contain.
    LoopbackServer server(Scheme::Https);
    server.ReplyToAll({200, "secure"});

    HttpClient trusting(HttpClientSettings{.caFile = server.CaFile(), .timeoutSeconds = 10});
    HttpRequest good = HttpRequest::Get(server.BaseUrl() + "s");
    good.Send(trusting);
    PumpUntilDone(trusting, {&good});
    EXPECT_FALSE(good.Error()) << *good.Error();
    EXPECT_EQ(good.Body(), "secure");

    HttpClient systemOnly;
    HttpRequest refused = HttpRequest::Get(server.BaseUrl() + "s");
    refused.Send(systemOnly);
    PumpUntilDone(systemOnly, {&refused});
    // The text is read two lines down, so the test has to stop here if there is no error.
    ASSERT_TRUE(refused.Error());
    EXPECT_NE(refused.Error()->find("certificate"), std::string::npos) << *refused.Error();
    // The one recorded request is the trusted client's; the refused client must give up during the
    // handshake, before it sends its path or headers.
    EXPECT_EQ(server.Requests().size(), 1u) << "no request may reach an unverified peer";
}

TEST(HttpClient, HttpsChecksTheHostNameToo) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "in the browser, TLS and trust are the browser's";
#endif
    LoopbackServer server(Scheme::Https);
    HttpClient client(HttpClientSettings{.caFile = server.CaFile(), .timeoutSeconds = 10});
    // The certificate names localhost and 127.0.0.1, not 127.0.0.2.
    HttpRequest request =
        HttpRequest::Get("https://127.0.0.2:" + std::to_string(server.Port()) + "/s");
    request.Send(client);
    PumpUntilDone(client, {&request});
    EXPECT_TRUE(request.Error());
}

TEST(HttpClient, OnlyWebSchemesAreFetched) {
    HttpClient client;
    // This file exists on many Linux systems, so a client that followed the scheme would come back
    // with a body and no error.
    HttpRequest request = HttpRequest::Get("file:///etc/hostname");
    request.Send(client);
    PumpUntilDone(client, {&request});
    EXPECT_TRUE(request.Error());
    EXPECT_EQ(request.Body(), "");
}

TEST(EscapeUrlPathSegment, KeepsUnreservedAndEncodesTheRest) {
    // Escaping works on UTF-8 bytes, so "ñ" becomes two escapes, C3 and B1. A dot is kept inside a
    // longer segment, but "." and ".." alone are encoded, since in a path they mean the current
    // and the parent folder.
    const std::pair<std::string, std::string> cases[] = {
        {"1234567890", "1234567890"},
        {"a-b_c.d~e", "a-b_c.d~e"},
        {"a/b?c#d e", "a%2Fb%3Fc%23d%20e"},
        {"ñ", "%C3%B1"},
        {"%", "%25"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(engine::EscapeUrlPathSegment(text), escaped) << text;
    }
}

}  // namespace
