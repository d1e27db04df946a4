// Test helpers: a private scratch folder and whole-file bytes, on any platform.
#ifndef TOPTEN_TESTING_SCRATCH_H_
#define TOPTEN_TESTING_SCRATCH_H_

#include <string>
#include <vector>

// A new empty folder under the system's temporary folder, removed with all
// its contents when the object goes away.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const;
  // The names of the entries in the folder, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

void write_bytes(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// The file's bytes, or "<missing>" when it cannot be read.
std::string read_bytes(const std::string& path);
void make_folder(const std::string& path);

#endif  // TOPTEN_TESTING_SCRATCH_H_
