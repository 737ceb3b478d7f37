#pragma once
// A lock on a whole file that other processes honour, also over network
// file systems.

namespace corvalites {

// Sets (F_WRLCK, F_RDLCK) or clears (F_UNLCK) a lock on the whole file open
// on `fd` without waiting. Open-file-description locks are used where the
// kernel has them: they conflict between descriptors of one process too and
// stay until this descriptor closes, where a classic process-owned lock is
// dropped when any descriptor of the file is closed. Returns false when
// another holder conflicts (errno tells).
bool SetWholeFileLock(int fd, short type);

}  // namespace corvalites
