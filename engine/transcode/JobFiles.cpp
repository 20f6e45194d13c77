/*
 * Opens and closes a job's input and output contexts through the engine's FormatIO functions,
 * passing each name through ToFFmpegFileName; IOOpened records whether an output's I/O really
 * opened, and only then does CloseOutputIO close it.
 */
#include "engine/transcode/JobFiles.h"

#include "engine/codec/CodecTexts.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/io/FormatIO.h"
#include "platform/core/Format.h"

namespace tessaro {

int OpenInputContext(TInputFile& input, const AVInputFormat* format, AVDictionary** options)
{
    return ::tessaro::OpenInputFile(&input.Context, ToFFmpegFileName(input.FileName), format, options);
}

int OpenOutputIO(TOutputFile& output)
{
    int result = ::tessaro::OpenOutputFile(output.Context, ToFFmpegFileName(output.FileName));
    // True only when the open succeeded and left an I/O context in pb.
    output.IOOpened = result >= 0 && output.Context->pb != nullptr;
    return result;
}

void CloseInputContext(TInputFile& input) { ::tessaro::CloseInputFile(&input.Context); }

void CloseOutputIO(TOutputFile& output)
{
    if (output.IOOpened)
        ::tessaro::CloseOutputFile(output.Context);
    // Cleared after closing, so a second call closes nothing.
    output.IOOpened = false;
}

}  // namespace tessaro
