// Cost of one text translation with a full-size Vietnamese translation installed. The framework
// looks texts up linearly under its lock, and every paint translates its labels again; TRANS
// (I18n.h) uses a hashed copy of the same mappings.

#include "I18n.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int fullSizeEntries = 2898;   // entries of the complete translation file

juce::String syntheticKey (int i)
{
    // English-like texts of mixed lengths that share common first words, as real labels do.
    static const char* const starts[] = { "Show ", "Open ", "Audio ", "Choose ", "Record ", "The ", "Mix ", "Live " };
    return juce::String (starts[i % 8]) + "setting number " + juce::String (i) + (i % 3 == 0 ? " for the current take" : "");
}

// The embedded translation padded with synthetic entries up to the full size.
const juce::String& fullTranslation()
{
    static const juce::String text = []
    {
        auto t = i18n::embeddedTranslationText();
        for (int i = 0; i < fullSizeEntries; ++i)
            t << "\"" << syntheticKey (i) << "\" = \"" << juce::String (juce::CharPointer_UTF8 ("C\xc3\xa0i \xc4\x91\xe1\xba\xb7t "))
              << i << "\"\r\n";
        return t;
    }();
    return text;
}

struct InstallFull
{
    InstallFull() { i18n::installTranslation (fullTranslation()); }
    ~InstallFull() { i18n::applyTranslation (true); }
};

juce::String keyAt (int index)
{
    return index >= 0 ? syntheticKey (index) : juce::String ("A text that has no translation");
}

// The framework's look-up.
void frameworkAt (benchmark::State& state, int index)
{
    InstallFull install;
    const auto key = keyAt (index);
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::translate (key));
}

// TRANS with a literal: the hashed look-up.
void hashedAt (benchmark::State& state, int index)
{
    InstallFull install;
    const auto key = keyAt (index).toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize (TRANS (key.c_str()));
}
} // namespace

static void BM_FrameworkTranslateFirstEntry (benchmark::State& s) { frameworkAt (s, 0); }
static void BM_FrameworkTranslateMiddleEntry (benchmark::State& s) { frameworkAt (s, fullSizeEntries / 2); }
static void BM_FrameworkTranslateLastEntry (benchmark::State& s) { frameworkAt (s, fullSizeEntries - 1); }
static void BM_FrameworkTranslateMissingText (benchmark::State& s) { frameworkAt (s, -1); }
static void BM_TransFirstEntry (benchmark::State& s) { hashedAt (s, 0); }
static void BM_TransMiddleEntry (benchmark::State& s) { hashedAt (s, fullSizeEntries / 2); }
static void BM_TransLastEntry (benchmark::State& s) { hashedAt (s, fullSizeEntries - 1); }
static void BM_TransMissingText (benchmark::State& s) { hashedAt (s, -1); }

// Installing the full translation, as a switch to Vietnamese does (parse, then index).
static void BM_InstallFullTranslation (benchmark::State& state)
{
    const auto& text = fullTranslation();
    for (auto _ : state)
        i18n::installTranslation (text);
    i18n::applyTranslation (true);
}

BENCHMARK (BM_FrameworkTranslateFirstEntry);
BENCHMARK (BM_FrameworkTranslateMiddleEntry);
BENCHMARK (BM_FrameworkTranslateLastEntry);
BENCHMARK (BM_FrameworkTranslateMissingText);
BENCHMARK (BM_TransFirstEntry);
BENCHMARK (BM_TransMiddleEntry);
BENCHMARK (BM_TransLastEntry);
BENCHMARK (BM_TransMissingText);
BENCHMARK (BM_InstallFullTranslation)->Unit (benchmark::kMillisecond);
