// Database addresses come from the command line and the settings file: parsing any text must
// not crash, gives an address or one sentence why not, and an address never holds a port
// outside 0..65535.
#include "store/database_address.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto address = fw::parseDatabaseAddress(text, error);
    if (!address && error.empty()) std::abort();
    if (address && (address->port < 0 || address->port > 65535)) std::abort();
    return 0;
}
