// A program that stands in for topten in the host library's tests: started
// like topten, it either sleeps far past any time limit or does nothing at
// all (STAND_IN_SLEEPS decides, at build time).
#include <chrono>
#include <thread>

int main() {
#ifdef STAND_IN_SLEEPS
  std::this_thread::sleep_for(std::chrono::seconds(120));
#endif
  return 0;
}
