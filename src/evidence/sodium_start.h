#pragma once
// libsodium is started once before its first use (sodium_init is safe to call again).

namespace fw::evidence {

void startSodium();

} // namespace fw::evidence
