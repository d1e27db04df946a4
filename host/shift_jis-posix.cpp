// Shift-JIS characters through iconv, as glibc's "CP932" converts them:
// Microsoft's code page 932, where 0x5C and 0x7E are the backslash and the
// tilde (glibc's "SHIFT_JIS" makes them the yen sign and the overline).
#include <errno.h>
#include <iconv.h>

#include "shift_jis.h"

namespace {

const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

iconv_t descriptor(void* handle) { return handle ? static_cast<iconv_t>(handle) : kClosed; }

// Converts `in` whole into at most `out_size` bytes; the number of bytes
// made, or 0 when iconv fails or converts only by approximation.
size_t convert(void* handle, const char* in, size_t in_size, char* out, size_t out_size) {
  iconv_t cd = descriptor(handle);
  if (cd == kClosed) return 0;
  char* in_next = const_cast<char*>(in);
  char* out_next = out;
  size_t out_left = out_size;
  size_t approximated = iconv(cd, &in_next, &in_size, &out_next, &out_left);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  if (approximated != 0 || in_size != 0) return 0;
  return out_size - out_left;
}

void* open_descriptor(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  return cd == kClosed ? nullptr : static_cast<void*>(cd);
}

}  // namespace

void open_shift_jis(ShiftJisConverter* converter) {
  // UTF-32LE carries no byte-order mark, so one character is four bytes.
  converter->to_shift_jis = open_descriptor("CP932", "UTF-32LE");
  converter->from_shift_jis = open_descriptor("UTF-32LE", "CP932");
}

void close_shift_jis(ShiftJisConverter* converter) {
  if (converter->to_shift_jis) iconv_close(descriptor(converter->to_shift_jis));
  if (converter->from_shift_jis) iconv_close(descriptor(converter->from_shift_jis));
  converter->to_shift_jis = nullptr;
  converter->from_shift_jis = nullptr;
}

size_t encode_shift_jis(ShiftJisConverter* converter, uint32_t code_point, char out[2]) {
  const char utf32[4] = {static_cast<char>(code_point & 0xFF),
                         static_cast<char>((code_point >> 8) & 0xFF),
                         static_cast<char>((code_point >> 16) & 0xFF), 0};
  return convert(converter->to_shift_jis, utf32, sizeof utf32, out, 2);
}

uint32_t decode_shift_jis(ShiftJisConverter* converter, const char* bytes, size_t length) {
  unsigned char utf32[4];
  if (convert(converter->from_shift_jis, bytes, length, reinterpret_cast<char*>(utf32),
              sizeof utf32) != sizeof utf32) {
    return 0;
  }
  return utf32[0] | uint32_t{utf32[1]} << 8 | uint32_t{utf32[2]} << 16 | uint32_t{utf32[3]} << 24;
}
