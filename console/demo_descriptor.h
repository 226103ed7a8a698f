// Argument descriptors: each turns one argument word into the typed value a
// bound function receives, judges it, prints a one-line hint of what is
// expected, and completes a partly typed word on TAB.
#ifndef DEMO_DESCRIPTOR_H
#define DEMO_DESCRIPTOR_H

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "copywriter.h"
#include "demo_exec.h"

namespace demo_symbols {

// ---------------------------------------------------------------- numbers

// A number word as typed: its sign and magnitude. parsed is false when no digit
// was taken; overflow when the magnitude does not fit 64 bits.
struct demo_number {
    bool parsed = false;
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
};

// Reads a number the way the console always has: leading white space and a
// sign, then "0x"/"0X" hexadecimal, a leading "0" octal, else decimal; the
// conversion stops at the first character that is not a digit and the rest is
// ignored. The full magnitude is kept so that the caller can judge it against
// the real range.
demo_number demo_parse_number(const char* text);

// Enumerations compare as signed 32-bit values, except those (bit masks) that
// a family declares unsigned by specialising this.
template <class T>
struct demo_compares_unsigned : std::bool_constant<std::is_unsigned_v<T>> {};
template <class T>
    requires std::is_enum_v<T>
struct demo_compares_unsigned<T> : std::false_type {};

namespace detail {
template <class T>
struct compare_type_of {
    using type = T;
};
template <class T>
    requires std::is_enum_v<T>
struct compare_type_of<T> {
    using type = std::conditional_t<demo_compares_unsigned<T>::value, uint32_t, int32_t>;
};
template <class T>
    requires std::is_same_v<T, bool>
struct compare_type_of<T> {
    using type = unsigned char;
};
} // namespace detail

template <class T>
using demo_compare_t = typename detail::compare_type_of<T>::type;

// Numbers and enumerations: "desc" with min, max, step and whether max itself
// is accepted. step 0 admits any value in range, else only min + k*step.
template <class T>
class demo_type {
public:
    using value_type = T;
    using compare_type = demo_compare_t<T>;
    // Bounds of an enumeration are kept as numbers: a bound such as a count or
    // an all-ones mask need not be one of the enumeration's own values.
    using bound_type = std::conditional_t<std::is_enum_v<T>, compare_type, T>;

    const char* desc;
    bound_type min;
    bound_type max;
    bound_type step;
    bool closed;

    constexpr demo_type(const char* d, bound_type lo, bound_type hi, bound_type st, bool cl)
        : desc(d), min(lo), max(hi), step(st), closed(cl) {}
    template <class E = T>
        requires(std::is_enum_v<E> && std::is_same_v<E, T>)
    constexpr demo_type(const char* d, E lo, E hi, E st, bool cl)
        : demo_type(d, static_cast<bound_type>(lo), static_cast<bound_type>(hi), static_cast<bound_type>(st), cl) {}

    bool valied(T value) const { return admits(static_cast<compare_type>(value)); }

    // The range test on the number itself, before it becomes a T.
    bool admits(compare_type v) const {
        const compare_type lo = static_cast<compare_type>(min);
        const compare_type hi = static_cast<compare_type>(max);
        const compare_type st = static_cast<compare_type>(step);
        if (v < lo) return false;
        if (closed ? v > hi : v >= hi) return false;
        if (st == 0) return true;
        using U = std::make_unsigned_t<compare_type>;
        return (static_cast<U>(v) - static_cast<U>(lo)) % static_cast<U>(st) == 0;
    }

    // "desc~[min,max]%step" or "desc~[min,max)%step"; the bounds print as
    // signed 32-bit numbers, as the console always showed them.
    void hint() const {
        demo_printf(closed ? "%s~[%ld,%ld]%%%ld\n" : "%s~[%ld,%ld)%%%ld\n", desc ? desc : "",
                    as_long(min), as_long(max), as_long(step));
    }

    int complete(char*, int) const { return 0; }

private:
    static long as_long(bound_type v) {
        return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
    }
};

// The word as a value of the descriptor's own width, or ok = false when the
// word names no value the range admits. An empty word converts to 0 and is
// accepted without a range check (omitted arguments are padded with empty
// words).
template <class T>
T variable_cast(const demo_type<T>& d, const char* text, bool& ok) {
    ok = true;
    if (text == nullptr || *text == '\0') return T{};
    const demo_number n = demo_parse_number(text);
    if (!n.parsed || n.overflow) {
        ok = false;
        return T{};
    }
    using C = demo_compare_t<T>;
    C value{};
    if constexpr (std::is_unsigned_v<C>) {
        if ((n.negative && n.magnitude != 0) || n.magnitude > std::numeric_limits<C>::max()) {
            ok = false;
            return T{};
        }
        value = static_cast<C>(n.magnitude);
    } else {
        using U = std::make_unsigned_t<C>;
        const uint64_t limit = n.negative ? static_cast<uint64_t>(static_cast<U>(std::numeric_limits<C>::max())) + 1
                                          : static_cast<uint64_t>(std::numeric_limits<C>::max());
        if (n.magnitude > limit) {
            ok = false;
            return T{};
        }
        value = n.negative ? static_cast<C>(static_cast<U>(0) - static_cast<U>(n.magnitude))
                           : static_cast<C>(n.magnitude);
    }
    ok = d.admits(value);
    return ok ? static_cast<T>(value) : T{};
}

// ---------------------------------------------------------------- texts

// Wildcard match where '*' is the only special character; a pattern without
// '*' tests a prefix. A null pattern matches everything.
bool demo_wildcard_match(const char* pattern, const char* text);

template <class T>
class demo_ptr;

// Base of the text descriptors.
template <>
class demo_ptr<char const> {
public:
    using value_type = const char*;
    const char* desc;
    constexpr explicit demo_ptr(const char* d) : desc(d) {}
};

template <class T>
class demo_string;

// Any word, or one that matches pattern.
template <>
class demo_string<char const*> : public demo_ptr<char const> {
public:
    const char* pattern;
    constexpr demo_string(const char* d, const char* p = nullptr) : demo_ptr<char const>(d), pattern(p) {}
    bool valied(const char* text) const { return demo_wildcard_match(pattern, text); }
    void hint() const;
    int complete(char* word, int space) const;
};

// Word list: list_func points its argument at the words and returns their count.
using demo_list_func = int (*)(char const***);

template <>
class demo_string<demo_list_func> : public demo_ptr<char const> {
public:
    demo_list_func list_func;
    constexpr demo_string(const char* d, demo_list_func f) : demo_ptr<char const>(d), list_func(f) {}
    bool valied(const char* text) const;
    void hint() const;
    int complete(char* word, int space) const;
};

// An existing file whose base name matches pattern.
class demo_filepath : public demo_string<char const*> {
public:
    using demo_string<char const*>::demo_string;
    bool valied(const char* path) const;
    void hint() const;
    int complete(char* word, int space) const;

    // Directory-entry selector of file-name completion.
    static int filter(const struct dirent* entry);
    static const char* filter_prefix;

    // Walks the entries of one scandir listing.
    struct entry_name {
        const char* operator()(struct dirent** e) const { return (*e)->d_name; }
    };
    using char_ptr_iterator = demo_name_iterator<struct dirent**, entry_name>;
};

// An existing directory (then the file test, with no pattern by default).
class demo_dirpath : public demo_filepath {
public:
    using demo_filepath::demo_filepath;
    bool valied(const char* path) const;
};

// A registered command name; the names are taken from the table when used, so
// commands registered later are seen too.
template <>
class demo_string<demo_exec::char_ptr_iterator> : public demo_ptr<char const> {
public:
    constexpr explicit demo_string(const char* d) : demo_ptr<char const>(d) {}
    bool valied(const char* text) const;
    void hint() const;
    int complete(char* word, int space) const;
};

using demo_cmd_name = demo_string<demo_exec::char_ptr_iterator>;

const char* variable_cast(const demo_string<char const*>& d, const char* text, bool& ok);
const char* variable_cast(const demo_string<demo_list_func>& d, const char* text, bool& ok);
const char* variable_cast(const demo_filepath& d, const char* text, bool& ok);
const char* variable_cast(const demo_dirpath& d, const char* text, bool& ok);
const char* variable_cast(const demo_cmd_name& d, const char* text, bool& ok);

// ---------------------------------------------------------------- common-prefix completion

namespace detail {
int ask_display_all(int count);   // true when the list is to be shown
void write_out(const char* s, size_t n);
void copy_word(char* word, int space, const char* text, size_t n);
} // namespace detail

// Completes word towards the candidates of [begin, end) that begin with it:
// one match is copied whole, several give their longest common prefix and are
// listed (last first; above 32 only when the user says yes). Returns the new
// word length or 0.
template <class It>
int demo_string_complete(char* word, int space, It begin, It end) {
    const size_t n = std::strlen(word);
    int count = 0;
    It last = end;
    for (It it = begin; it != end; ++it) {
        const char* c = *it;
        if (std::strncmp(c, word, n) == 0) {
            ++count;
            last = it;
        }
    }
    if (count == 0) return 0;
    if (count == 1) {
        const char* c = *last;
        detail::copy_word(word, space, c, std::strlen(c));
        return static_cast<int>(std::min<size_t>(std::strlen(c), space > 0 ? static_cast<size_t>(space) : 0));
    }
    bool show = true;
    if (count > 32) show = detail::ask_display_all(count) != 0;
    char prefix[256];
    size_t plen = std::min<size_t>(std::strlen(*last), 255);
    std::memcpy(prefix, *last, plen);
    if (show) detail::write_out("\n", 1);
    It it = last;
    for (int i = 0; i < count; ++i) {
        const char* c = *it;
        if (show) {
            detail::write_out("\t", 1);
            detail::write_out(c, std::strlen(c));
            if ((i + 1) % 4 == 0 || i + 1 == count) detail::write_out("\n", 1);
        }
        size_t k = 0;
        while (k < plen && c[k] == prefix[k]) ++k;
        plen = k;
        if (it == begin) break;
        --it;
    }
    detail::copy_word(word, space, prefix, plen);
    return static_cast<int>(std::min<size_t>(plen, space > 0 ? static_cast<size_t>(space) : 0));
}

// Prints names four to a row, each followed by a tab, each row by "\n".
template <class It>
void demo_print_rows(It begin, It end) {
    int col = 0;
    for (It it = begin; it != end; ++it) {
        demo_printf("%s\t", *it);
        if (++col == 4) {
            demo_printf("\n");
            col = 0;
        }
    }
    if (col != 0) demo_printf("\n");
}

// ---------------------------------------------------------------- name/value tables

template <class E, unsigned N>
class demo_string_value {
public:
    using value_type = E;
    using pair_type = std::pair<const char*, E>;

    std::array<pair_type, N> pairs;
    const char* desc;

    // Copies the pairs and sorts them by name (byte order).
    demo_string_value(const char* d, const pair_type (&table)[N]) : desc(d) {
        std::copy(std::begin(table), std::end(table), pairs.begin());
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const pair_type& a, const pair_type& b) { return std::strcmp(a.first, b.first) < 0; });
    }

    struct pair_name {
        const char* operator()(const pair_type* p) const { return p->first; }
    };
    using char_ptr_iterator = demo_name_iterator<const pair_type*, pair_name>;

    char_ptr_iterator names_begin() const { return char_ptr_iterator(pairs.data()); }
    char_ptr_iterator names_end() const { return char_ptr_iterator(pairs.data() + N); }

    void hint() const {
        demo_printf("arglist:\n");
        demo_print_rows(names_begin(), names_end());
    }
    int complete(char* word, int space) const { return demo_string_complete(word, space, names_begin(), names_end()); }
};

template <class E, unsigned N>
E variable_cast(const demo_string_value<E, N>& d, const char* text, bool& ok) {
    for (const auto& p : d.pairs) {
        if (std::strcmp(p.first, text) == 0) {
            ok = true;
            return p.second;
        }
    }
    ok = false;
    return E{};
}

// ---------------------------------------------------------------- structure

// The example structure read as "{a,b,c}".
struct _struct {
    unsigned int a;
    unsigned char b;
    unsigned char c;
};

template <class S>
class demo_struct;

template <>
class demo_struct<_struct> {
public:
    using value_type = _struct;
    demo_type<unsigned int> a;
    demo_type<unsigned char> b;
    demo_type<unsigned char> c;
    constexpr demo_struct(const demo_type<unsigned int>& da, const demo_type<unsigned char>& db,
                          const demo_type<unsigned char>& dc)
        : a(da), b(db), c(dc) {}
    void hint() const;
    int complete(char*, int) const { return 0; }
};

_struct variable_cast(const demo_struct<_struct>& d, const char* text, bool& ok);

// The example enumeration of the name/value example.
enum _enum { EXAMPLE_1 = 0, EXAMPLE_2 = 1, EXAMPLE_3 = 2, EXAMPLE_OTHER = 3 };

// ---------------------------------------------------------------- descriptor concept

template <class D>
concept demo_descriptor = requires(const D& d, const char* text, bool& ok, char* word, int space) {
    typename D::value_type;
    { variable_cast(d, text, ok) } -> std::convertible_to<typename D::value_type>;
    d.hint();
    { d.complete(word, space) } -> std::convertible_to<int>;
};

} // namespace demo_symbols

#endif // DEMO_DESCRIPTOR_H
