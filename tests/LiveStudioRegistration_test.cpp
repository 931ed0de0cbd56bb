// Built with the program's start-up registrations.

#include "LiveStudioHooks.h"
#include "ui/live/LivePage.h"
#include "ui/live/LivestreamProbe.h"
#include "support/CapturedLog.h"
#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (LiveStudioRegistration, ProgramSetsPageProbeAndMatcherBeforeMain)
{
    mireltest::CapturedLog log;
    EXPECT_EQ (makeLivePage.load(), &mrlive::createLivePage);
    EXPECT_EQ (livestreamAvailabilityProbe.load(), &probeLivestreamAvailability);
    const auto matcher = killSwitchMatcher.load();
    ASSERT_NE (matcher, nullptr);

    // The answer is asked for once, however many threads want it; the matcher asks for it too.
    std::vector<std::thread> threads;
    std::atomic<int> availableSeen { 0 }, matched { 0 };
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&] {
            for (int i = 0; i < 20; ++i)
            {
                availableSeen += getLivestreamAvailability().available ? 1 : 0;
                matched += matcher ("*", "1.13.0") ? 1 : 0;
            }
        });
    for (auto& t : threads)
        t.join();

    // The probe itself ran once: one line of its own, one of the answer.
    const auto& a = getLivestreamAvailability();
    EXPECT_EQ (availableSeen.load(), a.available ? 160 : 0);
    EXPECT_EQ (matched.load(), 160);
    EXPECT_EQ (log.count ("Livestream tab: "), 1) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (log.count ("Livestream availability: "), 1) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (a.available, a.reason.isEmpty()) << a.reason;

    // The matcher reads the rules against the given version and this computer's graphics.
    EXPECT_TRUE (matcher ("ver<=1.13.0", "1.13.0"));
    EXPECT_FALSE (matcher ("ver<1.13.0", "1.13.0"));
    const auto adapterWord = a.gpuText.upToFirstOccurrenceOf (" ", false, false);
    EXPECT_EQ (matcher ("gpu:" + adapterWord, "1.13.0"), adapterWord.isNotEmpty()) << a.gpuText;
    EXPECT_FALSE (matcher ("gpu:no such adapter", "1.13.0"));
    EXPECT_FALSE (matcher ("", "1.13.0"));
}
