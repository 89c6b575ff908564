// Counts the bytes each program moves, per socket's cgroup and interface, in
// one network namespace (the service's). Attached at the root of the cgroup
// v2 hierarchy, it sees every packet delivered to or sent from a socket of
// any process below it, and it always lets the packet pass: it counts, it
// never filters. A packet's bytes always land in some count: its own key,
// else its interface's overflow count, which needs no new key.
#include <linux/bpf.h>
#include <bpf/bpf_helpers.h>

#include "traffic_key.h"

// The namespace counted, set by the service before loading.
const volatile __u64 counted_netns = 0;

// Each CPU adds to its own copy of a key's bytes: a busy socket's packets on
// several CPUs never wait for one another's cache line. Without
// preallocation the map takes memory only for the keys that occur.
struct {
    __uint(type, BPF_MAP_TYPE_PERCPU_HASH);
    __uint(map_flags, BPF_F_NO_PREALLOC);
    __uint(max_entries, KALVINE_TRAFFIC_MAX_KEYS);
    __type(key, struct traffic_key);
    __type(value, struct traffic_bytes);
} traffic SEC(".maps");

// Keys each user's sockets made, and (written by the service alone) how
// many of them the service has since folded and deleted.
struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(map_flags, BPF_F_NO_PREALLOC);
    __uint(max_entries, KALVINE_TRAFFIC_MAX_KEYS);
    __type(key, __u32);
    __type(value, __u64);
} keys_made SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(map_flags, BPF_F_NO_PREALLOC);
    __uint(max_entries, KALVINE_TRAFFIC_MAX_KEYS);
    __type(key, __u32);
    __type(value, __u64);
} keys_freed SEC(".maps");

// Bytes that found no key of their own, by interface. Preallocated: adding
// an interface never fails for want of memory, and only root makes
// interfaces in the counted namespace.
struct {
    __uint(type, BPF_MAP_TYPE_PERCPU_HASH);
    __uint(max_entries, KALVINE_TRAFFIC_MAX_OVERFLOW);
    __type(key, __u32);
    __type(value, struct traffic_bytes);
} overflow SEC(".maps");

// The last resort: bytes of an interface that found no overflow count.
struct {
    __uint(type, BPF_MAP_TYPE_PERCPU_ARRAY);
    __uint(max_entries, 1);
    __type(key, __u32);
    __type(value, struct traffic_bytes);
} unplaced SEC(".maps");

// Who made the socket: the program's name is only known in the process that
// makes it, and a packet may be sent or delivered from any context later.
struct owner {
    char comm[KALVINE_TRAFFIC_COMM_LEN];
    __u64 netns;
    __u32 uid;
    __u32 pad;
};

// BPF_F_CLONE: a socket that accept() makes is never created by a process,
// so it takes its owner from the listening socket.
struct {
    __uint(type, BPF_MAP_TYPE_SK_STORAGE);
    __uint(map_flags, BPF_F_NO_PREALLOC | BPF_F_CLONE);
    __type(key, int);
    __type(value, struct owner);
} owners SEC(".maps");

SEC("cgroup/sock_create")
int kalvine_sock(struct bpf_sock *sk)
{
    struct owner *o = bpf_sk_storage_get(&owners, sk, 0, BPF_SK_STORAGE_GET_F_CREATE);
    if (o) {
        bpf_get_current_comm(o->comm, sizeof(o->comm));
        o->netns = bpf_get_netns_cookie(sk);
        o->uid = (__u32)bpf_get_current_uid_gid();
    }
    return 1;
}

// A new key, if its user may make one more: root always may, while the map
// has room.
static __always_inline struct traffic_bytes *add_key(struct traffic_key *key)
{
    __u32 uid = key->uid;
    __u64 *made = bpf_map_lookup_elem(&keys_made, &uid);
    if (!made) {
        __u64 zero = 0;
        bpf_map_update_elem(&keys_made, &uid, &zero, BPF_NOEXIST);
        made = bpf_map_lookup_elem(&keys_made, &uid);
        if (!made)
            return 0;
    }
    if (uid != 0) {
        __u64 *freed = bpf_map_lookup_elem(&keys_freed, &uid);
        __u64 held = *made - (freed ? *freed : 0);
        if (held >= KALVINE_TRAFFIC_KEYS_PER_USER)
            return 0;
    }
    struct traffic_bytes zero = {};
    // Another CPU may add the same key at once: BPF_NOEXIST lets one win,
    // and only the winner counts it against its user.
    if (bpf_map_update_elem(&traffic, key, &zero, BPF_NOEXIST) == 0)
        __sync_fetch_and_add(made, 1);
    return bpf_map_lookup_elem(&traffic, key);
}

static __always_inline struct traffic_bytes *overflow_of(__u32 ifindex)
{
    struct traffic_bytes *bytes = bpf_map_lookup_elem(&overflow, &ifindex);
    if (bytes)
        return bytes;
    struct traffic_bytes zero = {};
    bpf_map_update_elem(&overflow, &ifindex, &zero, BPF_NOEXIST);
    bytes = bpf_map_lookup_elem(&overflow, &ifindex);
    if (bytes)
        return bytes;
    __u32 first = 0;
    return bpf_map_lookup_elem(&unplaced, &first);
}

// `ask_netns`: whether this kernel lets the program ask a packet's
// namespace, which places the sockets made before the program was attached.
static __always_inline int count(struct __sk_buff *skb, int sent, int ask_netns)
{
    struct bpf_sock *sk = skb->sk;
    if (!sk)
        return 1;
    sk = bpf_sk_fullsock(sk);
    if (!sk)
        return 1;
    struct traffic_key key = {};
    struct owner *o = bpf_sk_storage_get(&owners, sk, 0, 0);
    if (o) {
        if (o->netns != counted_netns)
            return 1;
        __builtin_memcpy(key.comm, o->comm, sizeof(key.comm));
        key.uid = o->uid;
    } else {
        // A socket made before the program was attached: counted under its
        // cgroup and its owner's uid, with no program name.
        if (!ask_netns)
            return 1;
        if (bpf_get_netns_cookie(skb) != counted_netns)
            return 1;
        key.uid = bpf_get_socket_uid(skb);
    }
    key.cgroup = bpf_skb_cgroup_id(skb);
    key.ifindex = skb->ifindex;
    struct traffic_bytes *bytes = bpf_map_lookup_elem(&traffic, &key);
    if (!bytes)
        bytes = add_key(&key);
    if (!bytes)
        bytes = overflow_of(key.ifindex);
    if (!bytes)
        return 1;
    // Atomic though per CPU: a packet sent from a softirq may interrupt
    // one sent by a process on the same CPU.
    if (sent)
        __sync_fetch_and_add(&bytes->sent, (__u64)skb->len);
    else
        __sync_fetch_and_add(&bytes->received, (__u64)skb->len);
    return 1;
}

SEC("cgroup_skb/ingress")
int kalvine_in(struct __sk_buff *skb)
{
    return count(skb, 0, 1);
}

SEC("cgroup_skb/egress")
int kalvine_out(struct __sk_buff *skb)
{
    return count(skb, 1, 1);
}

// For kernels whose cgroup_skb programs may not ask the namespace: the
// service loads these instead.
SEC("cgroup_skb/ingress")
int kalvine_in_old(struct __sk_buff *skb)
{
    return count(skb, 0, 0);
}

SEC("cgroup_skb/egress")
int kalvine_out_old(struct __sk_buff *skb)
{
    return count(skb, 1, 0);
}

char LICENSE[] SEC("license") = "GPL";
