// Names between UTF-8 and the Shift-JIS the ranking stores. The platform's
// converter (shift_jis.h) gives each character's exact form; what it lacks is
// folded here, by this file's own tables, to a look-alike Shift-JIS has or to
// "?", so that every platform makes the same name of the same text.
#include <string.h>

#include "name_tables.h"
#include "shift_jis.h"
#include "topten_host.h"
#include "topten_host_internal.h"

size_t decode_utf8(const unsigned char* text, uint32_t* code_point) {
  const unsigned char lead = text[0];
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  size_t length;
  uint32_t value;
  uint32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;  // also the closing NUL
    value = value << 6 | (text[i] & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kFullWidthHyphen = 0xFF0D;  // 81 7C in code page 932

size_t encode_utf8(uint32_t code_point, char out[4]) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | code_point >> 6);
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | code_point >> 12);
  out[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 3;
}

bool is_lead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }
bool is_trail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// Neither direction takes the surrogates or the private-use area: code page
// 932's user-defined characters (F040 to F9FC) show as nothing anywhere else.
bool is_exchanged(uint32_t code_point) {
  return code_point != 0 && code_point <= 0xFFFF && (code_point < 0xD800 || code_point > 0xF8FF);
}

// The character of the Shift-JIS text at `text` into *code_point, and its
// length in bytes; U+FFFD where the bytes are no character of code page 932.
size_t decode_character(ShiftJisConverter* converter, const char* text, uint32_t* code_point) {
  const unsigned char byte = static_cast<unsigned char>(text[0]);
  *code_point = kReplacement;
  if (byte < 0x80) {
    *code_point = byte;  // ASCII, 0x5C and 0x7E included, as Windows reads them
    return 1;
  }
  size_t length = 1;
  if (is_lead(byte) && byte <= 0xFC) {
    // A lead byte without a second byte stands alone, and the byte after it
    // is read again as a character of its own.
    if (!is_trail(static_cast<unsigned char>(text[1]))) return 1;
    length = 2;
  } else if (byte < 0xA1 || byte > 0xDF) {
    return 1;  // 0x80, 0xA0, 0xFD to 0xFF
  }
  const uint32_t decoded = decode_shift_jis(converter, text, length);
  if (is_exchanged(decoded)) *code_point = decoded;
  return length;
}

// The Shift-JIS form of `code_point` that reads back as the same character;
// 0 bytes when code page 932 has none.
size_t exact_shift_jis(ShiftJisConverter* converter, uint32_t code_point, char out[2]) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (!is_exchanged(code_point)) return 0;
  const size_t length = encode_shift_jis(converter, code_point, out);
  if (length == 0) return 0;
  char text[3] = {out[0], length == 2 ? out[1] : '\0', '\0'};
  uint32_t read_back;
  if (decode_character(converter, text, &read_back) != length || read_back != code_point) return 0;
  return length;
}

// Whether `code_point` is in one of the sorted `ranges`.
template <size_t count>
bool in_ranges(const CodePointRange (&ranges)[count], uint32_t code_point) {
  size_t low = 0;
  size_t high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (ranges[middle].last < code_point) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < count && ranges[low].first <= code_point;
}

// The base letters of a Latin letter with diacritics, or null.
const char* latin_base(uint32_t code_point) {
  size_t low = 0;
  size_t high = sizeof kLatinFolds / sizeof kLatinFolds[0];
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (kLatinFolds[middle].code_point < code_point) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const bool found =
      low < sizeof kLatinFolds / sizeof kLatinFolds[0] && kLatinFolds[low].code_point == code_point;
  return found ? kLatinFolds[low].base : nullptr;
}

// What a name does with a character a table cannot show as it is.
enum class Unseen { kNone, kDropped, kSpace };

Unseen unseen(uint32_t code_point) {
  if (in_ranges(kInvisibleRanges, code_point)) return Unseen::kDropped;
  if (in_ranges(kOtherWhiteSpaceRanges, code_point)) return Unseen::kSpace;
  return Unseen::kNone;
}

// Other characters code page 932 lacks, as the look-alike it has, in UTF-8:
// Latin-1 signs, ligatures and letters Unicode does not decompose, and the Unicode forms JIS-based
// converters give the characters Windows maps elsewhere (the wave dash U+301C is code page 932's
// full-width tilde). In code point order.
struct Fold {
  uint16_t code_point;
  const char* text;
};
constexpr Fold kFolds[] = {
    {0x00A1, "!"},             // inverted exclamation mark
    {0x00A2, "\xEF\xBF\xA0"},  // cent sign: full-width U+FFE0
    {0x00A3, "\xEF\xBF\xA1"},  // pound sign: full-width U+FFE1
    {0x00A5, "\xEF\xBF\xA5"},  // yen sign: full-width U+FFE5
    {0x00A6, "\xEF\xBF\xA4"},  // broken bar: full-width U+FFE4
    {0x00AA, "a"},             // feminine ordinal
    {0x00AB, "\xE2\x89\xAA"},  // left guillemet: U+226A
    {0x00AC, "\xEF\xBF\xA2"},  // not sign: full-width U+FFE2
    {0x00AF, "\xEF\xBF\xA3"},  // macron: full-width U+FFE3
    {0x00B2, "2"},
    {0x00B3, "3"},
    {0x00B5, "\xCE\xBC"},      // micro sign: Greek mu
    {0x00B7, "\xE3\x83\xBB"},  // middle dot: katakana middle dot U+30FB
    {0x00B9, "1"},
    {0x00BA, "o"},             // masculine ordinal
    {0x00BB, "\xE2\x89\xAB"},  // right guillemet: U+226B
    {0x00C6, "AE"},
    {0x00D0, "D"},  // eth
    {0x00DE, "Th"},
    {0x00DF, "ss"},
    {0x00E6, "ae"},
    {0x00F0, "d"},  // eth
    {0x00FE, "th"},
    {0x0138, "k"},  // kra
    {0x0149, "'n"},
    {0x014A, "N"},  // eng
    {0x014B, "n"},
    {0x0152, "OE"},
    {0x0153, "oe"},
    {0x2013, "-"},             // en dash, a hyphen in a name
    {0x2014, "\xE2\x80\x95"},  // em dash: horizontal bar U+2015
    {0x2016, "\xE2\x88\xA5"},  // double vertical line: U+2225
    {0x203E, "\xEF\xBF\xA3"},  // overline: full-width macron U+FFE3
    {0x2212, "\xEF\xBC\x8D"},  // minus sign: full-width hyphen-minus U+FF0D
    {0x301C, "\xEF\xBD\x9E"},  // wave dash: full-width tilde U+FF5E
};

// The UTF-8 text of what stands for `code_point`, a character code page
// 932 lacks, into `text`: characters it has, or "?". Its length in bytes.
size_t fold(uint32_t code_point, char text[4]) {
  const char* folded = "?";
  if (code_point >= 0x0300 && code_point <= 0x036F) {
    folded = "";  // a combining mark, on the letter before it
  } else if (const char* base = latin_base(code_point)) {
    folded = base;
  } else {
    for (const Fold& entry : kFolds) {
      if (entry.code_point == code_point) folded = entry.text;
    }
  }
  const size_t length = strlen(folded);
  memcpy(text, folded, length);
  return length;
}

// Appends the Shift-JIS form of `code_point`, folded where code page 932
// lacks it, to `text` (`*length` bytes of `size`); false, with nothing
// appended, when it and a closing NUL do not fit.
bool append_shift_jis(ShiftJisConverter* converter, uint32_t code_point, char* text, size_t size,
                      size_t* length) {
  char bytes[8];
  size_t count = exact_shift_jis(converter, code_point, bytes);
  if (count == 0) {
    char folded[4];
    const size_t folded_length = fold(code_point, folded);
    for (size_t i = 0; i < folded_length;) {
      uint32_t look_alike = '?';
      i += decode_utf8(reinterpret_cast<const unsigned char*>(folded + i), &look_alike);
      size_t width = exact_shift_jis(converter, look_alike, bytes + count);
      if (width == 0) bytes[count] = '?', width = 1;  // no converter at all
      count += width;
    }
  }
  if (*length + count >= size) return false;
  memcpy(text + *length, bytes, count);
  *length += count;
  return true;
}

// The UTF-8 form of the Shift-JIS text `text` into `out` (unless it is
// null), without a closing NUL; its length in bytes. Every byte of `text`
// gives at most three. The full-width hyphen, which a name's "-" becomes,
// shows as "-": Latin fonts lack U+FF0D, and the name reads back as typed.
size_t utf8_of_shift_jis(ShiftJisConverter* converter, const char* text, char* out) {
  size_t length = 0;
  while (*text) {
    uint32_t code_point;
    text += decode_character(converter, text, &code_point);
    if (code_point == kFullWidthHyphen) code_point = '-';
    char bytes[4];
    const size_t width = encode_utf8(code_point, bytes);
    if (out) memcpy(out + length, bytes, width);
    length += width;
  }
  return length;
}

// The length of the white space a player may type by accident around a
// name at `text` (a space, the ideographic space U+3000, any other white
// space, or a character no table shows), or 0.
size_t utf8_white_space(const char* text) {
  uint32_t code_point;
  const size_t length = decode_utf8(reinterpret_cast<const unsigned char*>(text), &code_point);
  if (length == 0 || code_point == 0) return 0;
  return code_point == ' ' || code_point == 0x3000 || unseen(code_point) != Unseen::kNone ? length
                                                                                          : 0;
}

// The same in Shift-JIS, where U+3000 is 81 40.
size_t shift_jis_white_space(const char* text) {
  if (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') return 1;
  return text[0] == '\x81' && text[1] == '\x40' ? 2 : 0;
}

// Where the text `text` is left once the white space at either end is
// dropped: from *begin, `length` bytes. `step` gives each character's length.
size_t without_outer_white_space(const char* text, size_t (*white_space)(const char*),
                                 size_t (*step)(const char*), const char** begin) {
  while (size_t width = white_space(text)) text += width;
  *begin = text;
  size_t length = 0;
  for (const char* next = text; *next;) {
    const size_t width = white_space(next);
    next += width ? width : step(next);
    if (!width) length = static_cast<size_t>(next - text);
  }
  return length;
}

size_t utf8_step(const char* text) {
  uint32_t code_point;
  return decode_utf8(reinterpret_cast<const unsigned char*>(text), &code_point);
}

// A Shift-JIS character's length, as decode_character reads it.
size_t shift_jis_step(const char* text) {
  const unsigned char byte = static_cast<unsigned char>(text[0]);
  return is_lead(byte) && byte <= 0xFC && is_trail(static_cast<unsigned char>(text[1])) ? 2 : 1;
}

}  // namespace

extern "C" {

// topten_name_from_utf8's work; the call records its outcome.
static topten_status name_from_utf8(const char* utf8, char* out, size_t out_size, int* changed) {
  if (!utf8 || !out || out_size == 0) return TOPTEN_ERROR_ARGUMENT;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
  for (size_t i = 0; text[i];) {
    uint32_t code_point;
    const size_t length = decode_utf8(text + i, &code_point);
    if (length == 0) return TOPTEN_ERROR_NAME;
    i += length;
  }
  // White space typed before or after the name is dropped before the cut,
  // so it costs none of the name's bytes.
  const char* typed = nullptr;
  const size_t typed_length = without_outer_white_space(utf8, utf8_white_space, utf8_step, &typed);
  ShiftJisConverter converter;
  open_shift_jis(&converter);
  // Twice the longest name: more than topten_clean_name reads, since every
  // character gives at least one byte, so it cuts this as it would the whole.
  char shift_jis[2 * TOPTEN_NAME_MAX + 2];
  size_t length = 0;
  const unsigned char* rest = reinterpret_cast<const unsigned char*>(typed);
  for (size_t i = 0; i < typed_length;) {
    uint32_t code_point;
    i += decode_utf8(rest + i, &code_point);
    // What no table can show is dropped, and white space of any width is a
    // space, before anything is looked up: a control or a zero-width
    // character would reach every table the game prints.
    const Unseen kind = unseen(code_point);
    if (kind == Unseen::kDropped) continue;
    if (kind == Unseen::kSpace) code_point = ' ';
    if (!append_shift_jis(&converter, code_point, shift_jis, sizeof shift_jis, &length)) break;
  }
  shift_jis[length] = '\0';
  char clean[TOPTEN_NAME_MAX + 1];
  topten_status status = topten_clean_name(shift_jis, clean, sizeof clean);
  if (status == TOPTEN_OK) {
    // A look-alike space (U+00A0) at an end, or a cut just after a space,
    // would leave white space at an end of the name after all.
    const char* kept = nullptr;
    const size_t kept_length =
        without_outer_white_space(clean, shift_jis_white_space, shift_jis_step, &kept);
    memmove(clean, kept, kept_length);
    clean[kept_length] = '\0';
    if (kept_length == 0) status = TOPTEN_ERROR_NAME;
  }
  // What the player is shown of the name, compared with what was typed.
  char shown[3 * TOPTEN_NAME_MAX + 1];
  if (status == TOPTEN_OK) shown[utf8_of_shift_jis(&converter, clean, shown)] = '\0';
  close_shift_jis(&converter);
  if (status != TOPTEN_OK) return status;
  const size_t clean_length = strlen(clean);
  if (clean_length + 1 > out_size) return TOPTEN_ERROR_ARGUMENT;
  memcpy(out, clean, clean_length + 1);
  if (changed) *changed = strcmp(shown, utf8) != 0;
  return TOPTEN_OK;
}

topten_status TOPTEN_CALL topten_name_from_utf8(const char* utf8, char* out, size_t out_size,
                                                int* changed) {
  return record_name_outcome(name_from_utf8(utf8, out, out_size, changed));
}

// topten_name_to_utf8's work; the call records its outcome.
static topten_status name_to_utf8(const char* sjis, char* out, size_t out_size) {
  if (!sjis || !out) return TOPTEN_ERROR_ARGUMENT;
  ShiftJisConverter converter;
  open_shift_jis(&converter);
  const size_t length = utf8_of_shift_jis(&converter, sjis, nullptr);
  const bool fits = length + 1 <= out_size;
  if (fits) out[utf8_of_shift_jis(&converter, sjis, out)] = '\0';
  close_shift_jis(&converter);
  return fits ? TOPTEN_OK : TOPTEN_ERROR_ARGUMENT;
}

topten_status TOPTEN_CALL topten_name_to_utf8(const char* sjis, char* out, size_t out_size) {
  return record_name_outcome(name_to_utf8(sjis, out, out_size));
}

}  // extern "C"
