// Arbitrary bytes as an exchange text, through the merge and the formatting.
// Aborts on any broken rule; the sanitizers catch any access outside the
// buffers, which are sized exactly to the input.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "fuzz/exchange_oracle.h"
#include "ranking/ranking.h"

namespace {

void require(bool holds) {
  if (!holds) abort();
}

const std::string kPlaceMark = "\x88\xCA\x81\x40";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> exchange(new char[size + 1]);
  memcpy(exchange.get(), data, size);
  exchange[size] = '\0';
  const ExpectedHeader header = expected_header(exchange.get(), size);

  static RankingTable table;
  int place = merge_submission(exchange.get(), &table);
  if (!header.accepted) {
    require(place == kMalformedExchange);
    static const RankingTable cleared = {};
    require(memcmp(&table, &cleared, sizeof table) == 0);
    return 0;
  }
  require(place >= 0 && place <= kRankingSlots);

  std::unique_ptr<char[]> text(new char[kRankingTextSize]);
  size_t length = format_ranking(table, text.get());
  require(length == strlen(text.get()));
  std::string ranking(text.get(), length);

  const int32_t submitted = score_value(header.score.c_str());
  size_t start = 0;
  for (int slot = 0; slot < kRankingSlots; ++slot) {
    const RankingEntry& entry = table.entries[slot];
    require(memchr(entry.name, '\0', sizeof entry.name) != nullptr);
    require(memchr(entry.score, '\0', sizeof entry.score) != nullptr);

    // Line slot+1: label, a prefix of the name, hyphen, score, CR LF.
    size_t end = ranking.find("\r\n", start);
    require(end != std::string::npos);
    std::string line = ranking.substr(start, end + 2 - start);
    require(line.size() <= kRankingLineMax);
    std::string label = std::to_string(slot + 1) + kPlaceMark;
    require(line.compare(0, label.size(), label) == 0);
    std::string score = entry.score;
    std::string tail = "-" + score + "\r\n";
    require(line.size() >= label.size() + tail.size());
    require(line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
    std::string name = line.substr(label.size(), line.size() - label.size() - tail.size());
    require(std::string(entry.name).compare(0, name.size(), name) == 0);
    if (label.size() + strlen(entry.name) + tail.size() <= kRankingLineMax) {
      require(name == entry.name);
    }
    start = end + 2;

    // Every line above the submission holds at least its score.
    if (place > 0 && slot < place - 1) require(score_value(entry.score) >= submitted);
  }
  require(start == ranking.size());

  if (place > 0) {
    require(header.name == table.entries[place - 1].name);
    require(header.score == table.entries[place - 1].score);
  }
  return 0;
}
