#pragma once
// SHA-256 from libcrypto, which the program loads already for libcurl's
// TLS: it uses the processor's SHA instructions where there are any.
#include <memory>

#include "platform/signature.h"

namespace brek::gtk {

// Nothing when libcrypto cannot start a SHA-256.
std::unique_ptr<plat::Sha256> NewLibcryptoSha256();

}  // namespace brek::gtk
