// Gallery page of whole music-video frames: one of each ratio at the 720 quality, scaled to fit,
// over drawn scenes, with every visualiser, all texts, the watermark and the bar; the 16:9 ring
// layout beside them. The texts are program data and fixture texts, shown untranslated.

#include "Gallery.h"

#include "video/VideoFrameRenderer.h"

namespace
{
// One row of the table in the constructor below. The order of the rows matters: paint() puts the
// first three in the top row and the rest below.
struct FrameCase
{
    VideoProject::Ratio ratio;
    VideoProject::Visual visual;
    const char* scene;
    bool vinyl;
};

// The frames are rendered once, in the constructor, and kept as images, so that a repaint scales
// ready pictures and runs no renderer.
class VideoFramesPage : public juce::Component
{
public:
    explicit VideoFramesPage (ModernLookAndFeel& l) : lf (l)
    {
        const FrameCase cases[] = {
            { VideoProject::Ratio::portrait9x16, VideoProject::Visual::bars, "night-drive", false },
            { VideoProject::Ratio::portrait4x5, VideoProject::Visual::wave, "sunset-hills", false },
            { VideoProject::Ratio::square, VideoProject::Visual::ring, "sea", true },
            { VideoProject::Ratio::landscape16x9, VideoProject::Visual::bars, "fireflies", false },
            { VideoProject::Ratio::landscape16x9, VideoProject::Visual::ring, "moon-village", true },
        };
        VideoBandFrame bands;
        // Uneven levels that sink towards the upper bands. Band 0 gets the floor of 0.15, as sin
        // (0) is 0; band 4 gets 0.15 + 0.7 * 0.996 * 0.933, about 0.80.
        for (int k = 0; k < VideoBandFrame::numBands; ++k)
            bands.bands[(size_t) k] = 0.15f + 0.7f * std::abs (std::sin ((float) k * 0.37f)) * (1.0f - (float) k / 60.0f);
        for (const auto& c : cases)
        {
            VideoProject p;
            p.ratio = c.ratio;
            p.spectrum = c.visual;
            p.scene = c.scene;
            p.vinyl = c.vinyl;
            p.spectrumColour = 0;
            p.serifTitle = c.visual == VideoProject::Visual::wave;
            // The letter a after \xa7 is written as \x61, since a plain a is a hex digit and would
            // be taken into the escape; the intro does the same after \xb0.
            p.title = juce::CharPointer_UTF8 ("B\xc3\xa0i h\xc3\xa1t c\xe1\xbb\xa7\x61 t\xc3\xb4i");
            p.performer = juce::CharPointer_UTF8 ("Mai Tr\xc3\xa2m");
            p.intro = juce::CharPointer_UTF8 ("M\xe1\xbb\x99t \xc4\x91\xc3\xaam m\xc6\xb0\x61 nh\xe1\xbb\x9b m\xe1\xba\xb9, h\xc3\xa1t t\xe1\xba\xb7ng c\xe1\xba\xa3 nh\xc3\xa0");
            const auto size = videoFrameSize (c.ratio, 0);
            VideoFrameRenderer r;
            r.prepare (p, size.width, size.height, juce::CharPointer_UTF8 ("H\xe1\xba\xa1ng A \xc2\xb7 88 \xc4\x91i\xe1\xbb\x83m"), 185.9);
            juce::Image frame (juce::Image::ARGB, size.width, size.height, true, juce::SoftwareImageType());
            {
                // The context ends with this block, so drawing is finished before the image is
                // stored.
                juce::Graphics g (frame);
                r.drawFrame (g, 62.4, &bands);
            }
            frames.push_back (frame);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lf.palette.cardBgTop);
        // Top row: the three upright frames 530 high; below, the two wide ones 360 high.
        float x = 16.0f;
        for (size_t i = 0; i < 3; ++i)
            x = drawScaled (g, frames[i], x, 16.0f, 530.0f) + 16.0f;
        x = 16.0f;
        for (size_t i = 3; i < frames.size(); ++i)
            x = drawScaled (g, frames[i], x, 562.0f, 360.0f) + 16.0f;
    }

private:
    static float drawScaled (juce::Graphics& g, const juce::Image& image, float x, float y, float height)
    {
        // The width follows the image's own ratio, so stretchToFit distorts nothing: a 16:9 frame
        // 360 high becomes 640 wide.
        const float width = height * (float) image.getWidth() / (float) image.getHeight();
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, { x, y, width, height }, juce::RectanglePlacement::stretchToFit);
        return x + width;
    }

    ModernLookAndFeel& lf;
    std::vector<juce::Image> frames;
};
} // namespace

// Two wide frames of 640 and three gaps of 16 give 1328; 16 + 530 + 16 + 360 + 16 gives 938. New
// sizes in paint() have to be carried over here.
MIREL_GALLERY_PAGE_NEUTRAL ("video/frames", 1328, 938) { return std::make_unique<VideoFramesPage> (ctx.lookAndFeel); }
