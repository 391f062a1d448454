#pragma once
// TFileSizeLimit: a file-size limit (RLIMIT_FSIZE) for the test process while the object lives,
// so that tests can make writes come up short the way a full disk does.

#include <csignal>
#include <sys/resource.h>

// A file-size limit for this process while it lives: writes beyond it fail with EFBIG (the
// signal that would end the process is ignored meanwhile).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
