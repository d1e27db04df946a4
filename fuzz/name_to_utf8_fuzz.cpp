// Arbitrary bytes as a stored name, through topten_name_to_utf8: the text
// shown is valid UTF-8, needs no more than the room the header promises,
// and fits a buffer of exactly its size; one byte less is refused with the
// buffer left alone. Buffers are allocated to exactly their size so the
// sanitizers catch any byte written past them. Aborts on any broken rule.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "topten_host.h"

namespace {

void require(bool holds) {
  if (!holds) abort();
}

const char kSentinel = '\xA5';

// Whether `text` is UTF-8 as the standard defines it: no overlong form, no
// surrogate, nothing beyond U+10FFFF, no sequence cut short.
bool is_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    uint32_t value = lead;
    uint32_t least = 0;
    if (lead >= 0x80) {
      if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
      } else {
        return false;
      }
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = value << 6 | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// One call into a buffer of exactly `size` bytes: the text shown with
// TOPTEN_OK, and the buffer untouched otherwise.
topten_status show(const char* stored, size_t size, std::string* shown) {
  std::unique_ptr<char[]> out(new char[size == 0 ? 1 : size]);
  memset(out.get(), kSentinel, size);
  const topten_status status = topten_name_to_utf8(stored, out.get(), size);
  if (status != TOPTEN_OK) {
    require(status == TOPTEN_ERROR_ARGUMENT);
    for (size_t i = 0; i < size; ++i) require(out[i] == kSentinel);
    return status;
  }
  const char* end = static_cast<const char*>(memchr(out.get(), '\0', size));
  require(end != nullptr);
  shown->assign(out.get(), static_cast<size_t>(end - out.get()));
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stored(reinterpret_cast<const char*>(data), size);
  stored = stored.c_str();  // a stored name ends at its first NUL

  // Three bytes per byte, and one, always suffice.
  std::string shown;
  require(show(stored.c_str(), 3 * stored.size() + 1, &shown) == TOPTEN_OK);
  require(is_utf8(shown));
  require(stored.empty() == shown.empty());
  // ASCII shows as itself.
  bool ascii = true;
  for (char byte : stored) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
  if (ascii) require(shown == stored);

  std::string exact;
  require(show(stored.c_str(), shown.size() + 1, &exact) == TOPTEN_OK);
  require(exact == shown);
  std::string none;
  require(show(stored.c_str(), shown.size(), &none) == TOPTEN_ERROR_ARGUMENT);
  if (shown.size() > 0) {
    require(show(stored.c_str(), 0, &none) == TOPTEN_ERROR_ARGUMENT);
  }
  return 0;
}
