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

void merge_and_format(benchmark::State& state, const std::string& exchange, bool large) {
  std::vector<char> buffer(exchange.size() + 1);
  std::vector<char> text(kRankingTextSize);
  RankingTable table;
  for (auto _ : state) {
    // The merge cuts its buffer, so every run starts from a fresh copy; for
    // large inputs the copy is not timed.
    if (large) state.PauseTiming();
    memcpy(buffer.data(), exchange.c_str(), exchange.size() + 1);
    if (large) state.ResumeTiming();
    int place = merge_submission(buffer.data(), &table);
    format_ranking(table, text.data());
    benchmark::DoNotOptimize(place);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * exchange.size()));
}

void BM_Typical(benchmark::State& state) { merge_and_format(state, typical_exchange(), false); }
BENCHMARK(BM_Typical);

void BM_JunkTail64MiB(benchmark::State& state) {
  static const std::string input = huge(typical_exchange(), "junk ");
  merge_and_format(state, input, true);
}
BENCHMARK(BM_JunkTail64MiB)->Unit(benchmark::kMillisecond);

void BM_GiantLine64MiB(benchmark::State& state) {
  static const std::string input = huge("Zed\r\n75\r\n1" + kPlaceMark, "g") + "-5\r\n";
  merge_and_format(state, input, true);
}
BENCHMARK(BM_GiantLine64MiB)->Unit(benchmark::kMillisecond);

void BM_NoCR64MiB(benchmark::State& state) {
  static const std::string input = huge("", "x");
  merge_and_format(state, input, true);
}
BENCHMARK(BM_NoCR64MiB)->Unit(benchmark::kMillisecond);

void BM_SeparatorsAndHyphens64MiB(benchmark::State& state) {
  static const std::string input = huge("Zed\r\n75\r\n", "\x81\x40-");
  merge_and_format(state, input, true);
}
BENCHMARK(BM_SeparatorsAndHyphens64MiB)->Unit(benchmark::kMillisecond);

void BM_LeadBytes64MiB(benchmark::State& state) {
  static const std::string input = huge("Zed\r\n75\r\n", "\x81");
  merge_and_format(state, input, true);
}
BENCHMARK(BM_LeadBytes64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
