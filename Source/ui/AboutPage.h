#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class ModernLookAndFeel;

// The "About" section's page: logo, name and version line (with the live update state), the
// update-check button, the publisher block, the community and support links, an optional notice
// and the footer with the rights line and the terms and privacy links. It acts on nothing itself:
// every click goes to a callback, and the owner opens addresses with
// mirel::platform::openWithDefaultApp ("mailto:" included). It sets its own height for its width.
class AboutPage : public juce::Component, public juce::Timer
{
public:
    struct Info
    {
        juce::String version;
        juce::String platform;
        juce::String publisher;
        juce::String notice;                     // empty for none
        std::function<juce::String()> statusText; // optional; appended to the version line
    };

    struct Link
    {
        int icon = 0;
        juce::String label;
        juce::String value;
        juce::String target;
        juce::Rectangle<int> bounds;
    };

    // Target of the report row, which goes to onReportProblem.
    static constexpr const char* reportTarget = "mirel-internal:support";
    static constexpr int communityCount = 5, websiteIndex = 5, emailIndex = 6, footerStart = 7;

    AboutPage (ModernLookAndFeel& lookAndFeel, Info&& info);
    ~AboutPage() override;

    std::function<void()> onCheckForUpdates;
    std::function<void (const juce::String& target)> onOpenLink;
    std::function<void()> onReportProblem;

    // The embedded logo, decoded once per process (invalid when it does not decode).
    static const juce::Image& embeddedLogo();
    // Drawn into the logo box; nothing when invalid.
    juce::Image logo;

    // Lays the page out at the width and returns the height it needs.
    int layout (int width);

    const std::vector<Link>& getLinks() const { return links; }
    const juce::String& getVersionLine() const { return versionLine; }
    juce::String computeVersionLine() const;
    juce::String rightsText() const;
    int getHover() const { return hover; }

    // Rectangles of the last layout.
    juce::Rectangle<int> button, logoBox, title, version, publisherHeading, communityHeading, notice, divider, rights;
    juce::Rectangle<int> publisherLabels[3], publisherValues[3];

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    // Refreshes the version line once a second, laying out again when it changed.
    void timerCallback() override;

    int hitAt (juce::Point<int> p) const;

private:
    void paintCommunityRow (juce::Graphics&, const Link& link, bool hot, bool last) const;

    ModernLookAndFeel& lf;
    Info info;
    std::vector<Link> links;
    juce::String versionLine;
    int hover = -1;
    bool inResized = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPage)
};
