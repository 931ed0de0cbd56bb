#pragma once

#include "services/SupportReport.h"
#include "services/SupportSample.h"
#include "services/SupportUpload.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <memory>

class ModernLookAndFeel;
class LarimonAudioProcessor;

// The form that reports a problem to support: kind, where it is heard, a description, the last
// take's settings, an optional audio sample, the exact data, sending and the support code.
// Opened with a support code it only adds a sample to that earlier report. Sets its own height.
class SupportReportPage : public juce::Component, private juce::Timer
{
public:
    struct Callbacks
    {
        std::function<juce::String (const support::UserInput&, bool includeLastTake, const juce::var& sample)> buildReport;
        std::function<bool()> hasRecentRecording;
        std::function<void (const juce::String&)> copyToClipboard;
    };

    enum StatusKind
    {
        statusNone = 0,
        statusBusy = 1,
        statusSuccess = 2,
        statusError = 3
    };

    struct HitArea
    {
        juce::Rectangle<int> bounds;
        int group = 0, index = 0; // groups: 0 kind, 1 where heard, 2 last recording, 3 data
    };

    SupportReportPage (ModernLookAndFeel& lookAndFeel, LarimonAudioProcessor& processor, Callbacks callbacks);
    ~SupportReportPage() override;

    void setSampleCode (const juce::String& code);

    // The clock of the cool-down (ms since 1970); tests replace it.
    static std::function<juce::int64()>& clock();
    // Time of the last accepted report of the process (0 = none).
    static std::atomic<juce::int64>& lastUploadMs();
    static constexpr int cooldownSeconds = 60;

    juce::String reportText() const;
    void layout();
    void refreshDataView();
    void sendReportNow();
    void sendSampleNow();
    // The answer to a report upload (message thread).
    void reportSent (const support::SendResult& result);
    void copyData();
    void clickArea (int group, int index);

    const juce::String& getStatusText() const { return statusText; }
    int getStatusKind() const { return statusKind; }
    const juce::String& getSampleMessage() const { return sampleMessage; }
    const juce::String& getSentCode() const { return sentCode; }
    const std::vector<HitArea>& getHitAreas() const { return hits; }
    support::SupportSample& getSample() { return *sample; }
    bool isNarrow() const { return getWidth() < 620; }
    juce::String sampleStatusLine() const;

    juce::TextEditor description, dataView;
    juce::TextButton startButton, stopButton, againButton, deleteButton, sendButton, copyButton, copyCodeButton,
        sendSampleButton;

    struct Section
    {
        juce::Rectangle<int> title, subtitle;
        juce::String titleText, subtitleText;
    };
    const std::vector<Section>& getSections() const { return sections; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void updateCooldown();
    void setStatus (int kind, const juce::String& text);
    void sampleChanged();
    void startSample();
    void paintChip (juce::Graphics&, const HitArea&, const juce::String& label, bool chosen, bool hot) const;
    juce::String sampleHint() const;

    ModernLookAndFeel& lf;
    LarimonAudioProcessor& processor;
    Callbacks callbacks;
    std::unique_ptr<support::SupportSample> sample;
    std::shared_ptr<std::atomic<bool>> alive { std::make_shared<std::atomic<bool>> (true) };

    int chosenKind = -1;
    std::vector<bool> heard;
    bool includeLastTake = false, showData = false, duplicate = false;
    juce::String sampleCode, sentCode, statusText, sampleMessage;
    int statusKind = statusNone, hover = -1;
    bool inLayout = false;

    std::vector<HitArea> hits;
    std::vector<Section> sections;
    juce::Rectangle<int> introArea, counterArea, hintArea, sampleStatusArea, sampleMessageArea, statusArea, codeCard,
        codeStrip, codeMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SupportReportPage)
};
