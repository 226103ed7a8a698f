// The handle-table command family shared by the board modules' consoles.
#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

namespace qz_demo_family {

// The method can be const because the struct holds only pointers to the module's arrays. Handles
// are overwritten without a close call, so close the ones still in use first.
void Tables::reset() const {
    for (QZ_U32 i = 0; i < slots; ++i) {
        open[i] = get[i] = dup[i] = QZ_INVALID_HANDLE;
        if (open_cnt) open_cnt[i] = 0;
        get_cnt[i] = dup_cnt[i] = 0;
    }
}

bool Tables::slot_ok(QZ_U32 index, const char* fn, int line) const {
    // The index is unsigned, so one comparison covers the whole range: with one slot only 0
    // passes, and a negative number converted to QZ_U32 is refused as a huge one.
    if (index < slots) return true;
    blk::err_text(*level, fn, line, tag);
    return false;
}

QZ_HANDLE* Tables::slot(QZ_U32 index, QZ_U32 type) const {
    if (index >= slots) return nullptr;
    switch (type) {
        case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: return &open[index];
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: return &get[index];
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: return &dup[index];
        default: return nullptr;
    }
}

QZ_U32* Tables::counter(QZ_U32 index, QZ_U32 type) const {
    if (index >= slots) return nullptr;
    switch (type) {
        // Null therefore has a second meaning besides a bad index or type: the module keeps no
        // open counter. close() takes it as "not counted".
        case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: return open_cnt ? &open_cnt[index] : nullptr;
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: return &get_cnt[index];
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: return &dup_cnt[index];
        default: return nullptr;
    }
}

QZ_HANDLE Tables::chosen(QZ_U32 index, QZ_U32 type, const char* fn, int line) const {
    QZ_HANDLE* s = slot(index, type);
    QZ_HANDLE h = s ? *s : QZ_INVALID_HANDLE;
    // The verdict line ignores the message level, so a bad type shows even when the blocks are
    // silenced.
    if (!s) blk::verdict(false, tag, line, fn);
    blk::dump_handle(*level, index, type, h);
    return h;
}

QZ_U32 Tables::judge(const char* fn, int line, const char* call, QZ_RESULT r, bool five_ok) const {
    if (r == QZ_OK || (five_ok && r == QZ_ERR_NOT_SUPPORT)) {
        blk::pass(*level, fn, line);
        return 1;
    }
    blk::err_call(*level, fn, line, call, r);
    return 0;
}

QZ_U32 Tables::take(const char* fn, int line, QZ_HANDLE* s, QZ_U32* c,
                    const std::function<QZ_RESULT(QZ_HANDLE*)>& call, const char* call_text, bool five_ok) const {
    // A filled slot is shared instead of filled again: two takes in a row make one call and leave
    // the counter at 2, and close() then needs two commands to release the handle.
    if (*s == QZ_INVALID_HANDLE) {
        QZ_RESULT r = call(s);
        // The call may have written to the slot before failing. It is emptied again, or the next
        // take would see it as filled and count a handle that was never obtained.
        if (r != QZ_OK && !(five_ok && r == QZ_ERR_NOT_SUPPORT)) {
            *s = QZ_INVALID_HANDLE;
            if (call_text)
                blk::err_call(*level, fn, line, call_text, r);
            else
                blk::err_text(*level, fn, line, tag);
            return 0;
        }
    }
    ++*c;
    blk::pass(*level, fn, line);
    return 1;
}

QZ_U32 Tables::open_into(const char* fn, int line, QZ_U32 index, QZ_U8 fallback,
                         const std::function<QZ_RESULT(QZ_HANDLE*)>& open_call,
                         const std::function<QZ_RESULT(QZ_HANDLE*)>& get_call, const char* get_text,
                         const std::function<void()>& on_success) const {
    QZ_HANDLE* s = &open[index];
    if (*s == QZ_INVALID_HANDLE) {
        // Only QZ_OK counts as opened here; QZ_ERR_NOT_SUPPORT also leads to the fallback.
        if (open_call(s) != QZ_OK) {
            *s = QZ_INVALID_HANDLE;
            if (!fallback) {
                blk::err_text(*level, fn, line, "Open Handle Fail\n");
                return 0;
            }
            // The fallback handle lands in the opened slot, so later commands with type 0 use it
            // as if the open had worked.
            QZ_RESULT r = get_call(s);
            if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
                *s = QZ_INVALID_HANDLE;
                blk::err_call(*level, fn, line, get_text, r);
                return 0;
            }
        }
    }
    // This is also reached when the slot was already filled, so the counter holds the number of
    // open commands, not of library opens.
    if (open_cnt) ++open_cnt[index];
    if (on_success) on_success();
    blk::pass(*level, fn, line);
    return 1;
}

QZ_U32 Tables::close(const char* fn, int line, QZ_U32 index, QZ_U32 type, CloseRule rule,
                     const std::function<QZ_RESULT(QZ_HANDLE)>& close_call, const char* fail_text) const {
    // An unknown type comes back as the invalid handle and leaves in the next branch, so the
    // slot() result dereferenced at the end is never null.
    QZ_HANDLE h = chosen(index, type, fn, line);
    if (h == QZ_INVALID_HANDLE) {
        if (rule.invalid == InvalidClose::Warning)
            blk::warn_text(*level, fn, line,
                           "[Warning] Handle is Null, GET_VALID_HANDLE failed,but it may be not necessary!!!\n");
        else
            blk::err_text(*level, fn, line, tag);
        return 0;
    }
    bool counted = type != E_QZ_DEMO_SCRIPT_HANDLE_OPEN || rule.count_open;
    QZ_U32* c = counted ? counter(index, type) : nullptr;
    if (counted && c) {
        if (*c == 0) {
            blk::warn_text(*level, fn, line, "[Warning] Handle counter is 0, nothing to close!!!\n");
            return 0;
        }
        // With a counter of 2 the first close lowers it to 1 and passes without a call; the second
        // reaches 0 and goes on to the real close.
        if (--*c != 0) {
            blk::pass(*level, fn, line);
            return 1;
        }
    }
    if (close_call(h) != QZ_OK) {
        blk::err_text(*level, fn, line, fail_text ? fail_text : tag);
        return 0;
    }
    *slot(index, type) = QZ_INVALID_HANDLE;
    blk::pass(*level, fn, line);
    return 1;
}

}  // namespace qz_demo_family
