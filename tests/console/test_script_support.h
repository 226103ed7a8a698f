// Helpers for the script tests: the console's descriptors 3 (answers) and 4 (direct output)
// pointed at files, a scratch folder, and small commands registered in the test binary.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qztest.h"

namespace script_test {

// Points descriptor `fd` at another open file for the life of the object.
class FdSwap {
public:
    FdSwap(int fd, int replacement) : fd_(fd) {
        saved_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 20);
        ::dup2(replacement, fd);
    }
    ~FdSwap() {
        if (saved_ >= 0) {
            ::dup2(saved_, fd_);
            ::close(saved_);
        } else {
            ::close(fd_);
        }
    }
    FdSwap(const FdSwap&) = delete;
    FdSwap& operator=(const FdSwap&) = delete;

private:
    int fd_;
    int saved_;
};

inline int temp_fd(const std::string& content) {
    FILE* f = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), f);
    std::fflush(f);
    int fd = ::dup(::fileno(f));
    std::fclose(f);
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

inline std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    off_t off = 0;
    ssize_t n;
    while ((n = ::pread(fd, buf, sizeof buf, off)) > 0) {
        out.append(buf, static_cast<size_t>(n));
        off += n;
    }
    return out;
}

// Descriptor 3 gives `answers` (then end of input); descriptor 4 is collected by direct().
class Console {
public:
    explicit Console(const std::string& answers = "")
        : in_fd_(temp_fd(answers)), out_fd_(temp_fd("")), in_(3, in_fd_), out_(4, out_fd_) {}
    ~Console() {
        ::close(in_fd_);
        ::close(out_fd_);
    }
    std::string direct() const { return read_all(out_fd_); }

private:
    int in_fd_, out_fd_;
    FdSwap in_, out_;
};

// A scratch folder removed at the end.
class Scratch {
public:
    Scratch() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qzscript.XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }
    std::string file(const std::string& name, const std::string& text) const {
        std::string path = dir_ + "/" + name;
        qztest::write_file(path, text);
        return path;
    }

private:
    std::string dir_;
};

// What the test commands were called with, in order.
std::vector<std::string>& calls();

}  // namespace script_test
