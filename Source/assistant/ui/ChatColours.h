#pragma once

#include "ui/Theme.h"

namespace assistant::ui
{
// Fill of the chat's fields, chips and plain buttons: the toast colour where text reads on it;
// light palettes keep their toasts dark, so there the input colour.
inline juce::Colour fieldFill (const ThemePalette& p)
{
    return themeContrastRatio (p.toastBg, p.textPrimary) >= 4.5 ? p.toastBg : p.inputBg;
}
} // namespace assistant::ui
