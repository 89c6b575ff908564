// Counts the bytes each program moves, per socket's network namespace,
// cgroup and interface. Attached at the root of the cgroup v2 hierarchy, it
// sees every packet delivered to or sent from a socket of any process below
// it, and it always lets the packet pass: it counts, it never filters.
#include <linux/bpf.h>
#include <bpf/bpf_helpers.h>

#include "traffic_key.h"

// Each key holds both directions, so a busy program costs one entry an
// interface. Without preallocation the map takes memory only for the keys
// that occur.
struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(map_flags, BPF_F_NO_PREALLOC);
    __uint(max_entries, KALVINE_TRAFFIC_MAX_KEYS);
    __type(key, struct traffic_key);
    __type(value, struct traffic_bytes);
} traffic SEC(".maps");

// Who made the socket: the program's name is only known in the process that
// makes it, and a packet may be sent or delivered from any context later.
struct owner {
    char comm[KALVINE_TRAFFIC_COMM_LEN];
    __u64 netns;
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
    }
    return 1;
}

static __always_inline int count(struct __sk_buff *skb, int sent)
{
    struct traffic_key key = {};
    key.cgroup = bpf_skb_cgroup_id(skb);
    key.ifindex = skb->ifindex;
    // Sockets the kernel makes for itself, and those made before the
    // program was attached, have no owner: their bytes count with netns 0.
    struct bpf_sock *sk = skb->sk;
    if (sk)
        sk = bpf_sk_fullsock(sk);
    if (sk) {
        struct owner *o = bpf_sk_storage_get(&owners, sk, 0, 0);
        if (o) {
            __builtin_memcpy(key.comm, o->comm, sizeof(key.comm));
            key.netns = o->netns;
        }
    }
    __u64 len = skb->len;
    struct traffic_bytes *bytes = bpf_map_lookup_elem(&traffic, &key);
    if (!bytes) {
        struct traffic_bytes zero = {};
        // Another CPU may add the same key at once; BPF_NOEXIST lets one
        // win and the lookup below finds it either way.
        bpf_map_update_elem(&traffic, &key, &zero, BPF_NOEXIST);
        bytes = bpf_map_lookup_elem(&traffic, &key);
        if (!bytes)
            return 1; // the map is full: the packet still passes
    }
    if (sent)
        __sync_fetch_and_add(&bytes->sent, len);
    else
        __sync_fetch_and_add(&bytes->received, len);
    return 1;
}

SEC("cgroup_skb/ingress")
int kalvine_in(struct __sk_buff *skb)
{
    return count(skb, 0);
}

SEC("cgroup_skb/egress")
int kalvine_out(struct __sk_buff *skb)
{
    return count(skb, 1);
}

char LICENSE[] SEC("license") = "GPL";
