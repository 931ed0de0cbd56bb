// The video maker window's drawing: tiles, switches, the preview frame's states, the settings
// column's conditions, the timeline and the status texts, read from recorded fills and painted
// pixels at the layout's rectangles.

#include "support/XServerWithWindowManager.h"
#include "support/VideoMakerRig.h"

#include "support/RecordingGraphics.h"

#include <cmath>

namespace
{
using W = VideoMakerWindow;
using mireltest::RecordedFill;

// Two ways of looking at the same drawing meet here. painted() renders the window into an image,
// and tests read single pixels and allow a small tolerance for blending. recorded() paints into a
// context that keeps a list of fills, so exact colours, alphas, positions and widths can be
// compared. Tests write the window's project, analysis and hover fields directly, usually call
// resized() so that the layout follows, and then paint.
class VideoMakerPainting : public mireltest::VideoMakerRig
{
protected:
    // An analysed window at the initial size whose analysis says the take lasts `seconds`, with
    // a loudness block every 100 ms at `level` dB.
    VideoMakerWindow& window (double seconds = 100.0, float level = -20.0f)
    {
        auto& w = makeWindow (makeTake ("Song", { "Mix.wav" }));
        w.setSize (1240, 880);
        // These are EXPECT checks because gtest's ASSERT macros contain a plain return, which
        // doesn't compile in a function that returns a reference.
        EXPECT_TRUE (analysed (w));
        EXPECT_NE (w.analysis, nullptr);
        setDuration (w, seconds, level);
        return w;
    }

    // Works on a copy and swaps the pointer, so an analysis that a test has put aside keeps its
    // values. The window must already have an analysis, since it is dereferenced for the copy.
    // resized() comes last so that the layout is built from the new length.
    static void setDuration (VideoMakerWindow& w, double seconds, float level = -20.0f)
    {
        auto a = std::make_shared<W::Analysis> (*w.analysis);
        a->duration = seconds;
        // One value per 100 ms, with a started block counted as a whole one: 100 s gives 1000
        // values, 30.05 s gives 301.
        a->loudness.assign ((size_t) std::ceil (seconds * 10.0), level);
        // A copy of a failed analysis would otherwise still count as failed.
        a->error.clear();
        w.analysis = a;
        // Tells the next paint to prepare the preview again; a paint clears the flag.
        w.previewDirty = true;
        w.resized();
    }

    // Calls paint() directly, so the window's own drawing lands in the image but its child
    // components (text fields, sliders) do not. The image starts transparent and has the window's
    // size, so window coordinates are also pixel coordinates.
    static juce::Image painted (VideoMakerWindow& w)
    {
        juce::Image image (juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
        juce::Graphics g (image);
        w.paint (g);
        return image;
    }

    static std::vector<RecordedFill> recorded (VideoMakerWindow& w)
    {
        mireltest::RecordingGraphics context (w.getLocalBounds());
        juce::Graphics g (context);
        w.paint (g);
        // Returned by value, so the list outlives the local context.
        return context.fills;
    }

    // Fills of that colour (alpha included) whose bounds lie within the area.
    static int fillsWithin (const std::vector<RecordedFill>& fills, juce::Rectangle<float> area, juce::Colour colour)
    {
        int n = 0;
        // The area grows by 0.01 so that rounding on a shared edge doesn't reject a fill. A fill
        // that reaches further out, such as a background behind several tiles, is not counted.
        for (const auto& f : fills)
            if (f.isColour() && f.colour() == colour && area.expanded (0.01f).contains (f.bounds))
                ++n;
        return n;
    }

    // Compares red, green and blue one by one and leaves alpha out. With the default tolerance 100
    // and 103 match, 100 and 104 don't, which absorbs the rounding of blended colours.
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // A point of a tile's body clear of its text.
    static juce::Point<int> tileBody (juce::Rectangle<int> tile) { return { tile.getX() + 5, tile.getCentreY() }; }

    const ThemePalette& pal() const { return lf.palette; }
};
} // namespace

TEST_F (VideoMakerPainting, TilesAndSwitchesShowSelectionHoverAndDisabledKnobs)
{
    auto& w = window();
    // "bolero" is the second id in videoLookIds(), so look tile 1 is the selected one; tile 2 is
    // hovered and tile 3 is neither.
    w.project.templateId = "bolero";
    w.project.spectrum = VideoProject::Visual::bars;
    w.hoveredRegion = { regionOf (w, W::look, 2), W::look, 2 };
    // The empty caption disables the score row, although showScore is switched on in the next
    // line.
    w.scoreCaption.clear();
    w.project.showScore = true;
    w.project.watermark = true;
    w.resized();
    const auto image = painted (w);
    const auto bg = pal().sectionBg;
    // The expected colour is blended here as the painter blends it: cyan at alpha 0x2E (46 of 255,
    // about 18 %) over the section background.
    EXPECT_TRUE (near (image.getPixelAt (tileBody (regionOf (w, W::look, 1)).x, tileBody (regionOf (w, W::look, 1)).y),
                       bg.overlaidWith (pal().accentCyan.withAlpha ((juce::uint8) 0x2E))))
        << "the selected look";
    const auto hovered = tileBody (regionOf (w, W::look, 2));
    EXPECT_TRUE (near (image.getPixelAt (hovered.x, hovered.y), bg.overlaidWith (pal().controlHover))) << "the hovered look";
    const auto plain = tileBody (regionOf (w, W::look, 3));
    EXPECT_TRUE (near (image.getPixelAt (plain.x, plain.y), bg.overlaidWith (pal().comboBg)));

    // Outlines: cyan round the selected one, comboBorder round the others (recorded strokes).
    const auto fills = recorded (w);
    // The colour comparison includes alpha, so the translucent cyan body of the selected tile
    // doesn't count; what matches is the opaque outline.
    EXPECT_GE (fillsWithin (fills, regionOf (w, W::look, 1).toFloat(), pal().accentCyan), 1);
    EXPECT_EQ (fillsWithin (fills, regionOf (w, W::look, 2).toFloat(), pal().accentCyan), 0);

    // Knobs: the score row is disabled without a caption (alpha 153), the watermark row enabled.
    auto knobOf = [&] (int kind) {
        // A knob is recognised as a white fill about 14 px wide inside its row. rgb() leaves alpha
        // out, so the same search finds both the solid and the greyed knob.
        for (const auto& f : fills)
            if (f.isColour() && f.rgb() == 0xFFFFFF && regionOf (w, kind).toFloat().contains (f.bounds)
                && std::abs (f.bounds.getWidth() - 14.0f) < 0.5f)
                return f;
        return RecordedFill {};
    };
    const auto score = knobOf (W::showScore), mark = knobOf (W::watermark);
    // 153 is 60 % of 255. The score knob is also drawn on the off side, whatever showScore says.
    EXPECT_EQ (score.alpha(), 153);
    EXPECT_EQ (mark.alpha(), 255);
    const auto scoreTrack = regionOf (w, W::showScore);
    // The switch sits at the right end of its row, so the knob's left edge tells the state. With a
    // row ending at x = 500, a knob starting beyond 480 is on and one starting before it is off.
    EXPECT_LT (score.bounds.getX(), (float) scoreTrack.getRight() - 20.0f) << "off: the knob on the left";
    EXPECT_GT (mark.bounds.getX(), (float) regionOf (w, W::watermark).getRight() - 20.0f) << "on: on the right";
}

TEST_F (VideoMakerPainting, ControlsWhoseConditionFailsAreGreyedOrUnselected)
{
    auto& w = window();
    const auto textMuted = pal().textMuted;
    struct Case
    {
        const char* what;
        std::function<void (VideoMakerWindow&)> set;
        int kind, index;
        bool selectedTile; // for tiles: whether a cyan body is expected
    };
    const Case cases[] = {
        { "ring: no position chosen", [] (W& x) { x.project.spectrum = VideoProject::Visual::ring; x.project.spectrumMiddle = false; },
          W::visualPosition, 0, false },
        { "off: no position chosen", [] (W& x) { x.project.spectrum = VideoProject::Visual::none; x.project.spectrumMiddle = true; },
          W::visualPosition, 1, false },
        { "bars: the position shows", [] (W& x) { x.project.spectrum = VideoProject::Visual::bars; x.project.spectrumMiddle = false; },
          W::visualPosition, 0, true },
        { "an unknown look: none selected", [] (W& x) { x.project.templateId = "retro"; }, W::look, 0, false },
        { "minimal selected", [] (W& x) { x.project.templateId = "minimal"; }, W::look, 0, true },
    };
    // All cases run on the same window, so a setting stays in force until a later case changes it.
    // Each case sets what its own tile depends on.
    for (const auto& c : cases)
    {
        c.set (w);
        // The tested tile is hovered in every case, which also shows which colour wins over the
        // hover colour.
        w.hoveredRegion = { regionOf (w, c.kind, c.index), c.kind, c.index };
        w.resized();
        const auto image = painted (w);
        const auto p = tileBody (regionOf (w, c.kind, c.index));
        // Selection beats hover. Among unselected tiles, a look takes the hover colour, but a
        // position tile without a usable visual stays at comboBg even under the mouse.
        const auto expected = pal().sectionBg.overlaidWith (c.selectedTile ? pal().accentCyan.withAlpha ((juce::uint8) 0x2E)
                                                            : c.kind == W::visualPosition ? pal().comboBg
                                                                                          : pal().controlHover);
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), expected)) << c.what;
    }

    // Switch rows greyed: label in textMuted, knob at 153, whatever the project holds.
    struct Row
    {
        const char* what;
        std::function<void (VideoMakerWindow&)> set;
        int kind;
        // "enabled" decides the knob's opacity and "on" its side; the two are independent.
        bool enabled, on;
    };
    // A disabled row doesn't have to look switched off. Score and movement are drawn off although
    // their project flags are true, while the intro time stays on at 6 s with a blank intro and is
    // merely greyed.
    const Row rows[] = {
        { "no caption, showScore on", [] (W& x) { x.scoreCaption.clear(); x.project.showScore = true; }, W::showScore, false, false },
        { "a caption", [] (W& x) { x.scoreCaption = "92"; x.project.showScore = true; }, W::showScore, true, true },
        { "blank intro with 6 s", [] (W& x) { x.project.intro = "   "; x.project.introSeconds = 6.0; }, W::introTime, false, true },
        { "an intro with 6 s", [] (W& x) { x.project.intro = "Hello"; x.project.introSeconds = 6.0; }, W::introTime, true, true },
        { "pictures: no movement", [] (W& x) { x.project.background = VideoProject::Background::slideshow; x.project.animate = true; },
          W::animate, false, false },
        { "a scene: moving", [] (W& x) { x.project.background = VideoProject::Background::scene; x.project.animate = true; },
          W::animate, true, true },
    };
    for (const auto& r : rows)
    {
        r.set (w);
        // The loop above left a tile hovered, which would tint the drawing.
        w.hoveredRegion = {};
        w.resized();
        const auto fills = recorded (w);
        const auto area = regionOf (w, r.kind).toFloat();
        // No fill fits in an empty area, so stopping here names the real cause rather than a
        // missing knob.
        ASSERT_FALSE (area.isEmpty()) << r.what;
        bool knobFound = false;
        for (const auto& f : fills)
            if (f.isColour() && f.rgb() == 0xFFFFFF && area.contains (f.bounds) && std::abs (f.bounds.getWidth() - 14.0f) < 0.5f)
            {
                knobFound = true;
                EXPECT_EQ (f.alpha(), r.enabled ? 255 : 153) << r.what;
                EXPECT_EQ (f.bounds.getX() > area.getRight() - 20.0f, r.on) << r.what;
            }
        // The checks above run just when a knob matches; without this line a row with no knob
        // would pass.
        EXPECT_TRUE (knobFound) << r.what;
        juce::ignoreUnused (textMuted);
    }
}

TEST_F (VideoMakerPainting, ThePreviewFrameBeforeAndAfterTheAnalysisAndTheSafeArea)
{
    auto& w = window (30.0);
    // No result yet: "Reading the take..." on insetBg, no duration, a faint export button and an
    // empty timeline.
    const auto before = w.analysis;
    // "before" shares ownership of the analysis, so it survives this and is put back for the last
    // part of the test.
    w.analysis = nullptr;
    w.resized();
    EXPECT_EQ (w.subtitleText(), "Sound from the Take Editor: Song");
    EXPECT_EQ (W::formatMinutesSeconds (w.clipRange().end - w.clipRange().start), "0:00");
    auto image = painted (w);
    const auto F = w.previewBounds();
    EXPECT_TRUE (near (image.getPixelAt (F.getX() + 12, F.getY() + 12), pal().insetBg));
    const auto exportButton = regionOf (w, W::exportVideo);
    EXPECT_TRUE (near (image.getPixelAt (exportButton.getX() + 4, exportButton.getCentreY()),
                       pal().sectionBg.overlaidWith (pal().accentRed.withAlpha (0.35f))));
    const auto& L = w.levelLane;
    // Samples every seventh column. The tolerance is 1 because the clip highlight is a faint cyan,
    // 10 % over the background, that a looser comparison might let through. ASSERT stops at the
    // first bad column instead of reporting each one.
    for (int x = L.getX() + 8; x < L.getRight() - 8; x += 7)
        ASSERT_TRUE (near (image.getPixelAt (x, L.getCentreY()), pal().insetBg, 1)) << "no bars or highlight at " << x;
    for (int x = L.getX() + 8; x < L.getRight() - 8; x += 7)
        ASSERT_TRUE (near (image.getPixelAt (x, L.getBottom() + 3), pal().sectionBg, 1)) << "no marks at " << x;
    for (int x = w.layerLane.getX() + 4; x < w.layerLane.getRight() - 8; x += 7)
        ASSERT_TRUE (near (image.getPixelAt (x, w.layerLane.getY() + 6), pal().sectionBg, 1)) << "no layer bar at " << x;
    // At position 0 the play head would stand at the lane's left edge and reach above it.
    EXPECT_TRUE (near (image.getPixelAt (L.getX(), L.getY() - 4), pal().sectionBg, 1)) << "no play head";

    // A failed analysis: its text in the frame, wrapped on up to three lines.
    auto failedAnalysis = std::make_shared<W::Analysis> (*before);
    // Only the error text differs from the good analysis; duration and loudness are still there.
    // So it is the text that puts the frame into its failed state, not missing data.
    failedAnalysis->error = "The take could not be read: its audio files are missing or broken, "
                            "so nothing can be shown here until it is recorded again.";
    w.analysis = failedAnalysis;
    w.resized();
    image = painted (w);
    EXPECT_TRUE (near (image.getPixelAt (F.getX() + 12, F.getY() + 12), pal().insetBg));
    // Counts pixel rows that hold at least one clearly different pixel. The break counts a row
    // once, and the gaps between lines add nothing, so the total measures the height of the text.
    int textRows = 0;
    // The 20 px margin keeps whatever is drawn along the frame's edge out of the count.
    for (int y = F.getY() + 20; y < F.getBottom() - 20; ++y)
        for (int x = F.getX() + 20; x < F.getRight() - 20; ++x)
            if (! near (image.getPixelAt (x, y), pal().insetBg, 20))
            {
                ++textRows;
                break;
            }
    EXPECT_GT (textRows, 24) << "more than one line";
    EXPECT_LT (textRows, 3 * 17 + 4) << "at most three lines";
    EXPECT_EQ (w.timelineSummaryText().isEmpty(), false);

    // Safe area: 16:9 shades top 7 % and bottom 13 % only; 9:16 also its right 14 %.
    w.analysis = before;
    setDuration (w, 30.0);
    // For each ratio the window is painted twice with nothing but showSafeArea changed, so a pixel
    // that differs between the two images must come from the shading.
    for (const auto ratio : { VideoProject::Ratio::landscape16x9, VideoProject::Ratio::portrait9x16 })
    {
        w.project.ratio = ratio;
        w.previewDirty = true;
        w.resized();
        w.showSafeArea = false;
        const auto plain = painted (w);
        w.showSafeArea = true;
        const auto shaded = painted (w);
        // Read after resized(), because the frame takes its shape from the ratio.
        const auto f = w.previewBounds();
        // Turns fractions of the frame into a pixel: in a frame 300 px wide, fx = 0.5 reads 150 px
        // from its left edge.
        auto at = [&] (const juce::Image& i, float fx, float fy) {
            return i.getPixelAt (f.getX() + (int) (fx * (float) f.getWidth()), f.getY() + (int) (fy * (float) f.getHeight()));
        };
        const bool portrait = ratio == VideoProject::Ratio::portrait9x16;
        // The probes lie 2 % to either side of each band's edge. For 16:9 that is 0.05 (shaded)
        // and 0.09 (clear) at the top, 0.89 (shaded) and 0.85 (clear) at the bottom.
        const float top = portrait ? 0.11f : 0.07f, bottom = portrait ? 0.24f : 0.13f;
        EXPECT_NE (at (plain, 0.5f, top - 0.02f), at (shaded, 0.5f, top - 0.02f)) << (int) ratio;
        EXPECT_EQ (at (plain, 0.5f, top + 0.02f), at (shaded, 0.5f, top + 0.02f)) << (int) ratio;
        EXPECT_NE (at (plain, 0.5f, 1.0f - bottom + 0.02f), at (shaded, 0.5f, 1.0f - bottom + 0.02f)) << (int) ratio;
        EXPECT_EQ (at (plain, 0.5f, 1.0f - bottom - 0.02f), at (shaded, 0.5f, 1.0f - bottom - 0.02f)) << (int) ratio;
        // One comparison serves both ratios: the point at 97 % of the width must differ in
        // portrait and must not in landscape.
        EXPECT_EQ (at (plain, 0.97f, 0.5f) != at (shaded, 0.97f, 0.5f), portrait) << "the right-hand band";
        EXPECT_EQ (at (plain, 0.03f, 0.5f), at (shaded, 0.03f, 0.5f)) << "the left inset is not drawn";
    }
}

TEST_F (VideoMakerPainting, TheTextsTheWindowBuilds)
{
    auto& w = window (30.0);
    w.project.range = VideoProject::Range::thirtySeconds;
    w.project.rangeStart = 0.0;
    w.project.ratio = VideoProject::Ratio::portrait9x16;
    w.project.quality = 0;
    // The texts contain a middle dot, which is not ASCII, so the expected strings go through
    // fromUTF8.
    EXPECT_EQ (w.idleStatusText(), juce::String::fromUTF8 ("MP4 720x1280 · 30 fps · 0:30 · ~19 MB"));
    w.project.quality = 1;
    EXPECT_EQ (w.idleStatusText(), juce::String::fromUTF8 ("MP4 1080x1920 · 30 fps · 0:30 · ~29 MB"));
    w.project.ratio = VideoProject::Ratio::landscape16x9;
    EXPECT_EQ (w.idleStatusText(), juce::String::fromUTF8 ("MP4 1920x1080 · 30 fps · 0:30 · ~36 MB"));

    // The percentage is cut, not rounded: 0.456 gives 45 %, not 46 %.
    w.exportProgress->store (0.456f);
    EXPECT_EQ (w.exportingStatusText(), "Making the video... 45%");
    // The status shows the file name without its folders. No such file is created; the text comes
    // from the path alone.
    w.outputFile = w.takeFolder.getChildFile ("Exports").getChildFile ("Song - Mirel 2026-12-30.mp4").getFullPathName();
    EXPECT_EQ (w.savedStatusText(), "Video saved: Song - Mirel 2026-12-30.mp4");

    EXPECT_EQ (w.statusNoteText(), "Plays to your headphones and the livestream, like any other source");
    // Just the flag is set and no player is started, so the note depends on the flag. It is reset
    // below to leave the later texts and painting unaffected.
    w.playing = true;
    EXPECT_EQ (w.statusNoteText(), "On air: the audience hears this take too. Turn the mic and music off to hear it alone");
    w.playing = false;

    setDuration (w, 225.0);
    w.project.range = VideoProject::Range::full;
    EXPECT_EQ (w.timelineSummaryText(), juce::String::fromUTF8 ("Video length 3:45 · the whole song"));
    EXPECT_EQ (w.lengthTileText (2), "Whole song 3:45");
    EXPECT_EQ (w.lengthTileText (0), "Best part 1:00");
    w.project.range = VideoProject::Range::thirtySeconds;
    // 80 s is 1:20, and the 30 s clip ends at 110 s, which is 1:50.
    w.project.rangeStart = 80.0;
    EXPECT_EQ (w.timelineSummaryText(),
               juce::String::fromUTF8 ("Video length 0:30 · from 1:20 to 1:50 of the song · drag the highlighted part to move it"));
    setDuration (w, 45.0);
    // The best part is 60 s long but never longer than the take, so a 45 s take gives 0:45.
    EXPECT_EQ (w.lengthTileText (0), "Best part 0:45");
    const auto analysed = w.analysis;
    w.analysis = nullptr;
    // With no analysis there is no take length to limit it, so the full minute is shown, while the
    // whole song has no time to show.
    EXPECT_EQ (w.lengthTileText (0), "Best part 1:00");
    EXPECT_EQ (w.lengthTileText (2), "Whole song");
    EXPECT_EQ (w.subtitleText(), "Sound from the Take Editor: Song");

    // The saved line is cut to the status area less 186 pixels (recorded glyphs stay inside).
    w.analysis = analysed;
    setDuration (w, 30.0);
    w.exportState = W::saved;
    // 300 characters and the extension, far wider than the status area, so the text has to be cut.
    w.outputFile = w.takeFolder.getChildFile (juce::String::repeatedString ("Long name ", 30) + ".mp4").getFullPathName();
    w.resized();
    mireltest::RecordingGraphics context (w.getLocalBounds());
    {
        juce::Graphics g (context);
        w.paint (g);
    }
    const auto& S = w.statusArea;
    float rightmost = 0.0f;
    for (const auto& glyph : context.glyphs)
    {
        float x = 0.0f, y = 0.0f;
        // Transforming the origin gives the point where the glyph starts, so "rightmost" is the
        // start of the last glyph within the status area.
        glyph.transform.transformPoint (x, y);
        if (S.toFloat().contains (x, y))
            rightmost = juce::jmax (rightmost, x);
    }
    EXPECT_GT (rightmost, (float) S.getX() + 26.0f);
    // A text that starts 26 px in and is the area's width less 186 wide ends 160 px before the
    // right edge. For an 800 px area: 26 + 614 = 640 = 800 - 160.
    EXPECT_LE (rightmost, (float) (S.getRight() - 160));
}

TEST_F (VideoMakerPainting, TimelineMarksHighlightAndLayerBars)
{
    // Several lengths sit on either side of a limit: 20 s still gets a mark each second and 21 s
    // one every 5 s; 60 s keeps 5 s and 61 s moves to 15 s.
    const struct { double seconds, step; int marks; } steps[] = {
        { 100.0, 15.0, 7 }, { 20.0, 1.0, 21 }, { 21.0, 5.0, 5 }, { 60.0, 5.0, 13 }, { 61.0, 15.0, 5 },
        { 151.0, 30.0, 6 }, { 361.0, 60.0, 7 },
    };
    for (const auto& s : steps)
        EXPECT_DOUBLE_EQ (W::timeMarkStep (s.seconds), s.step) << s.seconds;

    auto& w = window (100.0);
    w.project.range = VideoProject::Range::full;
    w.resized();
    auto image = painted (w);
    const auto& L = w.levelLane;
    // Steps of 7.5 s land in turn on a mark and halfway between two. Multiples of 7.5 are exact in
    // binary, so the fmod comparison with zero is reliable.
    for (double t = 0.0; t <= 100.0; t += 7.5)
    {
        const bool mark = std::fmod (t, 15.0) == 0.0;
        const int x = (int) w.timeToX (t);
        EXPECT_EQ (near (image.getPixelAt (x, L.getBottom() + 2), pal().sectionBg, 4), ! mark) << "tick at " << t;
    }

    // Recorded: the highlight of a tiny clip is 2 px wide, a layer bar at least 3 px.
    setDuration (w, 20000.0, -90.0f);
    // At 20000 s even a lane as wide as the window gives 30 s less than 2 px (1240 * 30 / 20000 =
    // 1.86), so the minimum widths apply.
    w.project.range = VideoProject::Range::thirtySeconds;
    w.project.rangeStart = 1000.0;
    w.project.title = "A title";
    w.project.intro = "About it";
    w.project.introSeconds = 6.0;
    w.project.showProgress = true;
    w.resized();
    auto fills = recorded (w);
    const float sx = w.timeToX (1000.0);
    bool highlight = false;
    for (const auto& f : fills)
        if (f.isColour() && f.colour() == pal().accentCyan.withAlpha (0.10f) && std::abs (f.bounds.getX() - sx) < 0.5f)
        {
            highlight = true;
            EXPECT_NEAR (f.bounds.getWidth(), 2.0f, 0.05f);
        }
    EXPECT_TRUE (highlight);
    int bars = 0;
    // 191 is 75 % of 255, the opacity of the layer bars; the colour is left open because the bars
    // differ in it.
    for (const auto& f : fills)
        if (f.isColour() && f.alpha() == juce::uint8 (191) && w.layerLane.toFloat().contains (f.bounds.getCentre()))
        {
            ++bars;
            EXPECT_NEAR (f.bounds.getWidth(), 3.0f, 0.05f);
        }
    EXPECT_EQ (bars, 3) << "title, intro and player bar";

    // The intro bar ends at introSeconds only when that is shorter than the clip.
    setDuration (w, 100.0);
    // Lays out and paints anew for each value and returns the width of the first amber bar in the
    // layer lane. The -1 for "no bar" can't match an expected width.
    auto introBarWidth = [&] (double introSeconds) {
        w.project.introSeconds = introSeconds;
        w.resized();
        for (const auto& f : recorded (w))
            if (f.isColour() && f.colour() == pal().accentAmber.withAlpha (0.75f)
                && w.layerLane.toFloat().contains (f.bounds.getCentre()))
                return f.bounds.getWidth();
        return -1.0f;
    };
    // Pixels per second: the lane's width spread over the 100 s take.
    const float second = (float) w.levelLane.getWidth() / 100.0f;
    EXPECT_NEAR (introBarWidth (6.0), 6.0f * second, 0.1f);
    // With 0 the intro lasts the whole 30 s clip, and 45 s is cut to the same 30 s.
    EXPECT_NEAR (introBarWidth (0.0), 30.0f * second, 0.1f);
    EXPECT_NEAR (introBarWidth (45.0), 30.0f * second, 0.1f);

    // Hovering the lane brightens the highlight only when the clip is not the whole take.
    auto highlightAlpha = [&] {
        // Finds the highlight by its cyan without alpha and by filling the lane's exact height,
        // since the alpha is what is being asked for. A result of 0 means that none was drawn.
        for (const auto& f : recorded (w))
            if (f.isColour() && f.rgb() == (pal().accentCyan.getARGB() & 0xffffffu)
                && std::abs (f.bounds.getHeight() - (float) L.getHeight()) < 0.01f && f.bounds.getY() == (float) L.getY())
                return f.alpha();
        return juce::uint8 (0);
    };
    // The hover stays set for both checks, so the drop from 16 % to 10 % comes from the change of
    // range alone.
    w.hoveredRegion = { regionOf (w, W::timeline), W::timeline, 0 };
    EXPECT_EQ (highlightAlpha(), pal().accentCyan.withAlpha (0.16f).getAlpha());
    w.project.range = VideoProject::Range::full;
    w.resized();
    EXPECT_EQ (highlightAlpha(), pal().accentCyan.withAlpha (0.10f).getAlpha());
}
