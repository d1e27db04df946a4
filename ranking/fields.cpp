// Field rules shared by the merge and the formatting: score values and cuts
// that respect two-byte Shift-JIS characters.
#include <string.h>

#include "ranking.h"

namespace {

// A Shift-JIS lead byte: it and the byte after it form one character.
bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// White space as the C locale's decimal conversion skips it.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The full-width hyphen of Shift-JIS, which a ranking line's reading takes
// as part of the name.
const char kFullWidthHyphen[2] = {'\x81', '\x7C'};

}  // namespace

int32_t score_value(const char* score_text) {
  const char* p = score_text;
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Accumulate the magnitude with a ceiling just past the int32 range, so
  // any number of digits saturates instead of overflowing.
  const int64_t ceiling = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > ceiling) magnitude = ceiling;
  }
  if (negative) return static_cast<int32_t>(-magnitude);  // -2^31 fits
  return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

size_t fitting_prefix(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t kept = 0;
  while (kept < limit) {
    size_t width = is_lead_byte(static_cast<unsigned char>(text[kept])) ? 2 : 1;
    if (kept + width > limit) break;
    kept += width;
  }
  return kept;
}

void copy_field(char* field, size_t field_size, const char* src) {
  size_t limit = field_size - 1;
  // strnlen looks at most one byte past the limit, so a huge source costs
  // nothing beyond what is kept.
  size_t length = strnlen(src, field_size);
  size_t kept = fitting_prefix(src, length, limit);
  memcpy(field, src, kept);
  field[kept] = '\0';
}

void copy_submitted_name(char* field, size_t field_size, const char* name) {
  // Widened into the field itself, at most one byte past what it keeps, so
  // that the cut below sees the widened text as far as it needs to: a
  // full-width hyphen that would not fit whole is dropped whole.
  size_t length = 0;
  for (const char* p = name; *p != '\0' && length < field_size; ++p) {
    if (*p == '-') {
      field[length++] = kFullWidthHyphen[0];
      if (length < field_size) field[length++] = kFullWidthHyphen[1];
    } else {
      field[length++] = *p;
    }
  }
  length = fitting_prefix(field, length, field_size - 1);
  field[length] = '\0';
}

size_t put_decimal(uint64_t value, char* out) {
  char digits[20];  // UINT64_MAX has 20 digits
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}
