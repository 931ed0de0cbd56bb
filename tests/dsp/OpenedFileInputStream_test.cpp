// A file read through the descriptor it was opened with, and a decoder on it once the path is gone.
#include "dsp/OpenedFileInputStream.h"

#include "TempFolder.h"
#include "dsp/CheckedAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using mirel::audio::OpenedFileInputStream;

TEST (OpenedFileInputStream, KeepsTheOpenedFileWhateverThePathNamesLater)
{
    mireltest::ScopedTempFolder temp ("opened-file");
    const auto file = temp.folder.getChildFile ("data.bin");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    const auto longer = temp.folder.getChildFile ("longer.bin");

    // change runs once the stream is open, and the same reads must then give the same results in
    // every row.
    struct Row
    {
        const char* what;
        std::function<void()> change;
    };
    const Row rows[] = {
        { "untouched", [] {} },
        { "removed", [&] { file.deleteFile(); } },
        { "replaced by a longer file", [&] { longer.replaceWithText ("a much longer text than before");
                                             longer.moveFileTo (file); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Written again for each row, since the row before may have removed or replaced the file.
        ASSERT_TRUE (file.replaceWithText ("0123456789"));
        OpenedFileInputStream in (file);
        ASSERT_TRUE (in.openedOk());
        row.change();
        EXPECT_EQ (in.getTotalLength(), 10);
        char buffer[32] = {};
        EXPECT_TRUE (in.setPosition (6));
        // Asks for 32 bytes but gets 4, because only 10 - 6 remain.
        EXPECT_EQ (in.read (buffer, (int) sizeof (buffer)), 4);
        EXPECT_EQ (juce::String (buffer, 4), "6789");
        EXPECT_TRUE (in.isExhausted());
        EXPECT_EQ (in.read (buffer, 4), 0);
        // A position out of range returns false and still moves to the nearest end: 11 lands on 10
        // and -1 on 0.
        EXPECT_FALSE (in.setPosition (11));
        EXPECT_EQ (in.getPosition(), 10);
        EXPECT_FALSE (in.setPosition (-1));
        EXPECT_EQ (in.getPosition(), 0);
    }
    // The system can open a folder for reading, so success of the open alone does not make it a
    // usable file.
    EXPECT_FALSE (OpenedFileInputStream (temp.folder).openedOk()) << "a folder";
    EXPECT_FALSE (OpenedFileInputStream (temp.folder.getChildFile ("missing")).openedOk());
    EXPECT_FALSE (OpenedFileInputStream (juce::File ("/dev/zero")).openedOk()) << "a device";
}

TEST (OpenedFileInputStream, AFifoIsRefusedWithoutWaitingForAWriter)
{
    mireltest::ScopedTempFolder temp ("opened-fifo");
    const auto fifo = temp.folder.getChildFile ("pad.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // opened starts as true, so the last check passes only if the thread has really stored a
    // refusal.
    std::atomic<bool> returned { false }, opened { true };
    // A plain read-only open of a FIFO blocks until a writer appears. On its own thread it cannot
    // hang the test.
    std::thread reader ([&] {
        opened = OpenedFileInputStream (fifo).openedOk();
        returned = true;
    });
    // Waits at most 500 x 10 ms, about five seconds.
    for (int i = 0; i < 500 && ! returned; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    // Read before the rescue below, so an open that returned only because of that writer still
    // counts as having waited.
    const bool refusedAtOnce = returned.load();
    if (! refusedAtOnce)
        ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK)); // lets a blocked open return
    // The thread uses local variables by reference and must finish before they go.
    reader.join();
    EXPECT_TRUE (refusedAtOnce) << "the open waited for a writer";
    EXPECT_FALSE (opened.load());
}

// juce::FileInputStream asks the path for the length: with the file removed it is 0, and
// libvorbisfile's search for the last page from the end never returned (a sound pad's decode
// spun while its sound was removed, and the program could not quit).
TEST (OpenedFileInputStream, AnOggFileRemovedWhileItOpensDecodesWhole)
{
    mireltest::ScopedTempFolder temp ("opened-ogg");
    const auto file = temp.folder.getChildFile ("tone.ogg");
    constexpr int frames = 44100;
    {
        // This scope destroys the writer, which completes the Ogg file, before the file is opened
        // for reading.
        juce::AudioBuffer<float> tone (2, frames);
        for (int i = 0; i < frames; ++i)
            tone.setSample (0, i, 0.5f * std::sin (0.06f * (float) i)), tone.setSample (1, i, tone.getSample (0, i));
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 5));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, frames));
    }
    auto stream = std::make_unique<OpenedFileInputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    // Deleted after the open but before a decoder exists, so all the decoder's reads and seeks
    // work without the path.
    ASSERT_TRUE (file.deleteFile());
    const auto checked = mirel::audio::openCheckedAudioReader (std::move (stream));
    ASSERT_NE (checked.reader, nullptr);
    // The length of an Ogg stream is found from its last page, so the full frame count shows that
    // seeking to the end worked.
    EXPECT_EQ (checked.reader->lengthInSamples, frames);
}
