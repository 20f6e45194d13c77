// A picture file being written: created new (an existing file is never
// replaced) and removed again unless the writer commits it.
#pragma once

#include <cstdio>
#include <string>

namespace tessaro {

class TBitmap;

class TNewPictureFile {
public:
    // Creates the file; raises Exception when it exists or cannot be created.
    explicit TNewPictureFile(const std::string& fileName);
    ~TNewPictureFile();
    TNewPictureFile(const TNewPictureFile&) = delete;
    TNewPictureFile& operator=(const TNewPictureFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    // The open file as a stream; the stream owns the descriptor.
    FILE* Stream();
    // Hands the descriptor to a library that closes it itself.
    int ReleaseDescriptor();
    // Closes the stream (when open) and keeps the file; raises when closing fails.
    void Commit();
    // Raises Exception "Can not write <file>: <reason>".
    [[noreturn]] void Fail(const std::string& reason) const;

private:
    std::string fileName_;
    int fd_ = -1;
    FILE* stream_ = nullptr;
    bool committed_ = false;
};

// Raises unless the picture has pixels.
void CheckSnapshotPicture(const TBitmap& picture, const std::string& fileName);

}  // namespace tessaro
