/*
 * Turns a task record and its context into engine input and output options, and picks free output
 * file names. BuildOutputOptions runs its steps in a fixed order: record numbers, encoder names,
 * container rules on the lowercased extension, crop and letterbox, the output file name, then clip
 * and hook. A later step overwrites an earlier one, so the letterbox FrameSize replaces the
 * record's. Naming appends "_(new)" or "_(new_N)" and cuts the base to kMaxFileNameBytes without
 * splitting a UTF-8 character.
 */
#include "rules/batch/TaskOptions.h"

#include <sys/stat.h>

#include <cmath>

#include "rules/panel/PanelValues.h"

namespace tessaro {
namespace {

std::string Lower(std::string text)
{
    // Only ASCII letters change; all other bytes are left as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The extension with its dot, of the last path element; empty without one.
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "/a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int RoundToInt(double value) { return static_cast<int>(std::nearbyint(value)); }

// Any entry takes the name, a dangling link too: the link's target is not ours
// to write. A name that cannot be looked at is free; its open then fails.
bool ExistsOnDisk(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The old catalogue's "libfaac" is the native encoder now.
constexpr const char* kAacEncoder = "aac";

// Besides returning the encoder name, divx sets VideoTag and x264/h264 set VideoPreset on the
// options.
std::string MapVideoCodec(const std::string& name, TOutputOptions& options)
{
    if (name == "divx") {
        options.VideoTag = "DIVX";
        return "mpeg4";
    }
    if (name == "xvid")
        return "libxvid";
    if (name == "wmv3")
        return "wmv2";
    if (name == "x264" || name == "h264") {
        options.VideoPreset = "libx264-default";
        return "libx264";
    }
    return name;
}

std::string MapAudioCodec(const std::string& name)
{
    if (name == "aac")
        return kAacEncoder;
    if (name == "mp3")
        return "libmp3lame";
    if (name == "mp2a")
        return "mp2";
    if (name == "wma7")
        return "wmav2";
    return name;  // ac3, flac and any other as they are
}

void ApplyThreeGpRule(TOutputOptions& options)
{
    static const char* const kSizes[] = {"128x96", "176x144", "352x288", "704x576", "1408x1152"};
    bool standardSize = false;
    for (const char* size : kSizes)
        standardSize = standardSize || options.FrameSize == size;
    // A codec other than mpeg4 at a size outside the list switches to mpeg4 with AAC at 128000 and
    // 44100 Hz. The next check then no longer applies.
    if (options.VideoCodec != "mpeg4" && !standardSize) {
        options.VideoCodec = "mpeg4";
        options.AudioCodec = kAacEncoder;
        options.AudioBitrate = 128000;
        options.AudioSampleRate = 44100;
    }
    // A codec other than mpeg4 at a listed size gets mono 8000 Hz audio, with the bitrate capped
    // at 12200.
    if (options.VideoCodec != "mpeg4") {
        options.AudioChannels = 1;
        options.AudioSampleRate = 8000;
        if (options.AudioBitrate > 12200)
            options.AudioBitrate = 12200;
    }
}

// The first matching rule is the only one applied; Ext may change.
void ApplyContainerRules(const TTree& task, TOutputOptions& options, std::string& ext)
{
    if (ext == ".flv" || ext == ".swf") {
        const int rate = options.AudioSampleRate;
        // flv and swf take only these three rates; any other rate becomes 22050.
        if (rate != 11025 && rate != 22050 && rate != 44100)
            options.AudioSampleRate = 22050;
    } else if (ext == ".ogg") {
    } else if (task.ProfileName.find("PSP") != std::string::npos ||
               task.ProfileName.find("PS3") != std::string::npos) {
        // A profile naming PSP or PS3 is tested before the mp4 rules, so the profile wins over the
        // extension.
        options.FileFormat = "psp";
    } else if (ext == ".mp4" && task.VideoEncoder.empty()) {
        if (task.FormatTag == "PS3 ")
            options.FileFormat = "psp";
    } else if (ext == ".rm10") {
        options.VideoCodec = "rv10";
        // The changed ext also becomes the file name's ending, such as "_rv10.rm".
        ext = "_rv10.rm";
    } else if (ext == ".rm20") {
        options.VideoCodec = "rv20";
        ext = "_rv20.rm";
    } else if (ext == ".mp4" && task.AudioEncoder.empty()) {
        // Reached only for mp4 when the earlier mp4 branch did not match, that is, when a video
        // encoder is set.
        options.AudioCodec = kAacEncoder;
    } else if (ext == ".wmv") {
        options.VideoCodec = task.VideoEncoder.empty() ? "wmv2" : task.VideoEncoder;
        options.AudioCodec = task.AudioEncoder.empty() ? "wmav2" : task.AudioEncoder;
    } else if (ext == ".mkv") {
        options.VideoCodec = "libx264";
        options.VideoPreset = "libx264-default";
    } else if (ext == ".wma") {
        options.DisableVideo = true;
        options.AudioCodec = "wmav2";
    } else if (ext == ".asf") {
    } else if (ext == ".3gp" || ext == ".3g2") {
        ApplyThreeGpRule(options);
    } else if (ext == ".mpg") {
        if (task.FormatTag == "mpg1" || task.FormatTag == "MPG1")
            options.VideoCodec = "mpeg1video";
        else if (task.FormatTag == "mpg2" || task.FormatTag == "MPG2")
            options.VideoCodec = "mpeg2video";
    }
}

}  // namespace

TInputOptions BuildInputOptions(const TTree& task, const TTaskOptionContext& context)
{
    TInputOptions options;
    InitInputOptions(options);
    options.FileName = task.SourceFile;
    std::string e = Lower(ExtensionOf(task.SourceFile));
    // Drops the dot, so "Song.MP3" gives "mp3".
    if (!e.empty())
        e.erase(0, 1);
    if (!e.empty() && std::string("aac ac3 mp2 mp3 wav wma mka au aiff flac").find(e) != std::string::npos)
        options.ExtOptions = "vn=1";
    // In clip speed mode the start time goes on the input; otherwise ApplyClipAndHook sets it on
    // the output.
    if (task.HasClip && context.ClipSpeedMode)
        options.StartTime = task.ClipStart;
    return options;
}

TLetterbox ComputeLetterbox(int sw, int sh, int W, int H, double pixelAspect)
{
    TLetterbox box;
    // The ratio of the target size is always set when H is non-zero, even when no bars are added.
    box.AspectRatio = H != 0 ? ShortestDecimal(static_cast<double>(W) / H) : std::string();
    box.Width = W;
    box.Height = H;
    // A source without a size has no ratio to keep: no bars.
    if (sw <= 0 || sh <= 0 || W <= 0 || H <= 0)
        return box;
    // A pixel aspect that is non-positive or NaN is treated as square.
    if (!(pixelAspect > 0) || !std::isfinite(pixelAspect))
        pixelAspect = 1.0;
    const double r = sw * pixelAspect / sh;
    auto barsLeftRight = [&](int w) {
        // Each bar is even. For example, W 720 and w 540 give 2 × (180 / 4) = 90 per side and a
        // width of 540.
        const int p = 2 * ((W - w) / 4);
        box.PadLeft = box.PadRight = p;
        box.Width = W - 2 * p;
    };
    auto barsTopBottom = [&](int h) {
        const int p = 2 * ((H - h) / 4);
        box.PadTop = box.PadBottom = p;
        box.Height = H - 2 * p;
    };
    // A wide source fits the width first and falls back to side bars when the height would
    // overflow. For example, 1920×1080 into 720×576 gives h = 405, bars of 2 × (171 / 4) = 84 and
    // a height of 408.
    if (r > 1) {
        const int h = RoundToInt(W / r);
        if (h > H)
            barsLeftRight(RoundToInt(H * r));
        else
            barsTopBottom(h);
    } else {
        const int w = RoundToInt(H * r);
        if (w > W)
            barsTopBottom(RoundToInt(W / r));
        else
            barsLeftRight(w);
    }
    return box;
}

bool OutputNameOnDisk(const std::string& path) { return ExistsOnDisk(path); }

std::string BaseFittedToFileName(const std::string& base, size_t room)
{
    if (base.size() <= room)
        return base;
    // Back to the first byte of the character the cut would split.
    size_t cut = room;
    // Steps back over 10xxxxxx continuation bytes so the cut lands on a lead byte; a room of 0
    // gives an empty base.
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
        --cut;
    return base.substr(0, cut);
}

namespace {

// Folder + base + suffix + ext: the suffix and the extension stay whole, the
// base gives way.
std::string CandidateName(const std::string& folder, const std::string& base, const std::string& suffix,
                          const std::string& ext)
{
    const size_t kept = suffix.size() + ext.size();
    // When the suffix and extension alone reach the limit, the base becomes empty.
    const size_t room = kept < kMaxFileNameBytes ? kMaxFileNameBytes - kept : 0;
    return folder + BaseFittedToFileName(base, room) + suffix + ext;
}

std::string NumberedSuffix(int n) { return "_(new_" + std::to_string(n) + ")"; }

}  // namespace

std::string NewOutputFileName(const std::string& folder, const std::string& base, const std::string& ext,
                              const std::function<bool(const std::string&)>& fileExists)
{
    // With no function given, names are tested by lstat.
    const auto exists = fileExists ? fileExists : ExistsOnDisk;
    std::string name = CandidateName(folder, base, "_(new)", ext);
    // Even a free base name gets "_(new)"; after that come "_(new_1)", "_(new_2)" and so on until
    // one is unused.
    for (int n = 1; exists(name); ++n)
        name = CandidateName(folder, base, NumberedSuffix(n), ext);
    return name;
}

std::string NextFreeOutputName(const std::string& taken)
{
    const size_t slash = taken.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : taken.substr(0, slash + 1);
    const std::string ext = ExtensionOf(taken);
    std::string base = FileNamePart(taken);
    base.resize(base.size() - ext.size());
    // Where Taken stands in its sequence: "_(new)" is the first, "_(new_N)" the N+1st.
    int next = 1;
    static const std::string kFirst = "_(new)";
    const size_t open = base.rfind("_(new_");
    // For example, "clip_(new).mp4" gives base "clip" with next 1, and "clip_(new_3).mp4" gives
    // "clip" with next 4.
    if (base.size() >= kFirst.size() && base.compare(base.size() - kFirst.size(), kFirst.size(), kFirst) == 0) {
        base.resize(base.size() - kFirst.size());
    } else if (open != std::string::npos && base.back() == ')' && open + 7 < base.size()) {
        const std::string digits = base.substr(open + 6, base.size() - open - 7);
        // Only digits, fewer than nine, are accepted, so stoi cannot overflow. Otherwise the whole
        // base is kept and numbering starts at 1.
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 9) {
            next = std::stoi(digits) + 1;
            base.resize(open);
        }
    }
    std::string name = CandidateName(folder, base, NumberedSuffix(next), ext);
    // After 10000 tries the last candidate is returned even if it is taken.
    for (int n = next + 1; ExistsOnDisk(name) && n < next + 10000; ++n)
        name = CandidateName(folder, base, NumberedSuffix(n), ext);
    return name;
}

namespace {

// Norm, audio and picture numbers straight from the record.
void ApplyTaskNumbers(const TTree& task, TOutputOptions& options)
{
    // Only norms 0..2 are applied; any other value leaves the default.
    if (task.Norm >= 0 && task.Norm <= 2)
        options.TargetNorm = task.Norm;
    if (task.Channels > 0) {
        options.AudioChannels = task.Channels;
        const std::string sourceExt = Lower(ExtensionOf(task.Caption));
        // More than two channels are reduced to two when the caption's extension is .3gp or .mkv.
        if (task.Channels > 2 && (sourceExt == ".3gp" || sourceExt == ".mkv"))
            options.AudioChannels = 2;
    }
    // -1 means the volume is not set.
    if (task.Volume != -1)
        options.AudioVolume = task.Volume;
    if (task.SampleRate > 0)
        options.AudioSampleRate = static_cast<int>(task.SampleRate);
    if (task.Width > 0 && task.Height > 0)
        options.FrameSize = std::to_string(task.Width) + "x" + std::to_string(task.Height);
    if (task.FrameRate > 0)
        options.FrameRate = ShortestDecimal(task.FrameRate);
    if (!task.AspectRatio.empty() && task.AspectRatio != "Auto")
        options.AspectRatio = task.AspectRatio;
    if (task.VideoBitrate > 0)
        options.VideoBitrate = static_cast<int>(task.VideoBitrate);
    if (task.AudioBitrate > 0)
        options.AudioBitrate = static_cast<int>(task.AudioBitrate);
}

// Normalises the record's encoder names (the change persists) and maps them.
void ApplyEncoders(TTree& task, TOutputOptions& options)
{
    if (task.AudioEncoder == "Default")
        task.AudioEncoder.clear();
    if (task.VideoEncoder == "Default")
        task.VideoEncoder.clear();
    // The record keeps the lowercased names, so the container rules compare and copy lowercase
    // names.
    task.AudioEncoder = Lower(task.AudioEncoder);
    task.VideoEncoder = Lower(task.VideoEncoder);
    if (!task.VideoEncoder.empty())
        options.VideoCodec = MapVideoCodec(task.VideoEncoder, options);
    if (!task.AudioEncoder.empty())
        options.AudioCodec = MapAudioCodec(task.AudioEncoder);
}

// The crop lines, then audio only or the letterbox over the cropped size.
void ApplyCropAndLetterbox(const TTree& task, TOutputOptions& options)
{
    int sourceWidth = task.SourceWidth;
    int sourceHeight = task.SourceHeight;
    if (task.HasCrop) {
        // cropbottom and cropright are distances from the far edges, computed as the source size
        // minus the crop coordinate. This replaces any earlier ExtOptions.
        options.ExtOptions = "croptop=" + std::to_string(task.CropTop) + "\r\ncropbottom=" +
                             std::to_string(task.SourceHeight - task.CropBottom) + "\r\ncropleft=" +
                             std::to_string(task.CropLeft) + "\r\ncropright=" +
                             std::to_string(task.SourceWidth - task.CropRight) + "\r\n";
        sourceWidth = task.CropRight - task.CropLeft;
        sourceHeight = task.CropBottom - task.CropTop;
    }
    // A target of 0×0 means audio only.
    if (task.Width + task.Height == 0) {
        options.DisableVideo = true;
    } else if (task.AspectRatio.empty() || task.AspectRatio == "Auto") {
        const TLetterbox box =
            ComputeLetterbox(sourceWidth, sourceHeight, task.Width, task.Height, task.SourcePixelAspect);
        options.AspectRatio = box.AspectRatio;
        options.PadColor = 0;
        options.PadTop = box.PadTop;
        options.PadBottom = box.PadBottom;
        options.PadLeft = box.PadLeft;
        options.PadRight = box.PadRight;
        if (box.Width > 0 && box.Height > 0)
            options.FrameSize = std::to_string(box.Width) + "x" + std::to_string(box.Height);
    }
}

// A merge member's temporary file beside the program, else the output folder.
std::string OutputFileNameOf(const TTree& task, const TTaskOptionContext& context, const std::string& ext)
{
    std::string folder;
    std::string base;
    if (task.IsMergeGroup) {
        // Every merge member uses base "Merge_Temp", and NewOutputFileName numbers them apart.
        folder = context.ProgramFolder + "Merge/";
        base = "Merge_Temp";
    } else {
        folder = context.OutputFolder;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        base = WithoutExtension(FileNamePart(task.OutputName));
    }
    return NewOutputFileName(folder, base, ext, context.FileExists);
}

// The clip range, and the hook outside the join pass (which keeps the aspect).
void ApplyClipAndHook(const TTree& task, const TTaskOptionContext& context, TOutputOptions& options)
{
    if (task.HasClip) {
        // The start time is set here only when it was not already given on the input.
        if (!context.ClipSpeedMode)
            options.StartTime = task.ClipStart;
        options.RecordingTime = task.ClipEnd - task.ClipStart;
    }
    options.DisableSubtitle = true;
    if (!context.JoinPass) {
        // The join pass gets no hook; instead it sets the aspect from the target size.
        options.CustomHook = task.HasEffect;
    } else if (task.Width > 0 && task.Height > 0) {
        options.AspectRatio = ShortestDecimal(static_cast<double>(task.Width) / task.Height);
    }
}

}  // namespace

TOutputOptions BuildOutputOptions(TTree& task, const TTaskOptionContext& context)
{
    TOutputOptions options;
    InitOutputOptions(options);
    // JoinOutputs is set by JoinGroupBegins in the batch run.
    options.Join = context.JoinOutputs;
    options.Tag = task.TaskId;
    std::string ext = Lower(task.Extension);
    ApplyTaskNumbers(task, options);
    ApplyEncoders(task, options);
    ApplyContainerRules(task, options, ext);
    ApplyCropAndLetterbox(task, options);
    options.FileExt = ext;
    options.FileName = OutputFileNameOf(task, context, ext);
    ApplyClipAndHook(task, context, options);
    return options;
}

}  // namespace tessaro
