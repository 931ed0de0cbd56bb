#pragma once

#include "dsp/MultiBandEq.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class LarimonAudioProcessor;
class ModernLookAndFeel;
class RealFft;

// The response curve of the voice EQ (6 bands) or the Music EQ (8 bands), edited with the
// mouse: drag a node for frequency and gain, scroll over it for Q, double-click to switch it.
// The detailed variant adds labels, a live spectrum, overlays and the "off" badge; the compact
// one is the main window's small voice curve.
class EqGraph : public juce::Component, private juce::Timer
{
public:
    static constexpr int musicMode = 1, voiceMode = 0;

    EqGraph (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, bool detailed, int mode);
    ~EqGraph() override;

    std::function<void()> onChange;
    std::function<void (int)> onBandSelected;
    int selectedBand = 0;

    // Colour of a band index (the last colour for later bands).
    static juce::Colour bandColour (int index);

    bool isDetailed() const noexcept { return detailed; }
    bool isMusic() const noexcept { return mode == musicMode; }
    int getBandCount() const noexcept { return isMusic() ? 8 : 6; }
    float getGainRange() const noexcept { return detailed ? 18.0f : 12.0f; }
    const EqBand& getBand (int index) const { return bands[(size_t) index]; }
    int getDraggedBand() const noexcept { return dragged; }

    juce::Rectangle<float> plotArea() const;
    float frequencyToX (float frequency) const;
    float xToFrequency (float x) const;
    float gainToY (float gain) const;
    juce::Point<float> nodePosition (int band) const;
    int hitTestNode (juce::Point<float> p) const;

    // The summed response of the cached bands in dB, as the curve draws it.
    float totalResponseDb (float frequency) const;
    // The feedback notches are drawn (voice graph, speaker mode on).
    bool showsNotches() const;
    bool isEqEnabled() const;

    // Reads the bands from the processor; true when one changed.
    bool readBands();
    // One analyser update of the detailed variant (both spectra as its mode wants).
    void updateSpectra();

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void timerCallback() override;
    EqBand readBand (int index) const;
    juce::RangedAudioParameter* bandParameter (int band, const char* suffix) const;
    void setBandParameter (int band, const char* suffix, float value);
    bool flagOn (const char* id) const;
    void updateSpectrum (const std::atomic<float>* ring, int writeIndex, std::vector<float>& levels);
    juce::Path buildSpectrumPath (const std::vector<float>& levels, bool closed) const;
    void drawNotches (juce::Graphics& g);

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lf;
    const bool detailed;
    const int mode;
    std::array<EqBand, 8> bands;
    std::array<MultiBandEq::BandResponse, 8> responses;
    int hovered = -1, dragged = -1;

    std::unique_ptr<RealFft> fft;
    std::vector<float> work, primary, secondary, window;

    JUCE_DECLARE_NON_COPYABLE (EqGraph)
};
