#!/usr/bin/env python3
"""Measures kalvine-traffic: iperf3 sends bulk TCP and 64-byte UDP
datagrams over a veth link between two network namespaces, with the
counting program attached (the service running) and without, in
alternating rounds; and the service's wake-ups over an idle window and for
one call. Prints Markdown tables.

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

ROUNDS = int(os.environ.get("BENCH_TRAFFIC_ROUNDS", "12"))
SECONDS = int(os.environ.get("BENCH_TRAFFIC_SECONDS", "5"))
UDP_SIZE = 64
IDLE_SECONDS = int(os.environ.get("BENCH_SECONDS", "60"))
HERE = f"kalbench-{os.getpid()}"
FAR = f"kalbenchfar-{os.getpid()}"
LINK = "vA"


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


def transfer(kind):
    """One iperf3 run from here to the far end: (rate, CPU seconds per unit)
    where the rate is bits a second for TCP and datagrams a second for UDP,
    and the unit a gigabyte for TCP and 100,000 datagrams for UDP. The CPU
    is both ends' (the kernel's work on the packets, the counting program's
    among it, is done in their time)."""
    args = ["iperf3", "-c", "192.0.2.2", "-t", str(SECONDS), "-J"]
    if kind == "udp":
        # -b 0: as fast as the sender can; iperf3 sends from C and keeps
        # the link busier than a script could.
        args += ["-u", "-b", "0", "-l", str(UDP_SIZE)]
    out = subprocess.run(ns(HERE, *args), check=True, capture_output=True, text=True).stdout
    end = json.loads(out)["end"]
    cpu = end["cpu_utilization_percent"]
    total = end["sum_received"] if kind == "tcp" else end["sum"]
    seconds = total["seconds"]
    cpu_seconds = (cpu["host_total"] + cpu["remote_total"]) / 100 * seconds
    if kind == "tcp":
        return total["bytes"] * 8 / seconds, cpu_seconds / (total["bytes"] / 1e9)
    return total["packets"] / seconds, cpu_seconds / (total["packets"] / 1e5)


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

        receiver = subprocess.Popen(ns(FAR, "iperf3", "-s", "-B", "192.0.2.2"), stdout=subprocess.DEVNULL)
        children.append(receiver)
        time.sleep(1)

        service = Service(program, address)
        results = {("tcp", False): [], ("tcp", True): [], ("udp", False): [], ("udp", True): []}
        counted = []
        for round_ in range(ROUNDS):
            # Alternating which goes first, so that a trend of the machine's
            # load falls on both alike.
            for attached in ((False, True) if round_ % 2 == 0 else (True, False)):
                if attached:
                    service.start()
                for kind in ("tcp", "udp"):
                    results[(kind, attached)].append(transfer(kind))
                if attached:
                    rows = service.counts()
                    counted.append(sum(r[4] for r in rows))
                    service.stop()

        def median(kind, attached, i):
            return statistics.median(r[i] for r in results[(kind, attached)])

        print(f"\niperf3 over veth, {ROUNDS} alternating rounds of {SECONDS} s each, medians:\n")
        print("| measure | without | attached | ratio |")
        print("|---|---:|---:|---:|")
        rows = [
            ("TCP throughput, Gbit/s", "tcp", 0, 1e9),
            ("TCP CPU per GB, ms", "tcp", 1, 1e-3),
            (f"UDP {UDP_SIZE}-byte datagrams per second, thousands", "udp", 0, 1e3),
            ("UDP CPU per 100,000 datagrams, ms", "udp", 1, 1e-3),
        ]
        for name, kind, i, scale in rows:
            off, on = median(kind, False, i) / scale, median(kind, True, i) / scale
            print(f"| {name} | {off:.2f} | {on:.2f} | {on / off:.3f} |")
        print(f"\nCounted as sent on {LINK} per attached round: median {statistics.median(counted):,} bytes.")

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
