// Arbitrary bytes as the name a player typed, through topten_name_from_utf8
// into buffers of every small size, each allocated to exactly that size so
// the sanitizers catch any byte written past it. A name made must be one an
// entry takes; a refusal must leave the buffer and *changed alone. Aborts on
// any broken rule.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "topten_host.h"
#include "topten_host_internal.h"

namespace {

void require(bool holds) {
  if (!holds) abort();
}

const char kSentinel = '\xA5';
const int kUnset = 7;

// The buffer sizes tried: every small one, and the one that always suffices.
constexpr size_t kSmallSizes = 41;
constexpr size_t kSizes[] = {TOPTEN_NAME_MAX + 1, TOPTEN_NAME_MAX, 2 * TOPTEN_NAME_MAX};

struct Made {
  topten_status status;
  std::string name;  // with TOPTEN_OK
  int changed;
};

// One call into a buffer of exactly `size` bytes, checked on its own.
Made make(const char* typed, size_t size) {
  std::unique_ptr<char[]> out(new char[size == 0 ? 1 : size]);
  memset(out.get(), kSentinel, size);
  int changed = kUnset;
  Made made;
  made.status = topten_name_from_utf8(typed, out.get(), size, &changed);
  made.changed = changed;
  if (made.status != TOPTEN_OK) {
    require(made.status == TOPTEN_ERROR_ARGUMENT || made.status == TOPTEN_ERROR_NAME);
    for (size_t i = 0; i < size; ++i) require(out[i] == kSentinel);
    require(changed == kUnset);
    return made;
  }
  const char* end = static_cast<const char*>(memchr(out.get(), '\0', size));
  require(end != nullptr);
  made.name.assign(out.get(), static_cast<size_t>(end - out.get()));
  require(changed == 0 || changed == 1);
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string typed(reinterpret_cast<const char*>(data), size);
  typed = typed.c_str();  // the text a C caller passes ends at its first NUL

  const Made whole = make(typed.c_str(), TOPTEN_NAME_MAX + 1);
  require(whole.status == TOPTEN_OK || whole.status == TOPTEN_ERROR_NAME);
  if (whole.status == TOPTEN_OK) {
    const std::string& name = whole.name;
    require(!name.empty() && name.size() <= TOPTEN_NAME_MAX);
    require(name.find_first_of("\r\n-") == std::string::npos);
    // An entry takes it, by the checks it makes before it starts anything.
    require(
        check_entry("topten", "ranking.txt", name.c_str(), TOPTEN_DEFAULT_TIME_LIMIT_MS).status ==
        TOPTEN_OK);
    // It is its own clean form.
    char clean[TOPTEN_NAME_MAX + 1];
    require(topten_clean_name(name.c_str(), clean, sizeof clean) == TOPTEN_OK);
    require(name == clean);
    // *changed says whether the name shown back differs from what was typed.
    std::unique_ptr<char[]> shown(new char[3 * name.size() + 1]);
    require(topten_name_to_utf8(name.c_str(), shown.get(), 3 * name.size() + 1) == TOPTEN_OK);
    require(whole.changed == (typed != shown.get() ? 1 : 0));
    // Without `changed`, the same name.
    char again[TOPTEN_NAME_MAX + 1];
    require(topten_name_from_utf8(typed.c_str(), again, sizeof again, nullptr) == TOPTEN_OK);
    require(name == again);
  }

  // Every other size gives the same name where it fits, and else refuses:
  // no room at all is a wrong argument before the text is looked at.
  for (size_t i = 0; i < kSmallSizes + sizeof kSizes / sizeof kSizes[0]; ++i) {
    const size_t out_size = i < kSmallSizes ? i : kSizes[i - kSmallSizes];
    const Made made = make(typed.c_str(), out_size);
    if (out_size == 0) {
      require(made.status == TOPTEN_ERROR_ARGUMENT);
    } else if (whole.status != TOPTEN_OK) {
      require(made.status == whole.status);
    } else if (whole.name.size() + 1 <= out_size) {
      require(made.status == TOPTEN_OK && made.name == whole.name && made.changed == whole.changed);
    } else {
      require(made.status == TOPTEN_ERROR_ARGUMENT);
    }
  }
  return 0;
}
