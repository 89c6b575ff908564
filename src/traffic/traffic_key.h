// The layout of the counting maps, shared by the kernel program and the
// service that reads them: C, and only fixed-size kernel types.
#ifndef KALVINE_TRAFFIC_KEY_H
#define KALVINE_TRAFFIC_KEY_H

#include <linux/types.h>

#define KALVINE_TRAFFIC_COMM_LEN 16
// Every user but root together, and root alone, may fill the count map;
// one user other than root may hold at most KALVINE_TRAFFIC_KEYS_PER_USER
// keys of it, so no user can take the room others count in.
#define KALVINE_TRAFFIC_MAX_KEYS 65536
#define KALVINE_TRAFFIC_KEYS_PER_USER 4096
// Interfaces of the counted namespace with bytes that found no key; only
// root makes interfaces there.
#define KALVINE_TRAFFIC_MAX_OVERFLOW 4096

struct traffic_key {
    __u64 cgroup;  // the socket's cgroup v2 id: the inode of its folder
    __u32 ifindex; // in the counted network namespace
    __u32 uid;     // who made the socket: whose allowance of keys it uses
    char comm[KALVINE_TRAFFIC_COMM_LEN]; // the program that made the socket; empty when unknown
};

// Per CPU in the maps: each CPU adds to its own, the service adds them up.
struct traffic_bytes {
    __u64 received;
    __u64 sent;
};

#endif
