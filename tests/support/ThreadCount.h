// The threads this process has now, as /proc/self/task lists them.
#pragma once

#include <dirent.h>

#include <thread>

namespace tessaro::test {

inline int ThreadCount()
{
    // ThreadSanitizer starts a thread of its own at the first thread the
    // process creates; make sure it runs before the first count is taken.
    static const bool sanitizerThreadStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)sanitizerThreadStarted;
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}

}  // namespace tessaro::test
