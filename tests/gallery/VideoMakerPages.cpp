// Gallery pages of the video maker window: an analysed take in its idle, exporting, saved, failed
// and reading states, a slideshow of the user's pictures, the minimum size scrolled to the end and
// a landscape ring with the safe-area guide.

#include "EditorPage.h"
#include "Gallery.h"
#include "support/WavFiles.h"

#include "video/ui/VideoMakerWindow.h"

#include <cmath>

namespace
{
juce::File galleryHome()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("mirel-gallery-takes");
}

// A take of 12 s of a sung-like tone over noise, named after a song, without video.json.
juce::File videoFixtureTake()
{
    const auto folder = galleryHome().getChildFile (juce::String::fromUTF8 ("Trống Cơm"));
    // What an earlier run left in the take would change the state the window opens in, so the
    // folder starts empty.
    folder.deleteRecursively();
    folder.createDirectory();
    const double rate = 16000.0;
    juce::AudioBuffer<float> mix (2, (int) (12 * rate));
    // A fixed seed gives the same noise, and so the same analysed material, on every run.
    juce::Random random (7);
    for (int i = 0; i < mix.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const float swell = (float) (0.5 + 0.5 * std::sin (t * 1.7));
        // The swell runs from 0 to 1, so the tone stays within 0.3 and the noise within 0.025: the
        // sum never passes 0.325 and cannot clip.
        const float v = swell * 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 40.0 * std::sin (t)) * t)
                        + 0.05f * (random.nextFloat() - 0.5f);
        mix.setSample (0, i, v);
        mix.setSample (1, i, v);
    }
    mireltest::saveWav (folder.getChildFile ("Mix.wav"), mix, rate, 16);
    return folder;
}

// Three landscape pictures in warm, cool and green tones.
juce::Array<juce::File> fixturePictures()
{
    juce::Array<juce::File> files;
    const juce::uint32 tones[][2] = { { 0xFFF59E0B, 0xFF7C2D12 }, { 0xFF38BDF8, 0xFF1E3A8A }, { 0xFF34D399, 0xFF064E3B } };
    for (int i = 0; i < 3; ++i)
    {
        juce::Image picture (juce::Image::RGB, 640, 400, true);
        {
            juce::Graphics g (picture);
            g.setGradientFill (juce::ColourGradient (juce::Colour (tones[i][0]), 0.0f, 0.0f, juce::Colour (tones[i][1]), 640.0f,
                                                     400.0f, false));
            g.fillAll();
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            // The picture's number shifts the pattern, so the pictures differ in more than colour:
            // the first circle sits at 120, 150 and 180 in turn.
            for (int k = 0; k < 6; ++k)
                g.fillEllipse (60.0f + 90.0f * (float) k, 120.0f + 30.0f * (float) ((k + i) % 3), 70.0f, 70.0f);
        }
        const auto file = galleryHome().getChildFile ("Picture " + juce::String (i + 1) + ".png");
        // A FileOutputStream opens an existing file at its end, so without this a second run would
        // append to the old picture.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
        out.flush();
        files.add (file);
    }
    return files;
}

// The maker over a main window, as large as the page, analysed, then set up.
gallery::Page makerPage (int width, int height, std::function<void (VideoMakerWindow&)> setUp)
{
    // Moving the unique_ptr leaves the page object where it is, so the plain pointer stays good
    // for the callback while the result owns the page.
    auto page = std::make_unique<gallery::EditorPage> (false);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, width, height, setUp] {
        raw->editor->openVideoMaker (videoFixtureTake(), raw->editor.get());
        auto* w = openVideoMakerWindow();
        if (w == nullptr)
            return;
        w->setBounds (raw->getScreenX(), raw->getScreenY(), width, height);
        // The analysis ends through the message loop, so the wait has to run it. After 200 rounds
        // the page goes on with whatever state the window is in.
        for (int i = 0; i < 200 && w->analysing; ++i)
            gallery::runMessageLoopFor (50);
        // The notification makes the editors' listeners run as if the text had been typed. This
        // comes before setUp, which therefore has the last word.
        w->titleEditor.setText (juce::String::fromUTF8 ("Trống Cơm"), juce::sendNotification);
        w->singerEditor.setText ("Minh Anh", juce::sendNotification);
        // Calling an empty std::function would throw, so a page may pass none.
        if (setUp)
            setUp (*w);
        // setUp writes the window's fields directly and its size has not changed since setBounds,
        // so nothing else would lay it out again.
        w->resized();
        w->repaint();
        gallery::runMessageLoopFor (200);
    };
    // The window is looked up when the picture is taken, as it is not a part of the page; it is
    // null if it did not open.
    result.capture = [] () -> juce::Component* { return openVideoMakerWindow(); };
    return result;
}
} // namespace

MIREL_GALLERY_PAGE ("video/maker", 1240, 760)
{
    return makerPage (1240, 760, [] (VideoMakerWindow& w) {
        w.project.scene = "night-drive";
        w.project.spectrum = VideoProject::Visual::bars;
        w.playPosition = 4.0;
    });
}

MIREL_GALLERY_PAGE ("video/maker-pictures", 1240, 760)
{
    return makerPage (1240, 760, [] (VideoMakerWindow& w) { w.picturesChosen (fixturePictures()); });
}

MIREL_GALLERY_PAGE ("video/maker-exporting", 1240, 760)
{
    return makerPage (1240, 760, [] (VideoMakerWindow& w) {
        // The state is set by hand and no export is started here, so the progress stays at 45 %.
        w.exportState = VideoMakerWindow::exporting;
        w.exportProgress->store (0.45f);
    });
}

MIREL_GALLERY_PAGE ("video/maker-saved", 1240, 760)
{
    return makerPage (1240, 760, [] (VideoMakerWindow& w) {
        w.exportState = VideoMakerWindow::saved;
        w.outputFile = w.takeFolder.getChildFile ("Exports").getChildFile (juce::String::fromUTF8 ("Trống Cơm - Mirel 2026-12-30.mp4"))
                           .getFullPathName();
    });
}

MIREL_GALLERY_PAGE ("video/maker-failed", 1240, 760)
{
    return makerPage (1240, 760, [] (VideoMakerWindow& w) {
        w.exportState = VideoMakerWindow::failed;
        // A fixed path: the gallery's home changes from run to run.
        w.exportError = TRANS ("The video could not be saved to") + " "
                        + juce::String::fromUTF8 ("/home/minh/Mirel Studio/Recordings/Trống Cơm/Exports/Trống Cơm - Mirel 2026-12-30.mp4");
    });
}

MIREL_GALLERY_PAGE ("video/maker-reading", 1240, 760)
{
    return makerPage (1240, 760, [] (VideoMakerWindow& w) {
        // This has to happen in setUp, after makerPage's wait: with analysing set earlier, that
        // wait would run through all its 200 rounds.
        w.analysis = nullptr;
        w.analysing = true;
        w.previewDirty = true;
    });
}

MIREL_GALLERY_PAGE ("video/maker-minimum", 1000, 720)
{
    return makerPage (1000, 720, [] (VideoMakerWindow& w) {
        // The first layout brings the content height up to date for the next line; makerPage lays
        // out once more afterwards, with the new scroll. Content of 900 in a view of 600 scrolls
        // by 300, and content shorter than the view by 0.
        w.resized();
        w.settingsScroll = juce::jmax (w.settingsContentHeight - w.settingsViewport.getHeight(), 0);
    });
}

MIREL_GALLERY_PAGE ("video/maker-ring", 1240, 760)
{
    return makerPage (1240, 760, [] (VideoMakerWindow& w) {
        w.project.ratio = VideoProject::Ratio::landscape16x9;
        w.applyLook ("vinyl");
        w.showSafeArea = true;
        w.previewDirty = true;
    });
}
