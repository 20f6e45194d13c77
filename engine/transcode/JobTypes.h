// Small records shared by the transcoder job and the stages that read it.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// Streams one file may have in the job's per-file tables.
constexpr int MAX_STREAMS = 20;
// Capacity bounds of a job (files per direction).
constexpr int MinJobFiles = 1;
constexpr int MaxJobFiles = 512;

// Unset time in option fields and records: only the top bit set.
constexpr int64_t NoPtsValue = INT64_MIN;

// Media kinds in the library's order; indexes of the per-kind tables.
enum TMediaKind : int { mkVideo = 0, mkAudio = 1, mkData = 2, mkSubtitle = 3, mkAttachment = 4 };
constexpr int MediaKindCount = 4;  // kinds with a frame limit

// One "map" option: output stream fed by (file, stream), synchronised to (sync file, sync stream).
struct TStreamMap {
    int FileIndex = 0;
    int StreamIndex = 0;
    int SyncFileIndex = 0;
    int SyncStreamIndex = 0;
};

// One "map_meta_data" option.
struct TMetadataMap {
    int OutFile = 0;
    int InFile = 0;
};

struct TRational {
    int Num = 0;
    int Den = 0;
};

struct TMetadataPair {
    std::string Key;
    std::string Value;
};

}  // namespace tessaro
