// Init, DeInit and SetDebug as most modules have them: a nesting life cycle, the init
// record's size check, the record kept for DUMP_INFO, and one trace line per call.
// A module's model holds one BasicModule (never destroyed: threads may outlive main).
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qzsim/qzsim.h"

namespace qzmodel {

class BasicModule {
public:
    // record_size: the init record's size; sized: whether its first 16-bit field holds it
    // (a record without one is taken as it is).
    BasicModule(qzsim::Module m, uint16_t record_size, bool sized = true)
        : lc_(m), record_size_(record_size), sized_(sized) {}

    // What an Init answers while the module is already up (QZ_OK unless the module says
    // otherwise); the Init still counts.
    void answer_repeat_init_with(QZ_RESULT r) { repeat_result_ = r; }
    // A further check of a record that passed the size check (a null or zero-size record
    // is never checked).
    void check_record_with(std::function<bool(const void*)> check) { check_ = std::move(check); }
    // Unsized records are traced as their bytes in hex rather than their size.
    void trace_record_bytes() { trace_bytes_ = true; }
    // A repeated Init's record replaces the kept one (the module takes the newer record).
    void keep_newest_record() { keep_newest_ = true; }

    qzsim::Module module() const { return lc_.module(); }
    qzsim::Lifecycle& lifecycle() { return lc_; }
    bool inited() const { return lc_.inited(); }

    // `setup` runs on the first Init only; a failing setup leaves the module down.
    QZ_RESULT init(const char* function, const void* record,
                   const std::function<QZ_RESULT()>& setup = {}) {
        QZ_RESULT r;
        if (!record_ok(record)) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            bool first = !lc_.inited();
            r = lc_.init(setup);
            if (r == QZ_OK && (first || keep_newest_)) keep_record(record);
            if (r == QZ_OK && !first) r = repeat_result_;
        }
        qzsim::trace(module(), function, describe(record), r);
        return r;
    }

    QZ_RESULT deinit(const char* function, const std::function<void()>& teardown = {}) {
        QZ_RESULT r = lc_.deinit(teardown);
        qzsim::trace(module(), function, "", r);
        return r;
    }

    // `dump` adds the module's own lines after the common ones.
    QZ_RESULT set_debug(const char* function, uint32_t cmd, uint32_t value,
                        const std::function<void(bool all)>& dump = {}) {
        QZ_RESULT r = qzsim::set_debug(lc_, static_cast<int>(cmd), value, [&](bool all) {
            print_common(all);
            if (dump) dump(all);
        });
        qzsim::trace(module(), function, qzsim::fmt("%u, %u", cmd, value), r);
        return r;
    }

    // The init record that brought the module up, as hex bytes ("" when none was given).
    std::string record_hex() const {
        std::lock_guard<std::mutex> g(mu_);
        std::string s;
        for (size_t i = 0; i < record_.size(); ++i)
            s += qzsim::fmt(i ? " %02x" : "%02x", record_[i]);
        return s;
    }

    // One "[<MOD>] ..." line, as DUMP_INFO prints them.
    template <class... A>
    void print_line(const char* format, A... args) const {
        std::printf("[%s] ", qzsim::module_name(module()));
        if constexpr (sizeof...(A) == 0) {
            std::fputs(format, stdout);
        } else {
            std::printf(format, args...);
        }
        std::fputc('\n', stdout);
    }

private:
    bool record_ok(const void* record) const {
        if (!sized_) return true;
        if (!qzsim::init_record_ok(record, record_size_)) return false;
        if (!record || !check_) return true;
        uint16_t size;
        std::memcpy(&size, record, sizeof size);
        return size == 0 || check_(record);
    }

    void keep_record(const void* record) {
        std::lock_guard<std::mutex> g(mu_);
        record_.clear();
        if (record) {
            auto p = static_cast<const uint8_t*>(record);
            record_.assign(p, p + record_size_);
        }
    }

    std::string describe(const void* record) const {
        if (!record) return "NULL";
        if (!sized_) {
            if (record_size_ > 4 && !trace_bytes_) return qzsim::fmt("%u bytes", record_size_);
            std::string s;
            for (uint16_t i = 0; i < record_size_; ++i)
                s += qzsim::fmt("%02x", static_cast<const uint8_t*>(record)[i]);
            return s;
        }
        uint16_t size;
        std::memcpy(&size, record, sizeof size);
        return qzsim::fmt("size=%u", size);
    }

    void print_common(bool all) const {
        print_line("init count %d, debug level %u", lc_.count(), qzsim::debug_level_get(module()));
        if (record_size_ > 32 && !all) return;  // long records only in the full dump
        std::string hex = record_hex();
        print_line("init record: %s", hex.empty() ? "none" : hex.c_str());
    }

    qzsim::Lifecycle lc_;
    uint16_t record_size_;
    bool sized_;
    QZ_RESULT repeat_result_ = QZ_OK;
    bool trace_bytes_ = false;
    bool keep_newest_ = false;
    std::function<bool(const void*)> check_;
    mutable std::mutex mu_;
    std::vector<uint8_t> record_;
};

}  // namespace qzmodel
