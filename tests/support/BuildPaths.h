#pragma once

// The checkout, the build folder and the built programs the tests use. Their values live in one
// source the build generates (BuildPaths.cpp in the build folder), so that no other compile's
// command line names the checkout: a clone in another folder then reuses the compiler cache's
// results. A target that defines one of these itself keeps its own.

namespace mireltest::buildpaths
{
extern const char sourceDir[];
extern const char binaryDir[];
extern const char juceModulesDir[];
extern const char standalonePath[];
extern const char vst3Path[];
extern const char soundServerLoopPath[];
} // namespace mireltest::buildpaths

#ifndef MIREL_SOURCE_DIR
  #define MIREL_SOURCE_DIR (mireltest::buildpaths::sourceDir)
#endif
#ifndef MIREL_BINARY_DIR
  #define MIREL_BINARY_DIR (mireltest::buildpaths::binaryDir)
#endif
#ifndef MIREL_JUCE_MODULES_DIR
  #define MIREL_JUCE_MODULES_DIR (mireltest::buildpaths::juceModulesDir)
#endif
#ifndef MIREL_STANDALONE_PATH
  #define MIREL_STANDALONE_PATH (mireltest::buildpaths::standalonePath)
#endif
#ifndef MIREL_VST3_PATH
  #define MIREL_VST3_PATH (mireltest::buildpaths::vst3Path)
#endif
#ifndef MIREL_SOUNDSERVER_LOOP_PATH
  #define MIREL_SOUNDSERVER_LOOP_PATH (mireltest::buildpaths::soundServerLoopPath)
#endif
