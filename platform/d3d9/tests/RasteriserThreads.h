// Whether a worker thread of Mesa's software rasteriser (it names them
// "llvmpipe-N") lives in this process. A leak check at exit stops every
// thread, so a device's shutdown must leave none behind.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

inline bool rasteriserThreadsAlive()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe-", 0) == 0)
            return true;
    }
    return false;
}
