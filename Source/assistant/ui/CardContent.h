#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace assistant::ui
{
// What a card in the chat shows and which buttons it may offer.
struct CardContent
{
    enum class Kind
    {
        sound,
        appearance,
        setup
    };

    struct Row
    {
        juce::String label, before, after;
        bool clamped = false;
    };

    Kind kind = Kind::sound;
    juce::String title; // may hold "**" marks
    juce::String chip;  // empty: no chip
    bool chipWarning = false;
    std::vector<Row> rows;
    juce::StringArray notes;
    juce::String actionLabel; // the fifth button; empty: none
    bool canApply = false, startsApplied = false, canListen = false, canUndo = false, canSave = false;
};
} // namespace assistant::ui
