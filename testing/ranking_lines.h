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

// The empty slots from place `first` to 10, as topten writes them.
inline std::string empty_slots_from(int first) {
  std::string text;
  for (int place = first; place <= 10; ++place) text += ranking_line(place, "", "");
  return text;
}

// A request: Zed with 60 over a ranking that holds Ann with 90; and the
// ranking a run makes of it.
inline const std::string kZedRequest = "Zed\r\n60\r\n" + ranking_line(1, "Ann", "90");
inline std::string zed_entered() {
  return ranking_line(1, "Ann", "90") + ranking_line(2, "Zed", "60") + empty_slots_from(3);
}

// A full ranking: A 100, B 90, ..., J 10.
inline std::string full_ranking() {
  std::string text;
  for (int i = 0; i < 10; ++i) {
    text += ranking_line(i + 1, std::string(1, static_cast<char>('A' + i)),
                         std::to_string(100 - 10 * i));
  }
  return text;
}

#endif  // TOPTEN_TESTING_RANKING_LINES_H_
