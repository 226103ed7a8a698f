// A benchmark's private temporary folder: made under $TMPDIR (else /tmp) with a unique name,
// removed with everything in it when the benchmark ends. Benchmarks that bring the models up
// in their own process run them on a copy of the device in that folder, so that nothing they
// do reaches the build's default device.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "qzsim/qzsim.h"

namespace bench {

class TempDir {
public:
    TempDir() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::string tmpl = (ec ? std::filesystem::path("/tmp") : base).string() + "/qz_bench_XXXXXX";
        if (mkdtemp(tmpl.data())) path_ = tmpl;
        else std::perror("mkdtemp");
    }
    ~TempDir() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    explicit operator bool() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // A copy of the device ($QZ_SIM, else the default one) at <folder>/<name>; QZ_SIM names it
    // from here on. Empty when the copy fails.
    std::string device(const std::string& name = "device") const {
        const char* env = std::getenv("QZ_SIM");
        const std::string from = env && *env ? env : qzsim::default_device_dir();
        const std::string to = file(name);
        std::error_code ec;
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
        if (ec) {
            std::fprintf(stderr, "cannot copy the device %s to %s: %s\n", from.c_str(), to.c_str(),
                         ec.message().c_str());
            return "";
        }
        setenv("QZ_SIM", to.c_str(), 1);
        qzsim::device_reload();
        return to;
    }

private:
    std::string path_;
};

}  // namespace bench
