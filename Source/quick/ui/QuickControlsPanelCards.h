#pragma once

#include "ui/Theme.h"

// The fixed facts of the six cards of the quick-controls panel, by quick switch.
namespace quickcards
{
struct CardInfo
{
    const char* title;
    int position;             // left to right
    const char* levelParameter;
    juce::Colour ThemePalette::* hue;
    int icon, iconOff;
};

const CardInfo& cardInfo (int kind);
// The switch parameter of Tune, Reverb, Harmony and Echo; null for Music and Mic.
const char* switchParameter (int kind);
} // namespace quickcards
