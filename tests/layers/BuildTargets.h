// The build's targets as the configure step describes them in
// build/layers/targets.txt (written by tests/layers/LayerTargets.cmake, whose
// head gives the format). No Qt.
#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace tessaro::layers {

struct TBuildTarget {
    std::string Name;
    std::string Type;  // as CMake names it: STATIC_LIBRARY, EXECUTABLE, INTERFACE_LIBRARY ...
    bool Imported = false;
    bool NoQt = false;  // marked as linking no Qt
    std::string Folder;  // where it is declared; paths are relative to the source tree
    std::vector<std::string> Sources;
    std::vector<std::string> IncludeDirs;
    std::vector<std::string> InterfaceIncludeDirs;
    // Direct links, private and interface, wrappers removed.
    std::vector<std::string> Links;

    bool IsProgram() const { return Type == "EXECUTABLE"; }
};

struct TBuildTargets {
    std::filesystem::path Root;
    std::filesystem::path Build;
    std::map<std::string, TBuildTarget> Targets;
    std::map<std::string, std::string> Aliases;

    // The target a link name stands for, through an alias; null for a name
    // that is no target (a system library, a flag).
    const TBuildTarget* Find(const std::string& name) const;
};

// Raises std::runtime_error, naming the line, on a record it cannot read.
TBuildTargets ReadBuildTargets(std::istream& in);

}  // namespace tessaro::layers
