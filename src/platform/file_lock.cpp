/*
 * Sets whole-file locks, preferring open-file-description locks and falling back to process locks.
 */
#include "platform/file_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace corvalites {

bool SetWholeFileLock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
#ifdef F_OFD_SETLK
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    // EINVAL means the kernel lacks OFD locks.
    if (errno != EINVAL) return false;
#endif
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

}  // namespace corvalites
