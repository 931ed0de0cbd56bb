// The Stage screen's right column: the event source, the gifts, their rules and the log.
#include "ui/live/StageView.h"

#include "GlobalHotkeys.h"
#include "ui/Icons.h"
#include "BuiltinTexts.h"
#include "ModernLookAndFeel.h"
#include "ui/KitText.h"

namespace mrlive
{
namespace
{
// The eventSourceText note spells out these modifiers together with each gift letter.
constexpr int ctrlAltShift = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                             | juce::ModifierKeys::shiftModifier;

// Starts a section whose heading is already its first child. The caller fills the returned
// section's stack and then moves it into the column.
std::unique_ptr<kit::Section> section (ModernLookAndFeel& lf, const juce::String& title, int icon, bool divider)
{
    auto s = std::make_unique<kit::Section> (lf, divider);
    s->getStack().add (std::make_unique<kit::Heading> (lf, title, icon, true));
    return s;
}

// Maps a gift size to the settings field that holds its action. It returns a reference, so an edit
// can assign straight through it. Sizes below 0 fall to the small gift and sizes above 2 to the
// large one.
int& ruleField (mrcam::StageSettings& s, int size)
{
    return size <= 0 ? s.giftSmall : size == 1 ? s.giftMedium : s.giftLarge;
}
} // namespace

// The position in this list is the gift size used everywhere here: 0 small, 1 medium, 2 large.
// Reordering the entries would detach the titles from the fields picked by ruleField and from the
// sizes in log entries. The titles are translated on each call, so a caller that keeps the list
// also keeps the language of that moment.
std::vector<StageGiftKind> stageGiftKinds()
{
    return { { 1, TRANS ("Small gift"), TRANS ("e.g. a rose"), 'Q' },
             { 0, TRANS ("Medium gift"), TRANS ("e.g. a microphone"), 'W' },
             { 134, TRANS ("Large gift"), TRANS ("e.g. a rocket"), 'E' } };
}

juce::String StageView::eventSourceText (const LiveContext& context)
{
    juce::StringArray keys;
    for (auto letter : { 'Q', 'W', 'E' })
        keys.add (hotkeyDisplayText (juce::KeyPress (letter, juce::ModifierKeys (ctrlAltShift), 0)));
    // The shortcuts go in after translation, so a translated text has to keep the %s placeholder
    // or the keys will not appear in it.
    auto text = TRANS ("**By hand** at launch: the buttons below, keys Q W E on this screen, or %s from any app (a Stream "
                       "Deck can send them). Plus Mirel's own events: a PK pad makes the hall cheer. TikTok and Bigo have "
                       "no official gift API; Mirel uses no unofficial tools.")
                    .replace ("%s", keys.joinIntoString (", "));
    const auto& failed = context.stageHotkeyFailed;
    // One failed shortcut is enough for the warning. With the global hotkeys turned off the flags
    // are ignored.
    if (context.stageHotkeysOn && (failed[0] || failed[1] || failed[2]))
        text << "\n" << TRANS ("Another app already uses one of these shortcuts: only the keys on this screen work.");
    return text;
}

// Builds the sections in the order they appear from top to bottom. The pointers kept in ui do not
// own anything: the rows and stacks own the controls, and moving a finished section into the
// column leaves the controls at the same address. Values are not set here; refreshRightColumn
// fills them in.
void StageView::buildRightColumn()
{
    auto& lf = context.lookAndFeel;
    auto& stack = ui->right.getStack();

    auto source = section (lf, TRANS ("Event source"), 54, false);
    ui->eventSource = source->getStack().add (std::make_unique<kit::Note> (lf, juce::String(), 11.0f));
    stack.add (std::move (source));

    auto gifts = section (lf, TRANS ("Gifts"), 1, true);
    auto* nameRow = gifts->getStack().add (std::make_unique<kit::Fixed> (30));
    ui->senderName = nameRow->own (std::make_unique<juce::TextEditor>());
    ui->senderName->setMultiLine (false);
    ui->senderName->setFont (juce::Font (12.5f));
    ui->senderName->setTextToShowWhenEmpty (TRANS ("Sender's name (optional)"), lf.palette.textMuted);
    nameRow->onLayout = [this] (juce::Rectangle<int> area) { ui->senderName->setBounds (area); };
    ui->gifts = gifts->getStack().add (std::make_unique<GiftButtons> (lf));
    ui->gifts->onGift = [this] (int size) { fireGift (size); };
    stack.add (std::move (gifts));

    auto rules = section (lf, TRANS ("What each gift does"), 45, true);
    const auto kinds = stageGiftKinds();
    // The loop index is the gift size, so it picks the title, the settings field and the slot in
    // ui->rules alike.
    for (int size = 0; size < 3; ++size)
    {
        auto* row = rules->getStack().add (std::make_unique<kit::Fixed> (52));
        auto* label = row->own (std::make_unique<juce::Label> (juce::String(), kinds[(size_t) size].title));
        label->setFont (juce::Font (12.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, lf.palette.textSecondary);
        label->setBorderSize ({});
        auto* box = row->own (std::make_unique<juce::ComboBox>());
        // Item ids are the stored action plus one, because a JUCE combo box uses id 0 for "nothing
        // selected". The order of the items therefore fixes what each stored number means.
        box->addItem (TRANS ("The whole hall claps and waves lightsticks"), 1);
        box->addItem (TRANS ("Someone takes a free seat"), 2);
        box->addItem (TRANS ("A VIP guest in the front row, the row stands up, confetti"), 3);
        box->addItem (TRANS ("Confetti over the stage"), 4);
        box->onChange = [this, box, size] {
            // Turns the id back into an action: id 3, the VIP guest, becomes 2. With nothing
            // selected the id 0 gives -1, which the limit raises to 0.
            const int action = juce::jlimit (0, 3, box->getSelectedId() - 1);
            editStage ([size, action] (mrcam::StageSettings& s) { ruleField (s, size) = action; });
        };
        // The jmin calls keep both parts inside the row when it is shorter than the 48 pixels they
        // want.
        row->onLayout = [label, box] (juce::Rectangle<int> area) {
            label->setBounds (area.removeFromTop (juce::jmin (20, area.getHeight())));
            box->setBounds (area.removeFromTop (juce::jmin (28, area.getHeight())));
        };
        ui->rules[(size_t) size] = box;
    }
    rules->getStack().add (std::make_unique<kit::Heading> (lf, TRANS ("When the seats run out"), 0, false));
    auto* fullRow = rules->getStack().add (std::make_unique<kit::Fixed> (28));
    // The option order matters: index 1 is stored as whenFull 1, and the other index as 0. The
    // control is a member of ui, so the row only shows it and does not own it.
    ui->whenFull.setOptions ({ { TRANS ("Earliest guest leaves"), 0, false, true }, { TRANS ("Only a cheer"), 0, false, true } });
    fullRow->addAndMakeVisible (ui->whenFull);
    fullRow->onLayout = [this] (juce::Rectangle<int> area) { ui->whenFull.setBounds (area); };
    ui->whenFull.onChange = [this] (int option) {
        editStage ([option] (mrcam::StageSettings& s) { s.whenFull = option == 1 ? 1 : 0; });
    };
    ui->showNames = rules->getStack().add (
        std::make_unique<kit::ToggleRow> (lf, TRANS ("Show the sender's name"), TRANS ("A few seconds above the guest's head")));
    ui->showNames->onChange = [this] (bool on) { editStage ([on] (mrcam::StageSettings& s) { s.showNames = on; }); };
    stack.add (std::move (rules));

    auto log = section (lf, TRANS ("Log"), 67, true);
    ui->log = log->getStack().add (std::make_unique<Log> (context));
    auto* clearRow = log->getStack().add (std::make_unique<kit::Fixed> (30));
    ui->clearGuests = clearRow->own (std::make_unique<kit::Btn> (lf, 135, TRANS ("Clear the guests"), 2));
    clearRow->onLayout = [this] (juce::Rectangle<int> area) {
        ui->clearGuests->setBounds (area.withWidth (juce::jmin (170, area.getWidth())));
    };
    ui->clearGuests->onClick = [this] { context.resetStage(); };
    stack.add (std::move (log));
}

// Copies the scene's stage settings into the controls, the opposite direction to the onChange
// handlers set in buildRightColumn. It needs the controls to exist, so buildRightColumn has to run
// first.
void StageView::refreshRightColumn (const mrcam::SceneSettings& sc)
{
    const auto& st = sc.stage;
    ui->eventSource->setText (eventSourceText (context));
    const int stored[] = { st.giftSmall, st.giftMedium, st.giftLarge };
    // Without dontSendNotification, showing a value would call the box's onChange and so
    // editStage, turning a refresh into an edit. A stored value out of range is limited first: 7
    // becomes action 3, shown as id 4.
    for (size_t size = 0; size < 3; ++size)
        ui->rules[size]->setSelectedId (juce::jlimit (0, 3, stored[size]) + 1, juce::dontSendNotification);
    // The field is set directly, which does not redraw the control, hence the repaint that
    // follows.
    ui->whenFull.selected = st.whenFull == 1 ? 1 : 0;
    ui->whenFull.repaint();
    ui->showNames->getSwitch().setToggleState (st.showNames, juce::dontSendNotification);
    // The gift rows are shown only while the scene's mode is 1; the rest of the column stays.
    ui->gifts->setVisible (sc.mode == 1);
    ui->log->repaint();
}

// Sends one gift with the typed sender name, then highlights its row for a quarter of a second.
// The name field is emptied each time, so a name applies to a single gift.
void StageView::fireGift (int size)
{
    size = juce::jlimit (0, 2, size);
    // The name has to be read before the field is cleared.
    const auto name = ui->senderName->getText();
    ui->senderName->clear(); // with its undo history
    context.sendStageGift (size, name);
    ui->gifts->flash = size;
    ui->gifts->repaint();
    // The view may be destroyed before the delay ends. The weak token lets the callback find that
    // out before it touches this.
    std::weak_ptr<bool> token = alive;
    juce::Timer::callAfterDelay (250, [this, token] {
        if (token.expired())
            return;
        ui->gifts->flash = -1;
        ui->gifts->repaint();
    });
}

//==================================================================== gift rows
StageView::GiftButtons::GiftButtons (ModernLookAndFeel& lookAndFeel) : lf (&lookAndFeel), kinds (stageGiftKinds()) {}

// Gives the row rectangles from top to bottom for a width. Painting, hit testing and the preferred
// height all use it, so they agree on where a row is. A row with one-line texts is 18 + 16 + 8 =
// 42 high, and with the gaps of 6 three such rows start at 0, 48 and 96.
std::vector<juce::Rectangle<int>> StageView::GiftButtons::layoutRows (int width) const
{
    std::vector<juce::Rectangle<int>> rows;
    const juce::Font titleFont (12.5f, juce::Font::bold), hintFont (11.0f);
    // The 110 pixels cover the 38 on the left for the icon and the space on the right for the key
    // cap. The paint method has to use the same width and fonts, or wrapped text would no longer
    // fit its row.
    const int textWidth = juce::jmax (1, width - 110);
    int y = 0;
    for (const auto& k : kinds)
    {
        const int h = juce::jmax (42, juce::jmax (18, kit::textHeight (k.title, titleFont, textWidth))
                                          + juce::jmax (16, kit::textHeight (k.hint, hintFont, textWidth)) + 8);
        if (! rows.empty())
            y += 6;
        rows.emplace_back (0, y, width, h);
        y += h;
    }
    return rows;
}

int StageView::GiftButtons::getPreferredHeight (int width)
{
    int sum = 0;
    for (const auto& r : layoutRows (width))
        sum += r.getHeight();
    // The 12 is the two gaps of 6 between three rows, so it depends on the number of gift kinds.
    // Three rows of 42 give 138, which is where the last row ends.
    return sum + 12;
}

// Returns the gift size under the point, or -1 in the gaps between rows and outside them.
int StageView::GiftButtons::rowAt (juce::Point<int> p) const
{
    const auto rows = layoutRows (getWidth());
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].contains (p))
            return (int) i;
    return -1;
}

void StageView::GiftButtons::paint (juce::Graphics& g)
{
    const auto& pal = lf->palette;
    const auto rows = layoutRows (getWidth());
    const juce::Font titleFont (12.5f, juce::Font::bold), hintFont (11.0f);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto r = rows[i].toFloat();
        const int s = (int) i;
        // The flash of a sent gift takes priority over the hover fill, so it shows even though the
        // pointer usually still rests on the clicked row.
        g.setColour (s == flash ? pal.accentBlue.withAlpha ((juce::uint8) 0x38) : s == hovered ? pal.controlHover : pal.insetBg);
        g.fillRoundedRectangle (r, 9.0f);
        g.setColour (s == hovered ? pal.accentCyan.withAlpha ((juce::uint8) 0x80) : pal.insetBorder);
        g.drawRoundedRectangle (r.reduced (0.5f), 9.0f, 1.0f);
        StudioIcons::drawIcon (g, kinds[i].icon, { r.getX() + 12.0f, r.getCentreY() - 8.0f, 16.0f, 16.0f }, pal.accentCyan, 1.9f);

        const float textWidth = juce::jmax (1.0f, r.getWidth() - 110.0f);
        // Measures the texts again as layoutRows did, then centres the two as one block. A row
        // made taller by the 42 minimum thus has equal space above and below.
        const float th = (float) juce::jmax (18, kit::textHeight (kinds[i].title, titleFont, (int) textWidth));
        const float hh = (float) juce::jmax (16, kit::textHeight (kinds[i].hint, hintFont, (int) textWidth));
        const float top = r.getCentreY() - (th + hh) / 2.0f;
        kit::drawText (g, kinds[i].title, titleFont, pal.textPrimary, { r.getX() + 38.0f, top, textWidth, th },
                       juce::Justification::centredLeft);
        kit::drawText (g, kinds[i].hint, hintFont, pal.textMuted, { r.getX() + 38.0f, top + th, textWidth, hh },
                       juce::Justification::centredLeft);

        const juce::Rectangle<float> cap (r.getRight() - 34.0f, r.getCentreY() - 11.0f, 24.0f, 22.0f);
        g.setColour (pal.raisedTop);
        g.fillRoundedRectangle (cap, 5.0f);
        g.setColour (pal.cardBorder);
        g.drawRoundedRectangle (cap.reduced (0.5f), 5.0f, 1.0f);
        g.setColour (pal.textSecondary);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (juce::String::charToString (kinds[i].key), cap, juce::Justification::centred, false);
    }
}

void StageView::GiftButtons::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    setMouseCursor (row >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Repaints only when the pointer changes rows, not on every movement.
    if (row != hovered)
    {
        hovered = row;
        repaint();
    }
}

void StageView::GiftButtons::mouseExit (const juce::MouseEvent&)
{
    if (hovered != -1)
    {
        hovered = -1;
        repaint();
    }
}

// The row index is passed on as the gift size; the handler set in buildRightColumn gives it to
// fireGift.
void StageView::GiftButtons::mouseUp (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    if (row >= 0 && onGift != nullptr)
        onGift (row);
}

//==================================================================== the log
StageView::Log::Log (LiveContext& liveContext) : context (liveContext)
{
    // The log only displays, so clicks fall through to whatever lies behind it.
    setInterceptsMouseClicks (false, false);
}

// An entry without a viewer name reads "Someone". The size is limited before it indexes the list,
// so an odd value in an entry cannot read past the end.
juce::String StageView::Log::headline (const StageLogEntry& entry)
{
    const auto kinds = stageGiftKinds();
    const auto who = entry.viewer.isNotEmpty() ? entry.viewer : TRANS ("Someone");
    return who + builtinTexts::separator() + kinds[(size_t) juce::jlimit (0, 2, entry.size)].title;
}

// Measures an entry with the fonts and width that paint uses. One-line texts give 18 + 16 + 4 =
// 38, which is also the minimum.
int StageView::Log::rowHeight (const StageLogEntry& entry, int width) const
{
    const int textWidth = juce::jmax (1, width - 24);
    return juce::jmax (38, juce::jmax (18, kit::textHeight (headline (entry), juce::Font (12.0f, juce::Font::bold), textWidth))
                               + juce::jmax (16, kit::textHeight (entry.text, juce::Font (11.0f), textWidth)) + 4);
}

// The empty log still asks for room for its hint, measured with the same text and font that paint
// draws.
int StageView::Log::getPreferredHeight (int width)
{
    if (context.stageLog.empty())
        return juce::jmax (38, kit::textHeight (TRANS ("No events yet. Press a gift above."), juce::Font (11.5f), width) + 8);
    int sum = 0;
    for (const auto& entry : context.stageLog)
        sum += rowHeight (entry, width);
    return sum;
}

void StageView::Log::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    if (context.stageLog.empty())
    {
        kit::drawText (g, TRANS ("No events yet. Press a gift above."), juce::Font (11.5f), pal.textMuted,
                       getLocalBounds().toFloat(), juce::Justification::centredLeft);
        return;
    }
    const auto kinds = stageGiftKinds();
    const float textWidth = (float) juce::jmax (1, getWidth() - 24);
    int y = 0;
    for (const auto& entry : context.stageLog)
    {
        // Heights come from rowHeight, so the rows add up to what getPreferredHeight asked for.
        const int h = rowHeight (entry, getWidth());
        const auto title = headline (entry);
        const juce::Font headFont (12.0f, juce::Font::bold);
        const float th = (float) juce::jmax (18, kit::textHeight (title, headFont, (int) textWidth));
        kit::drawText (g, title, headFont, pal.textPrimary, { 24.0f, (float) y + 1.0f, textWidth, th },
                       juce::Justification::topLeft);
        kit::drawText (g, entry.text, juce::Font (11.0f), pal.textMuted, { 24.0f, (float) y + th, textWidth, (float) h - th },
                       juce::Justification::topLeft);
        const juce::Rectangle<float> icon (2.0f, (float) y + 4.0f, 14.0f, 14.0f);
        // An entry that took effect shows its gift's icon; one that did not shows a different icon
        // in amber, whatever the gift.
        if (entry.tookEffect)
            StudioIcons::drawIcon (g, kinds[(size_t) juce::jlimit (0, 2, entry.size)].icon, icon, pal.accentCyan, 1.9f);
        else
            StudioIcons::drawIcon (g, 56, icon, pal.accentAmber, 1.9f);
        y += h;
    }
}
} // namespace mrlive
