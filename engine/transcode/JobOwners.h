// Owners of the library objects a job keeps between opening and cleanup.
// Each deleter calls the bound free function, so resetting an owner releases it.
#pragma once

#include <memory>

#include "engine/codec/FFmpegPtr.h"

namespace tessaro::job_owners {

struct BsfFree {
    void operator()(AVBSFContext* p) const
    {
        if (p && ff::av_bsf_free)
            ff::av_bsf_free(&p);
    }
};
}  // namespace tessaro::job_owners

namespace tessaro {

using JobCodecContextPtr = AVCodecContextPtr;
using JobBsfPtr = std::unique_ptr<AVBSFContext, job_owners::BsfFree>;

// An AVDictionary the job owns; Get() answers the pointer the library's calls take.
class TJobDictionary {
public:
    TJobDictionary() = default;
    TJobDictionary(const TJobDictionary&) = delete;
    TJobDictionary& operator=(const TJobDictionary&) = delete;
    TJobDictionary(TJobDictionary&& other) noexcept : dict_(other.dict_) { other.dict_ = nullptr; }
    TJobDictionary& operator=(TJobDictionary&& other) noexcept
    {
        if (this != &other) {
            Clear();
            dict_ = other.dict_;
            other.dict_ = nullptr;
        }
        return *this;
    }
    ~TJobDictionary() { Clear(); }

    AVDictionary** Address() { return &dict_; }
    AVDictionary* Get() const { return dict_; }
    void Set(const char* key, const char* value)
    {
        if (ff::av_dict_set)
            ff::av_dict_set(&dict_, key, value, 0);
    }
    int Count() const { return dict_ && ff::av_dict_count ? ff::av_dict_count(dict_) : 0; }
    const char* Find(const char* key) const
    {
        if (!dict_ || !ff::av_dict_get)
            return nullptr;
        AVDictionaryEntry* e = ff::av_dict_get(dict_, key, nullptr, 0);
        return e ? e->value : nullptr;
    }
    void Clear()
    {
        if (dict_ && ff::av_dict_free)
            ff::av_dict_free(&dict_);
        dict_ = nullptr;
    }

private:
    AVDictionary* dict_ = nullptr;
};

}  // namespace tessaro
