#pragma once

#include <cerrno>

namespace platform {

// Keeps errno across the clean-up that follows a failure.
class ErrnoGuard
{
public:
    ErrnoGuard() : m_saved(errno) {}
    ~ErrnoGuard() { errno = m_saved; }
    ErrnoGuard(const ErrnoGuard&) = delete;
    ErrnoGuard& operator=(const ErrnoGuard&) = delete;

private:
    int m_saved;
};

} // namespace platform
