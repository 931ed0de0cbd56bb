// The take editor on a 4-minute take (MIREL_BENCH_TAKE_MINUTES), shown at 1280x800 on a private X
// server with a window manager, its processor playing through the program's sound-server device
// into a private PulseAudio: the CPU of this process and of its message thread over the measuring
// period with the editor at rest, then while its preview plays; beside paplay of the take's mix
// into the same server over as long. Target: the preview at most 10 % of a core.
//
//   mirel_preview_cpu_bench [SECONDS]      (20 s per row)
#include "../BenchTake.h"
#include "../ProcessCpu.h"

#include "AppSettings.h"
#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "platform/SoundServerDeviceType.h"
#include "takes/editor/ui/TakeEditor.h"

#include "MessagePump.h"
#include "PrivateHome.h"
#include "PrivatePulseServer.h"
#include "PrivateXServer.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Being global, it is built before main() starts JUCE, which needs a display to connect to, and
// outlives every window opened there.
mireltest::PrivateXServer xserver (true);

namespace
{
// Prints the process total and, if asked, the threads that took at least 0.5 % of a core, which
// keeps idle ones out of the table.
void printRow (const char* what, const benchsupport::CpuSnapshot& s, bool withThreads)
{
    std::printf ("%-34s %6.1f %%\n", what, s.total);
    if (! withThreads)
        return;
    for (const auto& [name, share] : s.threads)
        if (share >= 0.5)
            std::printf ("    %-30s %6.1f %%\n", name.toRawUTF8(), share);
}
} // namespace

int main (int argc, char** argv)
{
    // At least one second is measured; text that is not a number reads as 0 and so also becomes 1.
    const double seconds = argc > 1 ? juce::jmax (1.0, juce::String (argv[1]).getDoubleValue()) : 20.0;
    if (! xserver.available())
    {
        std::printf ("no X server: %s\n", xserver.problem().toRawUTF8());
        return 1;
    }
    if (! mireltest::PrivatePulseServer::isInstalled())
    {
        std::printf ("pulseaudio is not installed\n");
        return 1;
    }
    const auto home = mireltest::makePrivateHome ("/tmp/mirel-preview-cpu-XXXXXX");
    if (home == juce::File())
        return 1;
    // Sets the length only when the caller has not, and before BenchTake is built. The heading
    // further down reads the variable back, so it must be set by then.
    if (std::getenv ("MIREL_BENCH_TAKE_MINUTES") == nullptr)
        ::setenv ("MIREL_BENCH_TAKE_MINUTES", "4", 1);

    // The block below confines JUCE, the server, the take and the device, so that all are gone
    // before the private home is deleted.
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        i18n::setLanguage (true);
        mireltest::PrivatePulseServer server;
        juce::String error;
        if (! server.start ({ { "speakers", "Speakers", "speaker" } }, error))
        {
            std::printf ("no sound server: %s\n", error.toRawUTF8());
            return 1;
        }
        benchsupport::BenchTake take;

        // JUCE's processor constructor picks up this type, so it is set just before the
        // construction and put back straight after, leaving later processors unaffected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto processor = std::make_unique<LarimonAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        mirel::platform::SoundServerDeviceType type;
        type.scanForDevices();
        std::unique_ptr<juce::AudioIODevice> device (type.createDevice (mirel::platform::SoundServerDeviceType::defaultDeviceId, {}));
        juce::BigInteger stereo;
        // Bits 0 and 1 select two output channels; the input set passed to open() is empty. open()
        // returns an error text, so an empty string means success.
        stereo.setRange (0, 2, true);
        if (device == nullptr || device->open ({}, stereo, benchsupport::takeRate, 480).isNotEmpty())
        {
            std::printf ("the sound-server device did not open\n");
            return 1;
        }
        juce::AudioProcessorPlayer player;
        // The processor is in place before the device starts calling the player.
        player.setProcessor (processor.get());
        device->start (&player);

        ModernLookAndFeel lf;
        {
            // The editor refers to the processor and the look-and-feel, so its block closes before
            // either is destroyed.
            TakeEditor editor (*processor, lf, take.folder);
            editor.setBounds (40, 0, 1280, 800);
            editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor.setVisible (true);
            // Waits up to two minutes while dispatching messages. Status text ends the wait early,
            // and isLoaded() then tells a loaded take from a failed one.
            mireltest::pumpUntil ([&] { return editor.isLoaded() || editor.getStatusText().isNotEmpty(); }, 120000);
            if (! editor.isLoaded())
            {
                std::printf ("the take did not load: %s\n", editor.getStatusText().toRawUTF8());
                result = 1;
            }
            else
            {
                // Lets the measurement pass its time in the message loop; with a plain sleep the
                // editor would neither repaint nor run its timers, and the rows would read too
                // low.
                const auto pump = [] (int ms) { mireltest::pumpFor (ms); };
                const int self = (int) ::getpid();
                std::printf ("CPU of one core over %.0f s per row; a %s-minute take, window 1280x800\n\n", seconds,
                             std::getenv ("MIREL_BENCH_TAKE_MINUTES"));
                // One second for the work of opening the window to die down before counting
                // starts.
                mireltest::pumpFor (1000);
                printRow ("editor at rest (audio running)", benchsupport::measure ({ self }, seconds, pump)[0], true);

                editor.togglePlay();
                // Playback may begin some time after the toggle, so the row starts only once the
                // transport runs, or after ten seconds at most.
                mireltest::pumpUntil ([&] { return processor->takePlayer.transport.isPlaying(); }, 10000);
                mireltest::pumpFor (1000);
                const auto playing = benchsupport::measure ({ self }, seconds, pump)[0];
                // Read right after the measurement, before printing, to tell whether the preview
                // lasted the whole row; if it ended early, the figure includes idle time.
                const bool stillPlaying = processor->takePlayer.transport.isPlaying();
                printRow ("editor previewing", playing, true);
                if (! stillPlaying)
                    std::printf ("    (the preview stopped during the row)\n");
                processor->takePlayer.transport.stop();
                mireltest::pumpFor (500);

                // A result of 0 or less means the tool did not start; the comparison row is then
                // left out and the exit code stays as it is.
                const int paplay = server.startTool ("paplay", { "-d", "speakers", take.folder.getChildFile ("Mix.wav").getFullPathName() });
                if (paplay <= 0)
                {
                    std::printf ("paplay did not start\n");
                }
                else
                {
                    mireltest::pumpFor (1000);
                    printRow ("paplay of the same mix", benchsupport::measure ({ paplay }, seconds, pump)[0], false);
                    server.stopTool (paplay);
                }
                std::printf ("\ntarget: the preview at most 10 %% of a core\n");
            }
        }
        // The device stops first so that no audio callback is running when the player lets go of
        // the processor and the processor is destroyed.
        device->stop();
        device->close();
        player.setProcessor (nullptr);
        processor.reset();
    }
    home.deleteRecursively();
    return result;
}
