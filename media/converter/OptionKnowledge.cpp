/*
 * Decides whether an option name is known. It searches the generic codec, format and scaler
 * classes first, then the codec class with a one-letter prefix stripped, then the private class of
 * every codec, muxer and demuxer.
 */
#include "media/converter/OptionKnowledge.h"

#include "engine/loader/FFmpegApi.h"

namespace tessaro {
namespace {

bool ClassHas(const AVClass* cls, const std::string& name)
{
    if (cls == nullptr)
        return false;
    const AVClass* holder = cls;
    // FAKE_OBJ searches the class description without an instance; CHILDREN extends the search to
    // child classes.
    return ff::av_opt_find(&holder, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ | AV_OPT_SEARCH_CHILDREN) !=
           nullptr;
}

bool SomePrivateClassHas(const std::string& name)
{
    void* it = nullptr;
    while (const AVCodec* codec = ff::av_codec_iterate(&it))
        if (ClassHas(codec->priv_class, name))
            return true;
    it = nullptr;
    while (const AVOutputFormat* format = ff::av_muxer_iterate(&it))
        if (ClassHas(format->priv_class, name))
            return true;
    it = nullptr;
    while (const AVInputFormat* format = ff::av_demuxer_iterate(&it))
        if (ClassHas(format->priv_class, name))
            return true;
    return false;
}

}  // namespace

bool GenericOptionKnown(const std::string& name)
{
    // A null avcodec_get_class means the libraries are not bound, so no name is reported as known.
    if (name.empty() || ff::avcodec_get_class == nullptr)
        return false;
    const AVClass* generic[] = {ff::avcodec_get_class(), ff::avformat_get_class(), ff::sws_get_class()};
    for (const AVClass* cls : generic)
        if (ClassHas(cls, name))
            return true;
    // E.g. "vb" is looked up as "b" in the codec class.
    if (name.size() > 1 && (name[0] == 'a' || name[0] == 'v' || name[0] == 's') &&
        ClassHas(ff::avcodec_get_class(), name.substr(1)))
        return true;
    return SomePrivateClassHas(name);
}

}  // namespace tessaro
