#include "traffic/BpfCounters.h"

#include "kalvine_traffic.skel.h"
#include "traffic_key.h"

#include <bpf/bpf.h>
#include <bpf/libbpf.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString failure(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// libbpf's own messages are for whoever debugs the kernel program; the
// service tells its one reason itself.
int quiet(enum libbpf_print_level level, const char *format, va_list args)
{
    if (level != LIBBPF_WARN)
        return 0;
    return std::vfprintf(stderr, format, args);
}

} // namespace

BpfCounters::~BpfCounters()
{
    detach();
}

QString BpfCounters::attach(const QString &cgroupRoot)
{
    if (m_skeleton)
        return QString();
    libbpf_set_print(quiet);
    if (cgroupRoot.isEmpty())
        return QStringLiteral("no cgroup v2 hierarchy is mounted");
    m_cgroup = ::open(cgroupRoot.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_cgroup < 0)
        return failure(qPrintable(cgroupRoot), errno);
    m_skeleton = kalvine_traffic::open_and_load();
    if (!m_skeleton) {
        const int error = errno;
        detach();
        return failure("loading the counting program", error);
    }
    // The socket's owner first, so that no socket made meanwhile is counted
    // without its program's name.
    bpf_link **links[] = {&m_skeleton->links.kalvine_sock, &m_skeleton->links.kalvine_in,
                          &m_skeleton->links.kalvine_out};
    bpf_program *programs[] = {m_skeleton->progs.kalvine_sock, m_skeleton->progs.kalvine_in,
                               m_skeleton->progs.kalvine_out};
    for (int i = 0; i < 3; ++i) {
        // A link, unlike a plain attachment, sits beside any other
        // program on the cgroup, as BPF_F_ALLOW_MULTI does.
        *links[i] = bpf_program__attach_cgroup(programs[i], m_cgroup);
        if (!*links[i]) {
            const int error = errno;
            detach();
            return failure("attaching to the cgroup root", error);
        }
    }
    return QString();
}

void BpfCounters::detach()
{
    if (m_skeleton) {
        // Destroying the skeleton destroys its links first.
        kalvine_traffic::destroy(m_skeleton);
        m_skeleton = nullptr;
    }
    if (m_cgroup >= 0) {
        ::close(m_cgroup);
        m_cgroup = -1;
    }
}

QList<CountEntry> BpfCounters::read() const
{
    QList<CountEntry> entries;
    if (!m_skeleton)
        return entries;
    const int map = bpf_map__fd(m_skeleton->maps.traffic);
    traffic_key key = {};
    traffic_key next = {};
    const void *previous = nullptr;
    // Keys are never deleted, so walking the map while the program adds to
    // it visits every key that was there when the walk began.
    while (bpf_map_get_next_key(map, previous, &next) == 0) {
        traffic_bytes bytes = {};
        if (bpf_map_lookup_elem(map, &next, &bytes) == 0) {
            const char *comm = next.comm;
            entries.append(CountEntry{next.netns, next.cgroup, next.ifindex,
                                      QString::fromUtf8(comm, qsizetype(strnlen(comm, sizeof next.comm))),
                                      bytes.received, bytes.sent});
        }
        key = next;
        previous = &key;
    }
    return entries;
}
