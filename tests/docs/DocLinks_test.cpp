// README.md and docs/*.md against the tree: every relative link and every path in backticks exists,
// every build output they name is one the build makes, and every command their code blocks show is
// a file of the tree or a program on the PATH, with targets the build folder has.

#include "BuildPaths.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
struct Markdown
{
    juce::String name; // relative to the root, for the messages
    juce::File folder; // where its relative links start
    juce::StringArray lines;
};

// What the checks know of the tree: its root, its top-level entries (a backticked path that begins
// with one of them is a path of the tree) and the names of what the build makes.
struct Tree
{
    juce::File root;
    std::set<juce::String> topLevel;
    std::set<juce::String> buildOutputs;
    std::set<juce::String> targets; // of the build folder these tests were built in
};

// The first output of every build statement of build.ninja: the targets `cmake --build --target` takes.
std::set<juce::String> ninjaTargets (const juce::File& buildNinja)
{
    std::set<juce::String> targets;
    juce::StringArray lines;
    lines.addLines (buildNinja.loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("build "))
            targets.insert (line.substring (6).replace ("$ ", "\x01").upToFirstOccurrenceOf (" ", false, false)
                                .upToFirstOccurrenceOf (":", false, false).replace ("\x01", " "));
    return targets;
}

Tree readTree (const juce::File& root)
{
    Tree tree;
    tree.root = root;
    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (name != ".git" && ! name.startsWith ("build") && name != "node_modules" && name != "Testing")
            tree.topLevel.insert (name);
    }
    // add_executable (NAME / add_library (NAME, and the plug-in's product name with its bundle.
    const std::regex target (R"((add_executable|add_library)\s*\(\s*([A-Za-z0-9_.+-]+))");
    const std::regex product (R"(PRODUCT_NAME\s+"([^"]+)\")");
    juce::Array<juce::File> lists { root.getChildFile ("CMakeLists.txt") };
    for (const auto& name : tree.topLevel)
        if (root.getChildFile (name).isDirectory())
            lists.addArray (root.getChildFile (name).findChildFiles (juce::File::findFiles, true, "CMakeLists.txt"));
    for (const auto& list : lists)
    {
        const auto text = list.loadFileAsString().toStdString();
        for (std::sregex_iterator m (text.begin(), text.end(), target), end; m != end; ++m)
            tree.buildOutputs.insert (juce::String ((*m)[2].str()));
        for (std::sregex_iterator m (text.begin(), text.end(), product), end; m != end; ++m)
        {
            tree.buildOutputs.insert (juce::String ((*m)[1].str()));
            tree.buildOutputs.insert (juce::String ((*m)[1].str()) + ".vst3");
        }
    }
    tree.targets = ninjaTargets (juce::File (MIREL_BINARY_DIR).getChildFile ("build.ninja"));
    return tree;
}

// Whether a path relative to the root names something in the tree; "*" and "?" match within one part.
bool existsInTree (const juce::File& folder, const juce::String& relative)
{
    const auto path = relative.trimCharactersAtEnd ("/");
    if (path.isEmpty())
        return folder.exists();
    const auto part = path.upToFirstOccurrenceOf ("/", false, false);
    const auto rest = path.fromFirstOccurrenceOf ("/", false, false);
    if (part.containsAnyOf ("*?"))
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, part, juce::File::findFilesAndDirectories))
            if (existsInTree (entry.getFile(), rest))
                return true;
        return false;
    }
    return folder.getChildFile (part).exists() && existsInTree (folder.getChildFile (part), rest);
}

bool onPath (const juce::String& program)
{
    juce::StringArray folders;
    folders.addTokens (juce::String (juce::CharPointer_UTF8 (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "")), ":", "");
    for (const auto& folder : folders)
        if (folder.isNotEmpty() && ::access (juce::File (folder).getChildFile (program).getFullPathName().toRawUTF8(), X_OK) == 0)
            return true;
    return false;
}

// "build/..., build-fuzz/...": a folder of the build; its last part must be something the build makes.
bool isBuildPath (const juce::String& path) { return path.startsWith ("build/") || path.startsWith ("build-"); }

juce::String checkBuildPath (const Tree& tree, const juce::String& path)
{
    const auto last = path.trimCharactersAtEnd ("/").fromLastOccurrenceOf ("/", false, false);
    if (! path.containsChar ('/') || path.endsWithChar ('/') || tree.buildOutputs.count (last) > 0
        || tree.targets.count (last) > 0)
        return {};
    return "the build makes no " + last.quoted();
}

// A path as the text writes it, relative to the root: empty when it exists, else the problem.
juce::String checkPath (const Tree& tree, juce::String path)
{
    if (path.startsWith ("./"))
        path = path.substring (2);
    if (isBuildPath (path))
        return checkBuildPath (tree, path);
    if (tree.topLevel.count (path.upToFirstOccurrenceOf ("/", false, false)) == 0)
        return {}; // not a path of the tree: a home folder, a variable, a name
    return existsInTree (tree.root, path) ? juce::String() : path.quoted() + " is not in the tree";
}

// The words of a shell line, with its quotes taken off; a "#" that starts a word ends the line.
juce::StringArray shellWords (const juce::String& line)
{
    juce::StringArray words;
    juce::String word;
    bool inWord = false;
    juce::juce_wchar quote = 0;
    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            else
                word += juce::String::charToString (c);
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
            inWord = true;
        }
        else if (c == ' ' || c == '\t')
        {
            if (inWord)
                words.add (word);
            word.clear();
            inWord = false;
        }
        else if (c == '#' && ! inWord)
            break;
        else
        {
            word += juce::String::charToString (c);
            inWord = true;
        }
    }
    if (inWord)
        words.add (word);
    return words;
}

// The problems of one command line of a code block: its programs (the first word of each command
// of the line, after VARIABLE=value words) must be files of the tree or on the PATH, and every word
// that is a path of the tree or of the build must check.
juce::StringArray checkCommandLine (const Tree& tree, const juce::String& line)
{
    juce::StringArray problems;
    bool commandStart = true, targetNames = false;
    for (auto word : shellWords (line))
    {
        if (word == "&&" || word == "||" || word == "|" || word == ";")
        {
            commandStart = true;
            targetNames = false;
            continue;
        }
        if (word == "--target")
        {
            targetNames = true;
            continue;
        }
        if (targetNames && ! word.startsWithChar ('-'))
        {
            if (tree.targets.count (word) == 0)
                problems.add ("the build has no target " + word.quoted());
            continue;
        }
        targetNames = false;
        while (word.startsWithChar ('('))
            word = word.substring (1);
        word = word.trimCharactersAtEnd (");");
        if (word.isEmpty())
            continue;
        if (commandStart && word.containsChar ('=') && ! word.startsWithChar ('-') && ! word.containsChar ('/'))
            continue; // VARIABLE=value before the program
        if (commandStart && ! word.containsChar ('/'))
        {
            static const juce::StringArray builtIns { "cd", "export", "source", "." };
            if (! builtIns.contains (word) && ! onPath (word))
                problems.add ("the program " + word.quoted() + " is not on the PATH");
        }
        else if (commandStart && ! isBuildPath (word.trimCharactersAtStart ("./")))
        {
            const auto path = word.startsWith ("./") ? word.substring (2) : word;
            const auto file = tree.root.getChildFile (path);
            if (! file.existsAsFile() || ::access (file.getFullPathName().toRawUTF8(), X_OK) != 0)
                problems.add (word.quoted() + " is no program of the tree");
        }
        else if (const auto problem = checkPath (tree, word); problem.isNotEmpty())
            problems.add (problem);
        commandStart = false;
    }
    return problems;
}

// Every problem of one Markdown file, as "NAME:LINE: problem".
juce::StringArray checkMarkdown (const Tree& tree, const Markdown& doc)
{
    juce::StringArray problems;
    const std::regex link (R"(\]\(([^)\s]+)\))");
    const std::regex code ("`([^`]+)`");
    bool inFence = false;
    for (int i = 0; i < doc.lines.size(); ++i)
    {
        const auto& line = doc.lines[i];
        const auto where = doc.name + ":" + juce::String (i + 1) + ": ";
        if (line.trimStart().startsWith ("```"))
        {
            inFence = ! inFence;
            continue;
        }
        if (inFence)
        {
            for (const auto& problem : checkCommandLine (tree, line))
                problems.add (where + problem);
            continue;
        }
        // A span the check can read lies on one line.
        if (line.retainCharacters ("`").length() % 2 != 0)
            problems.add (where + "a code span runs past the end of the line");
        const auto text = line.toStdString();
        for (std::sregex_iterator m (text.begin(), text.end(), link), end; m != end; ++m)
        {
            const juce::String target ((*m)[1].str());
            if (target.startsWith ("http://") || target.startsWith ("https://") || target.startsWith ("mailto:")
                || target.startsWithChar ('#'))
                continue;
            const auto file = doc.folder.getChildFile (target.upToFirstOccurrenceOf ("#", false, false));
            if (! file.exists() || ! file.isAChildOf (tree.root))
                problems.add (where + "the link " + target.quoted() + " leads nowhere in the tree");
        }
        for (std::sregex_iterator m (text.begin(), text.end(), code), end; m != end; ++m)
        {
            // The whole span, else its first word (a command with its arguments).
            const auto span = juce::String ((*m)[1].str()).trim();
            const auto firstWord = span.upToFirstOccurrenceOf (" ", false, false);
            auto problem = checkPath (tree, span);
            if (problem.isNotEmpty() && firstWord != span)
                problem = checkPath (tree, firstWord);
            if (problem.isNotEmpty())
                problems.add (where + problem);
        }
    }
    if (inFence)
        problems.add (doc.name + ": a code block is not closed");
    return problems;
}

Markdown markdownOf (const juce::File& root, const juce::File& file)
{
    Markdown doc { file.getRelativePathFrom (root), file.getParentDirectory(), {} };
    doc.lines.addLines (file.loadFileAsString());
    return doc;
}

Markdown markdownOfText (const juce::File& root, const juce::String& text)
{
    Markdown doc { "TEXT", root, {} };
    doc.lines.addLines (text);
    return doc;
}

TEST (DocLinks, TheReadmeAndTheNotesInDocsMatchTheTree)
{
    const auto root = mireltest::sourceDir();
    const auto tree = readTree (root);
    ASSERT_GT (tree.buildOutputs.count ("mirel-gallery"), 0u) << "the CMake files' targets were not read";
    ASSERT_GT (tree.targets.count ("tests_docs"), 0u) << "the build folder's targets were not read";
    juce::Array<juce::File> files { root.getChildFile ("README.md") };
    files.addArray (root.getChildFile ("docs").findChildFiles (juce::File::findFiles, false, "*.md"));
    for (const auto& file : files)
    {
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        for (const auto& problem : checkMarkdown (tree, markdownOf (root, file)))
            ADD_FAILURE() << problem;
    }
}

// Each kind of drift is caught: a link, a backticked path, a build output, a program of the tree,
// and a program that is nowhere; a home folder, a variable and an outside address are no paths.
TEST (DocLinks, EachKindOfDriftIsReported)
{
    const auto root = mireltest::sourceDir();
    const auto tree = readTree (root);
    struct Case { const char* text; const char* problem; };
    const Case cases[] = {
        { "See [the notes](docs/no-such-note.md).", "the link \"docs/no-such-note.md\" leads nowhere" },
        { "Kept in `Source/platform/NoSuchFolders.h`.", "\"Source/platform/NoSuchFolders.h\" is not in the tree" },
        { "Pages in `tests/gallery/*NoSuchPages.cpp`.", "\"tests/gallery/*NoSuchPages.cpp\" is not in the tree" },
        { "Run `build/bench/mirel_no_such_bench 30`.", "the build makes no \"mirel_no_such_bench\"" },
        { "```\n./scripts/no-such-script --all\n```", "\"./scripts/no-such-script\" is no program of the tree" },
        { "```\nCI=true mirel-no-such-program && ctest\n```", "the program \"mirel-no-such-program\" is not on the PATH" },
        { "```\nxvfb-run -a build/mirel-no-such-gallery /tmp/x\n```", "the build makes no \"mirel-no-such-gallery\"" },
        { "```\ncmake --build build --target tests_docs tests_no_such -j4\n```", "the build has no target \"tests_no_such\"" },
        { "Start it with `Source/platform/NoSuch\nFolders.h`.", "TEXT:1: a code span runs past the end of the line" },
    };
    for (const auto& c : cases)
    {
        const auto problems = checkMarkdown (tree, markdownOfText (root, c.text)).joinIntoString ("\n");
        EXPECT_TRUE (problems.contains (c.problem)) << c.text << "\n gave: " << problems;
    }
    const auto clean = checkMarkdown (tree, markdownOfText (root,
        "In `~/.config/Mirel Studio`, `$XDG_DATA_HOME/Mirel Studio`, [a site](https://example.org/x), `Source/dsp/`,\n"
        "`tests/gallery/*Pages.cpp`, `build/mirel-gallery OUTDIR`, [the README](README.md).\n"
        "```\n./scripts/test release   # one configuration\n(cd build && ctest -R '^X')\n"
        "cmake --build build --target tests_docs mirel-gallery -j4\n```"));
    EXPECT_TRUE (clean.isEmpty()) << clean.joinIntoString ("\n");
}
} // namespace
