/*
 * Builds a list of bands from the arguments, applies it to the whole file in place and saves the
 * result. The bands come from one of three sources, the default voice bands, a named profile or
 * the command line, and from there on they are treated alike. Each pair of channels gets its own
 * equaliser with the same bands. The bands used are printed once the file is saved.
 */
#include "DspTool.h"

#include "dsp/MultiBandEq.h"
#include "dsp/MusicEqProfiles.h"

#include <iostream>
#include <memory>

// Runs the multi-band equaliser over a file: the voice bands, a Music EQ profile or given bands.
static const mireldsp::Command reg (
    "eq", "in.wav out.wav [voice | profile <id> | <type/freq/gain/q[/off]> ... (up to 8)]",
    [] (const juce::StringArray& args) -> int {
        // Takes the place of the shared usage function here, to add the list of band types.
        auto usage = [] {
            std::cerr << "usage: mirel-dsp eq in.wav out.wav [voice | profile <id> | <type/freq/gain/q[/off]> ...]\n"
                         "  types: 0 low cut, 1 low shelf, 2 bell, 3 high shelf, 4 high cut\n";
            return 2;
        };
        if (args.size() < 2)
            return usage();

        std::vector<EqBand> bands;
        // Without a third argument the voice bands are used, just as with "voice".
        if (args.size() == 2 || (args.size() == 3 && args[2] == "voice"))
        {
            for (int i = 0; i < MultiBandEq::numDefaultVoiceBands; ++i)
                bands.push_back (MultiBandEq::defaultVoiceBand (i));
        }
        else if (args[2] == "profile")
        {
            // A missing id or an extra argument leaves the profile null and ends in the same list
            // of known ids as a wrong one.
            const auto* profile = args.size() == 4 ? findMusicEqProfile (args[3]) : nullptr;
            if (profile == nullptr)
            {
                std::cerr << "unknown profile; known:";
                for (const auto& p : musicEqProfiles)
                    std::cerr << " " << p.id;
                std::cerr << "\n";
                return 2;
            }
            bands.assign (profile->bands.begin(), profile->bands.end());
        }
        else
        {
            for (int i = 2; i < args.size(); ++i)
            {
                EqBand b;
                if (! mireldsp::parseBand (args[i], b))
                {
                    std::cerr << "bad band: " << args[i] << "\n";
                    return usage();
                }
                bands.push_back (b);
            }
            // The limit is checked for bands typed by hand, before the input file is read.
            if (bands.size() > (size_t) MultiBandEq::maxBands)
                return usage();
        }

        juce::AudioBuffer<float> buffer;
        double rate = 0;
        if (! mireldsp::loadWav (args[0], buffer, rate))
            return 1;

        // One equaliser per channel pair.
        for (int ch = 0; ch < buffer.getNumChannels(); ch += 2)
        {
            // A new equaliser for each pair keeps the filter memory of one pair out of the next.
            auto eq = std::make_unique<MultiBandEq> ((int) bands.size());
            eq->prepare (rate);
            for (size_t i = 0; i < bands.size(); ++i)
                eq->bands[i] = bands[i];
            eq->reset();
            float* left = buffer.getWritePointer (ch);
            // With an odd channel count the last channel is processed alone: three channels run as
            // 0 with 1, then 2 with no right side.
            float* right = ch + 1 < buffer.getNumChannels() ? buffer.getWritePointer (ch + 1) : nullptr;
            for (int pos = 0; pos < buffer.getNumSamples(); pos += 512)
            {
                const int n = std::min (512, buffer.getNumSamples() - pos);
                eq->process (left + pos, right != nullptr ? right + pos : nullptr, n);
            }
        }

        if (! mireldsp::saveWav (args[1], buffer, rate))
            return 1;
        // The form is the one parseBand reads, "/off" included, so a printed line can be given
        // back as a band argument.
        for (const auto& b : bands)
            std::cout << b.type << "/" << b.frequency << "/" << b.gain << "/" << b.q << (b.on ? "" : "/off") << "\n";
        return 0;
    });
