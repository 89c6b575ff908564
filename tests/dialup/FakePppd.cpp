// A stand-in for pppd in TestPppDialUp, built as an executable named pppd so
// that the kernel calls it "pppd" as it calls the daemon.
//
//   pppd [--tun NAME | --tap NAME] [--pid-file PATH] [--comm NAME] [--hold]
//
// --tun or --tap makes a TUN (point-to-point) or TAP (broadcast) link in the
// network namespace it runs in and holds it open; the link goes when the
// process does. --pid-file then writes its pid there, as pppd does. --comm
// gives the process another kernel name. When set up it prints "ready".
// It ends on SIGTERM, removing its pid file. With --hold it keeps SIGTERM
// blocked instead, so that a SIGTERM sent stays pending where
// /proc/<pid>/status shows it, and only SIGKILL ends it.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool makeLink(const char *name, short mode)
{
    // Left open on purpose: the open descriptor is what keeps the link.
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    request.ifr_flags = short(mode | IFF_NO_PI);
    return ::ioctl(fd, TUNSETIFF, &request) == 0;
}

bool writePidFile(const std::string &path)
{
    // Written aside and renamed, so a reader never sees half a line.
    const std::string part = path + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::dprintf(fd, "%d\n", int(::getpid())) > 0;
    return ::close(fd) == 0 && written && ::rename(part.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *link = nullptr;
    short mode = IFF_TUN;
    std::string pidFile;
    const char *comm = nullptr;
    bool hold = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((word == "--tun" || word == "--tap") && hasValue) {
            mode = word == "--tun" ? IFF_TUN : IFF_TAP;
            link = argv[++i];
        } else if (word == "--pid-file" && hasValue) {
            pidFile = argv[++i];
        } else if (word == "--comm" && hasValue) {
            comm = argv[++i];
        } else if (word == "--hold") {
            hold = true;
        } else {
            std::fprintf(stderr, "pppd (test stand-in): unknown argument %s\n", argv[i]);
            return 2;
        }
    }

    // A test killed half-way must not leave a stand-in behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() == 1)
        return 1;

    // Blocked before anything else, so that an early SIGTERM waits for
    // sigwait() below rather than ending the process half set up.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);

    if (comm && ::prctl(PR_SET_NAME, comm, 0, 0, 0) != 0) {
        std::perror("prctl");
        return 1;
    }
    if (link && !makeLink(link, mode)) {
        std::perror("/dev/net/tun");
        return 1;
    }
    if (!pidFile.empty() && !writePidFile(pidFile)) {
        std::perror(pidFile.c_str());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);

    if (hold)
        for (;;)
            ::pause();
    int signal = 0;
    sigwait(&term, &signal);
    if (!pidFile.empty())
        ::unlink(pidFile.c_str());
    return 0;
}
