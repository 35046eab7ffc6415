#pragma once
// SHA-256 from the system's CNG (bcrypt.dll), which uses the processor's
// SHA instructions where there are any.
#include <memory>

#include "platform/signature.h"

namespace brek::win32 {

// Nothing when the system cannot start a SHA-256.
std::unique_ptr<plat::Sha256> NewCngSha256();

}  // namespace brek::win32
