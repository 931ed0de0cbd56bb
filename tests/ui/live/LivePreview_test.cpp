// The small live picture: its aspect and height, what it asks the engine for and what it draws.
#include "ui/live/LivePreview.h"

#include "LiveContextTestRig.h"
#include "support/XServerWithWindowManager.h"

namespace
{
class LivePreviewTest : public mireltest::LiveContextRig
{
protected:
    // The preview painted at a size; the sizes it asked for are kept.
    juce::Image paintAt (mrlive::LivePreview& preview, int w, int h)
    {
        preview.setSize (w, h);
        juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        preview.paint (g);
        return image;
    }
};
} // namespace

TEST_F (LivePreviewTest, AspectAndHeightFollowTheActiveScene)
{
    auto& live = make();
    mrlive::LivePreview preview (live, 220);
    live.activeSceneRef().landscape = 0;
    EXPECT_FLOAT_EQ (preview.aspect(), 0.5625f);
    EXPECT_EQ (preview.getPreferredHeight (300), 391);
    EXPECT_EQ (preview.getPreferredHeight (100), 178);
    live.activeSceneRef().landscape = 1;
    EXPECT_NEAR (preview.aspect(), 1.7777778f, 1e-6);
    EXPECT_EQ (preview.getPreferredHeight (300), 169);
    EXPECT_EQ (preview.getPreferredHeight (1000), 248) << "at most 440 wide";
    bool self = true, children = true;
    preview.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children) << "clicks reach what lies beneath";
}

TEST_F (LivePreviewTest, DrawsThePictureOrWaitsForIt)
{
    auto& live = make();
    live.activeSceneRef().landscape = 1;
    mrlive::LivePreview preview (live, 220);
    std::vector<int> asked;
    juce::Image picture;
    preview.picture = [&] (int size) {
        asked.push_back (size);
        return picture;
    };

    // No frame yet: the dark frame, no picture.
    auto image = paintAt (preview, 300, 169);
    EXPECT_EQ (asked, (std::vector<int> { 338 }));
    EXPECT_EQ (image.getPixelAt (150, 20), juce::Colour (0xFF0B0E16));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the rounded corner";

    // A wider component: the picture centred, nothing drawn at the sides.
    picture = juce::Image (juce::Image::ARGB, 64, 36, true, juce::SoftwareImageType());
    picture.clear (picture.getBounds(), juce::Colours::red);
    image = paintAt (preview, 600, 169);
    EXPECT_EQ (image.getPixelAt (300, 84), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (20, 84).getAlpha(), 0);

    // Zero wide: asks for size 0, draws nothing visible.
    asked.clear();
    preview.setSize (0, 169);
    juce::Image none (juce::Image::ARGB, 10, 169, true, juce::SoftwareImageType());
    {
        juce::Graphics g (none);
        preview.paint (g);
    }
    EXPECT_EQ (asked, (std::vector<int> { 0 }));
    for (int y = 0; y < 169; y += 7)
        EXPECT_EQ (none.getPixelAt (0, y).getAlpha(), 0) << y;
}

TEST_F (LivePreviewTest, TheEnginesPreviewBeforeAFrame)
{
    auto& live = make();
    mrlive::LivePreview preview (live, 220);
    EXPECT_FALSE (preview.picture (200).isValid()) << "the engine has not composed a frame";
}
