#include "engine/transcode/JobFiles.h"

#include "platform/core/Format.h"

namespace tessaro {

std::string LibraryFileName(const std::string& fileName) { return fileName; }

int OpenInputContext(TInputFile& input, const AVInputFormat* format, AVDictionary** options)
{
    return ff::avformat_open_input(&input.Context, LibraryFileName(input.FileName).c_str(), format, options);
}

std::string InputOpenErrorText(const std::string& fileName, int code)
{
    return Format("%s: Error while opening file", fileName);
}

int OpenOutputIO(TOutputFile& output)
{
    AVIOContext* pb = nullptr;
    int result = ff::avio_open2(&pb, LibraryFileName(output.FileName).c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (result < 0)
        return result;
    output.Context->pb = pb;
    output.IO = std::shared_ptr<void>(pb, [](void* p) {
        auto* io = static_cast<AVIOContext*>(p);
        if (ff::avio_closep)
            ff::avio_closep(&io);
    });
    return 0;
}

}  // namespace tessaro
