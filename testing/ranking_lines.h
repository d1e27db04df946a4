// Test helper: one ranking line as topten writes it, spelled out byte for byte
// independently of the ranking code.
#ifndef TOPTEN_TESTING_RANKING_LINES_H_
#define TOPTEN_TESTING_RANKING_LINES_H_

#include <string>

// The place, 位 and the ideographic space, in Shift-JIS.
inline const std::string kPlaceMark = "\x88\xCA\x81\x40";

inline std::string ranking_line(int place, const std::string& name, const std::string& score) {
  return std::to_string(place) + kPlaceMark + name + "-" + score + "\r\n";
}

#endif  // TOPTEN_TESTING_RANKING_LINES_H_
