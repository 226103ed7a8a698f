// Output pump: everything the process prints on standard output and standard
// error goes through one pipe; a detached thread copies it block by block to
// the terminal (or a log) and can hand the blocks to a WaitForMsg scanner.
// demo_printf writes straight to the terminal, beside the pump.
#ifndef DEMO_COPYWRITER_H
#define DEMO_COPYWRITER_H

#include <pthread.h>
#include <semaphore.h>

#include <cstdint>

namespace demo_symbols {

// Descriptors of the raw-terminal console: copies of the terminal's input,
// output and error made at start-up.
constexpr int DEMO_STDIN = 3;
constexpr int DEMO_STDOUT = 4;
constexpr int DEMO_STDERR = 5;

class copywriter {
public:
    static constexpr int slot_bytes = 8192;

    // Bits of prefix, written before each block in this order: 8, 4, 1, 2.
    static constexpr uint32_t prefix_date = 8;  // "[yyyy:mm:dd] " (UTC)
    static constexpr uint32_t prefix_time = 4;  // "[hh:mm:ss] " (UTC)
    static constexpr uint32_t prefix_pid = 1;   // "[pid] "
    static constexpr uint32_t prefix_tid = 2;   // "[pump tid] "

    struct slot {
        char data[slot_bytes];
        int len;
    };

    int in_fd;
    int out_fd;
    int copying;    // 1 plain copying, 0 a WaitForMsg scan is under way
    int next_slot;  // slot that receives the next block while scanning
    uint32_t prefix;
    slot slots[2];
    // Slots pass between pump and scanner under mode_lock: slot_full[i] says
    // slot i holds a block the scanner has not looked at; waits use slot_cond,
    // which releases the lock, so neither side can hold up the other.
    int slot_full[2];
    unsigned scan_gen;  // counts WaitForMsg scans, so a late block of an ended scan is not handed on
    pthread_cond_t slot_cond;
    pthread_mutex_t mode_lock;

    // The pump of this process (null before the first create).
    static copywriter* obj;

    // Replaces any pump object and starts a detached pump thread copying
    // in_fd to out_fd. Returns 0, or the pthread error when the thread could
    // not be started (the message is already printed then).
    static int create(int in_fd, int out_fd);

    // The pump loop. Returns only when in_fd has reached its end.
    void copywrite();

    // Waits up to secs seconds for text to pass through the pump: 1 seen, 0 not.
    int filtrate(const char* text, int secs);

    // Waits until the pump has copied everything up to the end of its pipe.
    // The caller first closes every write end of the pipe (see
    // demo_pump_finish). Returns false on time-out.
    bool wait_drained(int timeout_ms);

    // Set by the pump thread when it has seen the end of its pipe.
    sem_t drained;

private:
    copywriter(int in, int out);
    copywriter* previous = nullptr;  // the object this one replaced, kept, never freed
    void write_prefix();
};

// Thread entry of the pump: runs the object given (copywriter::obj when null).
void* demo_message_copywriter(void* arg);

// Body of the WaitForMsg command.
int demo_script_wait_for_msg(const char* text, unsigned int secs);

// Formats into 1,024 bytes and writes the result to DEMO_STDOUT with one
// write; returns the full formatted length.
int demo_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Ends the pump's input so nothing still in the pipe is lost: points
// descriptors 1 and 2 at out_fd and err_fd (closing the pipe's write end held
// there), and any other write end of the pipe (a library's copy of a stream)
// at err_fd, then waits up to timeout_ms for the pump to copy the rest. Later
// prints go straight to out_fd/err_fd. Returns false when no pump runs or it
// did not finish in time.
bool demo_pump_finish(int out_fd, int err_fd, int timeout_ms);

} // namespace demo_symbols

#endif // DEMO_COPYWRITER_H
