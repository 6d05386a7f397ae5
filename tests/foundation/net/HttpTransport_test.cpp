#include "foundation/net/HttpTransport.h"

#include <gtest/gtest.h>

#include "foundation/ScriptedHttpTransport.h"

namespace {

CHttpRequest RequestFor(const std::string& url, bool keepWithinOrigin)
{
    CHttpRequest request;
    request.url = url;
    request.keepWithinOrigin = keepWithinOrigin;
    return request;
}

// One rule for every hop, whichever transport carries the exchange.
TEST(HttpTransport, ARedirectIsFollowedOnlyWhereTheRequestMayGo)
{
    const struct {
        bool keepWithinOrigin;
        const char* to;
        bool sendsAgain;  // a post answered with 307 or 308
        bool follows;
    } rows[] = {
        {false, "http://b.example/x", false, true},
        {false, "HTTPS://b.example/x", false, true},
        {false, "file:///etc/passwd", false, false},
        {false, "ftp://a.example/x", false, false},
        {false, "a.example/x", false, false},
        {false, "", false, false},
        // A post is sent again only to the origin it went to.
        {false, "http://a.example/other", true, true},
        {false, "http://A.EXAMPLE:80/other", true, true},
        {false, "http://b.example/in", true, false},
        {false, "https://a.example/in", true, false},
        {false, "http://a.example:8080/in", true, false},
        {false, "http://user@a.example/in", true, false},
        // Kept within the origin: scheme, host and port as written.
        {true, "http://a.example/secret.xml", false, true},
        {true, "http://a.example:80/secret.xml", false, true},
        {true, "http://b.example/secret.xml", false, false},
        {true, "http://localhost/secret.xml", false, false},
        {true, "http://127.0.0.1/secret.xml", false, false},
        {true, "https://a.example/secret.xml", false, false},
        {true, "http://b.example@a.example/", false, false},
        {true, "http://a.example%2eb.example/", false, false},
        {true, "http://a.example\\@b.example/", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.to);
        const CHttpRequest request = RequestFor("http://a.example/post", row.keepWithinOrigin);
        EXPECT_EQ(MayFollowRedirect(request, "http://a.example/post", row.to, row.sendsAgain), row.follows);
        if (!row.sendsAgain)
            EXPECT_EQ(MayAnswerFrom(request, row.to), row.follows);
    }
}

// Where the transport says the answer came from is checked before a byte of
// it is handed on, whatever the transport did to get there.
TEST(HttpTransport, AnAnswerFromWhereTheRequestMayNotGoIsNeverHandedOn)
{
    CScopedScriptedTransport transport;
    transport->answer.body = "SECRET-OF-B";
    const struct {
        bool keepWithinOrigin;
        const char* redirectedTo;  // empty: the request's own address answered
        bool answered;
    } rows[] = {
        {true, "", true},
        {true, "http://a.example/moved.xml", true},
        {true, "http://b.example/secret.xml", false},
        {true, "http://a.example:81/secret.xml", false},
        {false, "http://b.example/secret.xml", true},
        {false, "file:///etc/passwd", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.redirectedTo);
        transport->answer.redirectedTo = row.redirectedTo;
        std::unique_ptr<IHttpExchange> exchange =
            CreateHttpExchange(RequestFor("http://a.example/doc.xml", row.keepWithinOrigin));
        ASSERT_NE(exchange, nullptr);
        EXPECT_EQ(exchange->Start(), row.answered);
        char buffer[32];
        EXPECT_EQ(exchange->Read(buffer, sizeof buffer), row.answered ? 11 : -1);
        if (!row.answered)
            EXPECT_EQ(exchange->GetFailureText(), "the answer came from an address the request may not reach");
    }
}

}  // namespace
