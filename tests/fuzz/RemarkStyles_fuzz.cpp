// Remark files ("ScoreComments.json") as raw bytes through the program's JSON reader and the
// remark merge, into an empty bank and into one that already holds a style. What the bank keeps
// follows its rules (known, unique, non-empty ids; trimmed, unique, non-empty lines of at most 240
// code points), and every pick and remark over it works. The GCC build replays the seeds through
// the same entry point as an ordinary test (test_RemarkStylesCorpus).
#include "karaoke/Remarks.h"
#include "services/JsonFields.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace remarkstylesfuzz
{
inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "remark styles fuzz: %s\n", what);
        std::abort();
    }
}

inline void checkBank (karaokescore::RemarkBank& bank)
{
    std::set<juce::String> ids;
    for (const auto& style : bank.styles)
    {
        check (style.id.isNotEmpty() && style.id == style.id.trim(), "a style without a trimmed id");
        check (ids.insert (style.id).second, "a style listed twice");
    }
    for (const auto& [id, groups] : bank.lines)
    {
        check (ids.count (id) == 1, "lines of a style that is not listed");
        for (const auto& [group, lines] : groups)
        {
            check (! lines.isEmpty(), "an empty group");
            std::set<juce::String> seen;
            for (const auto& line : lines)
            {
                check (line.isNotEmpty() && line == line.trim(), "an empty or untrimmed line");
                check (line.length() <= karaokescore::RemarkBank::maxLineLength, "a line over 240 code points");
                check (seen.insert (line).second, "a line twice in its group");
            }
            check (lines.contains (bank.pickLine (id, group)), "a pick outside its group");
        }
    }
    karaokescore::SongScore score;
    score.valid = true;
    const karaokescore::RemarkContext context { "{song}", "{singer}" };
    for (const auto& style : bank.styles)
    {
        for (int grade = 0; grade < 6; ++grade)
        {
            score.gradeIndex = grade;
            (void) bank.resultRemark (style.id, score, context);
        }
        (void) bank.challengeRemark (style.id, 90.0f, {}, true, context);
        (void) bank.eventRemark (style.id, ScoreEvent { 0, 0.0f, 3, 0.0f, 0.0f, 10 }, context);
    }
    check (bank.recent.size() <= karaokescore::RemarkBank::recentCount, "more than 12 recent lines");
}

inline void run (const uint8_t* data, size_t size)
{
    juce::var root;
    if (parseJsonSafely (data, size, root).failed())
        return;
    for (const bool prefilled : { false, true })
    {
        karaokescore::RemarkBank bank;
        bank.random.setSeed (1);
        if (prefilled)
        {
            juce::var starter;
            check (parseJsonSafely (karaokescore::starterRemarksText(), starter).wasOk(), "the starter text does not parse");
            check (parseRemarkStyles (bank, starter), "the starter text does not merge");
        }
        const auto before = bank.styles.size();
        const bool merged = parseRemarkStyles (bank, root);
        check (merged || bank.styles.size() == before, "a refused file changed the styles");
        checkBank (bank);
    }
}
} // namespace remarkstylesfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    remarkstylesfuzz::run (data, size);
    return 0;
}
