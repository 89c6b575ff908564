// The layout of the counting map, shared by the kernel program and the
// service that reads it: C, and only fixed-size kernel types.
#ifndef KALVINE_TRAFFIC_KEY_H
#define KALVINE_TRAFFIC_KEY_H

#include <linux/types.h>

#define KALVINE_TRAFFIC_COMM_LEN 16
#define KALVINE_TRAFFIC_MAX_KEYS 65536

struct traffic_key {
    __u64 netns;   // the socket's network namespace cookie; 0 when unknown
    __u64 cgroup;  // the socket's cgroup v2 id: the inode of its folder
    __u32 ifindex; // in the socket's network namespace
    __u32 pad;
    char comm[KALVINE_TRAFFIC_COMM_LEN]; // the program that made the socket
};

struct traffic_bytes {
    __u64 received;
    __u64 sent;
};

#endif
