#pragma once

#include <juce_core/juce_core.h>

// The music-video settings of one take, kept as "video.json" in its folder. A plain value.
struct VideoProject
{
    enum class Background
    {
        scene,     // a drawn, animated background scene
        image,     // the first picture of files
        slideshow, // all pictures of files in turn
        video      // kept, drawn as the plain fallback background
    };
    enum class Visual
    {
        bars,
        wave,
        ring,
        none
    };
    enum class Ratio
    {
        portrait9x16,
        portrait4x5,
        square,
        landscape16x9
    };
    enum class Range
    {
        best,          // a 60-second stretch
        thirtySeconds, // a 30-second stretch
        full           // the whole take
    };

    Background background = Background::scene;
    juce::String scene { "night-drive" };
    juce::StringArray files; // full paths of the user's pictures
    bool slowZoom = true;
    bool blur = false;
    bool animate = true;
    float dim = 0.25f;                     // 0..0.7
    juce::String templateId { "minimal" }; // the look last picked: kept, never drawn from
    Visual spectrum = Visual::bars;
    bool spectrumMiddle = false;
    juce::uint32 spectrumColour = 0xffffffff; // ARGB; 0 automatic
    bool serifTitle = false;
    bool vinyl = false;
    float titleScale = 1.0f; // 0.55..1.3
    juce::String title;
    juce::String performer;
    juce::String intro;
    bool showPerformer = true;
    bool showScore = true;
    bool watermark = true;
    double introSeconds = 0.0; // 0: the intro stays; above 0: it fades out in the 0.6 s before
    bool showProgress = true;
    Ratio ratio = Ratio::portrait9x16;
    int quality = 0; // 1: the short side is 1080 pixels, 0: 720
    Range range = Range::full;
    double rangeStart = -1.0; // seconds; below 0: the best part is picked

    // The "video.json" object: every key, in the file's order.
    juce::var toJson() const;
    // The defaults, overwritten key by key from a JSON object; anything else gives the defaults.
    static VideoProject fromJson (const juce::var& json);

    // Replaces "video.json" of the take folder whole. Only into a folder that exists; a file there
    // that does not read as a JSON object is first moved aside. False when anything fails.
    bool save (const juce::File& takeFolder) const;
    // The take's project; without "video.json" the title comes from the folder's name.
    static VideoProject loadForTake (const juce::File& takeFolder);
};

// "9:16", "4:5", "1:1" or "16:9"; any other value gives "9:16".
juce::String ratioText (VideoProject::Ratio ratio);
// The size of a video frame in pixels.
struct VideoFrameSize
{
    int width = 0;
    int height = 0;
};
VideoFrameSize videoFrameSize (VideoProject::Ratio ratio, int quality);
