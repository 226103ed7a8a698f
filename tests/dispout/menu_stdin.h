// Runs a stand-alone menu with a file of `input` as its standard input, and gives what it printed.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "capture.h"
#include "qztest.h"

namespace menutest {

template <class Menu>
std::string run(const qztest::TempDevice& dev, const std::string& input, Menu menu, int* result) {
    std::string path = dev.dir() + "/menu.in";
    std::ofstream(path) << input;
    int saved = ::dup(0);
    int fd = ::open(path.c_str(), O_RDONLY);
    ::dup2(fd, 0);
    ::close(fd);
    std::clearerr(stdin);
    qztest::capture_stdout();
    *result = menu();
    std::string out = qztest::captured_stdout();
    ::dup2(saved, 0);
    ::close(saved);
    std::clearerr(stdin);
    return out;
}

}  // namespace menutest
