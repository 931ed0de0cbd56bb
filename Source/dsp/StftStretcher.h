#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Real DFT shifted by half a bin: band k (0 .. N/2 - 1) sits at (k + 0.5) / N cycles per sample.
// Computed through a complex FFT of N/2 points. Neither direction is normalised: forward then
// inverse scales by N. Plans are made in configure(); forward/inverse never allocate.
class HalfBinFft
{
public:
    struct Complex
    {
        float re = 0.0f, im = 0.0f;
    };

    HalfBinFft() = default;
    ~HalfBinFft();
    HalfBinFft (const HalfBinFft&) = delete;
    HalfBinFft& operator= (const HalfBinFft&) = delete;

    // n must be even.
    void configure (int n);
    int size() const { return n; }

    // time: n floats; bands: n / 2 values.
    void forward (const float* time, Complex* bands);
    void inverse (const Complex* bands, float* time);

private:
    void release();

    int n = 0, half = 0;
    std::vector<Complex> preTwiddle;  // exp(-i pi m / half)
    std::vector<Complex> postTwiddle; // exp(-i 2 pi (k + 0.5) / n)
    Complex* work = nullptr;          // fftw buffers
    Complex* spectrum = nullptr;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

// STFT pitch and time engine. Frames of `frameLength` samples every `hopLength` output samples;
// each hop's work is cut into steps that can be spread over the samples of the hop.
class StftStretcher
{
public:
    using Complex = HalfBinFft::Complex;

    StftStretcher();
    ~StftStretcher() = default;

    // The only allocating call.
    void configure (int channels, int blockSamples, int intervalSamples, bool spreadWork);
    void reset();

    // Consumes inputCount samples per channel and writes exactly outputCount samples per channel.
    // Input and output buffers must not overlap.
    void process (const float* const* input, int inputCount, float* const* output, int outputCount);

    // Pitch ratio 2^(n/12); frequencies above the tonal limit are shifted instead of scaled.
    void setTransposeSemitones (int semitones, double sampleRate);

    int inputLatency() const { return frameLength - analysisCentre; }
    int outputLatency() const { return synthesisCentre + (spreadWork ? hopLength : 0); }

    int getChannels() const { return channels; }
    int getFrameLength() const { return frameLength; }
    int getHopLength() const { return hopLength; }
    int getFftSize() const { return fftSize; }
    int getBandCount() const { return bandCount; }
    int getAnalysisCentre() const { return analysisCentre; }
    int getSynthesisCentre() const { return synthesisCentre; }
    float getPitchRatio() const { return pitchRatio; }
    float getRatioLimit() const { return ratioLimit; }
    const std::vector<float>& getSynthesisWindow() const { return synthesisWindow; }

    // Where a frequency (cycles per sample) goes under the current pitch settings.
    float mapFrequency (float f) const;

    static int fftSizeFor (int frameLength);

private:
    struct OutputState
    {
        std::vector<std::vector<float>> ring;
        std::vector<float> coverage;
        int pos = 0;
    };

    struct InputState
    {
        std::vector<std::vector<float>> ring;
        int pos = 0;
    };

    struct HopSchedule
    {
        unsigned samplesSinceHop = ~0u;
        int totalSteps = 0, nextStep = 0;
        int peakStep = -1, peakScheduleSteps = 0; // the peak search, and the step count that times it
        bool freshSpectrum = false, reanalyseLast = false, shiftsFrequencies = false;
        float timeRatio = 1.0f;
    };

    struct SpectralPeak
    {
        float fromBin = 0.0f, toBin = 0.0f;
    };

    void makeWindows();
    void clearRings();
    void clearBinState();
    void startHop (int outputIndex, const float* const* input, int inputCount, int outputCount);
    void copyInputUpTo (const float* const* input, int upTo);
    void runStep (int step);
    void runSpectralStep (int step);
    void analyse (int channel, int lag);
    void synthesise (int channel);
    void advance (OutputState& out, int count);

    void phaseAdvance (int channel);
    void collectEnergy();
    void smoothEnvelope();
    void findPeaks();
    void mapBands();
    void estimate (int channel, int part);
    void phaseAcross (int part);
    void termsAcross (int band, int loudest);
    void settleBand (int band, int loudest, Complex phase);
    float draw();

    // Configuration
    int channels = 0, frameLength = 0, hopLength = 0, fftSize = 0, bandCount = 0;
    bool spreadWork = false;
    int analysisCentre = 0, synthesisCentre = 0;
    std::vector<float> analysisWindow, synthesisWindow;

    HalfBinFft fft;
    InputState input, inputSnapshot;
    OutputState output, outputSnapshot;
    std::vector<std::vector<Complex>> spectrum;
    std::vector<float> frameBuffer;

    HopSchedule hop;
    int lastHopInputIndex = -1;
    int copiedSoFar = 0;
    unsigned silentRun = 0;
    bool silenceStarted = true;
    int spectralStepCount = 0;
    static constexpr int estimateParts = 4;

    // Per channel and band
    std::vector<std::vector<Complex>> binCurrent, binPrevious, binOutput;
    std::vector<std::vector<float>> binEnergy;
    std::vector<std::vector<float>> estimateEnergy;
    std::vector<std::vector<Complex>> estimateValue;
    // Per output band
    std::vector<float> sourceBin, sourceSlope;
    // phaseAcross, per band of a part: the loudest channel, the steps towards the band below and
    // above, and the four terms each band takes from its neighbours at 1 and farStep bands.
    struct AcrossTerms
    {
        std::vector<int> loudest;
        std::vector<float> stepBelow, stepAbove;
        std::vector<Complex> nearBelow, farBelow, nearAbove, farAbove;
        int first = 0; // the part's first band
    } across;
    // Each channel's rows of binCurrent, estimateValue, estimateEnergy and binOutput for phaseAcross.
    std::vector<const Complex*> currentRows, valueRows;
    std::vector<const float*> energyRows;
    std::vector<Complex*> outputRows;

    std::vector<float> bandEnergy, energyEnvelope;
    std::vector<SpectralPeak> peakList;
    int peakCount = 0;
    float smoothingState = 0.0f;

    float pitchRatio = 1.0f;
    float ratioLimit = 0.5f;

    // Derived
    float smoothingWidth = 1.0f;
    int farStep = 1;
    float hopRatio = 1.0f, hopLow = 3.0f;
    bool hopRandomised = false;
    Complex advanceStart, advanceStep;
    std::vector<Complex> bandAdvance; // exp(i 2 pi hop / N x (band + 0.5))
    std::vector<Complex> fractionalAdvance; // exp(i 2 pi hop / N x t), t in [0, 1]

    std::mt19937 jitterRandom;
};
