/*
 * Checks, explains and completes the words typed as command arguments. For the text descriptors,
 * variable_cast asks the descriptor's valied for a verdict and hands back the same pointer, while
 * complete edits the word in place and returns its new length, or 0 when there is nothing to add.
 * List, file and command-name completion share demo_string_complete from the header and differ
 * only in where the candidates come from. File completion passes its prefix to the scandir
 * selector through a static member, so two such completions must not overlap.
 */
#include "demo_descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace demo_symbols {

// ---------------------------------------------------------------- numbers

demo_number demo_parse_number(const char* text) {
    // Returning early leaves parsed false. As an example, " -0x1F" skips the blank, records the
    // sign, picks base 16 and yields magnitude 31.
    demo_number n;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') {
        n.negative = *p == '-';
        ++p;
    }
    // strtoull would take a second sign or more blanks here; a number needs a digit.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return n;
    int base = 10;
    // A hex digit must follow the "x"; a bare "0x" falls to the octal branch and reads as 0. So
    // does "08", since octal conversion stops at the 8.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        base = 16;  // strtoull takes the "0x" itself
    } else if (p[0] == '0') {
        base = 8;
    }
    // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would be
    // taken for an overflow.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, base);
    if (end == p) return n;
    n.parsed = true;
    n.overflow = errno == ERANGE;
    n.magnitude = static_cast<uint64_t>(v);
    return n;
}

// ---------------------------------------------------------------- wildcard

bool demo_wildcard_match(const char* pattern, const char* text) {
    if (pattern == nullptr) return true;
    const char* star = std::strchr(pattern, '*');
    const size_t lead = star ? static_cast<size_t>(star - pattern) : std::strlen(pattern);
    // The text before the first '*' must match at the start. strncmp also fails when text is
    // shorter than lead, so text + lead below stays inside the string.
    if (std::strncmp(pattern, text, lead) != 0) return false;
    if (star == nullptr) return true;
    const char* t = text + lead;
    const char* p = star;
    while (*p == '*') {
        ++p;
        if (*p == '\0') return true;  // a trailing '*' takes the rest
        const char* next = std::strchr(p, '*');
        const size_t seg = next ? static_cast<size_t>(next - p) : std::strlen(p);
        if (seg == 0) continue;  // "**" is one '*'
        const bool last = next == nullptr;
        bool found = false;
        // Taking the leftmost occurrence of a middle segment leaves the most text for later ones,
        // so no backtracking is needed. The last segment must also end the text: "*.ts" on
        // "a.ts.ts" passes over the match at index 1 and accepts the one at index 4.
        for (; *t != '\0'; ++t) {
            if (std::strncmp(t, p, seg) == 0 && (!last || t[seg] == '\0')) {
                found = true;
                break;
            }
        }
        if (!found) return false;
        t += seg;
        p += seg;
    }
    return true;
}

// ---------------------------------------------------------------- helpers

namespace detail {

void write_out(const char* s, size_t n) {
    // write may take only part of the buffer, so the loop advances by what was accepted. An
    // interrupted call is retried; any other failure drops the rest silently.
    while (n > 0) {
        const ssize_t w = ::write(DEMO_STDOUT, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

int ask_display_all(int count) {
    demo_printf("Display all %d possibilities? (y or n)\n", count);
    // Reads a byte at a time and skips anything but y or n in either case, including newlines,
    // leaving input after the answer unread.
    for (;;) {
        char c = 0;
        const ssize_t r = ::read(DEMO_STDIN, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r != 1) return 1;  // no answer to be had: show them
        const int u = std::toupper(static_cast<unsigned char>(c));
        if (u == 'Y') return 1;
        if (u == 'N') return 0;
    }
}

void copy_word(char* word, int space, const char* text, size_t n) {
    if (space <= 0) return;
    const size_t room = static_cast<size_t>(space);
    // Writes at most space bytes, with the terminator added only when a byte is left for it;
    // callers cap the length they return in the same way.
    const size_t k = std::min(n, room);
    std::memmove(word, text, k);
    if (k < room) word[k] = '\0';
}

} // namespace detail

// ---------------------------------------------------------------- plain text

void demo_string<char const*>::hint() const {
    if (pattern == nullptr) return;
    demo_printf("arghint:%s, pattren<%s>\n", desc ? desc : "", pattern);
}

int demo_string<char const*>::complete(char* word, int space) const {
    if (pattern == nullptr) return 0;
    const char* star = std::strchr(pattern, '*');
    // Only the literal part before the first '*' can be completed. With "rec_*.ts", k is 4: "re"
    // becomes "rec_" and 4 is returned, while "rec_1" is already longer and returns 0.
    const size_t k = star ? static_cast<size_t>(star - pattern) : std::strlen(pattern);
    const size_t len = std::strlen(word);
    const size_t n = std::min(k, len);
    if (std::strncmp(word, pattern, n) != 0) return 0;
    if (len >= k) return 0;
    detail::copy_word(word, space, pattern, k);
    return static_cast<int>(std::min<size_t>(k, space > 0 ? static_cast<size_t>(space) : 0));
}

const char* variable_cast(const demo_string<char const*>& d, const char* text, bool& ok) {
    // The text comes back even when ok is false, and it is the caller's own pointer, not a copy.
    ok = d.valied(text);
    return text;
}

// ---------------------------------------------------------------- word list

bool demo_string<demo_list_func>::valied(const char* text) const {
    // Without a list function any word passes; otherwise the match is exact, including case.
    if (list_func == nullptr) return true;
    char const** words = nullptr;
    const int n = list_func(&words);
    for (int i = 0; i < n && words; ++i) {
        if (words[i] && std::strcmp(words[i], text) == 0) return true;
    }
    return false;
}

void demo_string<demo_list_func>::hint() const {
    if (list_func == nullptr) return;
    char const** words = nullptr;
    const int n = list_func(&words);
    demo_printf("\nvalied args:\n");
    // A negative count is treated as an empty list, keeping the end pointer from falling before
    // the start.
    if (words) demo_print_rows(words, words + (n > 0 ? n : 0));
    demo_printf("\n");
}

int demo_string<demo_list_func>::complete(char* word, int space) const {
    if (list_func == nullptr) return 0;
    char const** words = nullptr;
    const int n = list_func(&words);
    if (words == nullptr || n <= 0) return 0;
    return demo_string_complete(word, space, words, words + n);
}

const char* variable_cast(const demo_string<demo_list_func>& d, const char* text, bool& ok) {
    ok = d.valied(text);
    return text;
}

// ---------------------------------------------------------------- files

const char* demo_filepath::filter_prefix = "";

bool demo_filepath::valied(const char* path) const {
    // Only the part after the last slash meets the pattern, so "/mnt/a.ts" is tested as "a.ts". A
    // mismatch is silent; the message is for a name that fits but cannot be reached.
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    if (!demo_wildcard_match(pattern, base)) return false;
    if (::access(path, F_OK) != 0) {
        demo_printf("access (%s) failed!(%s)\n", path, std::strerror(errno));
        return false;
    }
    return true;
}

void demo_filepath::hint() const {
    // A directory descriptor has no pattern: any name is open to it.
    demo_printf("%s<pattern:%s>\n", desc ? desc : "", pattern ? pattern : "*");
}

int demo_filepath::filter(const struct dirent* entry) {
    // scandir gives its selector no context argument, hence the static prefix. A nonzero result
    // keeps the entry, and an empty prefix keeps them all.
    const char* prefix = filter_prefix ? filter_prefix : "";
    return std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0;
}

int demo_filepath::complete(char* word, int space) const {
    std::string dir;
    size_t offset = 0;
    // Splits the word into a directory to scan and a name to complete. "/mnt/usb/mo" gives offset
    // 9, directory "/mnt/usb" and prefix "mo"; for "/mo" the only slash is the root, so the
    // directory must be "/" and not an empty string.
    if (word[0] == '/') {
        const char* last = std::strrchr(word, '/');
        offset = static_cast<size_t>(last - word) + 1;
        dir = last == word ? std::string("/") : std::string(word, static_cast<size_t>(last - word));
    } else if (word[0] == '.' && word[1] == '/') {
        dir = ".";
        offset = 2;
    } else {
        dir = ".";
    }
    const std::string prefix(word + offset);
    // Points into the local prefix, which therefore has to outlive the scan; it is reset right
    // after so no dangling pointer remains.
    filter_prefix = prefix.c_str();
    struct dirent** entries = nullptr;
    const int n = ::scandir(dir.c_str(), &entries, &demo_filepath::filter, alphasort);
    filter_prefix = "";
    if (n < 0) return 0;
    int r = 0;
    if (n > 0) {
        // Only the name part is rewritten, so the space shrinks by the directory part in front of
        // it.
        r = demo_string_complete(word + offset, space - static_cast<int>(offset), char_ptr_iterator(entries),
                                 char_ptr_iterator(entries + n));
    }
    // The entries may be freed only now, because the iterators read the names straight out of
    // them; scandir allocates each entry as well as the array.
    for (int i = 0; i < n; ++i) std::free(entries[i]);
    std::free(entries);
    // The offset is added back to cover the whole word, 8 + 9 = 17 for "/mnt/usb/movie.ts". A 0
    // stays 0, or a failed completion would look like a success.
    return r != 0 ? r + static_cast<int>(offset) : 0;
}

const char* variable_cast(const demo_filepath& d, const char* text, bool& ok) {
    // valied is not virtual, so this overload is what selects the file test; the base class
    // overload would check the pattern alone.
    ok = d.valied(text);
    return text;
}

bool demo_dirpath::valied(const char* path) const {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory is accepted. A missing path is refused
    // here, before the file test could print its message.
    if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return demo_filepath::valied(path);
}

const char* variable_cast(const demo_dirpath& d, const char* text, bool& ok) {
    // Needed for the same reason as the file overload: through the base type the directory check
    // would be skipped.
    ok = d.valied(text);
    return text;
}

// ---------------------------------------------------------------- command names

bool demo_string<demo_exec::char_ptr_iterator>::valied(const char* text) const {
    const demo_exec& t = demo_exec::instance();
    // Walks the live command table and compares exactly, case included.
    for (auto it = t.names_begin(); it != t.names_end(); ++it) {
        if (std::strcmp(*it, text) == 0) return true;
    }
    return false;
}

void demo_string<demo_exec::char_ptr_iterator>::hint() const {
    const demo_exec& t = demo_exec::instance();
    demo_print_rows(t.names_begin(), t.names_end());
    demo_printf("\n");
}

int demo_string<demo_exec::char_ptr_iterator>::complete(char* word, int space) const {
    const demo_exec& t = demo_exec::instance();
    return demo_string_complete(word, space, t.names_begin(), t.names_end());
}

const char* variable_cast(const demo_cmd_name& d, const char* text, bool& ok) {
    ok = d.valied(text);
    return text;
}

// ---------------------------------------------------------------- structure

void demo_struct<_struct>::hint() const { demo_printf("struct format {QZ_U32,QZ_U8,QZ_BOOL}\n"); }

_struct variable_cast(const demo_struct<_struct>& d, const char* text, bool& ok) {
    _struct v{};
    unsigned int a = 0;
    char b = 0;
    char c = 0;
    // How many fields were read does not matter: what is missing stays zero.
    (void)std::sscanf(text, "{%u,%c,%c}", &a, &b, &c);
    v.a = a;
    v.b = static_cast<unsigned char>(b);
    v.c = c != '0' ? 1 : 0;
    // Each member is judged by its own descriptor and all three must pass; the filled structure is
    // returned either way, so callers have to look at ok.
    ok = d.a.valied(v.a) && d.b.valied(v.b) && d.c.valied(v.c);
    return v;
}

} // namespace demo_symbols
