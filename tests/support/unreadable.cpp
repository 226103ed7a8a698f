/*
 * Puts something at a path that cannot be read as an ordinary file: a FIFO, a folder, or a file
 * stretched to kHugeFileBytes without writing its content.
 */
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "qztest.h"

namespace qztest {

bool make_unreadable(const std::string& path, Unreadable kind) {
    std::error_code ec;
    switch (kind) {
        case Unreadable::fifo: return ::mkfifo(path.c_str(), 0600) == 0;
        case Unreadable::folder: return std::filesystem::create_directory(path, ec);
        case Unreadable::huge:
            if (!write_file(path, "")) return false;
            std::filesystem::resize_file(path, kHugeFileBytes, ec);
            return !ec;
    }
    return false;
}

}  // namespace qztest
