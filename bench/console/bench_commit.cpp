// demo_exec::commit of a typed line with four numeric arguments into a function
// that returns 1.
#include <benchmark/benchmark.h>

#include <cstring>

#include "demo_operator.h"

namespace {

// Returns 1 for any arguments; the sum just makes use of all four.
int four(unsigned int a, unsigned int b, unsigned short c, unsigned char d) { return (a + b + c + d) != 0 ? 1 : 1; }

void BM_CommitFourNumbers(benchmark::State& state) {
    using namespace demo_symbols;
    // Static, so the export runs once even though the library may call this function several times
    // while it settles the iteration count.
    static demo_operator* op = [] {
        const demo_type<unsigned int> u32("QZ_U32.", 0u, 0xFFFFFFFFu, 1u, false);
        return demo_export_api4("bench_four", four, nullptr, u32, u32, demo_type<unsigned short>("QZ_U16.", 0, 65535, 1, false),
                                demo_type<unsigned char>("QZ_U8.", 0, 255, 1, false));
    }();
    (void)op;
    // 4000 and 17 fit the 0 to 65535 and 0 to 255 ranges exported above.
    const char line[] = "bench_four 123456 0x1F00 4000 17\n";
    // Counts the newline but not the terminating null, and stays outside the timed loop.
    const unsigned len = static_cast<unsigned>(std::strlen(line));
    demo_exec& table = demo_exec::instance();
    for (auto _ : state) benchmark::DoNotOptimize(table.commit(line, len));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommitFourNumbers);

} // namespace

BENCHMARK_MAIN();
