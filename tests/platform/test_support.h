#pragma once
// Helpers of the platform tests: a scratch directory that cleans up after
// itself, and child processes that can never outlive or stall a test.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace corvalites::testing_support {

using ScratchDir = corvalites::testing::TempDir;

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A forked child running `body`; its return value becomes the exit code. The
// child never returns into the test framework, and a child still running
// when the object goes is killed.
class Child {
  public:
    explicit Child(const std::function<int()>& body) {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) ::_exit(body());
    }
    ~Child() { Kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Exit code, 128 + signal when killed, -1 when still running after timeoutMs.
    int Wait(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            }
            if (done < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    // SIGKILL: the child gets no chance to clean up, as in a crash.
    int Kill() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGKILL);
        return Wait(5000);
    }

  private:
    pid_t pid_ = -1;
};

// One-byte signals between a test and its child, with a bounded wait.
class Pipe {
  public:
    Pipe() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void Send(char c) const { [[maybe_unused]] auto n = ::write(fds_[1], &c, 1); }
    // The byte received, or 0 when none came within timeoutMs.
    char Receive(int timeoutMs) const {
        pollfd p{fds_[0], POLLIN, 0};
        char c = 0;
        if (::poll(&p, 1, timeoutMs) == 1 && ::read(fds_[0], &c, 1) == 1) return c;
        return 0;
    }

  private:
    int fds_[2];
};

}  // namespace corvalites::testing_support
