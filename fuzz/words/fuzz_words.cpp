// The descriptors' conversion of one argument word, and completion of a partly typed word
// inside a bounded edit buffer.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "demo_descriptor.h"

using namespace demo_symbols;

namespace {

int names(char const*** list) {
    static const char* w[] = {"hello", "help", "world", "worldwide"};
    *list = w;
    return 4;
}

template <class D>
void convert(const D& d, const char* word) {
    bool ok = false;
    (void)variable_cast(d, word, ok);
}

// Completion writes into the word in place; `space` bytes behind it are free. A guard area
// after the room must stay untouched.
template <class D>
void complete(const D& d, const std::string& word, int space) {
    std::string buf(word.size() + static_cast<size_t>(space) + 16, '\0');
    std::memcpy(buf.data(), word.data(), word.size());
    std::string guard(16, '\x5a');
    std::memcpy(buf.data() + word.size() + space, guard.data(), guard.size());
    int r = d.complete(buf.data(), static_cast<int>(word.size()) + space);
    if (r < 0 || r > static_cast<int>(word.size()) + space) __builtin_trap();
    if (std::memcmp(buf.data() + word.size() + space, guard.data(), guard.size()) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 3);  // "Display all ..." questions read the end of input
    ::dup2(null_fd, 4);  // hints and candidate lists
    ::dup2(null_fd, 1);  // conversion error blocks; libFuzzer reports on standard error
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Byte 0: the room left for completion; the rest is the word (cut at a zero byte).
    int space = data[0] % 64;
    std::string word(reinterpret_cast<const char*>(data + 1), size - 1);
    word = word.c_str();
    const char* w = word.c_str();

    convert(demo_type<unsigned char>("QZ_U8.", 0, 255, 1, false), w);
    convert(demo_type<signed char>("QZ_S8.", -128, 127, 1, false), w);
    convert(demo_type<unsigned short>("QZ_U16.", 0, 65535, 1, false), w);
    convert(demo_type<short>("arg1", 0, 16, 1, false), w);
    convert(demo_type<int>("arg2", 255, 256, 1, true), w);
    convert(demo_type<unsigned int>("QZ_U32.", 0, 0xFFFFFFFF, 1, false), w);
    convert(demo_type<unsigned int>("step 3.", 1, 100, 3, false), w);
    convert(demo_type<unsigned long long>("QZ_U64.", 0, ~0ULL, 1, false), w);
    const demo_string<char const*> wild("string input.", "*AB*CD*");
    convert(wild, w);
    convert(demo_string<char const*>("prefix.", "QZ_"), w);
    const demo_string<demo_list_func> list("list.", names);
    convert(list, w);
    const demo_struct<_struct> st(demo_type<unsigned int>("struct_foo.a", 0, 0xFFFFFFFF, 1, false),
                                  demo_type<unsigned char>("struct_foo.b", 0, 255, 1, false),
                                  demo_type<unsigned char>("struct_foo.c", 0, 1, 1, true));
    convert(st, w);
    const std::pair<const char*, _enum> pairs[4] = {
        {"EXAMPLE_1", EXAMPLE_1}, {"EXAMPLE_2", EXAMPLE_2}, {"EXAMPLE_3", EXAMPLE_3}, {"EXAMPLE_OTHER", EXAMPLE_OTHER}};
    const demo_string_value<_enum, 4> table("enum.", pairs);
    convert(table, w);

    complete(wild, word, space);
    complete(list, word, space);
    complete(table, word, space);
    return 0;
}
