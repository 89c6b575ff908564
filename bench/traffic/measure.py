#!/usr/bin/env python3
"""Measures kalvine-traffic: bulk TCP and small UDP datagrams over a veth
link between two network namespaces, with the counting program attached
(the service running) and without, in turns; and the service's wake-ups
over an idle window and for one call. Prints Markdown tables.

    measure.py PATH-TO-kalvine-traffic      (as root; run.sh builds it)
"""
import ctypes
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = int(os.environ.get("BENCH_TRAFFIC_ROUNDS", "5"))
TCP_BYTES = int(os.environ.get("BENCH_TRAFFIC_MB", "2000")) * 1000 * 1000
UDP_COUNT = 200000
UDP_SIZE = 64
IDLE_SECONDS = int(os.environ.get("BENCH_SECONDS", "60"))
HERE = f"kalbench-{os.getpid()}"
FAR = f"kalbenchfar-{os.getpid()}"
LINK = "vA"

RECEIVER = r"""
import socket, sys, threading
def tcp():
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(('192.0.2.2', 5001)); s.listen()
    while True:
        c, _ = s.accept()
        buf = bytearray(1 << 20)
        while c.recv_into(buf):
            pass
        c.close()
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind(('192.0.2.2', 5002))
threading.Thread(target=tcp, daemon=True).start()
print('ready', flush=True)
while True:
    u.recv(65536)
"""

SENDER = r"""
import socket, sys, time
kind, amount = sys.argv[1], int(sys.argv[2])
start = time.monotonic()
if kind == 'tcp':
    s = socket.create_connection(('192.0.2.2', 5001))
    block = b'x' * (1 << 20)
    left = amount
    while left > 0:
        n = min(left, len(block)); s.sendall(block[:n] if n < len(block) else block); left -= n
    s.shutdown(socket.SHUT_WR); s.recv(1); s.close()
else:
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    data = b'x' * 64
    for _ in range(amount):
        s.sendto(data, ('192.0.2.2', 5002))
print(time.monotonic() - start)
"""


def run(*args, **kw):
    return subprocess.run(args, check=True, **kw)


def ns(name, *args):
    return ["ip", "netns", "exec", name, *args]


def end_with_parent():
    # PR_SET_PDEATHSIG: a benchmark that dies takes the service with it.
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)


def cpu_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def switches_of(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


class Service:
    def __init__(self, program, address):
        self.program, self.address, self.process = program, address, None

    def start(self):
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        # Only the network namespace: ip netns exec would hide the cgroup tree.
        self.process = subprocess.Popen(
            ["nsenter", f"--net=/run/netns/{HERE}", "--", self.program],
            env=env, stderr=subprocess.PIPE, text=True,
            preexec_fn=end_with_parent)
        line = self.process.stderr.readline()
        if "counting below" not in line:
            raise SystemExit(f"bench: kalvine-traffic did not start: {line}")

    def counts(self):
        out = subprocess.run(["busctl", f"--address={self.address}", "--json=short", "call",
                              "io.github.kalvine.Traffic", "/io/github/kalvine/Traffic",
                              "io.github.kalvine.Traffic1", "Counts", "as", "1", LINK],
                             check=True, capture_output=True, text=True).stdout
        return json.loads(out)["data"][0]

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process = None


def transfer(kind, amount, receiver_pid):
    before = cpu_of(receiver_pid)
    sender = subprocess.Popen(ns(HERE, "python3", "-c", SENDER, kind, str(amount)),
                              stdout=subprocess.PIPE, text=True)
    out = sender.stdout.read()
    _, status, usage = os.wait4(sender.pid, 0)
    sender.returncode = status
    if status != 0:
        raise SystemExit(f"bench: the {kind} sender failed")
    seconds = float(out.strip())
    cpu = usage.ru_utime + usage.ru_stime + cpu_of(receiver_pid) - before
    return seconds, cpu


def main():
    program = sys.argv[1]
    tmp = tempfile.mkdtemp(prefix="kalvine-bench-traffic.")
    children = []
    try:
        run("ip", "netns", "add", HERE)
        run("ip", "netns", "add", FAR)
        run("ip", "-n", HERE, "link", "add", LINK, "type", "veth", "peer", "name", "vB", "netns", FAR)
        run("ip", "-n", HERE, "addr", "add", "192.0.2.1/30", "dev", LINK)
        run("ip", "-n", FAR, "addr", "add", "192.0.2.2/30", "dev", "vB")
        run("ip", "-n", FAR, "link", "set", "vB", "up")
        run("ip", "-n", HERE, "link", "set", LINK, "up")

        config = os.path.join(tmp, "bus.conf")
        with open(config, "w") as f:
            f.write(f"""<busconfig><type>session</type><listen>unix:path={tmp}/bus</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/>
</policy></busconfig>""")
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        children.append(bus)
        address = bus.stdout.readline().strip()

        receiver = subprocess.Popen(ns(FAR, "python3", "-c", RECEIVER), stdout=subprocess.PIPE, text=True)
        children.append(receiver)
        assert receiver.stdout.readline().strip() == "ready"

        service = Service(program, address)
        results = {("tcp", False): [], ("tcp", True): [], ("udp", False): [], ("udp", True): []}
        counted = []
        for round_ in range(ROUNDS):
            # Alternating which goes first, so that a trend of the machine's
            # load falls on both alike.
            for attached in ((False, True) if round_ % 2 == 0 else (True, False)):
                if attached:
                    service.start()
                for kind, amount in (("tcp", TCP_BYTES), ("udp", UDP_COUNT)):
                    results[(kind, attached)].append(transfer(kind, amount, receiver.pid))
                if attached:
                    rows = service.counts()
                    counted.append(sum(r[4] for r in rows))
                    service.stop()

        def median(kind, attached, f):
            return statistics.median(f(s, c) for s, c in results[(kind, attached)])

        print(f"\nBulk transfer over veth, {ROUNDS} rounds of each, medians "
              f"(TCP {TCP_BYTES // 10**6} MB; UDP {UDP_COUNT} datagrams of {UDP_SIZE} bytes):\n")
        print("| measure | without | attached | ratio |")
        print("|---|---:|---:|---:|")
        gb = TCP_BYTES / 1e9
        rows = [
            ("TCP throughput, Gbit/s", "tcp", lambda s, c: TCP_BYTES * 8 / s / 1e9),
            ("TCP CPU per GB, ms", "tcp", lambda s, c: c / gb * 1000),
            ("UDP datagrams per second, thousands", "udp", lambda s, c: UDP_COUNT / s / 1000),
            ("UDP CPU per 100,000 datagrams, ms", "udp", lambda s, c: c / UDP_COUNT * 1e5 * 1000),
        ]
        for name, kind, f in rows:
            off, on = median(kind, False, f), median(kind, True, f)
            print(f"| {name} | {off:.2f} | {on:.2f} | {on / off:.3f} |")
        expected = TCP_BYTES + UDP_COUNT * UDP_SIZE
        print(f"\nCounted as sent on {LINK} per attached round: median {statistics.median(counted):,} bytes "
              f"for {expected:,} bytes of data; the rest is the packets' IP, TCP and UDP headers.")

        service.start()
        pid = service.process.pid
        service.counts()
        before = switches_of(pid)
        cpu_before = cpu_of(pid)
        time.sleep(IDLE_SECONDS)
        idle = switches_of(pid) - before
        idle_cpu = cpu_of(pid) - cpu_before
        before = switches_of(pid)
        service.counts()
        call = switches_of(pid) - before
        rss = 0
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS"):
                    rss = int(line.split()[1])
        service.stop()
        print(f"\nkalvine-traffic idle for {IDLE_SECONDS} s: {idle} context switches (every thread), "
              f"{idle_cpu * 1000:.0f} ms CPU; one call: {call} switches; VmRSS {rss / 1024:.1f} MiB.")
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
        subprocess.run(["ip", "netns", "del", HERE], stderr=subprocess.DEVNULL)
        subprocess.run(["ip", "netns", "del", FAR], stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", tmp])


if __name__ == "__main__":
    main()
