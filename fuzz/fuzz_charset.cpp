// Fuzzes the decoding of text bytes in the legacy encodings a server may declare. The first byte
// picks the encoding, the rest are the bytes; the whole input is also tried as an encoding label.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "text/charset.hpp"
#include "text/text.hpp"

using namespace tasks_core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<Encoding> labelled = encoding_for_label(text)) {
    FUZZ_CHECK(encoding_for_label(encoding_name(*labelled)).has_value(), "an encoding's own name is a label");
  }
  if (size == 0) return 0;

  constexpr int kEncodings = static_cast<int>(Encoding::XUserDefined) + 1;
  const auto encoding = static_cast<Encoding>(data[0] % kEncodings);
  const std::string_view bytes = text.substr(1);
  const std::string decoded = decode_bytes(bytes, encoding);
  FUZZ_CHECK(is_valid_utf8(decoded), "decoding gives UTF-8");
  const std::string with_bom = decode_with_bom(bytes, encoding);
  FUZZ_CHECK(is_valid_utf8(with_bom), "decoding after a byte order mark gives UTF-8");
  if (encoding == Encoding::Utf8) {
    FUZZ_CHECK(decoded == lossy_utf8(bytes), "UTF-8 decodes like the lossy reader");
  }
  return 0;
}
