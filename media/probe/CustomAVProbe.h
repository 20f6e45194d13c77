// TCustomAVProbe looks into a media file: it opens the file itself (LoadFile)
// or reads a demuxer context that another component opened (Attach, never
// closed here), counts the streams and reports the file and its streams as
// records and as a multi-line information text.
//
// One thread at a time uses a probe. Stream analysis in LoadFile holds the
// process-wide CodecLock, since it opens decoders other threads may open too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/loader/FFmpegHeaders.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/core/FFBaseComponent.h"
#include "media/probe/StreamInfo.h"

namespace tessaro {

class TCustomAVProbe : public TFFBaseComponent {
public:
    TCustomAVProbe();
    ~TCustomAVProbe() override;
    TCustomAVProbe(const TCustomAVProbe&) = delete;
    TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

    // Loads the probe's library set from Path; on failure LastErrMsg is the loader's text.
    bool LoadAVLib(const std::string& path);
    bool AVLibLoaded() const;

    bool LoadFile(const std::string& fileName, const std::string& formatName = "");
    // Uses a demuxer context opened elsewhere, read-only.
    virtual void Attach(AVFormatContext* context);
    virtual void CloseFile();
    virtual void Recount();

    void GetFileStreamInfo(TFileStreamInfo& info);
    void GetAudioStreamInfo(TAudioStreamInfo& info) { GetAudioStreamInfoAt(-1, info); }
    void GetAudioStreamInfoAt(int index, TAudioStreamInfo& info);
    void GetVideoStreamInfo(TVideoStreamInfo& info) { GetVideoStreamInfoAt(-1, info); }
    void GetVideoStreamInfoAt(int index, TVideoStreamInfo& info);
    // Lines each ending in CR LF; empty with no file.
    void GetFileInfoText(std::string& text);

    AVFormatContext* FormatContext() const { return formatContext_; }
    bool OwnsContext() const { return ownsContext_; }
    const std::string& LastErrMsg() const { return lastErrMsg_; }
    const std::string& FormatName() const { return formatName_; }
    int64_t FileSize() const { return fileSize_; }
    int StreamCount() const { return streamCount_; }
    int ProgramCount() const { return programCount_; }
    int AudioStreamCount() const { return audioStreamCount_; }
    int VideoStreamCount() const { return videoStreamCount_; }
    int SubtitleStreamCount() const { return subtitleStreamCount_; }
    int FirstAudioStream() const { return firstAudioStream_; }
    int FirstVideoStream() const { return firstVideoStream_; }
    int FirstSubtitleStream() const { return firstSubtitleStream_; }

protected:
    // Raises Exception "LibAVCodec not loaded." and the like for the first missing library.
    void CheckLibraries();
    // Logs Text at the logger level of the FFmpeg Level and keeps it in LastErrMsg.
    void SetError(int level, const std::string& text);
    void SetLastErrMsg(const std::string& text) { lastErrMsg_ = text; }
    // Stream Index holds moving pictures: a video stream that is not a cover
    // picture (the attached-picture disposition).
    bool IsVideoStream(int index) const;
    // The file name of the context, as the user gave it.
    std::string ContextFileName() const;
    // The demuxer's short name is "image2", or the one-picture "*_pipe" kind.
    bool IsStillImageFormat() const;

private:
    // Stream Index checked for the kind; -1 (reported) when it does not fit.
    int CheckedStreamIndex(int index, AVMediaType kind);
    void AppendStreamLines(std::vector<std::string>& lines, int index) const;

    AVFormatContext* formatContext_ = nullptr;  // owned_ or another component's
    AVFormatContextInputPtr owned_;
    bool ownsContext_ = false;
    std::string lastErrMsg_;
    std::string formatName_;
    int64_t fileSize_ = -1;
    int streamCount_ = -1;
    int programCount_ = -1;
    int audioStreamCount_ = -1;
    int videoStreamCount_ = -1;
    int subtitleStreamCount_ = -1;
    int firstAudioStream_ = -1;
    int firstVideoStream_ = -1;
    int firstSubtitleStream_ = -1;
};

}  // namespace tessaro
