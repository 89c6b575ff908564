#pragma once

// Lets a test see the file system as an ordinary user does, even when the
// tests run as root: while a guard lives, the calling thread's permission
// overrides are off, so a read-only folder or an unreadable file really is one.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FileAccessGuard
{
public:
    // alsoDrop: further capability bits to lower, such as 1u << CAP_KILL
    // for a test that may signal only its own user's processes.
    explicit FileAccessGuard(unsigned alsoDrop = 0)
    {
        m_ok = capget(m_saved) == 0;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH)
                                  | (1u << CAP_FOWNER) | alsoDrop);
        if (m_ok)
            m_ok = capset(lowered) == 0;
    }
    ~FileAccessGuard()
    {
        if (m_ok)
            capset(m_saved);
    }
    FileAccessGuard(const FileAccessGuard &) = delete;
    FileAccessGuard &operator=(const FileAccessGuard &) = delete;

    bool active() const { return m_ok; }

private:
    static int capget(__user_cap_data_struct *data)
    {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        return int(syscall(SYS_capget, &header, data));
    }
    static int capset(__user_cap_data_struct *data)
    {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        return int(syscall(SYS_capset, &header, data));
    }

    __user_cap_data_struct m_saved[2] = {};
    bool m_ok = false;
};
