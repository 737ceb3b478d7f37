#pragma once
// Marker files that keep one copy of the program active per working directory.

#include <filesystem>
#include <string>

namespace corvalites {

// Creates and removes a file in `dir` to prove that the directory can be
// written ("templib.$$$"). The file never outlives the call.
[[nodiscard]] bool ProveWriteAccess(const std::filesystem::path& dir, const std::string& name);

// What became of an attempt to take the flag.
enum class FlagAttempt {
    Taken,     // this process holds the flag now
    Held,      // a live copy holds it (its lock stands)
    Unusable,  // the flag's name cannot serve as a flag: see the problem text
};

// "activeflag.$$$": created exclusively and held with a POSIX record lock for
// the life of the process. Only a live lock counts: a flag file left by a
// crashed copy carries none and is taken over, also one of another user when
// the directory lets us remove it. A flag locked by a live process (on this
// machine or, over a network file system, another) is not. A name that is a
// link, a directory or anything but a plain file is never used.
class ActiveFlag {
  public:
    ActiveFlag() = default;
    ActiveFlag(const ActiveFlag&) = delete;
    ActiveFlag& operator=(const ActiveFlag&) = delete;
    ActiveFlag(ActiveFlag&& other) noexcept;
    ActiveFlag& operator=(ActiveFlag&& other) noexcept;
    ~ActiveFlag();  // releases: unlocks and deletes the file

    // Tries once (without waiting). On Unusable *problem says what is wrong
    // with the file, in words for the user.
    FlagAttempt Acquire(const std::filesystem::path& file, std::string* problem = nullptr);
    bool held() const { return fd_ >= 0; }
    void Release();

  private:
    int fd_ = -1;
    std::filesystem::path file_;
};

}  // namespace corvalites
