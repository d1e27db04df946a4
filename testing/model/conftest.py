"""Settings shared by the model's tests.

TOPTEN_BINARY names the native topten to test (ctest passes the build's);
TOPTEN_KEYWORD the keyword it was built with; TOPTEN_HYPOTHESIS_EXAMPLES
sets the number of examples per property (ctest's runs are fixed and
derandomized; set it higher, and TOPTEN_HYPOTHESIS_RANDOM=1, for long runs
that explore new inputs). Each test's work is bounded by its number of
examples, never by a clock: TOPTEN_HYPOTHESIS_PROFILE=small, which the
sanitizer build sets, runs a fifth of them, as every run there is several
times slower."""

import os

from hypothesis import HealthCheck, settings

_examples = int(os.environ.get("TOPTEN_HYPOTHESIS_EXAMPLES", "0") or 0)
_random = os.environ.get("TOPTEN_HYPOTHESIS_RANDOM") == "1"
_small = os.environ.get("TOPTEN_HYPOTHESIS_PROFILE") == "small"

settings.register_profile(
    "topten",
    deadline=None,
    derandomize=not _random,
    database=None,
    print_blob=True,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large],
)
settings.load_profile("topten")


def examples(default):
    """The number of examples for one property: `default` in ctest (a fifth
    of it in the small profile), or the long-run setting."""
    if _examples:
        return _examples
    return max(10, default // 5) if _small else default
