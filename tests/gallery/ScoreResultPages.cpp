// Gallery pages of the end-of-song result view: result cards of several grades and states, and
// the share panel at the three image sizes.

#include "Gallery.h"
#include "ScoreCardSamples.h"

#include "PluginProcessor.h"
#include "karaoke/ui/ScoreResultView.h"

namespace
{
// What varies between the cells. The defaults give a plain result of grade 3; a page changes only
// the fields it wants to show.
struct ResultSetup
{
    int grade = 3;
    float total = 86.0f;
    bool moments = false, nextSong = false, waitForClose = false, shareOnly = false, showName = true;
    int imageSize = 0;
    juce::String status;
};

// Turns a setup into a full result. Grade 5 and up also gets the optional parts: melody, timing,
// vibrato, a high note, a new best. Lower grades get -1 or 0 in their place, so both layouts are
// covered.
karaokescore::ScoreResult makeResult (const ResultSetup& s)
{
    karaokescore::ScoreResult r;
    auto& score = r.score;
    score.valid = true;
    score.total = s.total;
    score.gradeIndex = s.grade;
    score.pitch = 88.0f;
    score.stability = 74.0f;
    score.expression = 61.0f;
    score.coverage = 93.0f;
    score.melody = s.grade >= 5 ? 90.0f : -1.0f;
    score.timing = s.grade >= 5 ? 82.0f : -1.0f;
    // A top result of 97 gets 99 here; below grade 5 both totals are equal.
    score.correctedTotal = s.total + (s.grade >= 5 ? 2.0f : 0.0f);
    score.inTuneShare = 0.88f;
    score.highestInTunePitch = s.grade >= 5 ? 69.0f : 0.0f;
    score.longestPhrase = 4.2f;
    score.vibratoPhrases = s.grade >= 5 ? 6 : 0;
    score.maxCombo = 12;
    r.singer = "Lan Anh";
    r.song = gallery::sampleScoreCard (0).song;
    // The name on the image is emptied along with showName, so the two fields agree.
    r.nameOnImage = s.showName ? "Lan Anh" : "";
    r.newBest = s.grade >= 5;
    r.previousBest = s.grade >= 5 ? 91.0f : -1.0f;
    r.hasNextSong = s.nextSong;
    r.waitForClose = s.waitForClose;
    r.showName = s.showName;
    r.shareOnly = s.shareOnly;
    return r;
}

// One view over its own processor and scorer, at a fixed moment of its animations.
class ResultCell : public juce::Component
{
public:
    // Order matters: the processor, then the scorer that refers to it, then the view that refers
    // to the scorer. The share panel steps come last, as they act on the finished view.
    ResultCell (ModernLookAndFeel& lf, const ResultSetup& s)
    {
        // JUCE hands this type to the next processor constructed, so the call must come before
        // make_unique.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // Stops the periodic work of the processor, which could otherwise change the state between
        // runs.
        processor->stopTimer();
        scorer = std::make_unique<karaokescore::LiveScorer> (*processor);
        scorer->demoMode = false;
        // A fixed seed, so that remarks picked at random come out the same each time.
        scorer->remarks.random = juce::Random (7);
        if (s.moments)
            for (int kind : { 1, 2, 1 })
                scorer->moments.push_back (gallery::sampleScoreCard (kind));
        view = std::make_unique<karaokescore::ScoreResultView> (lf, *scorer, makeResult (s));
        view->fixedSeconds = 2.0;
        addAndMakeVisible (*view);
        // Any of the three settings opens the share panel: an image size or a status has nowhere
        // to show without it.
        if (s.shareOnly || s.imageSize > 0 || s.status.isNotEmpty())
        {
            view->shareResult();
            // The click regions are read after a paint with the panel open. Keep this between
            // shareResult() and clickRegions().
            paintOnce();
            const juce::StringArray sizes { TRANS ("Portrait 4:5"), TRANS ("Square 1:1"), TRANS ("Story 9:16") };
            // Picks the size as a click would, by the translated label: imageSize 1 looks for
            // "Square 1:1". If no label matches, nothing is run and the size stays as it was, so
            // these texts must equal those of the view.
            for (const auto& r : view->clickRegions())
                if (r.label == sizes[s.imageSize])
                    r.action();
            if (s.status.isNotEmpty())
                view->setStatus (TRANS (s.status));
        }
    }

    ~ResultCell() override
    {
        // Reverse order of construction, since the view refers to the scorer and the scorer to the
        // processor.
        view.reset();
        scorer.reset();
        processor.reset();
    }

    void resized() override { view->setBounds (getLocalBounds()); }

private:
    // Paints into a throwaway image, because the cell has no window yet. The 900 x 600 size is
    // temporary: the grid's setBounds() on the cell leads to resized(), which gives the view its
    // real bounds.
    void paintOnce()
    {
        view->setBounds (0, 0, 900, 600);
        juce::Image scratch (juce::Image::ARGB, 900, 600, true);
        juce::Graphics g (scratch);
        view->paintEntireComponent (g, false);
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<karaokescore::LiveScorer> scorer;
    std::unique_ptr<karaokescore::ScoreResultView> view;
};

class Grid : public juce::Component
{
public:
    // Each cell is placed once, here, at fixed coordinates, so the grid needs no resized() of its
    // own.
    Grid (ModernLookAndFeel& lf, std::initializer_list<std::pair<juce::Rectangle<int>, ResultSetup>> cells)
    {
        for (const auto& [bounds, setup] : cells)
        {
            // The parameter hides the member of the same name; without this-> the call would be
            // made on the initializer list.
            auto& cell = *this->cells.emplace_back (std::make_unique<ResultCell> (lf, setup));
            addAndMakeVisible (cell);
            cell.setBounds (bounds);
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF5A6270)); }

private:
    std::vector<std::unique_ptr<ResultCell>> cells;
};
} // namespace

MIREL_GALLERY_PAGE ("score/result", 1360, 1280)
{
    ResultSetup low;
    low.grade = 0;
    low.total = 38.0f;
    ResultSetup top;
    top.grade = 5;
    top.total = 97.0f;
    top.moments = true;
    top.nextSong = true;
    // A copy of top, so it keeps the moments and the next song. Its grade of 2 makes makeResult()
    // drop the figures reserved for grade 5.
    ResultSetup waiting = top;
    waiting.waitForClose = true;
    waiting.grade = 2;
    waiting.total = 71.0f;
    // Same content as top, in a cell of 480 x 420 instead of 680 x 760, to show the tight layout.
    ResultSetup small = top;
    return std::make_unique<Grid> (ctx.lookAndFeel,
                                   std::initializer_list<std::pair<juce::Rectangle<int>, ResultSetup>> {
                                       { { 0, 0, 680, 620 }, low },
                                       { { 680, 0, 680, 760 }, top },
                                       { { 0, 620, 680, 660 }, waiting },
                                       { { 680, 760, 480, 420 }, small },
                                   });
}

MIREL_GALLERY_PAGE ("score/share", 900, 1800)
{
    ResultSetup portrait;
    // Opens the share panel by itself, as the image size stays 0 and the status empty.
    portrait.shareOnly = true;
    ResultSetup square;
    square.imageSize = 1;
    square.showName = false;
    // Kept untranslated here; the cell passes it through TRANS when it sets the status.
    square.status = "Copied. Paste it into Zalo, Messenger or Facebook.";
    ResultSetup story;
    story.imageSize = 2;
    story.moments = true;
    return std::make_unique<Grid> (ctx.lookAndFeel,
                                   std::initializer_list<std::pair<juce::Rectangle<int>, ResultSetup>> {
                                       { { 0, 0, 900, 600 }, portrait },
                                       { { 0, 600, 900, 600 }, square },
                                       { { 0, 1200, 900, 600 }, story },
                                   });
}
