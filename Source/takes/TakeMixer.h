#pragma once

#include "dsp/PeakLimiter.h"
#include "takes/TakeAudio.h"
#include "takes/TakeEdit.h"
#include "takes/TakeFiles.h"
#include "takes/export/MasterColour.h"

#include <functional>
#include <type_traits>
#include <vector>

// One edited take as a flat record of sample positions and gains, copied whole between threads.
struct TakeMixPlan
{
    struct Silence
    {
        juce::int64 start = 0, end = 0;
    };
    struct Region
    {
        juce::int64 start = 0, end = 0;
        float voiceGain = 1.0f, musicGain = 1.0f;
    };

    static constexpr int maxSilences = 128;
    static constexpr int maxRegions = 64;

    float lineGain[2] { 1.0f, 1.0f };
    juce::int64 startSample = 0;
    juce::int64 endSample = 0; // exclusive
    juce::int64 fadeInSamples = 0;
    juce::int64 fadeOutSamples = 0;
    float outputGain = 1.0f;
    Silence silences[maxSilences] {};
    int silenceCount = 0;
    juce::int64 silenceRampSamples = 0;
    Region regions[maxRegions] {};
    int regionCount = 0;
    juce::int64 regionRampSamples = 0;
    int masterPreset = 0; // 0 none, 1..5 as parseMasterColour numbers them
    float masterAmount = 60.0f;
    float masterInputLufs = -14.0f;
    float loudnessTrimGain = 1.0f;

    bool colourActive() const noexcept { return masterPreset != 0 && masterAmount > 0.0f; }
};

static_assert (std::is_trivially_copyable_v<TakeMixPlan>, "the audio thread copies plans as plain bytes");

// Pure: the plan of the edit for the loaded take, with the trim after the master colour.
TakeMixPlan buildTakeMixPlan (const TakeEdit& edit, const TakeAudio& audio, float loudnessTrimDb);

// Applies plans sample by sample at absolute take positions, so any block mixes on its own. One
// thread at a time; process allocates, locks and waits for nothing.
class TakeMixer
{
public:
    struct Line
    {
        const float* left = nullptr;
        const float* right = nullptr;
    };

    static constexpr int chunkSamples = 8192;

    TakeMixer();

    // Readies the limiter and the colour for the rate and clears all running state.
    void prepare (double sampleRate);
    // Mixes numSamples samples starting at take sample position; the output is delayed by the
    // limiter window. Lines whose block holds a NaN or infinity count as silence.
    void process (const Line* lines, int lineCount, float* outLeft, float* outRight, int numSamples, juce::int64 position,
                  const TakeMixPlan& plan) noexcept;

    int getLatencySamples() const noexcept { return limiter.getLatencySamples(); }
    PeakLimiter& getLimiter() noexcept { return limiter; }
    MasterColourProcessor& getColour() noexcept { return colour; }
    // Calls that took the path without regions and colour.
    long long fastPathCalls() const noexcept { return fastCalls; }

private:
    void processFast (const Line* lines, int lineCount, float* outLeft, float* outRight, int n, juce::int64 position,
                      const TakeMixPlan& plan) noexcept;
    void processChunk (const Line* lines, int lineCount, float* outLeft, float* outRight, int n, juce::int64 position,
                       const TakeMixPlan& plan) noexcept;
    void configureColour (const TakeMixPlan& plan);

    PeakLimiter limiter;
    MasterColourProcessor colour;
    std::vector<float> fadeScratch;
    long long fastCalls = 0;
};

// (left, right, count): false stops the mixdown with "Can't write the file".
using TakeMixSink = std::function<bool (const float*, const float*, int)>;
// Fraction 0..1 done: false cancels. Empty never cancels.
using TakeMixProgress = std::function<bool (double)>;
// True cancels. Empty never cancels.
using TakeMixCancel = std::function<bool()>;

// Mixes the plan's kept range from the take's line files: exactly endSample - startSample samples
// reach the sink, the first one being startSample. False with the error text.
bool writeTakeMix (const TakeFiles& files, const TakeMixPlan& plan, const TakeAudio& audio, const TakeMixSink& sink,
                   const TakeMixProgress& progress, juce::String& error);

// The complete mixdown of an edited take: the colour's loudness trim when needed, the plan, the mix.
bool renderTakeMix (const TakeFiles& files, const TakeEdit& edit, const TakeAudio& audio, const TakeMixSink& sink,
                    const TakeMixProgress& progress, juce::String& error);

// The trim in dB after the edit's master colour that brings the coloured mix to the edit's target
// (or to the uncoloured loudness without normalisation). A silent or failed pass gives trim 0.
bool measureColouredLoudness (const TakeFiles& files, const TakeEdit& edit, const TakeAudio& audio, float& loudnessTrimDb,
                              juce::String& error, const TakeMixCancel& cancelled);

// The secant search of measureColouredLoudness: measure (trim dB) gives the loudness of one pass
// (-200 for a failed one); at most five passes. False only when cancelled after a pass.
bool searchLoudnessTrim (double target, const std::function<double (double)>& measure, const TakeMixCancel& cancelled,
                         float& loudnessTrimDb);
