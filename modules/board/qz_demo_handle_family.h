// The handle-table command family of the board modules' consoles: per slot an opened, a got
// and a duplicated handle with their counters, the choice of a handle by type, the handle
// dump, the one-call judgement, get and duplicate into an empty slot, and close with
// counters. A module describes its tables once and its commands call these.
#pragma once

#include <functional>

#include "board/qz_demo_gpio_script.h"

namespace qz_demo_family {

// What an invalid chosen handle gives at close: the warning block (GPIO, IIC) or the error
// block with the bare tag (the others).
enum class InvalidClose { Warning, Error };

struct CloseRule {
    bool count_open;  // type 0 is counted like 1 and 2 (else it closes at once)
    InvalidClose invalid;
};

struct Tables {
    const char* tag;  // the bare tag of the error blocks and verdict lines
    QZ_U8* level;     // the module's demo message level
    QZ_U32 slots;
    QZ_HANDLE* open;
    QZ_HANDLE* get;
    QZ_HANDLE* dup;
    QZ_U32* open_cnt;  // null where the module keeps no open counter
    QZ_U32* get_cnt;
    QZ_U32* dup_cnt;

    // VariableInit: every slot invalid, every counter 0.
    void reset() const;

    // A slot index from `slots` up gives the bare-tag error block and false, before any
    // table is touched.
    bool slot_ok(QZ_U32 index, const char* fn, int line) const;

    // The slot of a type (0 opened, 1 got, 2 duplicated); null for any other type.
    QZ_HANDLE* slot(QZ_U32 index, QZ_U32 type) const;
    QZ_U32* counter(QZ_U32 index, QZ_U32 type) const;

    // The handle of a type, dumped at level 5. Another type gives the invalid handle and the
    // fail verdict, and the command goes on with it.
    QZ_HANDLE chosen(QZ_U32 index, QZ_U32 type, const char* fn, int line) const;

    // One API call: 0 (and 5 when `five_ok`) gives the pass block and 1, anything else the
    // error block with `call` and 0.
    QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r, bool five_ok = true) const;

    // Get or duplicate: while `slot` is empty `call` fills it (0, and 5 when `five_ok`, is
    // success; a failure shows `call_text`, or the bare tag when it is null). Every successful
    // command, also one without a call, counts.
    QZ_U32 take(const char* fn, int line, QZ_HANDLE* slot, QZ_U32* counter,
                const std::function<QZ_RESULT(QZ_HANDLE*)>& call, const char* call_text = nullptr,
                bool five_ok = false) const;

    // Open into the opened slot: a slot that holds a handle passes without a call; the open
    // itself counts only 0; on failure, without `fallback` the error block "Open Handle Fail",
    // with it `get` fills the slot (0 or 5), its failure showing `get_text`. A success adds 1
    // to the open counter where there is one; `on_success` prints before the pass block.
    QZ_U32 open_into(const char* fn, int line, QZ_U32 index, QZ_U8 fallback,
                     const std::function<QZ_RESULT(QZ_HANDLE*)>& open_call,
                     const std::function<QZ_RESULT(QZ_HANDLE*)>& get_call, const char* get_text,
                     const std::function<void()>& on_success = {}) const;

    // Close with counters. A counted type closes only when its counter drops from 1 to 0,
    // else it passes without a call; a counter already at 0 means the console never took the
    // handle, and the close is refused (the warning block) instead of wrapping the counter.
    // A zero close result empties the slot; a non-zero one shows `fail_text` (the bare tag
    // when null) and gives 0.
    QZ_U32 close(const char* fn, int line, QZ_U32 index, QZ_U32 type, CloseRule rule,
                 const std::function<QZ_RESULT(QZ_HANDLE)>& close_call, const char* fail_text = nullptr) const;
};

}  // namespace qz_demo_family
