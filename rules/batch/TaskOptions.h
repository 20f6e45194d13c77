// A task record turned into the option records of one engine task: the codec
// maps, the rules per container, the crop lines, the letterbox bars, the clip
// range and the output name. No Qt: tested as tables.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "rules/tasks/TTree.h"
#include "media/converter/OptionRecords.h"

namespace tessaro {

// What the builders read besides the task record.
struct TTaskOptionContext {
    std::string OutputFolder;   // the main window's output folder
    std::string ProgramFolder;  // ends with "/"
    bool ClipSpeedMode = false;  // the preferences' clip mode "Speed" (else "Accuracy")
    bool JoinOutputs = false;
    bool JoinPass = false;
    // Whether a file of that name exists; the file system when empty (any
    // directory entry, a dangling link included).
    std::function<bool(const std::string&)> FileExists;
};

TInputOptions BuildInputOptions(const TTree& task, const TTaskOptionContext& context);
// Clears "Default" encoder names and lower-cases both in the record.
TOutputOptions BuildOutputOptions(TTree& task, const TTaskOptionContext& context);

// The bars that fit a source picture into an output frame.
struct TLetterbox {
    int PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;
    int Width = 0, Height = 0;  // the frame inside the bars
    std::string AspectRatio;    // output width / height
};
// The source's shape is its shown one: SourceWidth x PixelAspect wide.
TLetterbox ComputeLetterbox(int sourceWidth, int sourceHeight, int width, int height, double pixelAspect = 1.0);

// The longest file name (bytes) the file systems of Linux take.
constexpr size_t kMaxFileNameBytes = 255;

// Folder + base + "_(new)" + ext, or the first free "_(new_N)"; the base is
// shortened (on a character boundary of its UTF-8) where the file name would
// pass kMaxFileNameBytes.
std::string NewOutputFileName(const std::string& folder, const std::string& base, const std::string& ext,
                              const std::function<bool(const std::string&)>& fileExists);
// The name after Taken in its "_(new)", "_(new_N)" sequence (any other name
// starts one) that no entry on disk holds: the name a task's output takes
// when the one it was given is found taken as it is created. Thread-safe.
std::string NextFreeOutputName(const std::string& taken);
// Base cut to at most Room bytes without splitting a UTF-8 character.
std::string BaseFittedToFileName(const std::string& base, size_t room);
// Whether an entry of that name exists (a dangling link counts): the names
// the builders take as used when the context names no check of its own.
bool OutputNameOnDisk(const std::string& path);

}  // namespace tessaro
