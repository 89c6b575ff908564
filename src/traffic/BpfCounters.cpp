/*
 * Loads the kernel counting skeleton, attaches its socket and packet programs to the cgroup v2
 * root, and reads back the bytes they count per key. attach() must succeed first: read(),
 * overflow() and take() return nothing while no skeleton is held. The kernel keeps every value
 * once per possible CPU; attach() records that CPU count and each reader sums the copies with it.
 * Each failure in attach() goes through detach(), so a half-done attach keeps neither the skeleton
 * nor the cgroup descriptor.
 */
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
#include <vector>

namespace {

QString failure(const char *what, int error)
{
    // Gives "what: system error text", the form attach() returns on each failure.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// libbpf's own messages are for whoever debugs the kernel program; the
// service tells its one reason itself.
int quiet(enum libbpf_print_level level, const char *format, va_list args)
{
    // Only LIBBPF_WARN messages reach stderr; info and debug messages are dropped.
    if (level != LIBBPF_WARN)
        return 0;
    return std::vfprintf(stderr, format, args);
}

// A per-CPU value's copies added up.
BpfCounters::Bytes sum(const traffic_bytes *perCpu, int cpus)
{
    // The copies lie one after another, one per CPU; with four CPUs receiving 10, 0, 5 and 2 bytes
    // the total received is 17.
    BpfCounters::Bytes total;
    for (int cpu = 0; cpu < cpus; ++cpu) {
        total.received += perCpu[cpu].received;
        total.sent += perCpu[cpu].sent;
    }
    return total;
}

traffic_key keyOf(const CountEntry &entry)
{
    // Zeroed first, so the unused bytes of comm are zero: the kernel matches a hash map key byte
    // for byte, and any stray byte would miss the entry.
    traffic_key key = {};
    key.cgroup = entry.cgroup;
    key.ifindex = entry.ifindex;
    key.uid = entry.uid;
    const QByteArray comm = entry.program.toUtf8();
    // At most one byte short of the field is copied, so the key's comm always ends in a zero byte.
    std::memcpy(key.comm, comm.constData(), size_t(std::min<qsizetype>(comm.size(), sizeof key.comm - 1)));
    return key;
}

} // namespace

BpfCounters::~BpfCounters()
{
    detach();
}

QString BpfCounters::attach(const QString &cgroupRoot, quint64 netns)
{
    // A second call while attached reports success without loading again.
    if (m_skeleton)
        return QString();
    // Set before any other libbpf call so that opening and loading are filtered as well; the
    // setting holds for the whole process.
    libbpf_set_print(quiet);
    if (cgroupRoot.isEmpty())
        return QStringLiteral("no cgroup v2 hierarchy is mounted");
    const int cpus = libbpf_num_possible_cpus();
    // libbpf returns a negative errno here, hence the sign flip for failure().
    if (cpus <= 0)
        return failure("counting the processors", -cpus);
    // m_cpus sizes the per-CPU value buffers of read(), overflow() and take().
    m_cpus = cpus;
    m_netns = netns;
    // The programs attach to this descriptor, which stays open until detach().
    m_cgroup = ::open(cgroupRoot.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_cgroup < 0)
        return failure(qPrintable(cgroupRoot), errno);
    m_skeleton = kalvine_traffic::open();
    if (!m_skeleton) {
        // errno is saved before detach(), whose close() could change it.
        const int error = errno;
        detach();
        return failure("opening the counting program", error);
    }
    // Read-only data can only be set between open and load; the loaded program sees it as fixed.
    m_skeleton->rodata->counted_netns = netns;
    // Of the two forms of the packet programs, the one this kernel runs.
    m_earlierSockets =
        libbpf_probe_bpf_helper(BPF_PROG_TYPE_CGROUP_SKB, BPF_FUNC_get_netns_cookie, nullptr) > 0;
    // A positive probe means the helper is available, so the programs without the _old suffix are
    // used, otherwise the _old pair.
    bpf_program *in = m_earlierSockets ? m_skeleton->progs.kalvine_in : m_skeleton->progs.kalvine_in_old;
    bpf_program *out = m_earlierSockets ? m_skeleton->progs.kalvine_out : m_skeleton->progs.kalvine_out_old;
    // Autoload is turned off for the unused pair, so load() verifies and loads only the chosen
    // programs.
    bpf_program__set_autoload(m_earlierSockets ? m_skeleton->progs.kalvine_in_old : m_skeleton->progs.kalvine_in, false);
    bpf_program__set_autoload(m_earlierSockets ? m_skeleton->progs.kalvine_out_old : m_skeleton->progs.kalvine_out,
                              false);
    if (kalvine_traffic::load(m_skeleton) != 0) {
        const int error = errno;
        detach();
        return failure("loading the counting program", error);
    }
    // The socket's owner first, so that no socket made meanwhile is counted
    // without its program's name.
    bpf_link **links[] = {&m_skeleton->links.kalvine_sock,
                          m_earlierSockets ? &m_skeleton->links.kalvine_in : &m_skeleton->links.kalvine_in_old,
                          m_earlierSockets ? &m_skeleton->links.kalvine_out : &m_skeleton->links.kalvine_out_old};
    bpf_program *programs[] = {m_skeleton->progs.kalvine_sock, in, out};
    // An attach failure tears down through detach(), which also drops the links already made.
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
    // Each handle is reset after release, so a second call, as from the destructor, does nothing.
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
    // In batches: a few calls into the kernel for the whole map, however
    // many keys it holds.
    constexpr __u32 kBatch = 4096;
    // Each key's value spans one slot per CPU, hence kBatch times m_cpus slots.
    std::vector<traffic_key> keys(kBatch);
    std::vector<traffic_bytes> values(size_t(kBatch) * size_t(m_cpus));
    // The first call passes no input token to start at the beginning; later calls pass back the
    // token the previous call wrote.
    __u64 token = 0;
    bool first = true;
    for (;;) {
        // count goes in as the room in the buffers and comes back as the number of keys filled.
        __u32 count = kBatch;
        const int result = bpf_map_lookup_batch(map, first ? nullptr : &token, &token, keys.data(),
                                                values.data(), &count, nullptr);
        // errno is taken before any appending, which could change it.
        const int error = errno;
        // A batch is read even when the call failed, because the last call can return its final
        // keys together with ENOENT.
        for (__u32 i = 0; i < count; ++i) {
            const traffic_key &key = keys[i];
            const Bytes bytes = sum(&values[size_t(i) * size_t(m_cpus)], m_cpus);
            // strnlen bounds the name by the field, in case the kernel filled comm without a
            // terminating zero.
            entries.append(CountEntry{m_netns, key.cgroup, key.ifindex,
                                      QString::fromUtf8(key.comm, qsizetype(strnlen(key.comm, sizeof key.comm))),
                                      bytes.received, bytes.sent, key.uid});
        }
        first = false;
        // Any other error also ends the loop, keeping what was read so far.
        if (result != 0) {
            // ENOENT: the last batch was given.
            if (error != ENOENT)
                std::fprintf(stderr, "kalvine-traffic: reading the counts: %s\n", std::strerror(error));
            break;
        }
    }
    return entries;
}

QHash<quint32, BpfCounters::Bytes> BpfCounters::overflow() const
{
    QHash<quint32, Bytes> found;
    if (!m_skeleton)
        return found;
    std::vector<traffic_bytes> values(static_cast<size_t>(m_cpus));
    const int map = bpf_map__fd(m_skeleton->maps.overflow);
    __u32 key = 0;
    __u32 next = 0;
    const __u32 *previous = nullptr;
    // nullptr asks for the first key; afterwards each key found becomes the previous one. It is
    // copied into key so that the input pointer and the output buffer never alias.
    while (bpf_map_get_next_key(map, previous, &next) == 0) {
        // A key removed between the walk and the lookup is skipped.
        if (bpf_map_lookup_elem(map, &next, values.data()) == 0)
            found.insert(next, sum(values.data(), m_cpus));
        key = next;
        previous = &key;
    }
    const __u32 first = 0;
    // unplaced holds a single slot at index 0; it is entered only when it holds bytes, under
    // interface 0.
    if (bpf_map_lookup_elem(bpf_map__fd(m_skeleton->maps.unplaced), &first, values.data()) == 0) {
        const Bytes unplaced = sum(values.data(), m_cpus);
        if (unplaced.received + unplaced.sent > 0)
            found.insert(0, unplaced);
    }
    return found;
}

std::optional<BpfCounters::Bytes> BpfCounters::take(const CountEntry &entry)
{
    if (!m_skeleton)
        return std::nullopt;
    // The key is rebuilt from the entry and has to match the kernel's bytes exactly, truncated
    // name included.
    const traffic_key key = keyOf(entry);
    std::vector<traffic_bytes> values(static_cast<size_t>(m_cpus));
    // Reading and removing happen in one call; a missing key gives no bytes.
    if (bpf_map_lookup_and_delete_elem(bpf_map__fd(m_skeleton->maps.traffic), &key, values.data()) != 0)
        return std::nullopt;
    // Only the service writes the freed keys, so adding is safe here.
    const int freed = bpf_map__fd(m_skeleton->maps.keys_freed);
    const __u32 uid = entry.uid;
    // A uid without a count yet fails the lookup and keeps 0, so its first freed key stores 1.
    __u64 count = 0;
    bpf_map_lookup_elem(freed, &uid, &count);
    ++count;
    // BPF_ANY creates the uid's slot or overwrites it.
    bpf_map_update_elem(freed, &uid, &count, BPF_ANY);
    return sum(values.data(), m_cpus);
}
