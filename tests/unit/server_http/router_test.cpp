// The router's matching and the checks on path segments and texts from outside.

#include <gtest/gtest.h>

#include "server/http/router.h"

namespace server {
namespace {

TEST(Router, MatchesExactAndParameterRoutesByMethod) {
    Router router;
    router.Add("GET", "/svc/all", [](const HttpRequest&) { return HttpResponse{200, "all"}; });
    router.AddWithParam("GET", "/svc/one", [](const HttpRequest& r) {
        return HttpResponse{200, r.param};
    });
    router.Add("POST", "/svc/login", [](const HttpRequest&) { return HttpResponse{}; });

    Router::Match one = router.Find("GET", "/svc/one/fb%20id%C3%B1");
    ASSERT_NE(one.handler, nullptr);
    EXPECT_EQ(one.param, "fb id\xC3\xB1");
    EXPECT_EQ(one.routeName, "/svc/one/{param}");  // the log never sees the value

    EXPECT_NE(router.Find("GET", "/svc/all").handler, nullptr);
    EXPECT_EQ(router.Find("GET", "/svc/all/x").handler, nullptr);
    EXPECT_EQ(router.Find("GET", "/svc/one").handler, nullptr);  // the segment is missing
    Router::Match empty = router.Find("GET", "/svc/one/");       // an empty segment: the handler's
    EXPECT_NE(empty.handler, nullptr);
    EXPECT_EQ(empty.param, "");
    EXPECT_EQ(router.Find("GET", "/svc/one/a/b").handler, nullptr);  // one segment only
    EXPECT_EQ(router.Find("GET", "/svc/onex/1").handler, nullptr);

    Router::Match wrongMethod = router.Find("GET", "/svc/login");
    EXPECT_EQ(wrongMethod.handler, nullptr);
    EXPECT_TRUE(wrongMethod.methodNotAllowed);
    EXPECT_EQ(wrongMethod.allow, "POST");
    // HEAD is answered by the GET route; a route without GET has none.
    EXPECT_EQ(router.Find("HEAD", "/svc/one/7").param, "7");
    EXPECT_EQ(router.Find("HEAD", "/svc/login").handler, nullptr);
    EXPECT_EQ(router.Find("POST", "/svc/all").allow, "GET, HEAD");

    EXPECT_TRUE(router.Find("GET", "/svc/one/%zz").badParam);
    EXPECT_TRUE(router.Find("GET", "/svc/one/%C3").badParam);  // half a character
    EXPECT_TRUE(router.Find("GET", "/svc/one/ab%4").badParam);
}

}  // namespace
}  // namespace server
