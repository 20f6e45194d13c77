/*
 * Creates a picture file whose name must be new and deletes it on destruction unless Commit ran.
 * The descriptor is owned here until Stream wraps it, after which the stream owns it, or until
 * ReleaseDescriptor gives it away.
 */
#include "app/snapshot/NewPictureFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"

namespace tessaro {

TNewPictureFile::TNewPictureFile(const std::string& fileName) : fileName_(fileName)
{
    // O_EXCL makes creation fail on any existing name, so no file is ever replaced.
    fd_ = open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        Fail(std::strerror(errno));
}

TNewPictureFile::~TNewPictureFile()
{
    if (stream_)
        fclose(stream_);
    else if (fd_ >= 0)
        close(fd_);
    if (!committed_)
        unlink(fileName_.c_str());
}

FILE* TNewPictureFile::Stream()
{
    if (!stream_) {
        if (fd_ < 0)
            Fail("the file is not open");
        stream_ = fdopen(fd_, "wb");
        if (!stream_)
            Fail(std::strerror(errno));
        // The stream from fdopen now owns the descriptor, so it is dropped here to prevent a
        // second close.
        fd_ = -1;
    }
    return stream_;
}

int TNewPictureFile::ReleaseDescriptor()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void TNewPictureFile::Commit()
{
    if (stream_) {
        FILE* stream = stream_;
        // Cleared before fclose so that a failed close, which raises, is not closed again by the
        // destructor; committed_ stays false and the file is deleted.
        stream_ = nullptr;
        if (fclose(stream) != 0)
            Fail(std::strerror(errno));
    } else if (fd_ >= 0) {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0)
            Fail(std::strerror(errno));
    }
    committed_ = true;
}

void TNewPictureFile::Fail(const std::string& reason) const
{
    throw Exception("Can not write " + fileName_ + ": " + reason);
}

void CheckSnapshotPicture(const TBitmap& picture, const std::string& fileName)
{
    if (picture.Width() <= 0 || picture.Height() <= 0)
        throw Exception("Can not write " + fileName + ": the picture is empty");
}

}  // namespace tessaro
