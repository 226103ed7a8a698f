/*
 * Edits one console line at a time from raw key reads and hands each finished line to the command
 * table. run prints the prompt, feeds handle first with keys left in pending_ and then with fresh
 * reads, and acts on the outcome it returns. handle changes the text behind the prompt in
 * prompt_line and echoes each change itself. On Enter it runs the line and puts the keys after it
 * in pending_ for the next cycle. Once a line grows too long, dropping_ sends all keys to
 * drop_rest until its Enter.
 */
#include "demo_getline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "copywriter.h"
#include "demo_exec.h"

namespace demo_symbols {

char prompt_line[prompt_line_size] = "QZ> ";

namespace {

constexpr char BS = 8;
// The most one read takes; a longer paste comes in several reads, and the same line goes on across
// them.
constexpr std::size_t key_buffer_size = 256;
// Free bytes of the edit buffer for history and completion: the line's room plus its
// terminator.
constexpr unsigned edit_room = static_cast<unsigned>(line_max + 1);

// Resumes after a short write and retries one cut by a signal. On another error, or when nothing
// is written, the rest is dropped without a report.
void put(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}
void put(int fd, const std::string& s) { put(fd, s.data(), s.size()); }

// go_on keeps the current line and reads more keys, next_cycle starts again with a new prompt, and
// quit makes run return.
enum class outcome { go_on, next_cycle, quit };

class line_editor {
public:
    void run();

private:
    char* line() { return prompt_line + prompt_size; }
    void clear_line();
    outcome handle(const char* keys, std::size_t n);
    void insert(char c);
    void backspace();
    void tab();
    void escape(const char* keys, std::size_t n);
    void history_key(int step);
    void other_key(const char* keys, std::size_t n);

    // After an overflow, the rest of that line is dropped up to its Enter: a line over the
    // limit is refused whole, and its tail never runs as a command of its own.
    outcome drop_rest(const char* keys, std::size_t n);

    // cursor_ never exceeds len_, len_ never exceeds line_max, and the bytes after len_ are zero
    // between keys. The edit methods count on this and write no terminator after an insert.
    std::size_t len_ = 0;
    std::size_t cursor_ = 0;
    bool dropping_ = false;
    // Keys read after an Enter, or the text rebuilt after an empty read; it can hold a
    // whole line, so it grows as needed.
    std::string pending_;
};

void line_editor::clear_line() {
    // Clearing len_ bytes is enough, since what lies after them is zero already.
    std::memset(line(), 0, len_);
    len_ = 0;
    cursor_ = 0;
}

void line_editor::insert(char c) {
    if (len_ >= line_max) return;  // reads are checked first; this guards rebuilt text
    char* l = line();
    std::size_t tail = len_ - cursor_;
    std::memmove(l + cursor_ + 1, l + cursor_, tail);
    l[cursor_] = c;
    ++len_;
    ++cursor_;
    // Prints the new character and the shifted tail, then steps back over the tail. Typing 'b'
    // between 'a' and 'c' sends "bc" and one BS, which leaves the cursor before 'c'.
    std::string echo(l + cursor_ - 1, tail + 1);
    echo.append(tail, BS);
    put(DEMO_STDOUT, echo);
}

void line_editor::backspace() {
    if (cursor_ == 0) return;
    char* l = line();
    std::size_t tail = len_ - cursor_;
    // Steps back, prints the tail one column to the left, blanks the last column and returns.
    // Deleting 'b' from "abc" sends BS, "c", a space and two BS.
    std::string echo(1, BS);
    echo.append(l + cursor_, tail);
    echo.push_back(' ');
    echo.append(tail + 1, BS);
    put(DEMO_STDOUT, echo);
    std::memmove(l + cursor_ - 1, l + cursor_, tail);
    --len_;
    --cursor_;
    l[len_] = 0;
}

void line_editor::tab() {
    if (cursor_ == 0) return;
    char* l = line();
    // Room is counted from the end of the text, not from the cursor: a line of 10 characters
    // leaves 40,946 bytes.
    unsigned space = edit_room - static_cast<unsigned>(len_);
    unsigned pos = demo_exec::instance().complete(l, l + cursor_, space);
    if (pos > line_max) pos = static_cast<unsigned>(line_max);
    // The line now ends at the cursor; completion may also have written past the old end.
    std::size_t end = std::max(len_, ::strnlen(l, line_max + 1));
    if (end > pos) std::memset(l + pos, 0, end - pos);
    cursor_ = len_ = pos;
    // The whole line is drawn again from the prompt, because completion may have printed hints of
    // its own in between.
    std::string redraw("\r");
    redraw.append(prompt_line, prompt_size + cursor_);
    put(DEMO_STDOUT, redraw);
}

void line_editor::history_key(int step) {
    char* l = line();
    std::size_t old_len = len_;
    // history copies no terminator, so without this a shorter entry would keep the end of the old
    // line behind it.
    std::memset(l, 0, len_);
    unsigned h = demo_exec::instance().history(step, l, static_cast<unsigned>(line_max));
    std::string redraw(cursor_, BS);
    redraw.append(l, h);
    // Blanks what is left of a longer old line and steps back: going from 5 characters to 3 sends
    // two spaces and two BS.
    if (old_len > h) {
        redraw.append(old_len - h, ' ');
        redraw.append(old_len - h, BS);
    }
    put(DEMO_STDOUT, redraw);
    len_ = cursor_ = h;
}

// An arrow key arrives as one read of exactly ESC '[' letter; what the ESC means depends on
// the size of the whole read and on its second and third bytes.
void line_editor::escape(const char* keys, std::size_t n) {
    if (n == 1) {
        demo_exec::instance().escape();
    } else if (n == 3) {
        if (keys[1] != '[') return;
        switch (keys[2]) {
        case 'A': history_key(-1); break;
        case 'B': history_key(+1); break;
        case 'C':
            if (cursor_ < len_) {
                // Moves right by printing the character under the cursor again.
                put(DEMO_STDOUT, line() + cursor_, 1);
                ++cursor_;
            }
            break;
        case 'D':
            if (cursor_ > 0) {
                put(DEMO_STDOUT, &BS, 1);
                --cursor_;
            }
            break;
        default: break;
        }
    } else if (n >= 6) {
        demo_printf("too long control key! (%d)\n", static_cast<int>(n));
    }
}

void line_editor::other_key(const char* keys, std::size_t n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s, key %d bytes: ", "demo_getline", static_cast<int>(n));
    std::string msg(text);
    for (std::size_t i = 0; i < n; ++i) {
        // The cast keeps bytes from 0x80 up at two digits; a negative char would print as
        // 0xffffffc3 instead of 0xc3.
        std::snprintf(text, sizeof text, "0x%02x ", static_cast<unsigned char>(keys[i]));
        msg += text;
    }
    msg += "\n";
    put(DEMO_STDERR, msg);
}

outcome line_editor::drop_rest(const char* keys, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (keys[i] == 10 || keys[i] == 13) {
            dropping_ = false;
            put(DEMO_STDOUT, "\n", 1);
            demo_printf("line longer than %u characters refused\n", static_cast<unsigned>(line_max));
            pending_.assign(keys + i + 1, n - i - 1);
            return outcome::next_cycle;
        }
        if (keys[i] == 4) {
            put(DEMO_STDOUT, "\n", 1);
            return outcome::quit;
        }
    }
    // No Enter yet, so dropping_ stays set and the next read comes here again.
    return outcome::go_on;
}

outcome line_editor::handle(const char* keys, std::size_t n) {
    if (dropping_) return drop_rest(keys, n);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(keys[i]);
        if (c >= 0x20 && c <= 0x7E) {
            insert(static_cast<char>(c));
        } else if (c == 10 || c == 13) {
            put(DEMO_STDOUT, "\n", 1);
            // Keys after the Enter wait until the command has run.
            std::string rest(keys + i + 1, n - i - 1);
            if (len_ > 0) {
                // The text is copied because clear_line wipes the buffer, which is thus empty
                // while the command runs. For "ab\ncd\n" this runs "ab" and leaves "cd\n" for the
                // next cycle.
                std::string text(line(), len_);
                clear_line();
                demo_exec::instance().commit(text.data(), static_cast<unsigned>(text.size()));
            }
            pending_ = std::move(rest);
            return outcome::next_cycle;
        } else if (c == 8 || c == 127) {
            backspace();
        } else if (c == 9) {
            tab();
        } else if (c == 4) {
            put(DEMO_STDOUT, "\n", 1);
            return outcome::quit;
        } else if (c == 27) {
            // escape gets the whole read, and the keys after the ESC are not looked at again;
            // otherwise the "[A" of an arrow key would be inserted as text.
            escape(keys, n);
            return outcome::go_on;
        } else {
            other_key(keys, n);
            return outcome::go_on;
        }
    }
    return outcome::go_on;
}

void line_editor::run() {
    char keys[key_buffer_size];
    int empty_reads = 0;
    for (;;) {
        std::fputs("QZ> ", stdout);
        std::fflush(stdout);
        if (!pending_.empty()) {
            std::string keys_now;
            // pending_ is emptied first because handle may fill it again with keys after the next
            // Enter.
            keys_now.swap(pending_);
            outcome o = handle(keys_now.data(), keys_now.size());
            if (o == outcome::quit) return;
            if (o == outcome::next_cycle) continue;
        }
        bool next = false;
        while (!next) {
            ssize_t n = ::read(DEMO_STDIN, keys, sizeof keys);
            // A signal such as Ctrl-C cut the read short: the line is thrown away, or the dropping
            // of a long one ends, and a new prompt follows.
            if (n < 0 && errno == EINTR) {
                put(DEMO_STDOUT, "^C\n", 3);
                clear_line();
                dropping_ = false;
                next = true;
            } else if (n < 0) {
                std::perror("read error\n");
                std::exit(-1);
            } else if (n == 0) {
                put(DEMO_STDERR, "impossable!!!\n", 14);
                // A terminal that keeps answering nothing has gone: leave as on Ctrl-D.
                if (++empty_reads >= 2) {
                    put(DEMO_STDOUT, "\n", 1);
                    return;
                }
                // After the first empty read the text up to the cursor is fed back as keys, so
                // handle types it again behind the new prompt.
                pending_.assign(line(), cursor_);
                clear_line();
                next = true;
            } else {
                empty_reads = 0;
                std::size_t got = static_cast<std::size_t>(n);
                // All bytes of the read count, control keys too. With 40,900 characters in the
                // line and 100 read, the sum 41,000 is over 40,955, and the message shows 41,004
                // because it adds the prompt.
                if (!dropping_ && len_ + got > line_max) {
                    char msg[64];
                    int m = std::snprintf(msg, sizeof msg, "line buf overflow %d\n",
                                          static_cast<int>(prompt_size + len_ + got));
                    put(DEMO_STDERR, msg, static_cast<std::size_t>(m));
                    clear_line();
                    // The read may already hold the line's Enter.
                    dropping_ = true;
                    outcome o = drop_rest(keys, got);
                    if (o == outcome::quit) return;
                    // A new prompt comes even if the Enter was not in this read; dropping_ then
                    // carries over to the following reads.
                    next = true;
                    continue;
                }
                outcome o = handle(keys, got);
                if (o == outcome::quit) return;
                next = o == outcome::next_cycle;
            }
        }
    }
}

}  // namespace

// Returns on Ctrl-D or on a second empty read in a row; a failed read other than an interrupted
// one ends the process instead.
void demo_getline() {
    line_editor editor;
    editor.run();
}

}  // namespace demo_symbols
