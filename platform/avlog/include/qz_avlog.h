// FFmpeg's own log lines go to the model's messages instead of standard error.
#pragma once

namespace qzav {

// Installs the log callback once per process; every call after the first does nothing, so
// each user calls it where it opens a codec or a scaler. A line is printed on standard output,
// with its module's name before it, only when that module's debug level shows it: FFmpeg's
// fatal errors from ERR on; its errors and warnings, which are about the bytes it was given
// and which the model already counts as decode errors, from WARN on; its information from
// INFO on. At the default level (ERR) a bad stream prints nothing.
void route_log();

}  // namespace qzav
