/*
 * Loads the take's video project, lets each option overwrite its part of it, and hands the result
 * to the render together with the take's edit and the output path. Options are read as name and
 * value pairs, and an unknown name or value ends the command with the usage text before anything
 * is rendered. A missing folder or a failed render returns 1.
 */
#include "DspTool.h"

#include "video/VideoClip.h"
#include "video/VideoRender.h"

#include <juce_events/juce_events.h>

#include <cstdio>

// The take's music video through the render job: its video.json (or the defaults) with the
// options over it, into its "Exports" folder. Prints the progress by whole percent, the result and
// the path written.
static const mireldsp::Command reg (
    "video", "take-folder [--ratio 9:16|4:5|1:1|16:9] [--quality 720|1080] [--range full|best|30s] [--scene ID]",
    [] (const juce::StringArray& args) -> int {
        const auto usage = []
        { return mireldsp::usage ("video take-folder [--ratio 9:16|4:5|1:1|16:9] [--quality 720|1080] [--range full|best|30s] [--scene ID]"); };
        if (args.isEmpty())
            return usage();
        // A relative path is resolved against the working directory; an absolute one is taken as
        // it is.
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
        if (! folder.isDirectory())
        {
            std::fprintf (stderr, "%s is no take folder\n", folder.getFullPathName().toRawUTF8());
            return 1;
        }
        auto project = VideoProject::loadForTake (folder);
        for (int i = 1; i < args.size(); ++i)
        {
            // Guards the `++i` below: an option given last, without its value, shows the usage.
            if (i + 1 >= args.size())
                return usage();
            const auto& option = args[i];
            const auto value = args[++i];
            if (option == "--ratio")
            {
                const juce::StringArray ratios { "9:16", "4:5", "1:1", "16:9" };
                if (! ratios.contains (value))
                    return usage();
                // The position in the list is cast straight to the enum, so the list must keep the
                // order of Ratio's values: "1:1" becomes the value 2.
                project.ratio = (VideoProject::Ratio) ratios.indexOf (value);
            }
            else if (option == "--quality" && (value == "720" || value == "1080"))
                project.quality = value == "1080" ? 1 : 0;
            else if (option == "--range" && (value == "full" || value == "best" || value == "30s"))
            {
                project.range = value == "full"   ? VideoProject::Range::full
                                : value == "best" ? VideoProject::Range::best
                                                  : VideoProject::Range::thirtySeconds;
                // Replaces a start that came with the loaded project, so that it isn't carried
                // over to the range chosen here.
                project.rangeStart = -1.0;
            }
            else if (option == "--scene" && value.isNotEmpty())
            {
                // Choosing a scene also switches the background kind, whatever the loaded project
                // had. The ID itself is only checked for being non-empty here.
                project.background = VideoProject::Background::scene;
                project.scene = value;
            }
            else
                return usage();
        }

        // Keeps JUCE's message manager up for the render and shuts it down on leaving the scope.
        // It is declared ahead of the request and the result, so it outlives them.
        const juce::ScopedJuceInitialiser_GUI juce;
        VideoRenderRequest request;
        request.takeFolder = folder;
        request.project = project;
        request.takeEdit = loadTakeEdit (folder);
        request.outputFile = videoOutputFile (folder, project);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Starts below any real percentage so that 0 is printed too. Fractions are cut off, so
        // 0.426 and 0.429 both count as 42 and print one line.
        int shown = -1;
        const auto result = renderVideo (request, [&shown] (double p) {
            const int percent = (int) (p * 100.0);
            if (percent != shown)
            {
                shown = percent;
                std::printf ("progress %d%%\n", percent);
                std::fflush (stdout);
            }
            return true;
        });
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        if (! result.ok)
        {
            std::fprintf (stderr, "%s\n", result.cancelled ? "cancelled" : result.error.toRawUTF8());
            return 1;
        }
        std::printf ("clip %.3f s from %.3f s\ntime %.1f s\nwrote %s\n", result.clipSeconds, result.clipStart, seconds,
                     request.outputFile.getFullPathName().toRawUTF8());
        return 0;
    });
