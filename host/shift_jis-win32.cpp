// Shift-JIS characters through Windows' own code page 932, whatever the
// system's ANSI code page is.
#include <windows.h>

#include "shift_jis.h"

namespace {
constexpr UINT kShiftJis = 932;
}  // namespace

void open_shift_jis(ShiftJisConverter* converter) {
  converter->to_shift_jis = nullptr;
  converter->from_shift_jis = nullptr;
}

void close_shift_jis(ShiftJisConverter*) {}

size_t encode_shift_jis(ShiftJisConverter*, uint32_t code_point, char out[2]) {
  const wchar_t wide = static_cast<wchar_t>(code_point);
  // No best fit: a character the code page lacks is reported, never
  // replaced by a look-alike Windows chooses.
  BOOL lossy = FALSE;
  int length =
      WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, &wide, 1, out, 2, nullptr, &lossy);
  return length > 0 && !lossy ? static_cast<size_t>(length) : 0;
}

uint32_t decode_shift_jis(ShiftJisConverter*, const char* bytes, size_t length) {
  wchar_t wide[2];
  int count = MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length),
                                  wide, 2);
  return count == 1 ? wide[0] : 0;
}
