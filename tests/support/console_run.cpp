// Running the demo_qz console in plain line mode, and reading its verdict lines.
#include "console_run.h"

#include <unistd.h>

#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

namespace qztest {

std::string console_link(const TempDevice& dev) {
    const std::string demo_qz = build_dir() + "/console/demo_qz";
    EXPECT_EQ(0, ::access(demo_qz.c_str(), X_OK)) << demo_qz;
    // The link's name stays the same from run to run, and symlink() does not replace an existing
    // name, so the old link has to go before the new one is made.
    const std::string console = dev.dir() + "/qzcon";
    ::unlink(console.c_str());  // from an earlier run on the same device
    EXPECT_EQ(0, ::symlink(demo_qz.c_str(), console.c_str())) << console;
    return console;
}

ProgramResult run_console(const TempDevice& dev, const std::string& input, int timeout_ms) {
    return run_program({console_link(dev)}, input, dev.env(), timeout_ms);
}

std::vector<std::string> verdicts(const std::string& output) {
    // Group 2, the line number, is matched but left out of the result:
    // "[AUTO_TEST][AV][12][Play]auto test pass" gives "AV Play pass".
    static const std::regex kVerdict(R"(\[AUTO_TEST\]\[([^\]]+)\]\[(\d+)\]\[([^\]]+)\]auto test (pass|fail))");
    std::vector<std::string> v;
    for (std::sregex_iterator i(output.begin(), output.end(), kVerdict), end; i != end; ++i)
        v.push_back((*i)[1].str() + " " + (*i)[3].str() + " " + (*i)[4].str());
    return v;
}

std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    if (needle.empty()) return n;  // nothing to find, and no end to the search
    // The search goes on behind the whole match, so "aa" in "aaaa" counts 2 (at 0 and 2), not 3.
    for (std::size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + needle.size())) ++n;
    return n;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

std::vector<TraceCall> trace_calls(const TempDevice& dev) {
    std::vector<TraceCall> out;
    for (const std::string& l : dev.trace_lines()) {
        // For "12 AV Play(1) = 0" a is 2, b is 5 and c is 10, which cuts out "AV" and "Play". A
        // separator that is not found passes npos on to c, so the one test below covers all three.
        std::size_t a = l.find(' '), b = a == std::string::npos ? a : l.find(' ', a + 1);
        std::size_t c = b == std::string::npos ? b : l.find('(', b);
        if (c == std::string::npos) continue;
        out.push_back({std::strtoull(l.c_str(), nullptr, 10), l.substr(a + 1, b - a - 1), l.substr(b + 1, c - b - 1), l});
    }
    return out;
}

}  // namespace qztest
