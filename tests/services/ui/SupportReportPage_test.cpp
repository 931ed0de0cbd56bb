// The support report page on a real display, sending to a local HTTPS server.
#include "AppSettings.h"
#include "InstalledLookAndFeel.h"
#include "MessagePump.h"
#include "SampleHarness.h"
#include "ScopedEnvironmentVariable.h"
#include "TestWebServer.h"
#include "services/HttpClient.h"
#include "services/SupportUpload.h"
#include "services/ui/SupportReportPage.h"
#include "ModernLookAndFeel.h"

#include <gtest/gtest.h>

using mireltest::TestWebServer;
using State = support::SupportSample::State;

namespace
{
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

// Fixture that ties a page to a local HTTPS server, a processor from the harness, a clock the
// tests move by hand and a list that stands in for the clipboard. The page reads its clock, its
// last upload time and the certificate authority from statics, so SetUp and TearDown have to set
// and reset them around each test.
class SupportReportPageTest : public mireltest::InstalledLookAndFeel
{
protected:
    TestWebServer server { TestWebServer::Kind::https };
    std::unique_ptr<mireltest::ScopedEnvironmentVariable> base;
    mireltest::SampleHarness harness;
    // Milliseconds returned by the page's clock. It stands still until a test adds to it, so
    // countdown texts can be compared exactly.
    juce::int64 now = 1800000000000;
    juce::StringArray copied;

    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        // Has to be in place before a page sends anything, since it points requests at the local
        // server instead of the real address.
        base = std::make_unique<mireltest::ScopedEnvironmentVariable> ("MIREL_API_BASE_URL", server.baseUrl());
        SupportReportPage::clock() = [this] { return now; };
        // The time of the last upload is shared by pages and lives as long as the process, so a
        // test that sent a report would otherwise leave the next one with a disabled button.
        SupportReportPage::lastUploadMs().store (0);
    }
    void TearDown() override
    {
        HttpClient::setTestCertificateAuthority ({});
        // The clock set in SetUp captures this fixture. It must be replaced before the fixture is
        // destroyed, or a later call would read a dead object.
        SupportReportPage::clock() = [] { return juce::Time::currentTimeMillis(); };
        SupportReportPage::lastUploadMs().store (0);
        InstalledLookAndFeel::TearDown();
    }

    std::unique_ptr<SupportReportPage> makePage (int width = 640)
    {
        SupportReportPage::Callbacks c;
        // The flag in the middle is ignored. The report is built from the user's input and the
        // sample alone, which keeps its text free of data about the machine.
        c.buildReport = [] (const support::UserInput& in, bool, const juce::var& sample) {
            support::ReportParts parts;
            parts.sample = sample;
            auto report = support::buildReport (in, parts);
            return support::serialiseReport (report);
        };
        c.hasRecentRecording = [] { return true; };
        c.copyToClipboard = [this] (const juce::String& t) { copied.add (t); };
        auto page = std::make_unique<SupportReportPage> (lf, *harness.processor, c);
        // Only the width is chosen here; the height is whatever the page has at that moment.
        page->setSize (width, page->getHeight());
        return page;
    }

    // Leaves the page with a finished sample in state Ready, going through the same buttons a user
    // presses. The function returns void because the ASSERT macros need that, and a failed one
    // leaves only this function, not the calling test.
    void recordSample (SupportReportPage& page)
    {
        page.startButton.triggerClick();
        // triggerClick posts a message rather than acting at once, so the state changes only after
        // messages have been handled.
        mireltest::pumpFor (50);
        ASSERT_EQ (page.getSample().getState(), State::Recording);
        harness.record (page.getSample(), 0.3f, 0.6);
        page.stopButton.triggerClick();
        mireltest::pumpFor (50);
        ASSERT_TRUE (mireltest::waitDone (page.getSample()));
        ASSERT_EQ (page.getSample().getState(), State::Ready);
    }
};
} // namespace

TEST_F (SupportReportPageTest, RefusesWithoutAKindAndClearsOnlyErrors)
{
    auto page = makePage();
    page->sendButton.triggerClick();
    mireltest::pumpFor (50);
    EXPECT_EQ (page->getStatusText(), "Please pick what kind of problem it is");
    EXPECT_EQ (page->getStatusKind(), SupportReportPage::statusError);
    // Copying needs a kind too: the clipboard list stays empty while none is picked.
    page->copyButton.triggerClick();
    mireltest::pumpFor (50);
    EXPECT_TRUE (copied.isEmpty());
    EXPECT_EQ (server.requestCount (reportPath), 0u);

    page->clickArea (1, 0);
    EXPECT_TRUE (page->getStatusText().isEmpty()) << "a click clears an error";
    // The first number is the group and the second the choice in it: (1, 0) above gave
    // "headphones" and (0, 2) gives "music", as the copied report shows.
    page->clickArea (0, 2);
    page->copyButton.triggerClick();
    mireltest::pumpFor (50);
    ASSERT_EQ (copied.size(), 1);
    EXPECT_TRUE (copied[0].contains (R"("category": "music")"));
    EXPECT_TRUE (copied[0].contains (R"("heardWhere": ["headphones"])"));
    EXPECT_EQ (page->getStatusKind(), SupportReportPage::statusSuccess);
    page->clickArea (1, 1);
    EXPECT_EQ (page->getStatusKind(), SupportReportPage::statusSuccess) << "a success stays";

    // Opens the view of the report data, whose text must equal what reportText() returns at this
    // moment.
    page->clickArea (3, 0);
    EXPECT_TRUE (page->dataView.isVisible());
    EXPECT_EQ (page->dataView.getText(), page->reportText()) << "the exact text that is sent";
    EXPECT_TRUE (page->dataView.getText().contains ("\"category\": \"music\""));
}

TEST_F (SupportReportPageTest, CooldownHoldsAcrossTwoPages)
{
    server.reply (reportPath, answer (200, R"({"ok": true, "code": "K7Q2", "upload_token": "tok-1", "samples": true})"));
    auto page = makePage();
    page->clickArea (0, 0);
    page->sendButton.triggerClick();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return page->getSentCode().isNotEmpty(); }, 15000));
    EXPECT_EQ (page->getSentCode(), "K7Q2");
    EXPECT_FALSE (page->sendButton.isEnabled());
    EXPECT_EQ (page->sendButton.getButtonText(), "Send to support (60 s)");
    EXPECT_TRUE (page->copyCodeButton.isVisible());
    ASSERT_FALSE (support::loadSupportCodes().empty());
    EXPECT_EQ (support::loadSupportCodes()[0].token, "tok-1");

    // The first page is gone before the second is made, so the remaining wait can come only from
    // state kept outside the page.
    page.reset();
    // 20 of the 60 seconds have passed, which leaves the 40 shown on the new page's button.
    now += 20000;
    auto second = makePage();
    EXPECT_FALSE (second->sendButton.isEnabled()) << "also after the page was closed and opened again";
    EXPECT_EQ (second->sendButton.getButtonText(), "Send to support (40 s)");
    // Now 61 seconds after the upload, just past the limit. Nothing is clicked, so the pumping
    // below gives the page time to notice the new clock value by itself.
    now += 41000;
    mireltest::pumpFor (1300);
    EXPECT_TRUE (second->sendButton.isEnabled());
    EXPECT_EQ (second->sendButton.getButtonText(), "Send to support");
}

TEST_F (SupportReportPageTest, SampleCodesThatAreUnknownOrTooOld)
{
    // 86100000 ms is 23 hours and 55 minutes, so a code is refused already a little before a full
    // day has passed. "NOPE" is not stored at all and must give the same message.
    support::saveSupportCodes ({ "OLD1", "tok-old", now - 86100000 });
    for (const char* code : { "NOPE", "OLD1" })
    {
        SCOPED_TRACE (code);
        auto page = makePage();
        page->setSampleCode (code);
        recordSample (*page);
        EXPECT_TRUE (page->sendSampleButton.isVisible());
        page->sendSampleButton.triggerClick();
        mireltest::pumpFor (100);
        EXPECT_EQ (page->getStatusText(), "This code is too old to add a sample. Please send a new report with the sample");
        EXPECT_EQ (server.requestCount (samplePath), 0u);
        // A refusal must not cost the user the recording; it can still go out with a new report.
        EXPECT_EQ (page->getSample().getState(), State::Ready);
    }
}

TEST_F (SupportReportPageTest, OneFailingFileKeepsTheSample)
{
    support::saveSupportCodes ({ "NEW1", "tok-new", now - 1000 });
    // The sample goes out as two requests. The first is accepted and the second refused, so the
    // whole upload must count as failed.
    server.replyOnce (samplePath, answer (200, R"({"ok": true})"));
    server.replyOnce (samplePath, answer (500, R"({"ok": false})"));
    auto page = makePage();
    page->setSampleCode ("NEW1");
    recordSample (*page);
    page->sendSampleNow();
    EXPECT_EQ (page->getSampleMessage(), "Sending the sample...");
    EXPECT_FALSE (page->sendSampleButton.isEnabled());
    // The button is disabled during the upload, so its return marks the end, whether the upload
    // worked or not.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return page->sendSampleButton.isEnabled(); }, 15000));
    EXPECT_EQ (server.requestCount (samplePath), 2u);
    EXPECT_EQ (page->getSampleMessage(), "The server refused the sample (500)");
    EXPECT_EQ (page->getSample().getState(), State::Ready) << "the sample is kept";
    // The token must not appear in the query part of an address.
    for (const auto& r : server.requests())
        EXPECT_EQ (r.query.find ("tok-new"), std::string::npos);

    // Trying again with the kept sample succeeds. State Idle then shows that the sample was let go
    // after it was delivered.
    server.reply (samplePath, answer (200, R"({"ok": true})"));
    page->sendSampleNow();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return page->getSample().getState() == State::Idle; }, 15000));
    EXPECT_EQ (page->getSampleMessage(), "Sample sent with code NEW1");
}

TEST_F (SupportReportPageTest, NarrowPagePutsLabelsAboveTheirContent)
{
    // One width on each side of the 620 pixel limit.
    for (const int width : { 560, 700 })
    {
        SCOPED_TRACE (width);
        auto page = makePage (width);
        const bool narrow = width < 620;
        EXPECT_EQ (page->isNarrow(), narrow);
        const auto& sections = page->getSections();
        // Stops the test here if sections are missing, since the first one is read by index below.
        ASSERT_GE (sections.size(), 5u);
        const auto& kinds = sections[0];
        EXPECT_EQ (kinds.title.getWidth(), narrow ? width : 200);
        for (const auto& hit : page->getHitAreas())
        {
            if (hit.group != 0)
                continue;
            if (! narrow)
            {
                // The wide layout has a 200 pixel title column and a 16 pixel gap, so content
                // starts at 216.
                EXPECT_GE (hit.bounds.getX(), 216);
            }
            else if (hit.index == 0)
            {
                EXPECT_EQ (hit.bounds.getX(), 0);
            }
            if (narrow)
            {
                EXPECT_GE (hit.bounds.getY(), kinds.title.getBottom() + 6);
            }
            EXPECT_LE (hit.bounds.getRight(), width);
        }
        EXPECT_EQ (page->description.getX(), narrow ? 0 : 216);
        // At width 700 the description gets 700 - 216 = 484 pixels; at 560 it gets the full 560.
        EXPECT_EQ (page->description.getWidth(), narrow ? width : width - 216);
        EXPECT_GT (page->getHeight(), 600);
    }
}
