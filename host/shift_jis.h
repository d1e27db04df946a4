// Single characters between Unicode and Shift-JIS as Windows' code page 932
// defines it, through the platform's own converter: iconv natively,
// WideCharToMultiByte and MultiByteToWideChar on Windows. One implementation
// per platform (shift_jis-posix.cpp, shift_jis-win32.cpp); what the two
// converters do differently is settled by the caller. Internal to the library.
#ifndef TOPTEN_HOST_SHIFT_JIS_H_
#define TOPTEN_HOST_SHIFT_JIS_H_

#include <stddef.h>
#include <stdint.h>

// The converter's state for one call (iconv's descriptors natively; nothing
// on Windows).
struct ShiftJisConverter {
  void* to_shift_jis;
  void* from_shift_jis;
};

// Opens the converter. Where the platform has no code page 932 (iconv
// without its module), every conversion through it finds nothing.
void open_shift_jis(ShiftJisConverter* converter);
void close_shift_jis(ShiftJisConverter* converter);

// The Shift-JIS bytes (1 or 2) of `code_point`, a character of the Basic
// Multilingual Plane, into `out`; 0 when the converter has none, or gives it
// only by approximation.
size_t encode_shift_jis(ShiftJisConverter* converter, uint32_t code_point, char out[2]);

// The code point of the Shift-JIS character in `bytes` (`length` is 1 or 2);
// 0 when the converter knows none.
uint32_t decode_shift_jis(ShiftJisConverter* converter, const char* bytes, size_t length);

#endif  // TOPTEN_HOST_SHIFT_JIS_H_
