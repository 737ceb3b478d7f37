#pragma once
// Scratch files that disappear when they are closed ("tempfile.$$$",
// "temptext.$$$" and the like in the working directory).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvalites {

class TempFile {
  public:
    // A named scratch file: a leftover of a crashed run is replaced, the new
    // file is created exclusively with mode 0600, and it is removed at Close.
    // Other code may open it by name meanwhile, but must write it in place
    // (not replace it by renaming), or the removal leaves the newer file be.
    // nullopt (and *error set) when it cannot be created.
    static std::optional<TempFile> Create(const std::filesystem::path& path,
                                          std::string* error = nullptr);

    // A file without a name in `dir`: nothing is left behind even when the
    // process dies.
    static std::optional<TempFile> CreateUnnamed(const std::filesystem::path& dir,
                                                 std::string* error = nullptr);

    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    ~TempFile();  // Close()

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Empty for an unnamed file.
    const std::filesystem::path& path() const { return path_; }

    // Appends at the current position; false when any byte could not be written.
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view text);
    // The whole content, read from the start; the position ends at the end.
    std::optional<std::vector<std::uint8_t>> ReadAll();
    // Back to the start and empty.
    bool Truncate();

    // Closes the file and removes its name (when it still names this file).
    void Close();

  private:
    TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace corvalites
