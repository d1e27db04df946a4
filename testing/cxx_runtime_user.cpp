// Code that uses the C++ runtime as host/, fileio/ and ranking/ must not
// (new, delete, exceptions, a std:: container), for the test that the
// runtime check sees such use.
#include <stdexcept>
#include <vector>

int uses_the_cxx_runtime(int count) {
  std::vector<int>* values = new std::vector<int>(static_cast<size_t>(count));
  if (values->empty()) throw std::runtime_error("empty");
  int size = static_cast<int>(values->size());
  delete values;
  return size;
}
