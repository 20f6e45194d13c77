// A disk that fills up under a conversion: a write function for
// SetUnicodeIOWriteFunction that fails with ENOSPC once RoomLeft bytes are
// written (the write that crosses it is cut short).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace tessaro::test {

inline std::atomic<int64_t> DiskRoomLeft{0};

inline ssize_t WriteUntilTheDiskIsFull(int fd, const void* buffer, size_t size)
{
    const int64_t room = DiskRoomLeft.fetch_sub(static_cast<int64_t>(size));
    if (room < static_cast<int64_t>(size)) {
        if (room > 0)
            return ::write(fd, buffer, static_cast<size_t>(room));
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, buffer, size);
}

}  // namespace tessaro::test
