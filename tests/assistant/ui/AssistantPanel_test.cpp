/*
 * Checks the chat panel and its patch cards by laying them out, clicking them and painting them
 * without a window of their own. Sizes are set directly, clicks are made-up mouse events handed to
 * mouseUp, and drawing goes into images whose pixels are read back. Expected places are mostly
 * worked out from neighbouring bounds and from the same text measuring functions, so they follow
 * the font in use. Card tests fill a CardContent, then set the state flags that decide which
 * buttons and status text appear.
 */
#include "assistant/ui/AssistantPanel.h"
#include "assistant/ui/ChatMarkup.h"
#include "assistant/ui/PatchCard.h"
#include "support/InstalledLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "ui/KitText.h"

#include <gtest/gtest.h>

#include <cmath>

using assistant::ui::AssistantPanel;
using assistant::ui::CardContent;
using assistant::ui::PatchCard;
using Kind = AssistantPanel::ItemKind;

namespace
{
class AssistantPanelTest : public mireltest::InstalledLookAndFeel
{
protected:
    // The size is set before any content is added, so later calls lay out against a known width.
    std::unique_ptr<AssistantPanel> makePanel (int w = 360, int h = 720)
    {
        auto panel = std::make_unique<AssistantPanel> (lf);
        panel->setSize (w, h);
        return panel;
    }

    // Gives the first item of a kind, or -1 when there is none, which is how the tests ask whether
    // the thinking indicator is gone.
    static int itemIndex (AssistantPanel::ChatList& list, Kind kind)
    {
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemKind (i) == kind)
                return i;
        return -1;
    }

    // Does any pixel in the area come close to the colour?
    static bool hasColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The three channel differences are added up, and a total below 40 counts. Text
                // edges are blended with the background, so an exact match would be too strict.
                if (std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen())
                        + std::abs (p.getBlue() - c.getBlue()) < 40)
                    return true;
            }
        return false;
    }
};

// Long enough to wrap over more than three lines in a bubble, and twenty copies of it overflow the
// view.
const char* paragraph = "Your voice is clear but a little bright on the high notes. I would soften the sharp S sounds, "
                        "take some brightness off around five kilohertz and shorten the long reverb a little, so the "
                        "words stay in front of the music.";
} // namespace

TEST_F (AssistantPanelTest, ChatItemsArePlacedAsTheListLaysThemOut)
{
    auto panel = makePanel();
    auto& list = panel->getChatList();
    panel->addMessage (Kind::user, "Hi");
    panel->addAssistantMessage (paragraph);
    panel->addMessage (Kind::note, "A note under the messages.");
    panel->addAssistantMessage ("   ");   // blank: nothing added
    panel->setBusy (true);

    // Three messages and the thinking indicator that setBusy adds.
    ASSERT_EQ (list.getNumItems(), 4);
    const int W = list.getWidth();
    EXPECT_EQ (W, panel->getViewport().getWidth());   // short list: no scroll bar

    const auto user = list.getItemBounds (0), long_ = list.getItemBounds (1), note = list.getItemBounds (2),
               thinking = list.getItemBounds (3);
    // A short text gets a narrow bubble, set against the right edge with 12 px left free.
    EXPECT_EQ (user.getWidth(), 48);
    EXPECT_EQ (user.getRight(), W - 12);
    EXPECT_EQ (user.getY(), 12);
    // Long texts stop at 86 % of the list's width, rounded down: a list of 360 gives 309.
    EXPECT_EQ (long_.getWidth(), (int) (0.86f * (float) W));
    EXPECT_EQ (long_.getX(), 12);
    EXPECT_GT (long_.getHeight(), 3 * 16);   // wrapped
    EXPECT_EQ (long_.getY(), user.getBottom() + 8);
    // A note spans the list with 24 px free on both sides, so only its height depends on the text.
    EXPECT_EQ (note, juce::Rectangle<int> (24, long_.getBottom() + 8, W - 48, note.getHeight()));
    EXPECT_EQ (thinking, juce::Rectangle<int> (12, note.getBottom() + 8, 58, 32));
    // The gap of 8 follows the last item too, and 4 more px close the list.
    EXPECT_EQ (list.getHeight(), thinking.getBottom() + 8 + 4);

    // Bold stretches count at their own width: a short bold line stays on one line.
    panel->addMessage (Kind::user, "**Turn the echo down a bit** please");
    const auto bold = list.getItemBounds (list.getNumItems() - 1);
    // One line of text plus 16 px of padding; if bold words were measured as plain ones, the
    // bubble would be too narrow and the line would wrap.
    EXPECT_EQ (bold.getHeight(), assistant::markupHeight ("X", juce::Font (13.5f), 100.0f) + 16);
    EXPECT_LT (bold.getWidth(), (int) (0.86f * (float) W));

    // A message removes the thinking indicator first; so does the end of the turn.
    panel->addMessage (Kind::error, "Failed");
    EXPECT_EQ (itemIndex (list, Kind::thinking), -1);
    // Brings the indicator back, so that this time only the end of the turn can remove it.
    panel->setBusy (true);
    panel->setBusy (false);
    EXPECT_EQ (itemIndex (list, Kind::thinking), -1);
    // The first greeting, the paragraph, the note, the bold line and the error. The blank message
    // and both indicators have left nothing behind.
    EXPECT_EQ (list.getNumItems(), 5);

    // A list taller than the view leaves room for the scroll bar, and keeps its width after.
    for (int i = 0; i < 20; ++i)
        panel->addAssistantMessage (paragraph);
    EXPECT_EQ (list.getWidth(), panel->getViewport().getWidth() - AssistantPanel::scrollBarThickness);
    // Bubbles laid out earlier are placed again for the narrower list, not only the new ones.
    EXPECT_EQ (list.getItemBounds (1).getWidth(), (int) (0.86f * (float) list.getWidth()));
}

TEST_F (AssistantPanelTest, HeaderAndBottomArea)
{
    struct Row
    {
        const char* name;
        juce::String label;
        bool ready;
        int width;
    };
    // The label is shown only when ready is true, so the first row must read "Not connected" even
    // though it has a name. The last two rows force wrapping, one by a long text and one by a
    // narrow panel.
    const Row rows[] = {
        { "not connected", "Gemini 2.5 Flash", false, 360 },
        { "short label", "Gemini 2.5 Flash", true, 360 },
        { "long label", "OpenAI-compatible server at 192.168.1.20:8080, llama-3.1-8b-instruct-q4", true, 360 },
        { "narrow panel", "Gemini 2.5 Flash", true, 200 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto panel = makePanel (row.width, 600);
        panel->setConnection (row.label, row.ready);
        const auto label = row.ready ? row.label : juce::String ("Not connected");
        const auto header = panel->getHeaderBounds();
        const auto pill = panel->getPillBounds();
        // Measured at a width where nothing wraps, as a yardstick for the wrapping rows.
        const int oneLine = mrlive::kit::textHeight ("X", juce::Font (11.5f), 1000);
        // The text has the pill's width less 18 px, so its height depends on how wide the pill
        // came out.
        const int textHeight = mrlive::kit::textHeight (label, juce::Font (11.5f), pill.getWidth() - 18);

        EXPECT_GE (pill.getWidth(), 60);
        EXPECT_EQ (pill.getRight(), panel->getSettingsBounds().getX() - 8);
        // Header and pill begin to grow at the same text height: 44 - 28 and 22 - 6 are both 16.
        // Up to there they keep their least heights.
        EXPECT_EQ (header.getHeight(), juce::jmax (44, textHeight + 28));
        EXPECT_EQ (pill.getHeight(), juce::jmax (22, textHeight + 6));
        EXPECT_NEAR (pill.getCentreY(), header.getCentreY(), 1);
        // Moves down as the text grows. At a text height of 16 half of it is 8, so there is no
        // jump where the growing starts.
        EXPECT_EQ (panel->getCloseBounds().getY(), juce::jmax (8, textHeight / 2));
        EXPECT_EQ (panel->getViewport().getY(), header.getBottom());
        if (juce::String (row.name) == "narrow panel")
        {
            EXPECT_EQ (pill.getWidth(), 60);   // no room left: the narrowest pill, wrapped
        }
        if (juce::String (row.name) == "long label" || juce::String (row.name) == "narrow panel")
        {
            EXPECT_GT (textHeight, oneLine);   // wraps inside the pill
            EXPECT_GT (header.getHeight(), 44);
        }
        else
            EXPECT_EQ (header.getHeight(), 44);

        // No chips: the input starts 10 px into the bottom area, which is one line + 38 high.
        const auto bottom = panel->getBottomBounds();
        EXPECT_EQ (bottom.getHeight(), 56);
        EXPECT_EQ (panel->getInputBox().getY(), bottom.getY() + 10);
        // Leaves 12 px to the right edge and 10 px below: with a width of 360 it runs from 312 to
        // 348, and from 554 to 590 in height.
        EXPECT_EQ (panel->getSendBounds(), juce::Rectangle<int> (row.width - 48, 600 - 46, 36, 36));
    }
}

TEST_F (AssistantPanelTest, QuickPromptChipsWrapAtThePanelsWidthInBothLanguages)
{
    for (const bool english : { true, false })
    {
        SCOPED_TRACE (english ? "en" : "vi");
        // Must come before the prompts are made, because TRANS looks up the language at the moment
        // it is called.
        i18n::applyTranslation (english);
        auto panel = makePanel (360, 600);
        panel->setQuickPrompts ({ TRANS ("My voice sounds a bit harsh"), TRANS ("Less reverb"), TRANS ("My voice sounds thin") });
        const auto& chips = panel->getChipBounds();
        ASSERT_EQ (chips.size(), 3u);
        const auto bottom = panel->getBottomBounds();
        EXPECT_EQ (chips[0].getPosition(), juce::Point<int> (12, bottom.getY() + 10));
        int rows = 1;
        for (size_t i = 1; i < chips.size(); ++i)
        {
            // A lower position than the chip before means that a new row has begun. It starts at
            // the left margin, 30 px further down; within a row the chips stand 6 px apart.
            if (chips[i].getY() > chips[i - 1].getY())
            {
                ++rows;
                EXPECT_EQ (chips[i].getX(), 12);
                EXPECT_EQ (chips[i].getY(), chips[i - 1].getY() + 30);
            }
            else
                EXPECT_EQ (chips[i].getX(), chips[i - 1].getRight() + 6);
            EXPECT_LE (chips[i].getRight(), 360 - 12);
        }
        // Both languages need two rows at this width, so wrapping is tested in each.
        EXPECT_EQ (rows, 2);
        // Two rows make 56 + 60 + 2 = 118. The part that holds the input stays as high as without
        // chips.
        EXPECT_EQ (bottom.getHeight(), 56 + rows * 30 + 2);
        EXPECT_EQ (panel->getInputBox().getY(), chips.back().getY() + 32);
        // The chips push the area's top upwards, while the box keeps its distance to the bottom.
        EXPECT_EQ (panel->getInputBox().getBottom(), 600 - 10);
    }
}

TEST_F (AssistantPanelTest, ChipsAndSendDoNothingWhileBusy)
{
    auto panel = makePanel (360, 600);
    panel->setQuickPrompts ({ "Less reverb" });
    juce::StringArray sent;
    panel->onSend = [&] (const juce::String& t) { sent.add (t); };
    auto clickAt = [&] (juce::Rectangle<int> r)
    {
        // Only the release is sent, as that is where the panel acts on a click.
        panel->mouseUp (mireltest::mouseEventAt (*panel, r.getCentre().toFloat()));
    };

    // Spaces on both sides, to tell text that was left alone from text that was trimmed and sent.
    panel->getInputBox().setText ("  more air  ", false);
    panel->setBusy (true);
    clickAt (panel->getChipBounds()[0]);
    clickAt (panel->getSendBounds());
    // A click while busy is dropped, not kept for later: after setBusy (false) only the new clicks
    // arrive.
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_EQ (panel->getInputBox().getText(), "  more air  ");

    panel->setBusy (false);
    clickAt (panel->getChipBounds()[0]);
    EXPECT_EQ (sent, juce::StringArray ("Less reverb"));
    EXPECT_EQ (panel->getInputBox().getText(), "  more air  ");   // a chip leaves the box alone
    clickAt (panel->getSendBounds());
    // The box's text goes out trimmed, after which the box is emptied.
    EXPECT_EQ (sent, juce::StringArray ("Less reverb", "more air"));
    EXPECT_TRUE (panel->getInputBox().isEmpty());
}

TEST_F (AssistantPanelTest, MarkupRunsHeightAndChangeArrow)
{
    const juce::Font font (13.5f);
    struct Row
    {
        const char* text;
        std::vector<std::pair<const char*, bool>> runs; // text, bold
    };
    // Each pair of asterisks switches bold on or off. One without a partner makes the rest bold,
    // and a pair with nothing between it leaves no run behind, so "****x" is one plain run.
    const Row rows[] = {
        { "plain", { { "plain", false } } },
        { "a **b** c", { { "a ", false }, { "b", true }, { " c", false } } },
        { "**all bold**", { { "all bold", true } } },
        { "odd **rest is bold", { { "odd ", false }, { "rest is bold", true } } },
        { "****x", { { "x", false } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto s = assistant::markupText (row.text, font, juce::Colours::white, juce::Justification::topLeft);
        // Checked first, since the loop uses the attribute's number as an index into the expected
        // runs.
        ASSERT_EQ ((size_t) s.getNumAttributes(), row.runs.size());
        juce::String all;
        for (int i = 0; i < s.getNumAttributes(); ++i)
        {
            const auto& a = s.getAttribute (i);
            // The range refers to the text without its asterisks, so the pieces must match the
            // visible words.
            EXPECT_EQ (s.getText().substring (a.range.getStart(), a.range.getEnd()), row.runs[(size_t) i].first);
            EXPECT_EQ (a.font.isBold(), row.runs[(size_t) i].second);
        }
    }

    // The height covers every drawn line: the last ink lies in the last line's place.
    const juce::String text = "Three **bold** words wrapped over several lines of a narrow bubble, with more words after them.";
    const int height = assistant::markupHeight (text, font, 120.0f);
    // Much taller than the text needs, so a line drawn below the measured height would show
    // instead of being cut off.
    juce::Image image (juce::Image::ARGB, 120, 400, true);
    {
        juce::Graphics g (image);
        assistant::drawMarkup (g, text, font, { 0.0f, 0.0f, 120.0f, 400.0f }, juce::Colours::white, juce::Justification::topLeft);
    }
    // Rows are scanned downwards, so the last one found is the lowest with ink. Faint edge pixels
    // do not count.
    int lastInk = -1;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 120; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 60)
                lastInk = y;
    // More than 56 px, so the text did wrap over several lines and the two checks below mean
    // something.
    EXPECT_GT (height, 4 * 14);
    EXPECT_LT (lastInk, height);
    // The other direction: the height must not include a spare line under the text.
    EXPECT_GT (lastInk, height - (int) font.getHeight() - 4);

    // A change line's arrow is drawn in the place the layout gave it.
    EXPECT_EQ (assistant::changeLine ({}, "45 %"), "45 %");
    const auto value = assistant::changeLine ("20 %", "45 %");
    EXPECT_EQ (value, juce::String::fromUTF8 ("20 %  \xe2\x86\x92  45 %"));
    const juce::Font bold (24.0f, juce::Font::bold);
    juce::Image line (juce::Image::ARGB, 300, 40, true);
    {
        juce::Graphics g (line);
        assistant::drawMarkup (g, value, bold, { 0.0f, 0.0f, 300.0f, 40.0f }, juce::Colours::white, juce::Justification::topLeft);
    }
    // The place begins after the old value and its two spaces. Its end is measured with another
    // character standing where the arrow goes, and both edges are rounded inwards.
    const int start = (int) std::ceil (bold.getStringWidthFloat ("20 %  "));
    const int end = (int) std::floor (bold.getStringWidthFloat (juce::String::fromUTF8 ("20 %  \xe2\x80\x94")));
    int widestRow = 0;
    for (int y = 0; y < 40; ++y)
    {
        int inked = 0;
        // One pixel at each edge is left out, so ink that spills over from the neighbours is not
        // counted.
        for (int x = start + 1; x < end - 1; ++x)
            inked += line.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
        widestRow = juce::jmax (widestRow, inked);
    }
    // The arrow's shaft should give one row with ink over at least half of the place. An arrow
    // drawn elsewhere or missing would leave the rows nearly empty.
    EXPECT_GE (widestRow, (end - start - 2) / 2);
}

TEST_F (AssistantPanelTest, CardButtonsFollowTheCardsState)
{
    struct Row
    {
        const char* name;
        bool canApply, startsApplied, applied, undone, hearing, listen;
        const char* action;
        std::vector<juce::String> shown; // labels in order
        const char* status;
    };
    // An undone card offers only to apply again, though it still counts as applied. Hearing the
    // old sound changes the first button's label and nothing else, and a card that is no longer
    // the latest loses just that button. An action label brings a button of its own without any of
    // the other abilities.
    const Row rows[] = {
        { "new sound card", true, false, false, false, false, true, "", { "Apply changes" }, "" },
        { "applied", true, false, true, false, false, true, "", { "Listen A/B", "Undo", "Save preset" }, "Changes applied" },
        { "hearing before", true, false, true, false, true, true, "", { "Hearing BEFORE", "Undo", "Save preset" }, "Changes applied" },
        { "no longer the latest", true, false, true, false, false, false, "", { "Undo", "Save preset" }, "Changes applied" },
        { "undone", true, false, true, true, false, true, "", { "Apply again" }, "Undone" },
        { "explain only", false, false, false, false, false, true, "", {}, "" },
        { "appearance", false, true, true, false, false, true, "", { "Undo" }, "Changes applied" },
        { "setup", false, false, false, false, false, true, "Open Settings > AI Assistant",
          { "Open Settings > AI Assistant" }, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        CardContent c;
        c.title = "Card";
        // A card that can be applied can also be compared and saved in these rows.
        c.canApply = c.canListen = c.canSave = row.canApply;
        // The appearance card was applied from the start, so it can be undone although it can
        // never be applied by hand.
        c.canUndo = row.canApply || row.startsApplied;
        c.startsApplied = row.startsApplied;
        c.actionLabel = row.action;
        PatchCard card (lf, c);
        card.setApplied (row.applied);
        card.setUndone (row.undone);
        card.setHearingBefore (row.hearing);
        card.setListenAvailable (row.listen);

        std::vector<juce::String> shown;
        // Goes through the buttons in the order of the enum, so the expected labels must be listed
        // in that order.
        for (int b = 0; b < PatchCard::numButtons; ++b)
            if (card.isButtonShown ((PatchCard::Button) b))
                shown.push_back (card.buttonLabel ((PatchCard::Button) b));
        EXPECT_EQ (shown, row.shown);
        EXPECT_EQ (card.statusText(), juce::String (row.status));
    }
}

TEST_F (AssistantPanelTest, CardHeightButtonsAndClampedRows)
{
    CardContent c;
    c.title = "Softer highs";
    c.chip = "Sound";
    // The true at the end marks the second row as clamped.
    c.rows = { { "De-Esser", "20 %", "45 %" }, { "Long reverb", "35 %", "60 %", true } };
    c.canApply = c.canListen = c.canUndo = c.canSave = true;

    PatchCard card (lf, c);
    card.setApplied (true);   // three buttons: Listen A/B, Undo, Save preset
    const int wide = 336;
    // The 10 is only a placeholder, because the card replaces it with the height its content
    // needs.
    card.setSize (wide, 10);
    EXPECT_EQ (card.getHeight(), card.getHeightForWidth (wide));   // the card sets its own height
    const auto listen = card.getButtonBounds (PatchCard::listenButton), save = card.getButtonBounds (PatchCard::saveButton);
    ASSERT_EQ (listen.getY(), save.getY());   // one row
    // The buttons are the last thing on the card, with 10 px below them.
    EXPECT_EQ (save.getBottom(), card.getHeight() - 10);
    EXPECT_EQ (listen.getX(), 12);

    // Narrower than the labels: the buttons wrap into rows 36 px apart and the card grows by 36.
    int narrow = wide;
    // Narrows the card pixel by pixel until its height first changes, so the test needs no
    // knowledge of label widths. The lower bound ends the search if that never happens.
    while (narrow > 120 && card.getHeightForWidth (narrow) == card.getHeightForWidth (wide))
        --narrow;
    card.setSize (narrow, 10);
    const auto l2 = card.getButtonBounds (PatchCard::listenButton), s2 = card.getButtonBounds (PatchCard::saveButton);
    EXPECT_EQ (s2.getY(), l2.getY() + 36);
    // The button that no longer fits starts a new row at the left margin.
    EXPECT_EQ (s2.getX(), 12);
    EXPECT_EQ (s2.getBottom(), card.getHeight() - 10);
    // narrow + 1 is the last width at which everything still fitted in one row, so the difference
    // is the new button row alone.
    EXPECT_EQ (card.getHeight(), card.getHeightForWidth (narrow + 1) + 36);

    // A title of several lines grows the header.
    auto longTitle = c;
    longTitle.title = "A **much longer title** that has to wrap over two or three lines of the card";
    EXPECT_GT (PatchCard (lf, longTitle).getHeightForWidth (wide), PatchCard (lf, c).getHeightForWidth (wide));

    // The clamped row's value is drawn in the warning colour, the other row's is not.
    card.setSize (wide, 10);
    juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
    {
        juce::Graphics g (image);
        card.paintEntireComponent (g, true);
    }
    const auto warn = lf.palette.warnText;
    // The header is 36 px high with a title of one line, and the rows start right under it.
    const int header = 36, rowHeight = assistant::markupHeight ("35 %", juce::Font (12.5f, juce::Font::bold), 200.0f);
    // The right half of the first row, less the 12 px margin: x from 168 to 324. The second row's
    // area lies one row height plus 6 px lower.
    const juce::Rectangle<int> firstValue (wide / 2, header, wide / 2 - 12, rowHeight);
    const juce::Rectangle<int> clampedValue (wide / 2, header + rowHeight + 6, wide / 2 - 12, rowHeight);
    EXPECT_TRUE (hasColour (image, clampedValue, warn));
    // Shows that the colour belongs to the clamped row and is not used for values in general.
    EXPECT_FALSE (hasColour (image, firstValue, warn));

    // An explain-only card has no buttons and no status line: header, rows, its note, 10.
    auto explain = c;
    // Without any ability there are no buttons, so header, rows and note make up the whole height.
    explain.canApply = explain.canListen = explain.canUndo = explain.canSave = false;
    explain.notes.add ("Suggestion only.");
    PatchCard suggestion (lf, explain);
    const int noteHeight = assistant::markupHeight ("Suggestion only.", juce::Font (12.0f), (float) (wide - 24));
    int rows = 0;
    for (const auto& r : explain.rows)
    {
        const auto v = assistant::changeLine (r.before, r.after);
        // The value takes its natural width plus 2 px, up to 62 % of the inside: of 312 px that is
        // at most 193. The label gets what is left after a gap of 8.
        const int vw = juce::jmin ((int) std::ceil (assistant::markupNaturalWidth (v, juce::Font (12.5f, juce::Font::bold))) + 2,
                                   (int) (0.62f * (float) (wide - 24)));
        // The taller of value and label sets the row's height, and 6 px follow each row.
        rows += juce::jmax (assistant::markupHeight (v, juce::Font (12.5f, juce::Font::bold), (float) vw),
                            assistant::markupHeight (r.label, juce::Font (12.0f), (float) (wide - 24 - vw - 8)))
              + 6;
    }
    // The note is followed by 4 px, and the card ends with its usual margin of 10.
    EXPECT_EQ (suggestion.getHeightForWidth (wide), 36 + rows + noteHeight + 4 + 10);
}

TEST_F (AssistantPanelTest, CardReportsClicksOnShownButtonsOnly)
{
    CardContent c;
    c.title = "Card";
    c.canApply = c.canListen = c.canUndo = c.canSave = true;
    PatchCard card (lf, c);
    card.setSize (336, 10);
    juce::StringArray calls;
    // Each callback only notes its name, so the list shows which ones ran, how often and in which
    // order.
    card.onApply = [&] { calls.add ("apply"); };
    card.onListen = [&] { calls.add ("listen"); };
    card.onUndo = [&] { calls.add ("undo"); };
    card.onSavePreset = [&] { calls.add ("save"); };
    auto releaseAt = [&] (juce::Point<int> pt)
    {
        card.mouseUp (mireltest::mouseEventAt (card, pt.toFloat()));
    };

    const auto apply = card.getButtonBounds (PatchCard::applyButton);
    releaseAt (apply.getCentre());
    // A point in the corner, outside the buttons, must report nothing.
    releaseAt ({ 4, 4 });
    EXPECT_EQ (calls, juce::StringArray ("apply"));

    // The test moves the card on by hand here, which replaces the apply button with the three
    // later ones.
    card.setApplied (true);
    // If the hidden button kept the same place, a click on Listen could be taken for another
    // Apply.
    EXPECT_TRUE (card.getButtonBounds (PatchCard::applyButton) != card.getButtonBounds (PatchCard::listenButton));
    releaseAt (card.getButtonBounds (PatchCard::listenButton).getCentre());
    releaseAt (card.getButtonBounds (PatchCard::undoButton).getCentre());
    // "apply" is still there just once, so the button that is no longer shown did not react.
    EXPECT_EQ (calls, juce::StringArray ("apply", "listen", "undo"));
}
