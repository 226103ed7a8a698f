// The coprocessor's end of the mailbox (the media-codec model). This side's end is the
// ZDrv_VMBX_* calls of kestra.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kestra.h"

namespace kestra::vmbx {

// The coprocessor listens (its queue holds `queue_size` messages) or stops listening; while
// it does not, this side's sends fail with ZDRV_VMBX_ERR_NOT_REGISTERED.
void remote_open(uint32_t queue_size);
void remote_close();
// Into this side's queue of the message's class: fails while that class is unregistered
// (ZDRV_VMBX_ERR_NOT_REGISTERED) or its queue is full (ZDRV_VMBX_ERR_FULL).
int remote_send(const ZDrv_VMBX_Msg_t& msg);
// The oldest message this side sent; false when none came within `wait_ms` or `stop` was set.
bool remote_recv(ZDrv_VMBX_Msg_t* out, uint32_t wait_ms, const std::atomic<bool>& stop);
// Wakes a remote_recv in progress (after setting its stop flag).
void remote_wake();
// "class 22, index 160, 2: 01 01" for trace lines.
std::string describe(const ZDrv_VMBX_Msg_t& msg);

}  // namespace kestra::vmbx
