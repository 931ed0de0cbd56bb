#pragma once

// How the main-window tests start: no stored settings, the interface in one language, a new processor.

#include "AppSettings.h"
#include "ProcessorHarness.h"
#include "I18n.h"

namespace mireltest
{
inline std::unique_ptr<LarimonAudioProcessor> processorOnFreshSettings (bool english = true)
{
    settingsFileLocation().deleteFile();
    i18n::setLanguage (english);
    return ProcessorHarness::make();
}
} // namespace mireltest
