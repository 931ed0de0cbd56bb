// Sending support reports and samples to a local HTTPS server, and the remembered support codes.
#include "AppSettings.h"
#include "MessagePump.h"
#include "ScopedEnvironmentVariable.h"
#include "TestEnv.h"
#include "TestWebServer.h"
#include "services/HttpClient.h"
#include "services/InstallationId.h"
#include "services/SupportUpload.h"
#include "platform/Folders.h"
#include "I18n.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using mireltest::TestWebServer;

namespace
{
// Builds a canned server reply. JSON is the default type, and the HTML error page passes its own.
TestWebServer::Reply answer (int status, std::string body, std::string type = "application/json")
{
    TestWebServer::Reply r;
    r.status = status;
    r.body = std::move (body);
    r.contentType = std::move (type);
    return r;
}

const std::string reportPath = "/api/v1/support/report";
const std::string samplePath = "/api/v1/support/sample";

// Sends each request of these tests to a local HTTPS server. The server is a member, so it already
// runs when SetUp needs its address; the variable is declared after it and is therefore restored
// before the server goes away.
class SupportUploadTest : public ::testing::Test
{
protected:
    TestWebServer server { TestWebServer::Kind::https };
    std::unique_ptr<mireltest::ScopedEnvironmentVariable> base;

    void SetUp() override
    {
        // The tests compare whole messages, so the language has to be settled before any of them
        // is produced.
        i18n::applyTranslation (true);
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        base = std::make_unique<mireltest::ScopedEnvironmentVariable> ("MIREL_API_BASE_URL", server.baseUrl());
    }
    // The certificate authority is set on the class and outlives the fixture, so it is cleared
    // here to keep it from later tests.
    void TearDown() override { HttpClient::setTestCertificateAuthority ({}); }

    // Turns the asynchronous call into a blocking one by running the message loop until the
    // completion arrives, for at most 20 s. The extra 100 ms would reveal a completion that runs
    // twice.
    support::SendResult send (const juce::String& text, support::UploadTimeouts t = {})
    {
        support::SendResult result;
        int calls = 0;
        support::sendReport (text, [&] (const support::SendResult& r) { result = r; ++calls; }, t);
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return calls > 0; }, 20000));
        mireltest::pumpFor (100);
        EXPECT_EQ (calls, 1) << "the completion runs exactly once";
        return result;
    }

    // Same pattern for a sample file. The code K7Q2 and the name mix are fixed here, and the
    // request check looks for both in the query.
    std::pair<bool, juce::String> sendFile (const juce::File& file, const juce::String& token = "tok-9")
    {
        std::pair<bool, juce::String> result;
        int calls = 0;
        support::sendSample ("K7Q2", file, token, "mix", [&] (bool ok, const juce::String& e) { result = { ok, e }; ++calls; });
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return calls > 0; }, 20000));
        mireltest::pumpFor (50);
        EXPECT_EQ (calls, 1);
        return result;
    }

    // Writes `size` zero bytes in blocks of 1 MiB, the last one cut to what is left: 1048577 bytes
    // become one full block and a single byte. The content is no real FLAC, as only the size
    // matters here.
    static juce::File fileOfSize (juce::int64 size)
    {
        auto f = mireltest::testHome().getChildFile ("sample-" + juce::String (size) + ".flac");
        juce::FileOutputStream out (f);
        // JUCE opens an existing file for appending, so without rewinding and truncating a
        // leftover file would grow beyond the wanted size.
        out.setPosition (0);
        out.truncate();
        juce::MemoryBlock block (1024 * 1024, true);
        for (juce::int64 left = size; left > 0; left -= (juce::int64) block.getSize())
            out.write (block.getData(), (size_t) juce::jmin (left, (juce::int64) block.getSize()));
        return f;
    }
};
} // namespace

TEST_F (SupportUploadTest, ReportAnswers)
{
    struct Case
    {
        const char* name;
        TestWebServer::Reply reply;
        bool ok;
        const char* code;
        const char* token;
        juce::String error;
        int status;
        bool duplicate, samples;
    };
    // The rows fix which text wins on a refusal: the server's message, then its error in brackets,
    // then the HTTP status. An answer that cannot be read counts as an unreachable server,
    // whatever its status. The last row is valid JSON after 70000 spaces, so only its 70002 bytes,
    // above the 65536 allowed, can make it fail.
    const Case cases[] = {
        { "accepted with code and token",
          answer (200, R"({"ok": true, "code": "K7Q2", "upload_token": "tok-9", "duplicate": true, "samples": true})"), true,
          "K7Q2", "tok-9", "Can't reach the server - please try again later", 200, true, true },
        { "refused with an error", answer (200, R"({"ok": false, "error": "rate_limited"})"), false, "", "",
          "The server refused the report (rate_limited)", 200, false, false },
        { "refused without an error", answer (500, R"({"ok": false})"), false, "", "", "The server refused the report (500)", 500,
          false, false },
        { "a message wins", answer (200, R"({"ok": false, "message": "Try tomorrow", "error": "x"})"), false, "", "",
          "Try tomorrow", 200, false, false },
        { "not JSON", answer (502, "<html>bad gateway</html>", "text/html"), false, "", "",
          "Can't reach the server - please try again later", 502, false, false },
        { "an answer above 64 KiB", answer (200, std::string (70000, ' ') + "{}"), false, "", "",
          "Can't reach the server - please try again later", 200, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each reply serves one request, so a case cannot be answered by the one before it.
        server.replyOnce (reportPath, c.reply);
        const auto r = send (juce::String::fromUTF8 (R"({"schema": "MirelStudio.SupportReport.v2", "user": {"description": "hát"}})"));
        EXPECT_EQ (r.ok, c.ok);
        EXPECT_EQ (r.code, c.code);
        EXPECT_EQ (r.uploadToken, c.token);
        // For an accepted report the error text is compared only if there is one; an empty text
        // passes as well.
        if (! c.ok || r.error.isNotEmpty())
        {
            EXPECT_EQ (r.error, c.error);
        }
        EXPECT_EQ (r.status, c.status);
        EXPECT_EQ (r.duplicate, c.duplicate);
        EXPECT_EQ (r.acceptsSamples, c.samples);
    }

    const auto requests = server.requests();
    ASSERT_FALSE (requests.empty());
    const auto& first = requests.front();
    EXPECT_EQ (first.method, "POST");
    EXPECT_EQ (first.headers.at ("content-type"), "application/json");
    juce::var body;
    ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (first.body.c_str()), body).wasOk());
    // The report text is nested as an object under "report" and not sent as a quoted string, and
    // the two-byte letter in it must survive the trip.
    EXPECT_EQ (body["report"]["user"]["description"].toString(), juce::String (juce::CharPointer_UTF8 ("hát")));
    EXPECT_EQ (body["installId"].toString(), installationId());
    EXPECT_EQ (installationId(), installationId()) << "made once";
}

TEST_F (SupportUploadTest, HangAndOversizeReport)
{
    TestWebServer::Reply hang;
    hang.hang = true;
    server.replyOnce (reportPath, hang);
    // The short timeouts end the hanging request well within the 20 s that the helper waits.
    auto r = send ("{}", { 1500, 1500 });
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "Can't reach the server - please try again later");

    // The hanging report may already have been counted, so the check compares with the count at
    // this point and not with zero.
    const auto before = server.requestCount (reportPath);
    // The filler alone reaches the limit, and the 9 characters around it push the report over.
    r = send ("{\"x\": \"" + juce::String::repeatedString ("a", support::maxReportUploadBytes) + "\"}");
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "The report is too large to send");
    EXPECT_EQ (server.requestCount (reportPath), before) << "not sent";
}

TEST_F (SupportUploadTest, SamplesAndTheirLimit)
{
    server.reply (samplePath, answer (200, R"({"ok": true})"));
    // Together with the file one byte longer below, this pins the limit as inclusive: exactly the
    // maximum is sent, one byte more is refused without a request.
    const auto exact = fileOfSize (support::maxSampleFileBytes);
    auto r = sendFile (exact, "tok-secret-9");
    EXPECT_TRUE (r.first) << r.second;
    EXPECT_TRUE (r.second.isEmpty());
    ASSERT_EQ (server.requestCount (samplePath), 1u);
    const auto req = server.requests().back();
    EXPECT_EQ (req.method, "PUT");
    EXPECT_EQ (req.body.size(), (size_t) support::maxSampleFileBytes);
    EXPECT_EQ (req.headers.at ("content-type"), "audio/flac");
    // The upload token travels in the header only. The path and query are searched for it because
    // addresses tend to end up in logs.
    EXPECT_EQ (req.headers.at ("authorization"), "Bearer tok-secret-9");
    EXPECT_EQ (req.query.find ("tok-secret"), std::string::npos) << "the token stays out of the address";
    EXPECT_EQ (req.path.find ("tok-secret"), std::string::npos);
    EXPECT_NE (req.query.find ("code=K7Q2"), std::string::npos);
    EXPECT_NE (req.query.find ("name=mix"), std::string::npos);
    // These files are as large as the limit allows, so they are deleted as soon as they have
    // served.
    exact.deleteFile();

    const auto over = fileOfSize (support::maxSampleFileBytes + 1);
    r = sendFile (over);
    EXPECT_FALSE (r.first);
    EXPECT_EQ (r.second, "The sample is too large to send. Please record a shorter one");
    EXPECT_EQ (server.requestCount (samplePath), 1u) << "no request";
    over.deleteFile();

    r = sendFile (mireltest::testHome().getChildFile ("missing.flac"));
    EXPECT_EQ (r.second, "The sample file could not be read");

    const auto small = fileOfSize (100);
    server.replyOnce (samplePath, answer (413, R"({"ok": false})"));
    EXPECT_EQ (sendFile (small).second, "The server refused the sample (413)");
    // Unlike a report, a sample answered with something other than JSON counts as refused, and the
    // message names the status even when that is 200.
    server.replyOnce (samplePath, answer (200, "not json"));
    EXPECT_EQ (sendFile (small).second, "The server refused the sample (200)");
    server.replyOnce (samplePath, answer (200, R"({"ok": false, "message": "Sample already received"})"));
    EXPECT_EQ (sendFile (small).second, "Sample already received");
}

TEST (SupportCodes, FiveAtMostMovedToTheFrontAndKeptByTheProgramSave)
{
    // Starts without stored codes, so the order checked at the end comes from this test alone.
    settingsFileLocation().deleteFile();
    // The program's own settings object, as the application keeps it open.
    auto program = std::make_unique<juce::PropertiesFile> (settingsFileOptions());
    program->setValue ("language", "en");
    // Publishes the open settings object so that the codes are stored through it. If they went
    // only to the file, the program's next save would overwrite them with its older copy.
    globalSettings.store (program.get());

    // Six codes into five places: C1 drops out and C6 to C2 remain, newest first. Saving C4 again
    // replaces its token and time and moves it to the front, which gives C4 C6 C5 C3 C2 without a
    // duplicate.
    for (int i = 1; i <= 6; ++i)
        support::saveSupportCodes ({ "C" + juce::String (i), "t" + juce::String (i), (juce::int64) i });
    support::saveSupportCodes ({ "C4", "t4b", 40 });

    struct stat info {};
    ASSERT_EQ (::stat (settingsFileLocation().getFullPathName().toRawUTF8(), &info), 0);
    // The file holds upload tokens, so only the owner may read it or enter its folder.
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    ASSERT_EQ (::stat (settingsFileLocation().getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    program->save(); // the program's next save writes its own copy
    // The shared pointer has to be cleared before the object behind it is destroyed. Loading
    // afterwards must find the codes in the saved file.
    globalSettings.store (nullptr);
    program.reset();

    const auto codes = support::loadSupportCodes();
    juce::StringArray order;
    for (const auto& c : codes)
        order.add (c.code + "/" + c.token + "/" + juce::String (c.at));
    EXPECT_EQ (order.joinIntoString (" "), "C4/t4b/40 C6/t6/6 C5/t5/5 C3/t3/3 C2/t2/2");

    // Damaged content must load as an empty list and not fail: text that is not JSON, or a lone
    // object where a list belongs.
    for (const char* stored : { "{not json", R"({"code": "X"})", "" })
    {
        setSettingsValue ("supportCodes", stored);
        EXPECT_TRUE (support::loadSupportCodes().empty()) << stored;
    }
}
