/*
 * Runs a whole processor, built as a standalone, against a local web server and pumps the message
 * loop until its notifications have arrived. The session reply carries sys_rev 5, which makes the
 * centre fetch the notifications path with rev=5. The second half destroys the processor while a
 * reply is still held back, and checks that nothing waits for that reply or acts on it later.
 */
#include "PluginProcessor.h"
#include "LocalExchangeService.h"
#include "MessagePump.h"
#include "TestWebServer.h"
#include "services/StatusExchange.h"

#include <gtest/gtest.h>

#include <cstdlib>

using mireltest::pumpUntil;
using mireltest::TestWebServer;

namespace
{
const std::string sessionPath = "/api/v1/session";

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::var parsed (const std::string& text)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (text.c_str()), v).wasOk()) << text;
    return v;
}

// The processor's own exchange, against the local server.
class StatusExchangeProcessorTest : public ::testing::Test
{
protected:
    mireltest::LocalExchangeService service;
    TestWebServer& server = service.server;
};
} // namespace

TEST_F (StatusExchangeProcessorTest, AStandaloneProcessorFetchesItsNotifications)
{
    server.reply (sessionPath, { 200, R"({"notifications": {"sys_rev": 5, "acct_rev": 2, "account": []}})" });
    server.reply ("/api/v1/notifications", { 200, R"({"ok": true, "items": [{"id": "hello", "title": "Xin chào"}]})" });

    // The processor picks this type up in its constructor, so it is set just before and put back
    // straight after.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<LarimonAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto& centre = *p->notificationCenter;
    EXPECT_EQ (centre.getBaseUrl(), server.baseUrl());

    ASSERT_TRUE (pumpUntil ([&] { return centre.getSysRev() == 5; }));
    ASSERT_EQ (centre.storedItems().size(), 1u);
    EXPECT_EQ (centre.storedItems()[0].id, "hello");
    EXPECT_EQ (centre.getAcctRev(), 2);
    EXPECT_EQ (server.requests().back().query, "rev=5");
    const auto body = parsed (server.requests().front().body);
    EXPECT_EQ (body["client"]["platform"].toString(), "Linux");
    EXPECT_TRUE ((bool) body["notif"]["full"]);

    // Destroyed during a slow exchange: the destructor does not wait for the server.
    TestWebServer::Reply slow { 200, R"({"notifications": {"sys_rev": 6}})" };
    slow.delayMs = 3000;
    server.reply (sessionPath, slow);
    // Waiting for one more request puts the destruction inside an exchange whose reply is held
    // back for 3000 ms.
    const auto count = server.requestCount (sessionPath);
    ASSERT_TRUE (server.waitForRequests (sessionPath, count + 1, 3000));
    const auto start = nowMs();
    p.reset();
    EXPECT_LT (nowMs() - start, 500.0);
    EXPECT_FALSE (statusexchange::isExchangeThreadRunning());
    // The predicate never holds, so this pumps for the full 300 ms and gives a late callback the
    // chance to start a second fetch.
    pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (server.requestCount ("/api/v1/notifications"), 1u);
}
