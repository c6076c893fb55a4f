// DecodeText on any text gives what the literal ascending sweep gives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decode_sweep.h"
#include "fuzz_check.h"
#include "tbl/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK_BYTES(strforge::DecodeText(text), strforge::DecodeSweepLiteral(text));
  return 0;
}
