// The merge and the formatting on a typical exchange text and on large,
// hostile ones. Reports time per run and bytes per second.
#include <benchmark/benchmark.h>
#include <string.h>

#include <string>
#include <vector>

#include "ranking/ranking.h"

namespace {

const std::string kPlaceMark = "\x88\xCA\x81\x40";

std::string typical_exchange() {
  std::string text = "\x8E\x52\x93\x63\x81\x40\x91\xBE\x98\x59\r\n78400\r\n";
  const char* names[] = {
      "Hikari", "Takeshi", "\x8E\x52\x93\x63", "Sakura", "KEN", "\x8D\xB2\x93\xA1",
      "Midori", "Yuki",    "Ichiro",           "Taro"};
  for (int i = 0; i < 10; ++i) {
    text += std::to_string(i + 1) + kPlaceMark + names[i] + "-" + std::to_string(98000 - 9000 * i) +
            "\r\n";
  }
  return text;
}

// 64 MiB of `pattern` after `head`.
std::string huge(const std::string& head, const std::string& pattern) {
  std::string text = head;
  text.resize(head.size() + (size_t{64} << 20));
  for (size_t i = head.size(); i < text.size(); ++i) {
    text[i] = pattern[(i - head.size()) % pattern.size()];
  }
  return text;
}

// How far a merge of `exchange` changes its buffer: the merge cuts the text
// it reads, and reads no further than the ranking, so only the bytes up to
// the last one it changes need putting back between runs. Found once, on a
// fresh copy; the merge is a pure function of its input, so every run
// changes the same bytes.
size_t changed_prefix(const std::string& exchange) {
  std::vector<char> buffer(exchange.c_str(), exchange.c_str() + exchange.size() + 1);
  RankingTable table;
  merge_submission(buffer.data(), &table);
  size_t length = exchange.size() + 1;
  while (length > 0 && buffer[length - 1] == exchange.c_str()[length - 1]) --length;
  return length;
}

void merge_and_format(benchmark::State& state, const std::string& exchange, bool large) {
  std::vector<char> buffer(exchange.c_str(), exchange.c_str() + exchange.size() + 1);
  std::vector<char> text(kRankingTextSize);
  RankingTable table;
  const size_t restored = changed_prefix(exchange);
  for (auto _ : state) {
    // Every run starts from the same text: the bytes the last run cut are
    // put back, untimed for large inputs.
    if (large) state.PauseTiming();
    memcpy(buffer.data(), exchange.c_str(), restored);
    if (large) state.ResumeTiming();
    int place = merge_submission(buffer.data(), &table);
    format_ranking(table, text.data());
    benchmark::DoNotOptimize(place);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * exchange.size()));
  state.counters["restored_bytes"] = static_cast<double>(restored);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Typical", [](benchmark::State& state) {
    merge_and_format(state, typical_exchange(), false);
  });
  // Large inputs, each 64 MiB of a pattern after a head.
  struct Large {
    const char* name;
    std::string text;
  };
  static const Large large[] = {
      {"JunkTail64MiB", huge(typical_exchange(), "junk ")},
      {"GiantLine64MiB", huge("Zed\r\n75\r\n1" + kPlaceMark, "g") + "-5\r\n"},
      {"NoCR64MiB", huge("", "x")},
      {"SeparatorsAndHyphens64MiB", huge("Zed\r\n75\r\n", "\x81\x40-")},
      {"LeadBytes64MiB", huge("Zed\r\n75\r\n", "\x81")},
  };
  for (const Large& input : large) {
    benchmark::RegisterBenchmark(input.name, [&input](benchmark::State& state) {
      merge_and_format(state, input.text, true);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
