/*
 * Starts libsodium on the first call only; every call throws if that start failed.
 */
#include "sodium_start.h"

#include <sodium.h>

#include <stdexcept>

namespace fw::evidence {

void startSodium() {
    static const bool started = sodium_init() >= 0;
    if (!started) throw std::runtime_error("libsodium could not be started");
}

} // namespace fw::evidence
