#pragma once
// A text file that several programs append records to (the CSV results
// database): each writer holds a write lock on the whole file while it looks
// at the file and appends, and appends with one write at the end, so rows of
// concurrent writers never tear or interleave.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvalites {

class SharedAppendFile {
  public:
    enum class Opened {
        Locked,  // open and locked by this writer
        InUse,   // another writer holds the lock, or an office program has it open
        Failed,  // cannot be opened or created (see the error text)
    };

    SharedAppendFile() = default;
    SharedAppendFile(const SharedAppendFile&) = delete;
    SharedAppendFile& operator=(const SharedAppendFile&) = delete;
    SharedAppendFile(SharedAppendFile&& other) noexcept;
    SharedAppendFile& operator=(SharedAppendFile&& other) noexcept;
    ~SharedAppendFile();  // Close()

    // Opens (creating it when missing) and locks the file without waiting. A
    // file of another letter case is reused rather than a second spelling
    // made beside it. A ".~lock.NAME#" file beside it (an office program
    // editing it) counts as in use.
    Opened Open(const std::filesystem::path& path, std::string* error = nullptr);

    bool is_open() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    // Bytes in the file now; -1 when that cannot be told.
    std::int64_t Size() const;
    // True when the file is empty or its last byte is a line feed.
    bool EndsWithLineEnd() const;

    // Appends the bytes; with replaceWhole the file's present content is
    // replaced instead. Either way a write that fails part way leaves the
    // file as it was. False with *error set on failure.
    [[nodiscard]] bool Append(std::string_view bytes, bool replaceWhole,
                              std::string* error = nullptr);

    // Unlocks and closes.
    void Close();

  private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// The lock file an office program keeps beside a file it has open.
std::filesystem::path OfficeLockFileOf(const std::filesystem::path& path);

}  // namespace corvalites
