// The record that tells a request the host library wrote from a ranking:
// the request's header length, its length and a digest of its bytes. A
// ranking is never judged by how it looks; only a text the record names
// exactly is read past its header.
#include <stdint.h>
#include <string.h>

#include "ranking.h"

namespace {

const char kRecordTitle[] = "topten request\r\n";
const char kHexDigits[] = "0123456789abcdef";

// FNV-1a, 64 bits: the record needs to tell one exact text from the texts
// that replace it (the program's ranking, a hand edit), not to resist a
// forger, who could as well edit the record.
uint64_t text_digest(const char* text, size_t length) {
  uint64_t digest = 14695981039346656037ull;
  for (size_t i = 0; i < length; ++i) {
    digest ^= static_cast<unsigned char>(text[i]);
    digest *= 1099511628211ull;
  }
  return digest;
}

// Reads decimal digits up to `end_byte`; false for anything else, an empty
// number or one past what a size holds.
bool get_unsigned(const char** cursor, char end_byte, uint64_t* value) {
  const char* p = *cursor;
  uint64_t result = 0;
  if (*p < '0' || *p > '9') return false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (result > (UINT64_MAX - 9) / 10) return false;
    result = result * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (*p != end_byte) return false;
  *cursor = p + 1;
  *value = result;
  return true;
}

bool get_digest(const char** cursor, uint64_t* value) {
  const char* p = *cursor;
  uint64_t result = 0;
  for (int i = 0; i < 16; ++i, ++p) {
    const char* digit = *p != '\0' ? strchr(kHexDigits, *p) : nullptr;
    if (!digit) return false;
    result = result << 4 | static_cast<uint64_t>(digit - kHexDigits);
  }
  if (p[0] != '\r' || p[1] != '\n') return false;
  *cursor = p + 2;
  *value = result;
  return true;
}

}  // namespace

RequestMark mark_request(const char* text, size_t header_length) {
  const size_t length = strlen(text);
  return {header_length, length, text_digest(text, length)};
}

size_t format_request_record(const RequestMark* marks, int count, char* record) {
  size_t length = sizeof kRecordTitle - 1;
  memcpy(record, kRecordTitle, length);
  for (int i = 0; i < count && i < kRecordedRequests; ++i) {
    length += put_decimal(marks[i].header_length, record + length);
    record[length++] = ' ';
    length += put_decimal(marks[i].length, record + length);
    record[length++] = ' ';
    for (int shift = 60; shift >= 0; shift -= 4) {
      record[length++] = kHexDigits[(marks[i].digest >> shift) & 0xF];
    }
    record[length++] = '\r';
    record[length++] = '\n';
  }
  record[length] = '\0';
  return length;
}

size_t recorded_header_length(const char* text, const char* record) {
  if (!record || strncmp(record, kRecordTitle, sizeof kRecordTitle - 1) != 0) return 0;
  const char* cursor = record + sizeof kRecordTitle - 1;
  const size_t length = strlen(text);
  uint64_t digest = 0;
  bool digest_known = false;
  for (int line = 0; line < kRecordedRequests && *cursor != '\0'; ++line) {
    uint64_t header_length = 0;
    uint64_t recorded_length = 0;
    uint64_t recorded_digest = 0;
    if (!get_unsigned(&cursor, ' ', &header_length) ||
        !get_unsigned(&cursor, ' ', &recorded_length) || !get_digest(&cursor, &recorded_digest)) {
      return 0;
    }
    if (recorded_length != length || header_length > length) continue;
    if (!digest_known) {
      digest = text_digest(text, length);
      digest_known = true;
    }
    if (digest == recorded_digest) return static_cast<size_t>(header_length);
  }
  return 0;
}
