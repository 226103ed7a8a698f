/*
 * Holds the console's commands in a map ordered by name, runs typed lines against it and recalls
 * earlier lines from a ring. commit splits a line into words, looks up the first as a name, stores
 * the line in the ring and calls the operator with the other words. Lookup and completion rest on
 * str_cmp, where '?' stands for any rest of a name, so one key can match a whole family. remember
 * leaves the history cursor on the newest line; history reads there and then moves it. The table
 * keeps plain pointers, so an operator must outlive its entry.
 */
#include "demo_exec.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "copywriter.h"
#include "demo_descriptor.h"
#include "demo_operator.h"

namespace demo_symbols {

bool demo_exec::str_cmp::less(const char* a, size_t alen, const char* b, size_t blen) {
    // The first byte where they differ, eight at a time: the table's names share long prefixes
    // and the start builds the table by a compare for each step of each insert.
    const size_t n = std::min(alen, blen);
    size_t i = 0;
    // This loop only finds the block that differs; the byte loop after it finds the byte, and also
    // covers a tail shorter than 8. memcpy is used because the names need not be aligned.
    for (uint64_t x, y; i + 8 <= n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    // A '?' up to there (that byte included) makes them equal from there on.
    const size_t seen = i < n ? i + 1 : n;
    // For "QZ_?" and "QZ_DMA" i stops at 3 and seen is 4, so the '?' is found and neither name is
    // less than the other.
    if (std::memchr(a, '?', seen) || std::memchr(b, '?', seen)) return false;
    if (i < n) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    // Here one name is a prefix of the other and the shorter sorts first, but "QZ_" and "QZ_?"
    // stay equal: '?' matches an empty rest too.
    return alen < blen && b[alen] != '?';
}

demo_exec& demo_exec::instance() {
    // Never destroyed: the operators it points at live for the whole process too.
    static demo_exec* table = new demo_exec;
    return *table;
}

void demo_exec::add_cmd(const char* name, demo_operator& op) {
    // A multimap insert leaves earlier iterators valid, so the ones kept here survive later
    // registrations.
    insertion_order.push_back(commands.emplace(name, &op));
}

std::vector<std::string> demo_split_words(const std::string& line) {
    std::vector<std::string> words;
    const char* blanks = " \t\n\v\f\r";
    size_t pos = line.find_first_not_of(blanks);
    while (pos != std::string::npos) {
        const size_t end = line.find_first_of(blanks, pos);
        words.emplace_back(line, pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? end : line.find_first_not_of(blanks, end);
    }
    return words;
}

demo_operator* demo_exec::find(const std::string& name) const {
    // lower_bound, not find: with '?' several names are equal to the key and
    // the first in table order is wanted.
    auto it = commands.lower_bound(name);
    // lower_bound gives the first name not less than the key; if the key is less than that name,
    // nothing is equal to it.
    if (it == commands.end() || commands.key_comp()(name, it->first)) return nullptr;
    return it->second;
}

std::pair<demo_exec::char_ptr_iterator, demo_exec::char_ptr_iterator>
demo_exec::equal_range(const std::string& key) const {
    auto r = commands.equal_range(key);
    return {char_ptr_iterator(r.first), char_ptr_iterator(r.second)};
}

void demo_exec::remember(const std::string& line) {
    // The count must grow before the modulo: the first line lands in slot 0, the second in slot 1,
    // the 17th in slot 0 again, over the oldest.
    if (history_count < history_size) ++history_count;
    history_last = (history_last + 1) % history_count;
    history_lines[history_last] = line;
    history_cursor = history_last;
}

int demo_exec::commit(const char* line, unsigned len) {
    const std::string text(line, len);
    std::vector<std::string> words = demo_split_words(text);
    const std::string name = words.empty() ? std::string() : words.front();
    demo_operator* op = find(name);
    if (op == nullptr) {
        std::printf("\033[1;31m[QZ DEMO ERR ]");
        std::printf("command [%s] not found! please check!!!\n", name.c_str());
        std::printf("[QZ DEMO ERR END]\n\033[0m");
        return 0;
    }
    // Stored before the command runs, so a line whose command fails can be recalled too; a line
    // with an unknown name never gets here.
    remember(text);
    std::vector<std::string> args;
    if (!words.empty()) args.assign(words.begin() + 1, words.end());
    if (args.size() != op->arity) {
        demo_printf("command [%s] was found, but too many argument [just support %u]. please check!!\n",
                    name.c_str(), op->arity);
        // The command still runs: with arity 2, three words lose the last one, and a single word
        // is followed by an empty string.
        args.resize(op->arity);
    }
    return (*op)(args) ? 1 : 0;
}

void demo_exec::usage(const char* name) {
    demo_operator* op = name ? find(name) : nullptr;
    if (op == nullptr) return;
    std::printf("%s Usage:\n%s\n", name, op->help ? op->help : "");
}

int demo_exec_help(const char* name) {
    demo_exec::instance().usage(name);
    return 1;
}

unsigned demo_exec::history(int step, char* buf, unsigned size) {
    if (history_count == 0) return 0;
    const std::string& entry = history_lines[history_cursor % history_size];
    const unsigned n = static_cast<unsigned>(std::min<size_t>(entry.size(), size));
    std::memcpy(buf, entry.data(), n);
    // Adding the count lets a step of -1 wrap: with 3 entries and the cursor at 0, (3 + 0 - 1) % 3
    // is 2. A larger negative step can leave a negative remainder, which the next line folds back.
    const long next = (static_cast<long>(history_count) + static_cast<long>(history_cursor) + step) %
                      static_cast<long>(history_count);
    history_cursor = static_cast<uint32_t>(next < 0 ? next + history_count : next);
    return n;
}

int demo_exec::escape() { return 0; }

namespace {
void write_fd4(const char* s) {
    const size_t n = std::strlen(s);
    if (n > 0 && ::write(DEMO_STDOUT, s, n) < 0) {
        // Nothing to tell: the terminal itself is gone.
    }
}
} // namespace

unsigned demo_exec::complete(char* line, char* cursor, unsigned space) {
    const unsigned cur = static_cast<unsigned>(cursor - line);
    const size_t len = std::strlen(line);
    size_t start = 0;
    while (start < len && line[start] == ' ') ++start;
    if (start >= cur) return cur;
    size_t end = start;
    while (end < len && line[end] != ' ') ++end;
    std::string key(line + start, end - start);
    // At the end of the name the key becomes a prefix search; with the cursor elsewhere the name
    // must match as typed.
    if (cur == end) key += '?';
    auto range = commands.equal_range(key);
    if (range.first == range.second) return cur;
    auto second = range.first;
    ++second;
    if (second == range.second) {
        const std::string& cname = range.first->first;
        demo_operator& op = *range.first->second;
        // The full name goes to the start of the line, over any leading blanks, and its terminator
        // cuts off what followed.
        if (cur == end) {
            const size_t n = std::min<size_t>(cname.size(), space);
            std::memcpy(line, cname.data(), n);
            if (n < space) line[n] = '\0';
            return static_cast<unsigned>(n);
        }
        size_t pos = end;
        for (unsigned i = 0; i < op.arity; ++i) {
            size_t a = pos;
            while (a < len && line[a] == ' ') ++a;
            size_t b = a;
            while (b < len && line[b] != ' ') ++b;
            // In "CMD ab" a cursor at 4 asks for the hint of argument 0, and one at 6 completes
            // "ab" in place. Elsewhere in a word or between blanks nothing happens.
            if (cur == a) {
                write_fd4("\n");
                op.arghint(i);
                return cur;
            }
            if (cur == b) {
                write_fd4("\n");
                const int room = static_cast<int>(space) - static_cast<int>(a);
                const int r = op.argcomplete(i, line + a, room);
                return r != 0 ? static_cast<unsigned>(a + r) : cur;
            }
            pos = b;
        }
        return cur;
    }
    const int r = demo_string_complete(line, static_cast<int>(space), char_ptr_iterator(range.first),
                                       char_ptr_iterator(range.second));
    return r != 0 ? static_cast<unsigned>(r) : cur;
}

} // namespace demo_symbols
