/*
 * Keeps the table of subcommands, the argument parsers and audio helpers they share, and the main
 * function that runs one of them. Static Command objects in the command sources fill the table
 * before main starts. Main then sorts it, looks up the first argument and calls the matching
 * function with the remaining ones, and that function's return value becomes the exit code. A file
 * that cannot be read leaves loadWav as a RefusedInput exception, which main turns into a message
 * and exit code 2.
 */
#include "DspTool.h"
#include "dsp/CheckedAudioReader.h"
#include "dsp/Scales.h"
#include <cmath>
#include <iostream>
#include <new>

namespace mireldsp
{
std::vector<Registered>& registry()
{
    // Built on the first call, so a Command can register during static initialisation whatever
    // order the source files are initialised in. A plain global could still be unconstructed at
    // that point.
    static std::vector<Registered> commands;
    return commands;
}

Command::Command (const char* name, const char* usage, CommandFn fn)
{
    registry().push_back ({ name, usage, std::move (fn) });
}

bool readWav (const juce::String& path, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
{
    // A relative path is taken from the working directory; an absolute one is used as it stands.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return mirel::audio::readWholeAudioFile (file, buffer, sampleRate, error);
}

bool writeWav (const juce::String& path, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    // A JUCE output stream on an existing file starts at its end, so the old file has to go first
    // or the new WAV would be appended to it.
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> out (file.createOutputStream());
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer now owns the stream and deletes it. Until the writer exists, out stays the owner,
    // so the early return above still closes the stream; without the release it would be deleted
    // twice.
    out.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
// "C", "F#", "Bb" (any case) or 0..11; -1 when not a key.
int parseKey (const juce::String& text)
{
    const auto t = text.trim();
    // Text made of digits is an index and does not go on to the names: "11" gives 11, "12" and
    // "007" give -1. The length is tested first, so a long run of digits is not converted.
    if (t.isNotEmpty() && t.containsOnly ("0123456789"))
        return t.length() <= 2 && t.getIntValue() <= 11 ? t.getIntValue() : -1;

    static const char* const names[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    const auto lower = t.toLowerCase();
    for (int i = 0; i < 12; ++i)
        if (lower == names[i])
            return i;
    // Paired by position with flatKeys: "Bb" becomes "bb", entry 4, which gives 10, the same key
    // as "A#". Spellings outside the two tables, such as "Cb" or "E#", end in -1.
    static const char* const flats[] = { "db", "eb", "gb", "ab", "bb" };
    static const int flatKeys[] = { 1, 3, 6, 8, 10 };
    for (int i = 0; i < 5; ++i)
        if (lower == flats[i])
            return flatKeys[i];
    return -1;
}

// A SCALE choice by name ("major", "harmonic-minor", "Minor Pentatonic") or index; Custom is
// not offered here. -1 when not a scale.
int parseScale (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isNotEmpty() && t.containsOnly ("0123456789"))
    {
        // A valid index has one digit, so "10" is refused by its length and "7" by the range
        // below.
        const int index = t.length() <= 1 ? t.getIntValue() : -1;
        return index >= 0 && index <= 6 && index != ScaleIndex::custom ? index : -1;
    }
    // Separators are dropped on both sides before comparing, so "harmonic-minor", "Harmonic Minor"
    // and "harmonic_minor" all become "harmonicminor".
    const auto key = t.toLowerCase().removeCharacters (" -_");
    for (int i = 0; i < numScales; ++i)
        if (i != ScaleIndex::custom && juce::String (scaleNames[i]).toLowerCase().removeCharacters (" ") == key)
            return i;
    return -1;
}

bool parseNumber (const juce::String& text, double& value)
{
    const auto t = text.trim();
    // The character set keeps out words such as "nan" and "inf"; the digit test refuses a lone "-"
    // or "e".
    if (t.isEmpty() || ! t.containsOnly ("0123456789.+-eE") || ! t.containsAnyOf ("0123456789"))
        return false;
    value = t.getDoubleValue();
    // A large exponent can pass the character test and still overflow to infinity. value has been
    // written by then, even when the result is false.
    return std::isfinite (value);
}

bool parseNumber (const juce::String& text, float& value)
{
    double d = 0;
    if (! parseNumber (text, d))
        return false;
    // Reached after a successful parse, so a refused text leaves the caller's value as it was.
    value = (float) d;
    return true;
}

bool parseBand (const juce::String& text, EqBand& band)
{
    // Empty tokens are kept, so "2/1000/3/" still counts four parts and is refused at its empty q.
    // The band may be partly filled when this returns false, so the caller has to discard it.
    auto parts = juce::StringArray::fromTokens (text, "/", "");
    if (parts.size() == 5 && parts[4] == "off")
        band.on = false;
    else if (parts.size() == 4)
        band.on = true;
    else
        return false;
    float type = 0;
    if (! parseNumber (parts[0], type) || ! parseNumber (parts[1], band.frequency)
        || ! parseNumber (parts[2], band.gain) || ! parseNumber (parts[3], band.q))
        return false;
    band.type = (int) type;
    return true;
}

int usage (const char* line)
{
    std::cerr << "usage: mirel-dsp " << line << "\n";
    return 2;
}

bool loadWav (const juce::String& path, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::String error;
    if (readWav (path, buffer, sampleRate, error))
        return true;
    // Failure leaves through the exception instead of a false result, which carries the reader's
    // reason up to main.
    throw RefusedInput (error.toStdString());
}

bool loadVoiceWav (const juce::String& path, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    if (! loadWav (path, buffer, sampleRate))
        return false;
    if (buffer.getNumChannels() < 1 || buffer.getNumChannels() > 2)
    {
        std::cerr << "only mono and stereo files are supported\n";
        return false;
    }
    if (sampleRate <= 8000.0)
    {
        std::cerr << "the sample rate must be above 8000 Hz\n";
        return false;
    }
    return true;
}

juce::AudioBuffer<float> withTrailingSilence (const juce::AudioBuffer<float>& buffer, int latency)
{
    juce::AudioBuffer<float> work (buffer.getNumChannels(), buffer.getNumSamples() + latency);
    // The constructor leaves the samples unset; this is what makes the added tail silent.
    work.clear();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        work.copyFrom (ch, 0, buffer, ch, 0, buffer.getNumSamples());
    return work;
}

// work needs at least latency + length samples, which withTrailingSilence provides for the same
// latency. With 1000 samples and a latency of 256, work holds 1256, and samples 256 to 1255 come
// back.
juce::AudioBuffer<float> withoutLeadingDelay (const juce::AudioBuffer<float>& work, int latency, int length)
{
    juce::AudioBuffer<float> result (work.getNumChannels(), length);
    for (int ch = 0; ch < work.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, work, ch, latency, length);
    return result;
}

// The buffer needs at least one channel because the sum is divided by the channel count; start + n
// must lie within it, and mono must have room for n values.
void mixToMono (const juce::AudioBuffer<float>& buffer, int start, int n, float* mono)
{
    const int channels = buffer.getNumChannels();
    for (int k = 0; k < n; ++k)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sum += buffer.getSample (ch, start + k);
        mono[k] = sum / (float) channels;
    }
}

bool saveWav (const juce::String& path, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (writeWav (path, buffer, sampleRate))
        return true;
    std::cerr << "cannot write " << path << "\n";
    return false;
}
} // namespace mireldsp

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    auto& commands = mireldsp::registry();
    // Registration order across source files is not fixed, so sorting gives the usage list a
    // stable order.
    std::sort (commands.begin(), commands.end(), [] (auto& a, auto& b) { return a.name < b.name; });

    if (! args.isEmpty())
        for (auto& c : commands)
            if (c.name == args[0])
            {
                // The command's own name is dropped, so its args[0] is the first argument after
                // it.
                args.remove (0);
                try
                {
                    return c.fn (args);
                }
                catch (const mireldsp::RefusedInput& e)
                {
                    std::cerr << e.what() << "\n";
                    return 2;
                }
                catch (const std::bad_alloc&)
                {
                    std::cerr << "not enough memory\n";
                    return 2;
                }
            }

    std::cerr << "usage: mirel-dsp COMMAND ARGS...\n";
    for (auto& c : commands)
        std::cerr << "  " << c.name << " " << c.usage << "\n";
    // Calling the tool without arguments is a plain request for the list and succeeds; an unknown
    // command is an error.
    return args.isEmpty() ? 0 : 2;
}
