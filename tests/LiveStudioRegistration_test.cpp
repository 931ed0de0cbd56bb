// Built with the program's start-up registrations.

#include "LiveStudioHooks.h"
#include "LivestreamProbe.h"
#include "support/CapturedLog.h"
#include "I18n.h"
#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (LiveStudioRegistration, ProgramSetsProbeAndMatcherBeforeMain)
{
    mireltest::CapturedLog log;
    EXPECT_EQ (makeLivePage.load(), nullptr) << "no live studio pages in this version";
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

    const auto& a = getLivestreamAvailability();
    EXPECT_FALSE (a.available);
    EXPECT_EQ (a.reason, "Livestream is not part of this version");
    EXPECT_TRUE (a.gpuText.isEmpty());
    EXPECT_EQ (availableSeen.load(), 0);
    EXPECT_EQ (matched.load(), 160);
    EXPECT_EQ (log.count ("Livestream availability: "), 1) << log.lines().joinIntoString ("\n");

    // The matcher reads the rules against the given version and this computer.
    EXPECT_TRUE (matcher ("ver<=1.13.0", "1.13.0"));
    EXPECT_FALSE (matcher ("ver<1.13.0", "1.13.0"));
    EXPECT_FALSE (matcher ("gpu:Radeon", "1.13.0")) << "no GPU text to match";
    EXPECT_FALSE (matcher ("", "1.13.0"));

    // The reason is translated where it is shown.
    i18n::applyTranslation (false);
    EXPECT_NE (TRANS (a.reason), a.reason);
    i18n::applyTranslation (true);
}
