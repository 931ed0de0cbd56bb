#pragma once

#include "assistant/ui/CardContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ModernLookAndFeel;

namespace assistant::ui
{
class PatchCard;

// The chat side panel: header with the connection, the chat list, quick prompt chips, the
// input box and the send button (Stop while a turn runs). It shows and collects; its owner decides.
class AssistantPanel : public juce::Component,
                       public juce::SettableTooltipClient,
                       private juce::Timer,
                       private juce::TextEditor::Listener
{
public:
    enum class ItemKind
    {
        user,
        assistant,
        note,
        error,
        thinking,
        card
    };

    // The messages and cards in order.
    class ChatList : public juce::Component
    {
    public:
        explicit ChatList (ModernLookAndFeel&);
        ~ChatList() override;

        // textOf, when given, makes the text again after a change of language.
        void addMessage (ItemKind kind, const juce::String& text, std::function<juce::String()> textOf = {});
        void retranslate();
        PatchCard& addCard (CardContent content);
        void removeCard (PatchCard& card);
        void removeThinking();

        // Places every item for the width and sets the list's height; items are measured
        // again only when the width changed.
        void layoutItems (int width);
        int getLaidOutWidth() const { return laidOutWidth; }

        int getNumItems() const { return (int) items.size(); }
        ItemKind getItemKind (int index) const { return items[(size_t) index].kind; }
        juce::Rectangle<int> getItemBounds (int index) const { return items[(size_t) index].bounds; }
        const juce::String& getItemText (int index) const { return items[(size_t) index].text; }
        PatchCard* getItemCard (int index) const { return items[(size_t) index].card.get(); }

        float phase = 0.0f;
        std::function<void()> onLayoutChanged;

        void paint (juce::Graphics&) override;
        void childBoundsChanged (juce::Component*) override;

    private:
        struct Item
        {
            ItemKind kind;
            juce::String text;
            std::function<juce::String()> textOf;
            std::unique_ptr<PatchCard> card;
            juce::Rectangle<int> bounds;
            int measuredWidth = -1; // list width the bubble was measured for
            juce::Rectangle<int> measured;
        };

        void measure (Item&, int width) const;
        void paintItem (juce::Graphics&, const Item&) const;

        ModernLookAndFeel& lf;
        std::vector<Item> items;
        int laidOutWidth = 0;
        bool inLayout = false;
    };

    // The box the request is typed into.
    class InputBox : public juce::TextEditor
    {
    public:
        explicit InputBox (ModernLookAndFeel&);
        bool keyPressed (const juce::KeyPress&) override;
        void paintOverChildren (juce::Graphics&) override;
        void applyColours();

    private:
        ModernLookAndFeel& lf;
    };

    explicit AssistantPanel (ModernLookAndFeel& lookAndFeel);
    ~AssistantPanel() override;

    std::function<void (const juce::String&)> onSend;
    // The send button is a Stop button while busy.
    std::function<void()> onClose, onSettings, onStop;

    void setConnection (const juce::String& label, bool ready);
    void setBusy (bool busy);
    void addMessage (ItemKind kind, const juce::String& text, std::function<juce::String()> textOf = {});
    void addAssistantMessage (const juce::String& text, std::function<juce::String()> textOf = {});
    // The messages made with a textOf are made again in the current language.
    void retranslate();
    PatchCard& addCard (CardContent content);
    void removeCard (PatchCard& card);
    void setQuickPrompts (const juce::StringArray& prompts);
    void focusInput();

    bool isBusy() const { return busy; }
    ChatList& getChatList() { return list; }
    InputBox& getInputBox() { return input; }
    juce::Viewport& getViewport() { return viewport; }
    juce::Rectangle<int> getHeaderBounds() const { return header; }
    juce::Rectangle<int> getPillBounds() const { return pill; }
    juce::Rectangle<int> getBottomBounds() const { return bottom; }
    juce::Rectangle<int> getSendBounds() const { return sendButton; }
    juce::Rectangle<int> getSettingsBounds() const { return settingsButton; }
    juce::Rectangle<int> getCloseBounds() const { return closeButton; }
    const std::vector<juce::Rectangle<int>>& getChipBounds() const { return chips; }
    const juce::StringArray& getQuickPrompts() const { return quickPrompts; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    static constexpr int scrollBarThickness = 8;

private:
    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    void send();
    bool canSend() const;
    void layoutList();
    void scrollToEndSoon();
    void hoverAt (juce::Point<int>);
    juce::String pillText() const;

    ModernLookAndFeel& lf;
    juce::Viewport viewport;
    ChatList list;
    InputBox input;
    juce::String connection;
    bool ready = false, busy = false;
    juce::StringArray quickPrompts;
    std::vector<juce::Rectangle<int>> chips;
    juce::Rectangle<int> header, pill, bottom, settingsButton, closeButton, sendButton;
    int pillTextHeight = 0;
    int hoveredButton = -1, hoveredChip = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AssistantPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssistantPanel)
};
} // namespace assistant::ui
