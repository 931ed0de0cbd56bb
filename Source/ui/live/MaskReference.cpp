/*
 * Captures the camera picture as a reference frame and later measures how far the live picture has
 * drifted from it. The same measure, run against the thumbnails of the saved setups, finds a setup
 * that fits the current camera position better. A smaller distance means a closer match and a
 * negative one means no comparison was possible. Capturing ends in refreshReferenceCheck, which
 * runs refreshSetupMatch before it updates its own note.
 */
#include "ui/live/MaskView.h"

#include "ModernLookAndFeel.h"
#include "platform/Files.h"
#include "platform/PictureReader.h"
#include "ui/StudioToast.h"
#include "ui/live/MaskCanvas.h"
#include "ui/live/model/MaskPictures.h"

namespace mrlive
{
namespace
{
// Distances of pictures to one live picture, its signature made once.
class LiveComparison
{
public:
    LiveComparison (const juce::Image& live, const std::function<float (const juce::Image&, const juce::Image&)>& f)
        : livePicture (live), override (f)
    {
    }

    // The override, when set, replaces the whole measure and also receives null pictures.
    // Otherwise a null picture on either side gives -1, which callers must test before comparing
    // with a limit.
    float distanceTo (const juce::Image& picture)
    {
        if (override)
            return override (picture, livePicture);
        if (picture.isNull() || livePicture.isNull())
            return -1.0f;
        // Made on first need and kept, so comparing ten setups works out the live signature once
        // rather than ten times.
        if (liveSignature.empty())
            liveSignature = pictureSignature (livePicture);
        return signatureDistance (pictureSignature (picture), liveSignature);
    }

private:
    juce::Image livePicture;
    // Held by reference, so the function must outlive this object. Both users create the object
    // for a single call.
    const std::function<float (const juce::Image&, const juce::Image&)>& override;
    std::vector<float> liveSignature;
};
} // namespace

juce::String MaskView::distancePercent (float distance)
{
    // One decimal and a comma in every language: 0.0123 becomes "1,2". The percent sign belongs to
    // the callers' texts.
    return juce::String (distance * 100.0f, 1).replaceCharacter ('.', ',');
}

void MaskView::captureReference()
{
    // The canvas asks the engine for its raw camera picture.
    auto& canvas = *ui->canvas;
    // The callback may be unset, which leaves a null picture. Its sides are 0, so the scaling is
    // skipped and the check below reports it.
    auto picture = canvas.cameraPicture != nullptr ? canvas.cameraPicture (960) : juce::Image();
    // The requested size is enforced here too: 1920 x 1080 becomes 960 x 540. The lower limit of 1
    // keeps a very thin picture from losing a side.
    if (const int side = juce::jmax (picture.getWidth(), picture.getHeight()); side > 960)
        picture = picture.rescaled (juce::jmax (1, picture.getWidth() * 960 / side),
                                    juce::jmax (1, picture.getHeight() * 960 / side), juce::Graphics::highResamplingQuality);
    if (picture.isNull())
    {
        StudioToast::show (StudioToast::headsUp, TRANS ("No camera picture"), TRANS ("Turn on a camera first."), 3600,
                           context->toastAnchor);
        return;
    }
    context->saveActiveScene();

    const auto file = context->referenceImageFile();
    if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return;
    // Made whole in memory and written in place of the old file, which a failed write leaves as it was.
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat format;
    format.setQuality (0.85f);
    if (! format.writeImageToStream (picture, jpeg) || jpeg.getDataSize() == 0)
        return;
    // Nothing in the view, setup or mask has changed up to here, so a failed write leaves the old
    // reference in use.
    if (! mirel::platform::writeFileAtomically (file, jpeg.getData(), jpeg.getDataSize()))
        return;

    // The held picture is replaced by hand because refreshReferenceCheck reads the file again only
    // when its path changes. A new capture under the same path would otherwise be compared with
    // the old frame.
    ui->referenceImage = picture;
    ui->referenceImagePath = file.getFullPathName();

    const auto name = file.getFileName();
    // A scene that uses a camera setup stores the reference in that setup; otherwise the name goes
    // into the scene's own mask.
    if (const int index = context->activeSceneSetupIndex(); index >= 0)
    {
        auto& setup = context->setups[(size_t) index];
        setup.reference = name;
        (void) saveCameraSetupFile (setup, context->dataFolder());
        // The thumbnail kept under this id still shows the previous frame.
        context->setupThumbnails.erase (setup.id);
    }
    else
    {
        mask().reference = name;
    }
    context->sceneEdited();
    refreshReferenceCheck();
}

void MaskView::refreshSetupMatch()
{
    const int current = context->activeSceneSetupIndex();
    // Cleared first, so an earlier suggestion does not outlive the match it was based on.
    ui->suggestedSetup = -1;
    if (! context->setups.empty())
    {
        LiveComparison compare (ui->canvas->cameraImage, distanceOverride);
        // Starting at 1.0 means a distance of 1.0 or more is never the best. It also makes the
        // current setup count as far away when there is none or its thumbnail cannot be compared.
        float best = 1.0f, currentDistance = 1.0f;
        int bestIndex = -1;
        for (int i = 0; i < (int) context->setups.size(); ++i)
        {
            const float d = compare.distanceTo (context->setupThumbnail (i));
            if (d < 0.0f)
                continue;
            if (i == current)
                currentDistance = d;
            // Strictly less, so of two equal matches the earlier setup is kept.
            if (d < best)
            {
                best = d;
                bestIndex = i;
            }
        }
        // Suggests another setup only when it is within the limit and the current one is not. If
        // both are close, the current one stays without a prompt, even when the other is slightly
        // nearer.
        if (bestIndex >= 0 && bestIndex != current && best < samePositionDistance
            && currentDistance >= samePositionDistance)
        {
            ui->suggestedSetup = bestIndex;
            ui->setupNote->setTint (true, context->lookAndFeel.palette.accentGreen);
            ui->setupNote->setText (TRANS ("The camera picture matches the setup **%n** (%d % away).")
                                        .replace ("%n", context->setups[(size_t) bestIndex].name)
                                        .replace ("%d", distancePercent (best)));
        }
    }
    const bool shown = ui->suggestedSetup >= 0;
    // The column is laid out again only when the rows appear or disappear, not on each refresh.
    if (ui->setupNote->isVisible() != shown || ui->useSetupRow->isVisible() != shown)
    {
        ui->setupNote->setVisible (shown);
        ui->useSetupRow->setVisible (shown);
        ui->column.resized();
    }
}

void MaskView::refreshReferenceCheck()
{
    // Comes first so the setup suggestion is updated even when the missing reference ends this
    // method early.
    refreshSetupMatch();
    const auto& pal = context->lookAndFeel.palette;
    auto& note = *ui->referenceNote;
    const auto file = context->referenceImageFile();
    if (file == juce::File() || ! file.existsAsFile())
    {
        note.setTint (true, pal.info);
        note.setText (TRANS ("No reference frame yet. It is taken when you first edit the mask, or capture it once the "
                             "camera is fixed in place."));
        return;
    }
    // Reads from disk only for a new path or when no picture is held, so a failed read is tried
    // again on the next refresh.
    if (file.getFullPathName() != ui->referenceImagePath || ui->referenceImage.isNull())
    {
        ui->referenceImagePath = file.getFullPathName();
        ui->referenceImage = mirel::platform::readPicture (file).image;
    }
    LiveComparison compare (ui->canvas->cameraImage, distanceOverride);
    const float d = compare.distanceTo (ui->referenceImage);
    // Tested before the limit, since -1 would otherwise pass as a very close match.
    if (d < 0.0f)
    {
        note.setTint (true, pal.info);
        note.setText (TRANS ("Waiting for the camera picture to compare with the reference frame."));
    }
    else if (d < samePositionDistance)
    {
        note.setTint (true, pal.accentGreen);
        note.setText (TRANS ("Camera steady. %s % away from the frame taken when the mask was drawn.")
                          .replace ("%s", distancePercent (d)));
    }
    else
    {
        note.setTint (true, pal.accentAmber);
        note.setText (TRANS ("**The camera seems to have moved** (%s % away). Check the mask, then capture the "
                             "reference again.")
                          .replace ("%s", distancePercent (d)));
    }
}
} // namespace mrlive
