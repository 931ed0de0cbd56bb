// The speaker feedback test of the calibration overlay: the processor's test mode, the tick
// that feeds the suppressor's howl reports to the test state, and every way it ends.
#include "CalibrationOverlay.h"

#include "PluginProcessor.h"

void CalibrationOverlay::startFeedbackTest()
{
    holdMusicMute();
    // "Measure again" comes through here with the backup still held. Saving again would replace
    // the user's notches with those of the previous test.
    if (! notchBackupHeld)
    {
        notchBackup = processor.getSavedFeedbackNotches();
        notchBackupHeld = true;
    }
    processor.setFeedbackNotches (FeedbackTestState::emptySlots());
    processor.feedbackSuppressor.requestForgetLearned();
    // The return value is dropped on purpose: a report left from before the test must not count as
    // its first howl.
    processor.feedbackSuppressor.takeDetectedFlag();
    displayedHowlHz = 0.0f;
    feedbackTest.start();
    lastTickMs = now();
    // The starting gain is in place before the mode is switched on, so the test does not begin at
    // an older gain.
    processor.calibration.calibrationGainDb.store (-12.0f);
    processor.calibration.calibrationActive.store (true);
    setPage (Page::feedbackRunning);
}

void CalibrationOverlay::feedbackTick (double nowMs)
{
    // A late tick counts for at most 0.25 s, so a 3 s pause of the message thread cannot push the
    // test far ahead in one step.
    const double dt = juce::jlimit (0.0, 0.25, (nowMs - lastTickMs) / 1000.0);
    lastTickMs = nowMs;

    // The suppressor stores the frequency before it raises the flag: take the flag first.
    const bool reported = processor.feedbackSuppressor.takeDetectedFlag();
    const float f = processor.feedbackSuppressor.getLastDetectedHz();

    // Count and depth sum together reveal a change. A notch that merely gets deeper leaves the
    // count alone but alters the sum.
    const int activeBefore = feedbackTest.activeSlots();
    const int depthBefore = feedbackTest.depthSum();
    feedbackTest.advance (dt, reported, f);

    if (reported)
    {
        displayedHowlHz = f;
        // Shows the frequency of the matching slot rather than the raw report, so the status text
        // agrees with the chip.
        for (const auto& s : feedbackTest.slots)
            if (s.active && sameSemitone (s.hz, f))
            {
                displayedHowlHz = s.hz;
                break;
            }
    }
    if (feedbackTest.activeSlots() != activeBefore || feedbackTest.depthSum() != depthBefore)
        processor.setFeedbackNotches (feedbackTest.slots);

    if (feedbackTest.state == FeedbackTestState::done)
        stopFeedbackTest();
    else
    {
        // In a state that is neither running nor done, test mode stays on with the gain at 0 dB.
        const bool running = feedbackTest.state == FeedbackTestState::running;
        processor.calibration.calibrationGainDb.store (running ? feedbackTest.gainDb : 0.0f);
        processor.calibration.calibrationActive.store (true);
    }
}

// Ends the test but keeps the notch backup, because the result page still has to ask whether the
// new notches stay.
void CalibrationOverlay::stopFeedbackTest()
{
    processor.calibration.calibrationGainDb.store (0.0f);
    processor.calibration.calibrationActive.store (false);
    processor.feedbackSuppressor.requestForgetLearned();
    restoreMusicMute();
    setPage (Page::feedbackResult);
}

void CalibrationOverlay::stopFeedbackTestByUser()
{
    feedbackTest.stopByUser();
    stopFeedbackTest();
}

void CalibrationOverlay::endFeedbackTestForGood()
{
    if (processor.calibration.calibrationActive.load())
    {
        feedbackTest.stopByUser();
        processor.calibration.calibrationGainDb.store (0.0f);
        processor.calibration.calibrationActive.store (false);
        processor.feedbackSuppressor.requestForgetLearned();
    }
    // Outside the check above because the backup outlives a finished test until the user keeps the
    // result.
    if (notchBackupHeld)
    {
        processor.setFeedbackNotches (notchBackup);
        notchBackupHeld = false;
    }
}
