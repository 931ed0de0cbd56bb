/*
 * Pins the parts of the plain chat records that other code can lean on without noticing: the
 * numbers behind the enums, the values a fresh record starts with, and how request headers compare
 * and replace. No request is sent and nothing is parsed.
 */
#include "assistant/ChatRecords.h"
#include "assistant/HttpExchange.h"
#include "assistant/ProviderInfo.h"

#include <gtest/gtest.h>

using namespace assistant;

TEST (ChatRecords, KindsKeepTheirNumbers)
{
    // The numbers are written out so that an enumerator inserted in the middle, which would shift
    // those after it, fails here. A new kind belongs at the end, after 14.
    const std::pair<ProviderErrorKind, int> kinds[] {
        { ProviderErrorKind::none, 0 },          { ProviderErrorKind::unreachable, 1 },
        { ProviderErrorKind::timeout, 2 },       { ProviderErrorKind::keyRefused, 3 },
        { ProviderErrorKind::forbidden, 4 },     { ProviderErrorKind::notFound, 5 },
        { ProviderErrorKind::rateLimited, 6 },   { ProviderErrorKind::serverError, 7 },
        { ProviderErrorKind::badRequest, 8 },    { ProviderErrorKind::toolsUnsupported, 9 },
        { ProviderErrorKind::unreadable, 10 },   { ProviderErrorKind::cancelled, 11 },
        { ProviderErrorKind::missingSetting, 12 }, { ProviderErrorKind::brokenOff, 13 },
        { ProviderErrorKind::noCredit, 14 },
    };
    for (const auto& [kind, number] : kinds)
        EXPECT_EQ ((int) kind, number);
    EXPECT_EQ ((int) ChatMessage::Role::system, 0);
    EXPECT_EQ ((int) ChatMessage::Role::tool, 3);
    EXPECT_EQ ((int) ProviderApi::anthropic, 1);
}

TEST (ChatRecords, Defaults)
{
    // A const object without an initializer needs defaults for its plain members, so these tests
    // also depend on the records having them.
    const HttpRequest request;
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.timeoutMs, 60000);
    EXPECT_TRUE (request.url.isEmpty() && request.body.isEmpty() && request.headers.size() == 0);

    const HttpResponse response;
    // Status 0 means that no HTTP answer came; parseProviderError reads it as unreachable unless a
    // flag says otherwise.
    EXPECT_EQ (response.status, 0);
    EXPECT_FALSE (response.timedOut || response.cancelled);

    const ChatReply reply;
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::none);
    EXPECT_EQ (reply.error.httpStatus, 0);
    EXPECT_EQ (reply.retries, 0);
    EXPECT_FALSE (reply.usedTextTools);
    EXPECT_TRUE (reply.messageExtra.isVoid());

    const ProviderInfo info;
    EXPECT_EQ (info.api, ProviderApi::openai);
    EXPECT_TRUE (info.needsKey);
    EXPECT_FALSE (info.custom);
    EXPECT_TRUE (info.extraBody.isVoid());
}

TEST (ChatRecords, HeaderNamesCompareWithoutCaseAndReplaceInPlace)
{
    HttpRequest request;
    request.headers.set ("Content-Type", "application/json");
    request.headers.set ("X-One", "1");
    // Replaces the first entry: the value becomes text/plain, while the place and the spelling
    // "Content-Type" stay.
    request.headers.set ("content-type", "text/plain");
    ASSERT_EQ (request.headers.size(), 2);
    EXPECT_EQ (request.headers.getAllKeys()[0], "Content-Type");
    EXPECT_EQ (request.headers.getAllValues()[0], "text/plain");
    EXPECT_EQ (request.headers["CONTENT-TYPE"], "text/plain");
}
