#include "platform/DataProtection.h"

#include <wincrypt.h>
#include <windows.h>

#include <cstring>

#include "platform/Errors.h"

namespace tx {

namespace {

uint32_t ProtectionError() {
  DWORD e = ::GetLastError();
  return e ? uint32_t(e) : err::InvalidData;
}

void Take(DATA_BLOB& blob, std::vector<uint8_t>& out) {
  out.assign(blob.pbData, blob.pbData + blob.cbData);
  ::SecureZeroMemory(blob.pbData, blob.cbData);
  ::LocalFree(blob.pbData);
}

}  // namespace

// The system's data protection in machine scope: any user of this computer can open the block,
// no other computer can.
uint32_t ProtectData(std::span<const uint8_t> data, std::span<const uint8_t> entropy, std::vector<uint8_t>& out) {
  out.clear();
  // An empty password still needs a buffer: the system refuses a null one.
  static BYTE none = 0;
  DATA_BLOB in{DWORD(data.size()), data.empty() ? &none : const_cast<BYTE*>(data.data())};
  DATA_BLOB extra{DWORD(entropy.size()), const_cast<BYTE*>(entropy.data())};
  DATA_BLOB result{};
  if (!::CryptProtectData(&in, L"PWD", entropy.empty() ? nullptr : &extra, nullptr, nullptr,
                          CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &result))
    return ProtectionError();
  Take(result, out);
  return 0;
}

uint32_t UnprotectData(std::span<const uint8_t> block, std::span<const uint8_t> entropy, std::vector<uint8_t>& out) {
  out.clear();
  if (block.empty()) return err::InvalidData;
  DATA_BLOB in{DWORD(block.size()), const_cast<BYTE*>(block.data())};
  DATA_BLOB extra{DWORD(entropy.size()), const_cast<BYTE*>(entropy.data())};
  DATA_BLOB result{};
  if (!::CryptUnprotectData(&in, nullptr, entropy.empty() ? nullptr : &extra, nullptr, nullptr,
                            CRYPTPROTECT_UI_FORBIDDEN, &result))
    return ProtectionError();
  Take(result, out);
  return 0;
}

}  // namespace tx
