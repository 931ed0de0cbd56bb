/*
 * Adds a null sink to the sound server and runs a thread that records it, passing blocks of at
 * most 4096 frames to the consumer. open() first closes an earlier sink of this object and clears
 * those of dead processes, then opens the capture, fills the members and starts the thread last.
 * The owner ends the thread through the stopping flag, and the thread reports a lost recording
 * through recordingFailed.
 */
#include "karaoke/PageSink.h"
#include "platform/SystemAudio.h"
#include "platform/SystemAudioCapture.h"

#include <cerrno>
#include <string>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace karaoke
{
namespace
{
std::atomic<int> sinksMade { 0 };
constexpr int maxBlockFrames = 4096;
const std::string sinkPrefix = std::string (mirel::platform::ownSinkPrefix) + "karaoke_";

// Sinks left by a run of the program that ended without removing them (their process is gone).
void removeLeftSinks()
{
    namespace sys = mirel::platform;
    for (const auto& d : sys::listPlaybackDevices())
    {
        if (! d.id.startsWith (sinkPrefix.c_str()) || d.ownerModule == 0xffffffffu)
            continue;
        // The id goes on after the prefix with pid and counter: 1234_2 gives pid 1234. Text that
        // is no number gives 0 and is skipped below.
        const int pid =
            d.id.substring ((int) sinkPrefix.size()).upToFirstOccurrenceOf ("_", false, false).getIntValue();
        // Signal 0 only probes the process. ESRCH means it is gone; with another error, such as
        // EPERM for another user's process, the sink stays.
        if (pid > 0 && pid != (int) ::getpid() && ::kill (pid, 0) != 0 && errno == ESRCH)
            sys::removeModule (d.ownerModule);
    }
}
} // namespace

PageSink::PageSink (Consumer c) : consumer (std::move (c)) {}

PageSink::~PageSink()
{
    close();
}

bool PageSink::open (juce::String& error)
{
    close();
    namespace sys = mirel::platform;
    removeLeftSinks();
    const auto candidate =
        juce::String (sinkPrefix) + juce::String ((int) ::getpid()) + "_" + juce::String (++sinksMade);
    const int module = sys::addNullSink (candidate, "Mirel Studio karaoke", sys::systemAudioTimeoutMs, &error);
    if (module < 0)
        return false;

    // Recording starts before the page plays, so that its first second is there.
    auto capture = std::make_unique<sys::SystemAudioCapture>();
    if (! capture->open (candidate, sys::SystemAudioCapture::Mode::wholeDevice, error))
    {
        sys::removeModule ((uint32_t) module);
        return false;
    }
    name = candidate;
    moduleIndex = module;
    sinkRate = capture->getSampleRate() > 0 ? capture->getSampleRate() : 48000.0;
    // close() above left this true; without the reset the thread would end at once.
    stopping = false;
    recordingFailed = false;
    thread = std::thread (
        [this, c = capture.release()]
        {
            std::unique_ptr<sys::SystemAudioCapture> owned (c);
            std::vector<float> left ((size_t) maxBlockFrames), right ((size_t) maxBlockFrames);
            while (! stopping.load())
            {
                int size = owned->getNextPacketSize();
                while (size > 0 && ! stopping.load())
                {
                    const int n = owned->readPacket (left.data(), right.data(), maxBlockFrames);
                    if (n < 0)
                        break;
                    if (n > 0)
                        consumer (left.data(), right.data(), n, sinkRate);
                    size = owned->getNextPacketSize();
                }
                // The thread ends by itself here, but isOpen() stays true until close().
                if (size < 0 || ! owned->waitForServer (50))
                {
                    recordingFailed = true;
                    break;
                }
            }
            owned->close();
        });
    return true;
}

void PageSink::close()
{
    stopping = true;
    // Joined before the sink is removed, so the consumer is not called again after close()
    // returns. close() must therefore not run inside the consumer: the thread would be joining
    // itself.
    if (thread.joinable())
        thread.join();
    if (moduleIndex >= 0)
        mirel::platform::removeModule ((uint32_t) moduleIndex);
    moduleIndex = -1;
    name.clear();
}

juce::String PageSink::helperEnvironment() const
{
    return isOpen() ? "PULSE_SINK=" + name : juce::String();
}
} // namespace karaoke
