#pragma once
// Marker files that keep one copy of the program active per working directory.

#include <filesystem>
#include <string>

namespace corvalites {

// Creates and removes a file in `dir` to prove that the directory can be
// written ("templib.$$$"). The file never outlives the call.
[[nodiscard]] bool ProveWriteAccess(const std::filesystem::path& dir, const std::string& name);

// "activeflag.$$$": created exclusively and held with a POSIX record lock for
// the life of the process. A flag file left by a crashed copy carries no lock
// and is taken over; a flag locked by a live process (on this machine or, over
// a network file system, another) is not.
class ActiveFlag {
  public:
    ActiveFlag() = default;
    ActiveFlag(const ActiveFlag&) = delete;
    ActiveFlag& operator=(const ActiveFlag&) = delete;
    ActiveFlag(ActiveFlag&& other) noexcept;
    ActiveFlag& operator=(ActiveFlag&& other) noexcept;
    ~ActiveFlag();  // releases: unlocks and deletes the file

    // True when this process now holds the flag.
    bool Acquire(const std::filesystem::path& file);
    bool held() const { return fd_ >= 0; }
    void Release();

  private:
    int fd_ = -1;
    std::filesystem::path file_;
};

}  // namespace corvalites
