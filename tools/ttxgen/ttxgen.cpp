// ttxgen: writes a teletext packet file (42-byte packets) from a page description.
//   ttxgen PAGES.txt OUT.t42
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ttx.h"

// Reads the whole description into memory, parses it into pages, then encodes these and writes the
// packets through a temporary file. A description that doesn't parse stops the run before any
// output file is opened.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ttxgen PAGES.txt OUT.t42\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ttxgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<qzmodel::ttx::Page> pages;
    std::string error;
    if (!qzmodel::ttx::parse_description(text, &pages, &error)) {
        std::fprintf(stderr, "ttxgen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 1;
    bool ok = true;
    // After one failed write the && skips the remaining ones.
    for (const auto& p : qzmodel::ttx::encode(pages)) ok = ok && std::fwrite(p.data(), 1, p.size(), f) == p.size();
    // fclose stands first so that it runs even after a failed write; it also reports errors in
    // flushing buffered data.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), argv[2]) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "ttxgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
