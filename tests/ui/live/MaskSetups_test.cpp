// The Mask screen's camera setups: the setup list's rows, clicks and menu, the reference frame
// taken from the camera, the moved-camera check and the matching setup offered.
#include "ui/live/MaskView.h"

#include "LiveContextTestRig.h"
#include "platform/PictureReader.h"
#include "support/MessagePump.h"
#include "support/RoomPicture.h"
#include "support/SyntheticMouse.h"
#include "support/XServerWithWindowManager.h"
#include "ui/OverlayDialog.h"
#include "ui/QuickDialogs.h"
#include "ui/KitText.h"
#include "ui/live/MaskCanvas.h"
#include "ui/live/MaskSetups.h"
#include "ui/live/model/CameraSetup.h"
#include "ui/live/model/MaskPictures.h"

#include <cmath>
#include <map>

namespace
{
using mrlive::MaskView;

mrcam::MaskShape area (int points)
{
    mrcam::MaskShape made;
    for (int i = 0; i < points; ++i)
        made.points.push_back ({ 0.1f + 0.1f * (float) i, 0.2f + 0.05f * (float) (i % 2) });
    return made;
}

double psnr (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return 0.0;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const double d : { (double) p.getRed() - q.getRed(), (double) p.getGreen() - q.getGreen(),
                                    (double) p.getBlue() - q.getBlue() })
                sum += d * d;
        }
    const double mse = sum / (3.0 * a.getWidth() * a.getHeight());
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10 (255.0 * 255.0 / mse);
}

class MaskSetupsTest : public mireltest::LiveContextRig
{
protected:
    void SetUp() override
    {
        LiveContextRig::SetUp();
        camera = mireltest::roomPicture (1280, 720);
    }

    void TearDown() override
    {
        view.reset();
        LiveContextRig::TearDown();
    }

    MaskView& makeView()
    {
        auto& live = make();
        live.activeSceneRef().landscape = 1;
        live.activeSceneRef().mode = 0;
        view = std::make_unique<MaskView> (live);
        auto& canvas = *view->ui->canvas;
        canvas.cameraPicture = [this] (int) { return camera; };
        canvas.cameraBlocked = [] { return 0; };
        canvas.cameraImage = camera;
        view->setSize (1280, 720);
        return *view;
    }

    MaskView::Setups& list() { return *view->ui->setupList; }

    // A setup made from the active scene, which is left using it.
    int addSetup (const juce::String& name)
    {
        context->detachSceneFromSetup();
        context->createCameraSetup (name);
        return context->activeSceneSetupIndex();
    }

    juce::Image camera;
    std::unique_ptr<MaskView> view;
};
} // namespace

TEST_F (MaskSetupsTest, DetailTextsRowsAndClicks)
{
    auto& v = makeView();
    EXPECT_EQ (list().getPreferredHeight (240), juce::jmax (38, 6 + mrlive::kit::textHeight (MaskView::Setups::emptyText(),
                                                                                         juce::Font (11.5f), 240)));
    ASSERT_EQ (addSetup ("Desk"), 0);
    ASSERT_EQ (addSetup ("Sofa"), 1);
    auto& desk = context->setups[0];
    desk.maskShapes = { area (3), area (5), area (2) };
    desk.chromaEnabled = true;
    context->useCameraSetup (0);
    ASSERT_EQ (context->activeSceneSetupIndex(), 0);
    auto other = context->activeSceneRef();
    other.id = "other-scene";
    context->scenes.push_back (other);
    context->setups[1].maskShapes = { area (2), area (1) };

    EXPECT_EQ (list().detailText (0), juce::String (juce::CharPointer_UTF8 ("In use \xc2\xb7 2 areas + green screen \xc2\xb7 2 scenes")));
    EXPECT_EQ (list().detailText (1), "0 areas");

    // Long names wrap; rows are at least 40 px and the 4 px gap under a row belongs to it.
    desk.name = "A very long camera setup name that wraps over several lines in the list";
    context->setups[1].name = "Another long camera setup name that also wraps across lines";
    const int W = 240;
    list().setSize (W, list().getPreferredHeight (W));
    const int h0 = list().rowHeight (0, W), h1 = list().rowHeight (1, W);
    EXPECT_GE (h0, 40);
    EXPECT_GT (list().titleHeight (0, W), 18);
    EXPECT_EQ (h0, juce::jmax (40, list().titleHeight (0, W) + list().detailHeight (0, W) + 7));
    EXPECT_EQ (list().getHeight(), h0 + 4 + h1);
    for (const auto& [y, row] : std::vector<std::pair<int, int>> { { 0, 0 }, { h0 - 1, 0 }, { h0 + 3, 0 }, { h0 + 4, 1 },
                                                                   { h0 + 4 + h1 + 3, 1 }, { h0 + 8 + h1, -1 }, { -1, -1 } })
        EXPECT_EQ (list().rowAt (y), row) << y;

    // The row in use keeps the undo history; another row empties it and applies its setup.
    v.pushUndo();
    list().mouseUp (mireltest::mouseEventAt (list(), 100, h0 + 2));
    EXPECT_EQ (v.undoHistory.size(), 1u);
    EXPECT_EQ (context->activeSceneSetupIndex(), 0);
    list().mouseUp (mireltest::mouseEventAt (list(), 100, h0 + 6));
    EXPECT_TRUE (v.undoHistory.empty());
    EXPECT_EQ (context->activeSceneSetupIndex(), 1);

    // Delete from the menu acts at once, also on the setup in use; a stale row does nothing.
    list().onMenuResult (2, 1);
    ASSERT_EQ (context->setups.size(), 1u);
    EXPECT_EQ (context->activeSceneSetupIndex(), -1);
    list().onMenuResult (2, 5);
    list().onMenuResult (7, 0);
    EXPECT_EQ (context->setups.size(), 1u);
    EXPECT_EQ (list().getPreferredHeight (W), list().rowHeight (0, W));
}

TEST_F (MaskSetupsTest, APlaceholderStandsForAMissingThumbnail)
{
    makeView();
    addSetup ("Desk");
    ASSERT_TRUE (context->setupThumbnail (0).isNull());
    list().setSize (240, list().getPreferredHeight (240));
    juce::Image image (juce::Image::ARGB, 240, list().getHeight(), true);
    {
        juce::Graphics g (image);
        list().paint (g);
    }
    const int cy = list().rowHeight (0, 240) / 2;
    EXPECT_EQ (image.getPixelAt (10, cy - 12), context->lookAndFeel.palette.wellBg);

    // With a thumbnail the box is filled with it.
    juce::Image red (juce::Image::ARGB, 128, 72, true);
    red.clear (red.getBounds(), juce::Colours::red);
    context->setupThumbnails[context->setups[0].id] = red;
    {
        juce::Graphics g (image);
        list().paint (g);
    }
    EXPECT_EQ (image.getPixelAt (10, cy - 12), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (56, cy + 12), juce::Colours::red);
}

TEST_F (MaskSetupsTest, TheSuggestionRules)
{
    auto& v = makeView();
    std::map<int, float> distances; // by the thumbnail's width
    v.distanceOverride = [&] (const juce::Image& a, const juce::Image&) {
        const auto found = distances.find (a.getWidth());
        return found == distances.end() ? -1.0f : found->second;
    };
    v.refreshSetupMatch();
    EXPECT_EQ (v.ui->suggestedSetup, -1);
    EXPECT_FALSE (v.ui->setupNote->isVisible());

    addSetup ("Desk");
    addSetup ("Sofa");
    addSetup ("Door");
    for (int i = 0; i < 3; ++i)
        context->setupThumbnails[context->setups[(size_t) i].id] = juce::Image (juce::Image::RGB, 100 + i, 10, true);

    struct Case
    {
        int current;
        float d0, d1, d2;
        int wanted;
    };
    for (const auto& c : { Case { 0, 0.03f, 0.01f, 0.5f, -1 }, Case { 0, 0.2f, 0.02f, 0.02f, 1 },
                           Case { -1, 0.06f, 0.3f, 0.5f, -1 }, Case { -1, 0.0599f, 0.3f, 0.5f, 0 },
                           Case { 2, 0.03f, 0.01f, -1.0f, 1 } })
    {
        if (c.current < 0)
            context->detachSceneFromSetup();
        else
            context->useCameraSetup (c.current);
        distances = { { 100, c.d0 }, { 101, c.d1 }, { 102, c.d2 } };
        v.refreshSetupMatch();
        EXPECT_EQ (v.ui->suggestedSetup, c.wanted) << c.d0 << " " << c.d1;
        EXPECT_EQ (v.ui->setupNote->isVisible(), c.wanted >= 0);
        EXPECT_EQ (v.ui->useSetupRow->isVisible(), c.wanted >= 0);
    }
    EXPECT_EQ (v.ui->setupNote->getText(),
               "The camera picture matches the setup **" + context->setups[1].name + "** (1,0 % away).");

    // The reference check's texts, by distance.
    context->detachSceneFromSetup();
    v.refreshReferenceCheck();
    EXPECT_TRUE (v.ui->referenceNote->getText().startsWith ("No reference frame yet."));
    v.captureReference();
    for (const auto& [d, wanted] : std::vector<std::pair<float, juce::String>> {
             { 0.06f, "**The camera seems to have moved** (6,0 % away). Check the mask, then capture the reference again." },
             { 0.0423f, "Camera steady. 4,2 % away from the frame taken when the mask was drawn." },
             { -1.0f, "Waiting for the camera picture to compare with the reference frame." } })
    {
        v.distanceOverride = [d = d] (const juce::Image&, const juce::Image&) { return d; };
        v.refreshReferenceCheck();
        EXPECT_EQ (v.ui->referenceNote->getText(), wanted);
    }

    // A deleted reference file: the no-reference text, and the next edit takes a new frame.
    ASSERT_TRUE (context->referenceImageFile().deleteFile());
    v.refreshReferenceCheck();
    EXPECT_TRUE (v.ui->referenceNote->getText().startsWith ("No reference frame yet."));
    v.maskEdited();
    EXPECT_TRUE (context->referenceImageFile().existsAsFile());
}

TEST_F (MaskSetupsTest, CaptureWritesTheCameraPictureWhole)
{
    auto& v = makeView();
    v.captureReference();
    const auto file = context->referenceImageFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "reference.jpg");
    EXPECT_EQ (context->activeSceneRef().camera.reference, "reference.jpg");
    auto decoded = mirel::platform::readPicture (file).image;
    ASSERT_EQ (decoded.getWidth(), 960);
    ASSERT_EQ (decoded.getHeight(), 540);
    EXPECT_GE (psnr (decoded, camera.rescaled (960, 540, juce::Graphics::highResamplingQuality)), 30.0);

    // A smaller picture over the larger file leaves only the new one.
    const auto second = mireltest::roomPicture (640, 360, 40.0f, 3);
    camera = second;
    v.captureReference();
    decoded = mirel::platform::readPicture (file).image;
    ASSERT_EQ (decoded.getWidth(), 640);
    EXPECT_GE (psnr (decoded, second), 30.0);

    // Without a camera picture the file stays byte for byte.
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    camera = {};
    v.captureReference();
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (before, after);
}

TEST_F (MaskSetupsTest, CaptureForALinkedSceneRenewsTheSetupsThumbnail)
{
    auto& v = makeView();
    addSetup ("Desk");
    context->setups[0].reference.clear();
    camera = mireltest::roomPicture (1280, 720, 0.0f, 1, 0.3f);
    v.captureReference();
    const auto& setup = context->setups[0];
    EXPECT_EQ (setup.reference, "reference.jpg");
    const auto json = mrlive::setupsFolder (setup, context->dataFolder()).getChildFile ("setup.json").loadFileAsString();
    EXPECT_TRUE (json.contains ("\"reference.jpg\"")) << json;
    const auto thumbnail = context->setupThumbnail (0);
    ASSERT_FALSE (thumbnail.isNull());
    EXPECT_LT (mrlive::pictureDistance (thumbnail, camera), 0.02f);

    // A path that cannot be written (a folder stands there): nothing changes.
    const auto cached = v.ui->referenceImage;
    ASSERT_TRUE (context->referenceImageFile().deleteFile());
    ASSERT_TRUE (context->referenceImageFile().getChildFile ("inside").createDirectory().wasOk());
    camera = mireltest::roomPicture (1280, 720, 30.0f);
    v.captureReference();
    EXPECT_FALSE (context->referenceImageFile().existsAsFile());
    EXPECT_TRUE (v.ui->referenceImage == cached);
    v.refreshReferenceCheck();
    EXPECT_TRUE (v.ui->referenceNote->getText().startsWith ("No reference frame yet.")) << v.ui->referenceNote->getText();
}

TEST_F (MaskSetupsTest, RealPicturesSteadyMovedAndAMatchingSetup)
{
    auto& v = makeView();
    v.captureReference();
    for (const auto& [pan, steady] : std::vector<std::pair<float, bool>> { { 2.0f, true }, { 60.0f, false } })
    {
        v.ui->canvas->cameraImage = mireltest::roomPicture (1280, 720, pan);
        v.refreshReferenceCheck();
        const auto& text = v.ui->referenceNote->getText();
        EXPECT_EQ (text.startsWith ("Camera steady. 0,"), steady) << text;
        EXPECT_EQ (text.startsWith ("**The camera seems to have moved**"), ! steady) << text;
    }

    // A setup whose reference is the room is offered for a live picture of the room.
    v.ui->canvas->cameraImage = camera;
    addSetup ("Room");
    v.captureReference();
    context->detachSceneFromSetup();
    v.ui->canvas->cameraImage = camera;
    v.refreshSetupMatch();
    ASSERT_EQ (v.ui->suggestedSetup, 0);
    EXPECT_TRUE (v.ui->useSetupRow->isVisible());
    v.pushUndo();
    v.ui->useSetupButton.triggerClick();
    mireltest::pumpFor (20);
    EXPECT_EQ (context->activeSceneSetupIndex(), 0);
    EXPECT_TRUE (v.undoHistory.empty());
}

TEST_F (MaskSetupsTest, RenameFromTheMenu)
{
    auto& v = makeView();
    addSetup ("Desk");
    juce::Component holder;
    holder.setSize (1280, 720);
    holder.addAndMakeVisible (v);
    list().onMenuResult (1, 0);
    OverlayDialog* dialog = nullptr;
    for (auto* c : holder.getChildren())
        if (auto* d = dynamic_cast<OverlayDialog*> (c))
            dialog = d;
    ASSERT_NE (dialog, nullptr);
    auto* box = dynamic_cast<QuickDialogs::RenameBox*> (dialog->getContent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getEditor().getText(), "Desk");
    box->getEditor().setText ("   ");
    box->getSaveButton().onClick();
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (context->setups[0].name, "Desk");
    box->getEditor().setText (" Sofa ");
    box->getSaveButton().onClick();
    EXPECT_EQ (context->setups[0].name, "Sofa");
    mireltest::pumpFor (40);
    holder.removeChildComponent (&v);
}
