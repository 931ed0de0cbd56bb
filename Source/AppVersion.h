#pragma once

// The program's version text, from the project's one version number.
inline constexpr const char* appVersion = JUCE_APPLICATION_VERSION_STRING;
