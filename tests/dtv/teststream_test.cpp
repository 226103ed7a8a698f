// The generated stream of the self-judging demultiplexer tests holds what they judge.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "dmx_engine.h"
#include "qztest.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Collect : public qzdmx::Sink {
public:
    std::map<const qzdmx::EngineFilter*, std::vector<Bytes>> got;
    void on_data(qzdmx::EngineFilter& f, const uint8_t* d, size_t n) override { got[&f].emplace_back(d, d + n); }
    void on_pcr(uint16_t, uint64_t) override { ++pcrs; }
    int pcrs = 0;
};

TEST(TestStream, TablesOnPid1502AndNumberedPesStreams) {
    std::string ts = qztest::read_file(qztest::default_device_dir() + "/root/streams/oc_test.ts");
    ASSERT_GT(ts.size(), 1000000u);
    Collect sink;
    qzdmx::Engine e(&sink);
    qzdmx::EngineFilter sect, a, b;
    sect.pid = 1502;
    sect.crc_mode = 1;  // every section must pass the CRC check
    a.kind = b.kind = qzdmx::Kind::Pes;
    a.pid = 0x1DF0;
    b.pid = 0x1DEF;
    for (auto* f : {&sect, &a, &b}) e.attach(f);
    e.feed(reinterpret_cast<const uint8_t*>(ts.data()), ts.size());
    EXPECT_EQ(0u, sect.crc_errors);
    EXPECT_EQ(0u, e.sync_losses());
    EXPECT_GT(sink.pcrs, 50);

    // Every table 1..8 is sent whole, section 0 to its last, over and over.
    std::map<uint16_t, std::vector<uint8_t>> order;
    for (const Bytes& s : sink.got[&sect]) {
        ASSERT_EQ(0x3C, s[0]);
        ASSERT_EQ(qzts::section_total(s.data()), s.size());
        order[static_cast<uint16_t>(s[3] << 8 | s[4])].push_back(s[6]);
        EXPECT_EQ(3, s[7]);
    }
    ASSERT_EQ(8u, order.size());
    for (auto& [ext, nums] : order) {
        SCOPED_TRACE(ext);
        EXPECT_GE(nums.size(), 40u);
        for (size_t i = 0; i < nums.size(); ++i) EXPECT_EQ(i % 4, nums[i]);
    }
    // PES packets numbered in bytes 11..14, one up each, about 5 KB and 32 KB long.
    for (auto [f, size] : {std::pair<qzdmx::EngineFilter*, size_t>{&a, 5120}, {&b, 32768}}) {
        const auto& list = sink.got[f];
        ASSERT_GT(list.size(), 50u);
        for (size_t i = 0; i < list.size(); ++i) {
            ASSERT_EQ(size, list[i].size());
            uint32_t n = uint32_t(list[i][11]) << 24 | uint32_t(list[i][12]) << 16 | uint32_t(list[i][13]) << 8 | list[i][14];
            ASSERT_EQ(i, n);
        }
    }
}

}  // namespace
