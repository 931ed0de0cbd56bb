#include "DspTool.h"

#include "services/JsonFields.h"
#include "takes/MusicEdit.h"

#include <iostream>

// Renders a take folder's "Backing.wav" with a music edit (the JSON text of a "music" value) into
// its "analysis" folder, as the take editor does.
static const mireldsp::Command reg ("music-edit", "take-folder music.json-text", [] (const juce::StringArray& args) -> int {
    if (args.size() != 2)
        return mireldsp::usage ("music-edit take-folder music.json-text");
    juce::var music;
    if (const auto parsed = parseJsonSafely (args[1], music); parsed.failed())
    {
        std::cerr << parsed.getErrorMessage() << "\n";
        return 2;
    }
    juce::String error;
    if (! renderBackingEdit (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]), music, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
});
