// The console's command table: registration, lookup, running a typed line,
// the history ring and command-line completion.
#ifndef DEMO_EXEC_H
#define DEMO_EXEC_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace demo_symbols {

class demo_operator;
class demo_step;  // one bound script step, see demo_operator.h (demo_operator::wrapper)

// The steps a script loader fills and a runner executes, in file order. The list
// owns its steps.
using step_list = std::vector<std::unique_ptr<demo_step>>;

// A bidirectional iterator over It that yields names (const char*) through Name.
template <class It, class Name>
class demo_name_iterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = const char*;
    using difference_type = std::ptrdiff_t;
    using pointer = const char* const*;
    using reference = const char*;

    demo_name_iterator() = default;
    explicit demo_name_iterator(It it) : it_(it) {}
    const char* operator*() const { return Name{}(it_); }
    demo_name_iterator& operator++() { ++it_; return *this; }
    demo_name_iterator operator++(int) { auto t = *this; ++it_; return t; }
    demo_name_iterator& operator--() { --it_; return *this; }
    demo_name_iterator operator--(int) { auto t = *this; --it_; return t; }
    bool operator==(const demo_name_iterator& o) const { return it_ == o.it_; }
    bool operator!=(const demo_name_iterator& o) const { return it_ != o.it_; }
    It base() const { return it_; }

private:
    It it_{};
};

class demo_exec {
public:
    // Name ordering with '?' as a wildcard for any rest of a name: the key
    // "QZ_DMX_?" is equal to every name that begins with "QZ_DMX_". Without '?'
    // this is strcmp order.
    struct str_cmp {
        using is_transparent = void;
        static bool less(const char* a, size_t alen, const char* b, size_t blen);
        bool operator()(const std::string& a, const std::string& b) const {
            return less(a.data(), a.size(), b.data(), b.size());
        }
    };

    using command_map = std::multimap<std::string, demo_operator*, str_cmp>;

    // Walks the commands in table order and yields each name.
    struct command_name {
        const char* operator()(command_map::const_iterator it) const { return it->first.c_str(); }
    };
    using char_ptr_iterator = demo_name_iterator<command_map::const_iterator, command_name>;

    static constexpr unsigned history_size = 16;

    // The one table of the process, made on first use (also during static
    // initialisation).
    static demo_exec& instance();

    // Enters a command; nothing is checked, equal names are kept in order.
    void add_cmd(const char* name, demo_operator& op);

    // Runs one typed line: 1 when the command's function returned exactly 1,
    // 0 when it failed, a word did not convert or the name is unknown.
    int commit(const char* line, unsigned len);

    // Prints "<name> Usage:\n<help>\n" for a registered command.
    void usage(const char* name);

    // Copies the history entry at the cursor into buf (at most size bytes, no
    // terminator), then moves the cursor by step; returns the bytes copied.
    unsigned history(int step, char* buf, unsigned size);

    // A lone ESC key: nothing to do.
    int escape();

    // TAB on the edit line at cursor, with space free bytes in the buffer;
    // returns the new cursor position counted from line.
    unsigned complete(char* line, char* cursor, unsigned space);

    // Compiles a script file into steps appended to list (defined with the
    // script loader). Unattended loads drop message boxes.
    bool loadscript(step_list& list, const char* path, bool unattended);

    // The first command in table order equal to name ('?' allowed), or null.
    demo_operator* find(const std::string& name) const;

    // All commands whose names are equal to key under str_cmp.
    std::pair<char_ptr_iterator, char_ptr_iterator> equal_range(const std::string& key) const;

    char_ptr_iterator names_begin() const { return char_ptr_iterator(commands.begin()); }
    char_ptr_iterator names_end() const { return char_ptr_iterator(commands.end()); }
    size_t size() const { return commands.size(); }

    // Fields in the table's own order.
    std::vector<std::string> history_lines = std::vector<std::string>(history_size);
    uint32_t history_cursor = 0;
    uint32_t history_count = 0;
    uint32_t history_last = 0;
    command_map commands;
    // The commands in the order they were registered (the catalogue's tests
    // tell the families apart by it).
    std::vector<command_map::const_iterator> insertion_order;

private:
    demo_exec() = default;
    demo_exec(const demo_exec&) = delete;
    demo_exec& operator=(const demo_exec&) = delete;
    void remember(const std::string& line);
};

// Body of the help command.
int demo_exec_help(const char* name);

// Splits a line into words at white space (space, \t, \n, \v, \f, \r), as a
// stream reads strings.
std::vector<std::string> demo_split_words(const std::string& line);

} // namespace demo_symbols

#endif // DEMO_EXEC_H
