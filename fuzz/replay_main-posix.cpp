// Replays fuzz inputs through a fuzz target without libFuzzer, so that the
// corpus (and every input that ever found a fault) runs as a plain test in
// any build: replay FILE_OR_FOLDER... Each input goes through the target's
// own checks, which abort on a broken rule.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool read_file(const std::string& path, std::string* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
  fclose(file);
  return true;
}

// The files named, with the files inside any folder named, in name order.
std::vector<std::string> inputs(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    struct stat info;
    if (stat(argv[i], &info) != 0 || !S_ISDIR(info.st_mode)) {
      files.push_back(argv[i]);
      continue;
    }
    std::vector<std::string> inside;
    DIR* dir = opendir(argv[i]);
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
      if (entry->d_name[0] != '.') inside.push_back(std::string(argv[i]) + "/" + entry->d_name);
    }
    if (dir) closedir(dir);
    std::sort(inside.begin(), inside.end());
    files.insert(files.end(), inside.begin(), inside.end());
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files = inputs(argc, argv);
  if (files.empty()) {
    fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  for (const std::string& file : files) {
    std::string bytes;
    if (!read_file(file, &bytes)) {
      fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    // Named before it runs: a failing check aborts the process.
    fprintf(stderr, "replaying %s\n", file.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  printf("replayed %zu inputs\n", files.size());
  return 0;
}
