// libspectrum's one-time start-up, shared by the snapshot and the tape writers.
#pragma once

#include <libspectrum.h>
#include <mutex>

namespace palomir {

// Starts libspectrum the first time it is asked for; whether it is ready.
inline bool libspectrumReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = libspectrum_init() == LIBSPECTRUM_ERROR_NONE; });
    return ready;
}

}  // namespace palomir
