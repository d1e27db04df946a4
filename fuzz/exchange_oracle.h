// What a fuzz target expects of an exchange text, worked out independently of
// the ranking code: whether the header is accepted, and the submission's
// name and score text as they must be kept.
#ifndef TOPTEN_FUZZ_EXCHANGE_ORACLE_H_
#define TOPTEN_FUZZ_EXCHANGE_ORACLE_H_

#include <stddef.h>

#include <string>

struct ExpectedHeader {
  bool accepted = false;
  std::string name;   // kept: hyphens widened, at most 255 bytes, whole characters
  std::string score;  // kept: at most 31 bytes, whole characters
};

inline size_t whole_characters(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t kept = 0;
  for (;;) {
    unsigned char byte = static_cast<unsigned char>(text[kept]);
    size_t width = ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) ? 2 : 1;
    if (kept + width > limit) return kept;
    kept += width;
  }
}

// Whether `text` opens with ranking line `label` as the program writes it:
// label, 88 CA 81 40, a body without CR or LF holding a hyphen, CR LF.
// Returns the position after it, or npos.
inline size_t after_written_line(const std::string& text, size_t at, const std::string& label) {
  const std::string head = label + "\x88\xCA\x81\x40";
  if (text.compare(at, head.size(), head) != 0) return std::string::npos;
  size_t body = at + head.size();
  size_t stop = text.find_first_of("\r\n", body);
  if (stop == std::string::npos || text.compare(stop, 2, "\r\n") != 0) return std::string::npos;
  if (text.substr(body, stop - body).find('-') == std::string::npos) return std::string::npos;
  return stop + 2;
}

// The program's own finished ranking, which is refused as a request.
inline bool is_finished(const std::string& text) {
  size_t second = after_written_line(text, 0, "1");
  return second != std::string::npos && after_written_line(text, second, "2") != std::string::npos;
}

inline ExpectedHeader expected_header(const char* data, size_t size) {
  ExpectedHeader header;
  std::string text(data, size);
  text = text.substr(0, text.find('\0'));
  if (is_finished(text)) return header;
  // Two lines, each non-empty and ended by CR LF.
  size_t cr = text.find('\r');
  if (cr == std::string::npos || cr == 0 || text.compare(cr, 2, "\r\n") != 0) return header;
  std::string name = text.substr(0, cr);
  size_t score_start = cr + 2;
  size_t score_cr = text.find('\r', score_start);
  if (score_cr == std::string::npos || score_cr == score_start ||
      text.compare(score_cr, 2, "\r\n") != 0) {
    return header;
  }
  std::string score = text.substr(score_start, score_cr - score_start);
  header.accepted = true;
  // Every hyphen of the name becomes the full-width hyphen before the cut.
  std::string widened;
  for (char c : name) widened += c == '-' ? std::string("\x81\x7C") : std::string(1, c);
  header.name = widened.substr(0, whole_characters(widened, 255));
  header.score = score.substr(0, whole_characters(score, 31));
  return header;
}

#endif  // TOPTEN_FUZZ_EXCHANGE_ORACLE_H_
