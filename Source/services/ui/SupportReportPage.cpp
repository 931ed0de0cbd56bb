/*
 * Runs the page where a user describes a problem, can record an audio sample, can read the report
 * text and uploads it. A click, button or callback changes the members, then layout() measures the
 * texts, rebuilds the hit areas, shows or hides the child controls and sets the page height, and
 * paint() draws from those rectangles. The report goes first: its answer brings a code and an
 * upload token, which are saved and then used to send the sample. Upload callbacks hold a copy of
 * the alive flag, cleared in the destructor, and check it before touching the page.
 */
#include "services/ui/SupportReportPage.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "services/SupportUpload.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "ui/TextMeasure.h"

namespace
{
juce::Font font12() { return juce::Font (12.0f); }
juce::Font font13Bold() { return juce::Font (13.0f, juce::Font::bold); }
juce::Font chipFont() { return juce::Font (12.5f, juce::Font::bold); }

constexpr int iconCheck = 46, iconChevronDown = 8, iconChevronRight = 101;
constexpr juce::int64 dayMs = 86400000;
// 86,100,000 ms is 23 h 55 min, five minutes less than dayMs.
constexpr juce::int64 sampleCodeMaxAgeMs = 86100000;

// The width is raised to at least 1 because callers subtract margins from it, and on a very narrow
// page a value such as cw - 40 goes negative.
int textH (const juce::String& text, const juce::Font& font, int width)
{
    return mrlive::kit::textHeight (text, font, juce::jmax (1, width));
}

// Counts 1024 * 1024 bytes as one MB and keeps one decimal, so 1,572,864 bytes reads "1.5 MB".
juce::String megabytes (juce::int64 bytes)
{
    return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
}

// Removes sample folders older than a day.
void removeOldSamples()
{
    const auto folder = support::supportSamplesFolder();
    // Uses the system time directly and not clock(), so replacing clock() does not change which
    // folders are deleted. The search is not recursive: each direct subfolder is judged by its own
    // creation time and removed whole.
    const auto now = juce::Time::currentTimeMillis();
    for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false))
        if (sub.getCreationTime().toMilliseconds() < now - dayMs)
            sub.deleteRecursively();
}
} // namespace

// Returned by reference so that the time source can be replaced. The upload cooldown and the age
// check on saved codes both read it, so they move together.
std::function<juce::int64()>& SupportReportPage::clock()
{
    static std::function<juce::int64()> c = [] { return juce::Time::currentTimeMillis(); };
    return c;
}

// Static, so the cooldown covers every page in the process and closing and reopening the page does
// not reset it. Zero means that nothing has been uploaded yet.
std::atomic<juce::int64>& SupportReportPage::lastUploadMs()
{
    static std::atomic<juce::int64> last { 0 };
    return last;
}

// The heard flags run parallel to support::whereHeard(): flag i belongs to choice i, so the list
// must keep its size and order while the page exists.
SupportReportPage::SupportReportPage (ModernLookAndFeel& lookAndFeel, LarimonAudioProcessor& p, Callbacks c)
    : lf (lookAndFeel), processor (p), callbacks (std::move (c)), heard (support::whereHeard().size(), false)
{
    removeOldSamples();
    sample = std::make_unique<support::SupportSample> (processor);
    sample->onChange = [this] { sampleChanged(); };
    // The box starts ticked when there is a recent recording; without the callback it starts
    // cleared.
    includeLastTake = callbacks.hasRecentRecording && callbacks.hasRecentRecording();
    if (! callbacks.copyToClipboard)
        callbacks.copyToClipboard = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };

    description.setMultiLine (true, true);
    description.setReturnKeyStartsNewLine (true);
    description.setInputRestrictions (support::maxDescriptionLength);
    description.setFont (juce::Font (13.0f));
    description.setTextToShowWhenEmpty (TRANS ("Optional, but it helps a lot"), lf.palette.textMuted);
    // Typing repaints the counter alone. No layout is needed because the editor has a fixed
    // height.
    description.onTextChange = [this] { repaint (counterArea); };
    dataView.setMultiLine (true, true);
    dataView.setReadOnly (true);
    dataView.setScrollbarsShown (true);
    dataView.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.5f, juce::Font::plain));
    for (auto* editor : { &description, &dataView })
    {
        editor->setColour (juce::TextEditor::backgroundColourId, lf.palette.inputBg);
        editor->setColour (juce::TextEditor::outlineColourId, lf.palette.comboBorder);
        editor->setColour (juce::TextEditor::focusedOutlineColourId, lf.palette.accentBlue.withAlpha ((juce::uint8) 0xB2));
        editor->setColour (juce::TextEditor::textColourId, lf.palette.textPrimary);
        // Children are added hidden; layout() decides which of them are shown.
        addChildComponent (editor);
    }

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &startButton, NEEDS_TRANS ("Start recording") }, { &stopButton, NEEDS_TRANS ("Stop") },
        { &againButton, NEEDS_TRANS ("Record again") },    { &deleteButton, NEEDS_TRANS ("Delete sample") },
        { &sendButton, NEEDS_TRANS ("Send to support") },  { &copyButton, NEEDS_TRANS ("Copy data") },
        { &copyCodeButton, NEEDS_TRANS ("Copy code") },    { &sendSampleButton, NEEDS_TRANS ("Send sample") },
    };
    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (TRANS (text));
        addChildComponent (button);
    }
    for (auto* b : { &sendButton, &sendSampleButton })
    {
        b->setColour (juce::TextButton::buttonColourId, lf.palette.accentBlue);
        b->setColour (juce::TextButton::textColourOffId, lf.palette.onAccent);
        b->setColour (juce::TextButton::textColourOnId, lf.palette.onAccent);
    }
    // Both buttons start a recording through the same path, so "Record again" needs no separate
    // discard here.
    startButton.onClick = [this] { startSample(); };
    againButton.onClick = [this] { startSample(); };
    stopButton.onClick = [this] { sample->stop(); };
    deleteButton.onClick = [this] { sample->discard(); };
    sendButton.onClick = [this] { sendReportNow(); };
    copyButton.onClick = [this] { copyData(); };
    sendSampleButton.onClick = [this] { sendSampleNow(); };
    copyCodeButton.onClick = [this] {
        if (callbacks.copyToClipboard)
            callbacks.copyToClipboard (sentCode);
        setStatus (statusSuccess, TRANS ("Code copied"));
    };

    // Comes after the children, texts and callbacks are in place, because the size change runs
    // resized() and so layout(), which measures the button texts. The height of 600 is
    // provisional: layout() replaces it with the height of the content.
    setSize (640, 600);
    updateCooldown();
    // One tick a second drives the countdown on the send button.
    startTimer (1000);
}

// The flag is cleared first, so an upload that finishes later leaves the page alone. The sample's
// callback is removed before the sample is destroyed, so that its teardown cannot call
// sampleChanged() on a half-destroyed page.
SupportReportPage::~SupportReportPage()
{
    alive->store (false);
    stopTimer();
    sample->onChange = nullptr;
    sample.reset();
}

// A non-empty code switches the page to adding a sample to an existing report: the hint changes, a
// ready sample gets its own send button, and its statistics stay out of the report text.
void SupportReportPage::setSampleCode (const juce::String& code)
{
    sampleCode = code;
    layout();
}

// Gathers the form into one input and lets the buildReport callback turn it into text. The data
// view, the clipboard copy and the upload all call this, so they share one format. With no kind
// chosen the category keeps its default, and without the callback the result is empty.
juce::String SupportReportPage::reportText() const
{
    support::UserInput input;
    if (chosenKind >= 0)
        input.category = support::problemKinds()[(size_t) chosenKind].id;
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i])
            input.heardWhere.add (support::whereHeard()[i].id);
    input.description = description.getText();
    const auto summary = sampleCode.isEmpty() ? sample->statsJson() : juce::var();
    // Asks again whether a recent recording exists, since the tick may have been set while one did
    // and the answer can change before sending.
    const bool lastTake = includeLastTake && callbacks.hasRecentRecording && callbacks.hasRecentRecording();
    return callbacks.buildReport ? callbacks.buildReport (input, lastTake, summary) : juce::String();
}

// The placeholders are filled in after translation, so a translated text must keep %code% and %n%
// unchanged.
juce::String SupportReportPage::sampleHint() const
{
    if (sampleCode.isNotEmpty())
        return TRANS ("Mirel support asked for a sample for code %code%. Set everything up exactly as when the problem "
                      "happens, start the music, press Start recording and sing or speak for about 20 seconds, then "
                      "Stop and Send sample.")
            .replace ("%code%", sampleCode);
    auto hint = TRANS ("Optional. If support asks for it: set everything up exactly as when the problem happens (same "
                       "devices, same music), press Start recording, sing or speak for about 20 seconds where the "
                       "problem shows, then Stop. It stops by itself at %n% seconds. The sample is sent with the "
                       "report and then deleted from this computer.")
                    .replace ("%n%", juce::String (support::maxSampleSeconds (processor.getSampleRate())));
    if (! standaloneApplicationExists())
        hint << "\n"
             << TRANS ("In a DAW: keep the track's input monitoring on (or the song playing) while recording. The "
                       "plug-in only records the audio the DAW sends it.");
    return hint;
}

// Used by layout() for the height and by paint() for the text, so both must see the same sample
// state; sampleChanged() runs a new layout when the state moves on. Idle gives an empty line,
// which takes up no space.
juce::String SupportReportPage::sampleStatusLine() const
{
    using State = support::SupportSample::State;
    switch (sample->getState())
    {
        case State::Recording:
            return TRANS ("Recording") + " " + juce::String (sample->getSeconds(), 1) + " / "
                   + juce::String (support::maxSampleSeconds (processor.getSampleRate())) + " s";
        case State::Processing: return TRANS ("Preparing the sample...");
        case State::Ready:
        {
            auto line = TRANS ("Recorded %s% s").replace ("%s%", juce::String (sample->getSeconds(), 1));
            // Any file not named "mix" is labelled as the microphone.
            for (const auto& f : sample->getFiles())
                line << " · " << (f.name == "mix" ? TRANS ("What the audience hears") : TRANS ("Your microphone")) << " "
                     << megabytes (f.bytes);
            return line;
        }
        case State::Failed: return TRANS ("The sample could not be prepared") + ": " + sample->getError();
        case State::Idle: break;
    }
    return {};
}

// layout() ends with setSize(), which lands here again when the height changes. The flag stops
// that second, nested layout.
void SupportReportPage::resized()
{
    if (! inLayout)
        layout();
}

// Works down the page with a running y, where each block starts below the one before. It must run
// after any change to a text, the sample state or the visible controls, since it also rebuilds the
// click targets and the page height.
void SupportReportPage::layout()
{
    const juce::ScopedValueSetter<bool> guard (inLayout, true);
    const int W = juce::jmax (1, getWidth());
    // Below 620 the labels stand above their content at full width; otherwise they take a 200 wide
    // column on the left. At W = 640 the content starts at 216 and is 424 wide; at W = 600 it
    // starts at 0 and is 600 wide.
    const bool narrow = W < 620;
    const int cx = narrow ? 0 : 216, cw = narrow ? W : W - 216, labelW = narrow ? W : 200;
    hits.clear();
    sections.clear();
    juce::Array<juce::Component*> placed;
    // Records each control that gets bounds, because the visibility pass near the end hides every
    // child missing from this list.
    const auto place = [&placed] (juce::Component& c, juce::Rectangle<int> r) {
        c.setBounds (r);
        placed.add (&c);
    };

    int y = 4;
    // paint() draws this same string from its own copy. The two must stay identical, or the
    // measured height will not fit the drawn text.
    const auto intro = TRANS ("The report sends your audio set-up with the device and capture figures to Mirel support, "
                              "so that support does not have to ask you for each setting. Your name and e-mail address "
                              "are not included, and you can see everything before it is sent.");
    introArea = { 0, y, W, textH (intro, font12(), W) };
    y = introArea.getBottom() + 18;

    // Lays out one labelled block and moves y past it. Take y = 100, a title 16 high, a subtitle
    // 45 high and content 28 high: the label ends at 163. Wide, the content starts at 100 and the
    // block ends at max(163, 128) = 163, so the next starts at 181. Narrow, the content starts at
    // 169 and ends at 197, so the next starts at 215.
    const auto section = [&] (const juce::String& title, const juce::String& subtitle, int contentHeight,
                              const std::function<void (int top)>& content) {
        Section s;
        s.titleText = title;
        s.subtitleText = subtitle;
        s.title = { 0, y, labelW, textH (title, font13Bold(), labelW) };
        s.subtitle = { 0, s.title.getBottom() + (subtitle.isEmpty() ? 0 : 2), labelW,
                       subtitle.isEmpty() ? 0 : textH (subtitle, font12(), labelW) };
        const int labelBottom = s.subtitle.getBottom();
        const int top = narrow ? labelBottom + 6 : y;
        content (top);
        const int end = narrow ? top + contentHeight : juce::jmax (labelBottom, y + contentHeight);
        sections.push_back (s);
        y = end + 18;
    };

    // Chips of one list, placed from top; returns the block's height.
    const auto chips = [&] (const std::vector<support::Choice>& list, int group, int top, bool add) {
        // With cw = 424 and three chips 150 wide, the first two start at 0 and 156. The third
        // would end at 312 + 150 = 462, so it wraps to x = 0 on the row at 34, and the block
        // height is 34 + 28 = 62.
        int x = 0, rowTop = 0;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto label = TRANS (list[i].label);
            const int w = juce::jmin (textmeasure::width (label, chipFont()) + 26, cw);
            const int h = juce::jmax (28, textH (label, chipFont(), w - 20) + 10);
            // The x > 0 test keeps the first chip of a row where it is, so a chip as wide as the
            // column does not leave an empty row above it.
            if (x > 0 && x + w > cw)
            {
                x = 0;
                rowTop += 34;
            }
            if (add)
                hits.push_back ({ { cx + x, top + rowTop, w, h }, group, (int) i });
            x += w + 6;
        }
        return rowTop + 28;
    };

    // The chips are walked twice: once with add false to get the height that section() needs up
    // front, then again from the real top to create the hit areas. Both passes must use the same
    // list and widths.
    const auto kindsHeight = chips (support::problemKinds(), 0, 0, false);
    section (TRANS ("What kind of problem"), {}, kindsHeight, [&] (int top) { chips (support::problemKinds(), 0, top, true); });
    const auto heardHeight = chips (support::whereHeard(), 1, 0, false);
    section (TRANS ("Where you hear it"), TRANS ("Pick all that apply"), heardHeight,
             [&] (int top) { chips (support::whereHeard(), 1, top, true); });
    // The 130 is the editor's 110, a gap of 4 and the counter's 16; change them together.
    section (TRANS ("Description"),
             TRANS ("What happened, when, and what you were doing. For example: pops every few seconds while singing "
                    "with music from YouTube"),
             130, [&] (int top) {
                 place (description, { cx, top, cw, 110 });
                 counterArea = { cx, top + 114, cw, 16 };
             });
    // Without a recent recording the whole section is left out, and so is its hit area, so the
    // tick cannot be changed.
    if (callbacks.hasRecentRecording && callbacks.hasRecentRecording())
    {
        const auto label = TRANS ("Include the settings of my last recording");
        const int h = juce::jmax (28, textH (label, chipFont(), cw - 40) + 10);
        section (TRANS ("Last recording"), TRANS ("How the take was made (no audio)"), h,
                 [&] (int top) { hits.push_back ({ { cx, top, cw, h }, 2, 0 }); });
    }

    const auto hint = sampleHint();
    const auto statusLine = sampleStatusLine();
    // P, Q and R are the heights of the hint, the status line and the message. Q and R each
    // include a gap of 8 and are zero when their text is empty. The remaining 40 is a gap of 10
    // plus the button row of 30, which stays reserved even while processing shows no button.
    const int P = textH (hint, font12(), cw);
    const int Q = statusLine.isEmpty() ? 0 : textH (statusLine, font13Bold(), cw) + 8;
    const int R = sampleMessage.isEmpty() ? 0 : textH (sampleMessage, font12(), cw) + 8;
    section (TRANS ("Audio sample"), {}, P + Q + R + 40, [&] (int top) {
        hintArea = { cx, top, cw, P };
        sampleStatusArea = { cx, top + P + 10, cw, juce::jmax (0, Q - 8) };
        const int rowTop = top + P + 10 + Q;
        using State = support::SupportSample::State;
        std::vector<juce::TextButton*> row;
        switch (sample->getState())
        {
            case State::Idle: row = { &startButton }; break;
            case State::Recording: row = { &stopButton }; break;
            case State::Processing: break;
            case State::Ready:
                // This button appears only when a code is set; otherwise a ready sample goes out
                // with the report.
                if (sampleCode.isNotEmpty())
                    row.push_back (&sendSampleButton);
                row.push_back (&againButton);
                row.push_back (&deleteButton);
                break;
            case State::Failed: row = { &againButton }; break;
        }
        int x = cx;
        for (auto* b : row)
        {
            const int w = textmeasure::width (b->getButtonText(), font13Bold()) + 28;
            place (*b, { x, rowTop, w, 30 });
            x += w + 8;
        }
        sampleMessageArea = { cx, rowTop + 38, cw, juce::jmax (0, R - 8) };
    });

    const auto toggleLabel = showData ? TRANS ("Hide the data") : TRANS ("Show the data that will be sent");
    // 294 is the view's offset of 34 plus its height of 260; when closed, only the 28 high toggle
    // counts.
    section (TRANS ("Data"), TRANS ("Exactly what support receives"), showData ? 294 : 28, [&] (int top) {
        hits.push_back ({ { cx, top, juce::jmin (textmeasure::width (toggleLabel, chipFont()) + 40, cw), 28 }, 3, 0 });
        if (showData)
            place (dataView, { cx, top + 34, cw, 260 });
    });

    const int sendW = textmeasure::width (sendButton.getButtonText(), font13Bold()) + 28;
    const int copyW = textmeasure::width (copyButton.getButtonText(), font13Bold()) + 28;
    place (sendButton, { cx, y, sendW, 34 });
    // The copy button drops to a second row when both do not fit side by side. In either case its
    // bottom edge is the lowest, so y continues from there.
    if (sendW + 8 + copyW <= cw)
        place (copyButton, { cx + sendW + 8, y, copyW, 34 });
    else
        place (copyButton, { cx, y + 42, copyW, 34 });
    y = copyButton.getBottom() + 10;

    statusArea = {};
    if (statusText.isNotEmpty())
    {
        statusArea = { cx, y, cw, textH (statusText, font12(), cw) };
        y = statusArea.getBottom() + 10;
    }

    // Cleared first, so that without a code the card stays empty, which is how paint() knows to
    // skip it.
    codeCard = codeStrip = codeMessage = {};
    if (sentCode.isNotEmpty())
    {
        codeStrip = { cx + 16, y + 20, cw - 32, 36 };
        const auto message = duplicate ? TRANS ("This is the same report you sent a few minutes ago: it was updated with "
                                                "the newer numbers. Read this code to Mirel support.")
                                       : TRANS ("Sent. Read this code to Mirel support. They see everything you sent with it.");
        codeMessage = { codeStrip.getX(), codeStrip.getBottom() + 6, codeStrip.getWidth(),
                        textH (message, font12(), codeStrip.getWidth()) };
        const int w = textmeasure::width (copyCodeButton.getButtonText(), font13Bold()) + 28;
        place (copyCodeButton, { codeStrip.getX(), codeMessage.getBottom() + 10, w, 30 });
        // Set last, because the card's height depends on the wrapped message and on the button
        // below it.
        codeCard = juce::Rectangle<int> (cx, y + 4, cw, copyCodeButton.getBottom() + 12 - (y + 4));
        y = codeCard.getBottom() + 10;
    }

    // Visibility comes from placement alone: a control shows if this pass gave it bounds. Calling
    // setVisible() on a child elsewhere would be undone by the next layout.
    for (auto* child : getChildren())
        child->setVisible (placed.contains (child));
    // The width is kept and the height follows the content. This can re-enter resized(), which
    // inLayout blocks.
    setSize (W, y + 8);
    repaint();
}

// Does nothing while the view is closed, so the report is not built for text nobody sees. The
// false argument keeps setText() from sending a change message.
void SupportReportPage::refreshDataView()
{
    // The very text that is sent, not a re-formatted copy of it.
    if (showData)
        dataView.setText (reportText(), false);
}

// Runs a full layout, since the status text takes up height and moves whatever is below it.
// Callers that change nothing else need no layout of their own.
void SupportReportPage::setStatus (int kind, const juce::String& text)
{
    statusKind = kind;
    statusText = text;
    layout();
}

void SupportReportPage::startSample()
{
    juce::String error;
    if (! sample->start (error))
        setStatus (statusError, error);
}

// Called by the sample whenever it reports a change. The buttons, the status line and the section
// height all depend on its state, hence the new layout.
void SupportReportPage::sampleChanged()
{
    using State = support::SupportSample::State;
    // A message left from an earlier sample would otherwise stand beside the new one.
    if (sample->getState() == State::Ready)
        sampleMessage.clear();
    layout();
    // The report text is not rebuilt during recording; the next change in another state brings the
    // view up to date.
    if (showData && sample->getState() != State::Recording)
        refreshDataView();
}

// The group numbers are those given to the hit areas in layout(): 0 is the kind, where one choice
// replaces another, 1 the places heard, which toggle one by one, 2 the last recording and 3 the
// data view.
void SupportReportPage::clickArea (int group, int index)
{
    if (group == 0)
        chosenKind = index;
    else if (group == 1 && juce::isPositiveAndBelow (index, (int) heard.size()))
        heard[(size_t) index] = ! heard[(size_t) index];
    else if (group == 2)
        includeLastTake = ! includeLastTake;
    else if (group == 3)
        showData = ! showData;
    // Any click on an area removes an error, such as the request to pick a kind. Busy and success
    // texts stay.
    if (statusKind == statusError)
    {
        statusKind = statusNone;
        statusText.clear();
    }
    layout();
    // Opening the data view also gets its text here, as showData has just become true.
    refreshDataView();
    repaint();
}

// Refuses to send without a kind, or while a sample is still being recorded or prepared, since
// reportSent() passes on a sample only in the Ready state.
void SupportReportPage::sendReportNow()
{
    using State = support::SupportSample::State;
    if (chosenKind < 0)
        return setStatus (statusError, TRANS ("Please pick what kind of problem it is"));
    if (sample->getState() == State::Recording || sample->getState() == State::Processing)
        return setStatus (statusError, TRANS ("Wait for the sample to finish, or delete it"));

    const auto text = reportText();
    setStatus (statusBusy, TRANS ("Sending..."));
    // Blocks a second send while this one is running; reportSent() enables the button again
    // whether it worked or not.
    sendButton.setEnabled (false);
    // The copy keeps the flag readable after the page is gone, so the callback can check it before
    // it uses this.
    auto guard = alive;
    support::sendReport (text, [this, guard] (const support::SendResult& result) {
        if (guard->load())
            reportSent (result);
    });
}

// The order matters: the code and token are saved before the sample is sent, because
// sendSampleNow() looks the token up in the saved codes.
void SupportReportPage::reportSent (const support::SendResult& result)
{
    sendButton.setEnabled (true);
    // A failed send returns before the upload time is stored, so it starts no cooldown and the
    // user can try again at once.
    if (! result.ok)
        return setStatus (statusError, result.error + ". " + TRANS ("You can press Copy data and send it to Mirel support yourself"));
    const auto now = clock()();
    lastUploadMs().store (now);
    sentCode = result.code;
    duplicate = result.duplicate;
    support::saveSupportCodes ({ result.code, result.uploadToken, now });
    // An empty success text removes "Sending..."; the code card carries the result instead.
    setStatus (statusSuccess, {});
    if (sample->getState() == support::SupportSample::State::Ready)
    {
        if (result.acceptsSamples && result.uploadToken.isNotEmpty())
        {
            // sampleCode is lent to sendSampleNow(), which copies it into a local before its
            // uploads start. Clearing it afterwards therefore does not affect them, and the page
            // goes back to its normal mode.
            sampleCode = result.code;
            sendSampleNow();
            sampleCode.clear();
        }
        else
            sampleMessage = TRANS ("The server does not take audio samples yet. The report itself was sent");
    }
    // Runs after the button was enabled above: the label now gains its countdown, and that change
    // of text disables the button again.
    updateCooldown();
    // Needed even when the cooldown has already run one, since the code, the message and the
    // sample mode may have changed after the last layout.
    layout();
}

// Sends each file of the ready sample under sampleCode. It serves both the button, for a code that
// was handed in, and reportSent(), straight after a report.
void SupportReportPage::sendSampleNow()
{
    if (sample->getState() != support::SupportSample::State::Ready)
    {
        sampleMessage = TRANS ("Record a sample first");
        return layout();
    }
    const auto code = sampleCode;
    juce::String token;
    // Finds the token saved with this code, skipping entries that have reached the age limit. If
    // several match, the last one wins.
    for (const auto& c : support::loadSupportCodes())
        if (c.code == code && clock()() - c.at < sampleCodeMaxAgeMs)
            token = c.token;
    // An unknown code, an expired one and one saved without a token all end here, because each
    // leaves the token empty.
    if (code.isEmpty() || token.isEmpty())
        return setStatus (statusError, TRANS ("This code is too old to add a sample. Please send a new report with the sample"));

    sampleMessage = TRANS ("Sending the sample...");
    sendSampleButton.setEnabled (false);
    // Shared by the callbacks of all files, so that the last one to finish can report for the
    // whole sample. With two files open starts at 2: the first callback lowers it to 1 and
    // returns, the second reaches 0 and updates the page.
    struct Shared
    {
        int open = 0;
        juce::String firstError;
    };
    auto shared = std::make_shared<Shared>();
    shared->open = (int) sample->getFiles().size();
    auto guard = alive;
    for (const auto& f : sample->getFiles())
        support::sendSample (code, f.file, token, f.name, [this, guard, shared, code] (bool ok, const juce::String& error) {
            if (! guard->load())
                return;
            // The first error is kept and later ones are dropped. An error without text still has
            // to count as a failure, so it gets a general message.
            if (! ok && shared->firstError.isEmpty())
                shared->firstError = error.isNotEmpty() ? error : TRANS ("The server refused the sample");
            if (--shared->open > 0)
                return;
            sendSampleButton.setEnabled (true);
            // After a failure the sample and its code are kept, so it can be sent again. The
            // sample is discarded only once every file has been accepted.
            if (shared->firstError.isNotEmpty())
                sampleMessage = shared->firstError;
            else
            {
                sampleMessage = TRANS ("Sample sent with code %code%").replace ("%code%", code);
                sampleCode.clear();
                sample->discard();
            }
            layout();
        });
    layout();
}

// Another way to hand over the same report without an upload, so it needs a chosen kind but
// neither starts nor waits for the cooldown.
void SupportReportPage::copyData()
{
    if (chosenKind < 0)
        return setStatus (statusError, TRANS ("Please pick what kind of problem it is"));
    if (callbacks.copyToClipboard)
        callbacks.copyToClipboard (reportText());
    setStatus (statusSuccess, TRANS ("Copied. Paste it into the chat with Mirel support (Zalo, Messenger, email)"));
}

void SupportReportPage::updateCooldown()
{
    const auto last = lastUploadMs().load();
    // Whole seconds are used: 10,500 ms after an upload the division gives 10, leaving
    // cooldownSeconds - 10. Without an earlier upload the result is 0.
    const auto left = last > 0 ? (int) (cooldownSeconds - (clock()() - last) / 1000) : 0;
    const bool cooling = last > 0 && left > 0;
    const auto text = cooling ? TRANS ("Send to support") + " (" + juce::String (left) + " s)" : TRANS ("Send to support");
    // Acts only when the label changes, which spares a layout on every idle tick. It also means
    // that a tick during a send with no cooldown leaves the button disabled, as sendReportNow()
    // set it. The text is set before layout() because the button's width is measured from it.
    if (sendButton.getButtonText() != text)
    {
        sendButton.setButtonText (text);
        sendButton.setEnabled (! cooling);
        layout();
    }
}

void SupportReportPage::timerCallback()
{
    updateCooldown();
}

// The inset of 10 on each side matches the w - 20 that layout() used to measure the label, so the
// text wraps as it was measured.
void SupportReportPage::paintChip (juce::Graphics& g, const HitArea& a, const juce::String& label, bool chosen,
                                   bool hot) const
{
    const auto& p = lf.palette;
    // Half a pixel inwards, so the one pixel outline falls inside the bounds and is not clipped or
    // blurred.
    const auto r = a.bounds.toFloat().reduced (0.5f);
    g.setColour (chosen ? p.cardBgTop.interpolatedWith (p.accentBlue, 0.18f) : (hot ? p.controlHover : p.inputBg));
    g.fillRoundedRectangle (r, 14.0f);
    g.setColour (chosen ? p.accentBlue : p.comboBorder);
    g.drawRoundedRectangle (r, 14.0f, 1.0f);
    mrlive::kit::drawText (g, label, chipFont(), chosen || hot ? p.textPrimary : p.textSecondary,
                           a.bounds.reduced (10, 0).toFloat(), juce::Justification::centred);
}

// Draws only what is not a child component, using the rectangles and texts from the last layout. A
// text measured there with one font must be drawn here with the same one.
void SupportReportPage::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    const auto intro = TRANS ("The report sends your audio set-up with the device and capture figures to Mirel support, "
                              "so that support does not have to ask you for each setting. Your name and e-mail address "
                              "are not included, and you can see everything before it is sent.");
    mrlive::kit::drawText (g, intro, font12(), p.textSecondary, introArea.toFloat(), juce::Justification::topLeft);
    for (const auto& s : sections)
    {
        mrlive::kit::drawText (g, s.titleText, font13Bold(), p.textPrimary, s.title.toFloat(), juce::Justification::topLeft);
        mrlive::kit::drawText (g, s.subtitleText, font12(), p.textMuted, s.subtitle.toFloat(), juce::Justification::topLeft);
    }
    // A hit area doubles as the drawing position of its control, and its index in the list is what
    // hover refers to.
    for (size_t i = 0; i < hits.size(); ++i)
    {
        const auto& a = hits[i];
        const bool hot = hover == (int) i;
        if (a.group == 0)
            paintChip (g, a, TRANS (support::problemKinds()[(size_t) a.index].label), chosenKind == a.index, hot);
        else if (a.group == 1)
            paintChip (g, a, TRANS (support::whereHeard()[(size_t) a.index].label), heard[(size_t) a.index], hot);
        else if (a.group == 2)
        {
            // In a row 28 high, an offset of 5 centres the 18 pixel box. The label starts at 28,
            // which leaves a gap of 10 after the box.
            const auto box = juce::Rectangle<float> ((float) a.bounds.getX(), (float) a.bounds.getY() + 5.0f, 18.0f, 18.0f);
            g.setColour (includeLastTake ? p.accentBlue : (hot ? p.controlHover : p.inputBg));
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (includeLastTake ? p.accentBlue : p.comboBorder);
            g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);
            if (includeLastTake)
                StudioIcons::drawIcon (g, iconCheck, box.withSizeKeepingCentre (12.0f, 12.0f), p.onAccent, 2.2f);
            mrlive::kit::drawText (g, TRANS ("Include the settings of my last recording"), chipFont(), p.textPrimary,
                                   a.bounds.withTrimmedLeft (28).toFloat(), juce::Justification::centredLeft);
        }
        else
        {
            const auto colour = hot ? p.textPrimary : p.accentBlue;
            StudioIcons::drawIcon (g, showData ? iconChevronDown : iconChevronRight,
                                   juce::Rectangle<float> ((float) a.bounds.getX() + 6.0f, (float) a.bounds.getY() + 6.0f,
                                                           16.0f, 16.0f),
                                   colour, 1.8f);
            mrlive::kit::drawText (g, showData ? TRANS ("Hide the data") : TRANS ("Show the data that will be sent"),
                                   chipFont(), colour, a.bounds.withTrimmedLeft (28).toFloat(),
                                   juce::Justification::centredLeft);
        }
    }
    if (description.isVisible())
    {
        g.setColour (p.textMuted);
        g.setFont (font12());
        g.drawText (juce::String (description.getTotalNumChars()) + " / " + juce::String (support::maxDescriptionLength),
                    counterArea, juce::Justification::centredRight);
    }

    mrlive::kit::drawText (g, sampleHint(), font12(), p.textMuted, hintArea.toFloat(), juce::Justification::topLeft);
    mrlive::kit::drawText (g, sampleStatusLine(), font13Bold(),
                           sample->getState() == support::SupportSample::State::Recording ? p.danger : p.textPrimary,
                           sampleStatusArea.toFloat(), juce::Justification::topLeft);
    mrlive::kit::drawText (g, sampleMessage, font12(), p.textSecondary, sampleMessageArea.toFloat(),
                           juce::Justification::topLeft);
    mrlive::kit::drawText (g, statusText, font12(),
                           statusKind == statusSuccess ? p.okText : (statusKind == statusError ? p.warnText : p.textSecondary),
                           statusArea.toFloat(), juce::Justification::topLeft);

    if (! codeCard.isEmpty())
    {
        g.setColour (p.cardBgTop.interpolatedWith (p.accentGreen, 0.10f));
        g.fillRoundedRectangle (codeCard.toFloat(), 10.0f);
        g.setColour (p.accentGreen.withAlpha ((juce::uint8) 0x8C));
        g.drawRoundedRectangle (codeCard.toFloat().reduced (0.5f), 10.0f, 1.0f);
        g.setColour (p.textPrimary);
        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 30.0f, juce::Font::bold));
        g.drawFittedText (sentCode, codeStrip, juce::Justification::centredLeft, 1);
        // The same two texts are measured in layout() for codeMessage, so a change of wording has
        // to be made in both places.
        const auto message = duplicate ? TRANS ("This is the same report you sent a few minutes ago: it was updated with "
                                                "the newer numbers. Read this code to Mirel support.")
                                       : TRANS ("Sent. Read this code to Mirel support. They see everything you sent with it.");
        mrlive::kit::drawText (g, message, font12(), p.textSecondary, codeMessage.toFloat(), juce::Justification::topLeft);
    }
}

// The first area that contains the pointer wins, as in mouseUp(), so the highlighted one is the
// one a click acts on. It repaints only when the hovered area changes, not on every movement.
void SupportReportPage::mouseMove (const juce::MouseEvent& e)
{
    int found = -1;
    for (size_t i = 0; i < hits.size() && found < 0; ++i)
        if (hits[i].bounds.contains (e.getPosition()))
            found = (int) i;
    setMouseCursor (found >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (found != hover)
    {
        hover = found;
        repaint();
    }
}

void SupportReportPage::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void SupportReportPage::mouseUp (const juce::MouseEvent& e)
{
    // The loop has to stop after the click: clickArea() runs layout(), which clears and refills
    // hits, so the reference and the iterator are no longer valid. Group and index are passed by
    // value for the same reason.
    for (const auto& a : hits)
        if (a.bounds.contains (e.getPosition()))
            return clickArea (a.group, a.index);
}
