// A take on a disk that fills (a small tmpfs of the test's own): the write failure is said with
// where the take stopped, it is not taken for a slow disk, what the stems hold stays readable,
// and "recording.json" is finished, with "writeFailed", as soon as there is room for it.
#include "ParsedJson.h"
#include "ScopedTmpfs.h"
#include "takes/FormatDuration.h"
#include "takes/SessionRecorder.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

TEST (SessionRecorderFullDisk, AFullDiskStopsTheTakeWithItsTimeAndFinishesTheRecordLater)
{
    mireltest::ScopedTmpfs disk ("rec-full", 3 << 20);
    if (! disk.mounted)
        GTEST_SKIP() << disk.error;
    const auto filler = disk.folder.getChildFile ("filler");
    filler.replaceWithData (juce::HeapBlock<char> (256 << 10, true), 256 << 10);

    SessionRecorder rec;
    rec.freeBytesOverride = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    juce::String error;
    ASSERT_TRUE (rec.start (48000.0, disk.folder.getChildFile ("Recordings"), error, 15)) << error;
    juce::AudioBuffer<float> slice (2, SessionRecorder::maxSliceFrames);
    slice.clear();
    const auto feed = [&] {
        rec.writeBlock (SessionRecorder::maxSliceFrames, slice.getArrayOfReadPointers(), slice.getArrayOfReadPointers(),
                        slice.getReadPointer (0), slice.getArrayOfReadPointers());
    };
    const auto t0 = std::chrono::steady_clock::now();
    while (! rec.hasWriteFailed() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds (60))
    {
        feed();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    ASSERT_TRUE (rec.hasWriteFailed());
    const auto dropped = rec.droppedSamples.load();
    feed();
    EXPECT_EQ (rec.droppedSamples.load(), dropped + SessionRecorder::maxSliceFrames) << "refused after the failure";
    EXPECT_EQ (rec.slowDiskSamples.load(), 0) << "a full disk is no slow disk";

    // Not a byte left for the finished record either.
    const auto topUp = disk.fillUp ("top-up");
    const auto take = rec.getCurrentTake();
    rec.stop();
    const auto last = rec.getLastTake();
    EXPECT_GT (last.seconds, 0.0);
    EXPECT_EQ (SessionRecorder::writeFailureText (last),
               "The disk is full: the take stopped at " + formatDuration (last.seconds));
    EXPECT_FALSE ((bool) mireltest::parsedJson (take.folder.getChildFile ("recording.json").loadFileAsString())["finished"]) << "the start's copy stays";
    EXPECT_FALSE (rec.retryPendingRecord());

    ASSERT_TRUE (filler.deleteFile());
    topUp.deleteFile();
    EXPECT_TRUE (rec.retryPendingRecord());
    const auto doc = mireltest::parsedJson (take.folder.getChildFile ("recording.json").loadFileAsString());
    EXPECT_TRUE ((bool) doc["finished"]);
    EXPECT_TRUE ((bool) doc["writeFailed"]);
    EXPECT_DOUBLE_EQ ((double) doc["seconds"], last.seconds);

    // What the stems hold up to that time is there and readable.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& stem : { take.mix, take.vocalProcessed, take.vocalDry, take.backing })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (stem));
        ASSERT_NE (reader, nullptr) << stem.getFileName();
        EXPECT_GE ((double) reader->lengthInSamples / 48000.0, last.seconds) << stem.getFileName();
    }
    EXPECT_TRUE (rec.retryPendingRecord()) << "nothing left to write";
}
