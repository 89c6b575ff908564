#!/usr/bin/env python3
"""Starts the meter and the floor strip on an X server and reads what they
cost from /proc. bench/run.sh calls it; standard library only.

  measure.py run --label L --meter PROG --floor PROG --out FILE [--netns NS] [--bus ADDRESS]
  measure.py history --meter PROG --work DIR --out FILE [--rows N,N...] [--netns NS]
  measure.py report FILE...

run: start-up to the window mapped (median of several starts of each, taken
in turns), then both programs side by side for an idle window: resident
memory (VmRSS, PSS, RssAnon), CPU time and context switches of all threads.
With --netns both programs run in that network namespace. With --bus both
get that address as their system bus, and the bus is watched over the idle
window (dbus-monitor): the calls the meter makes there and the signals the
services send.
history: the meter in one folder per history size (an empty history, then
histories of N connections made by make_history.py), started in turns:
the strip's start-up to its window mapped, and the statistics window alone
(kalvine --statistics) to its window mapped and its memory once it settled.
report: the table of every condition, with the ratio to the floor and the
targets, and what the meter maps and runs that the floor does not; for the
histories, the ratio of each size to the empty history.
"""

import argparse
import ctypes
import shutil
import ctypes.util
import json
import os
import select
import signal
import statistics
import subprocess
import sys
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
# The generator beside this script, imported without leaving a bytecode
# cache in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_history  # noqa: E402

# measure key -> (label, unit, target ratio meter/floor at most)
TARGETS = {
    "startup_ms": ("start-up to window mapped, median", "ms", 1.30),
    "rss_kib": ("resident memory VmRSS", "MiB", 1.15),
    "pss_kib": ("proportional memory PSS", "MiB", 1.15),
    "anon_kib": ("anonymous resident RssAnon", "MiB", 1.15),
    "cpu_ticks_ms": ("CPU per idle minute, utime+stime", "ms", 1.50),
    "cpu_sched_ms": ("CPU per idle minute, scheduler ns", "ms", 1.50),
    "ctx_switches": ("context switches per idle minute", "", 1.25),
}


# --- X11: waiting for a program's window to be mapped --------------------

class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
XA_CARDINAL = 6

_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class MapWatcher:
    """Sees every top-level window the X server maps (there is no window
    manager on the benchmark's server, so the strips are children of the
    root) and tells whose it is by _NET_WM_PID, which Qt sets."""

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("measure.py: cannot open the X display " + os.environ.get("DISPLAY", "(unset)"))
        # A window gone before its property is read must not end this process,
        # as Xlib's default error handler would.
        self._ignore = _ERROR_HANDLER(lambda d, e: 0)
        x.XSetErrorHandler(self._ignore)
        self.pid_atom = x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        x.XSelectInput(self.display, x.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.display)
        self.fd = x.XConnectionNumber(self.display)
        self.mapped = {}  # pid -> monotonic time its first window was mapped

    def _window_pid(self, window):
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        rc = self.x.XGetWindowProperty(self.display, window, self.pid_atom, 0, 1, 0, XA_CARDINAL,
                                       ctypes.byref(actual_type), ctypes.byref(actual_format),
                                       ctypes.byref(items), ctypes.byref(after), ctypes.byref(data))
        pid = None
        if rc == 0 and data.value:
            if actual_format.value == 32 and items.value == 1:
                pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
            self.x.XFree(data)
        return pid

    def _drain(self):
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))
            if event.type == MAP_NOTIFY:
                now = time.monotonic()
                pid = self._window_pid(event.xmap.window)
                if pid is not None and pid not in self.mapped:
                    self.mapped[pid] = now

    def wait_mapped(self, processes, timeout=30.0):
        """Waits until every process has a mapped window; returns the
        monotonic times keyed by pid."""
        deadline = time.monotonic() + timeout
        while True:
            self._drain()
            if all(p.pid in self.mapped for p in processes):
                return {p.pid: self.mapped[p.pid] for p in processes}
            for p in processes:
                if p.poll() is not None:
                    sys.exit(f"measure.py: {p.args[-1]} exited with {p.returncode} before its window showed")
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit("measure.py: no window mapped within %.0f s" % timeout)
            select.select([self.fd], [], [], min(left, 0.5))

    def forget(self, pid):
        self.mapped.pop(pid, None)


# --- /proc ---------------------------------------------------------------

def read(path):
    with open(path) as f:
        return f.read()


def status_fields(path):
    fields = {}
    for line in read(path).splitlines():
        key, _, value = line.partition(":")
        fields[key] = value.strip()
    return fields


def sample(pid):
    """What the process has used so far: CPU of all its threads, living and
    ended (/proc/<pid>/stat), and per living thread its scheduler run time
    and context switches; its memory now."""
    stat = read(f"/proc/{pid}/stat").rsplit(")", 1)[1].split()
    # Fields 14 and 15 of stat; the split starts at field 3.
    ticks = int(stat[11]) + int(stat[12])
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        base = f"/proc/{pid}/task/{tid}"
        try:
            st = status_fields(base + "/status")
            run_ns = int(read(base + "/schedstat").split()[0])
            tstat = read(base + "/stat").rsplit(")", 1)[1].split()
            threads[tid] = {
                "name": read(base + "/comm").strip(),
                "ctx": int(st["voluntary_ctxt_switches"]) + int(st["nonvoluntary_ctxt_switches"]),
                "voluntary": int(st["voluntary_ctxt_switches"]),
                "run_ns": run_ns,
                "ticks": int(tstat[11]) + int(tstat[12]),
            }
        except (FileNotFoundError, ProcessLookupError):
            continue  # the thread ended while being read
    rollup = status_fields(f"/proc/{pid}/smaps_rollup")
    status = status_fields(f"/proc/{pid}/status")
    return {
        "time": time.monotonic(),
        "ticks": ticks,
        "threads": threads,
        "rss_kib": int(status["VmRSS"].split()[0]),
        "pss_kib": int(rollup["Pss"].split()[0]),
        "anon_kib": int(status["RssAnon"].split()[0]),
        "pss_anon_kib": int(rollup.get("Pss_Anon", "0 kB").split()[0]),
        "pss_file_kib": int(rollup.get("Pss_File", "0 kB").split()[0]),
    }


def idle_costs(before, after):
    """CPU and context switches between two samples, scaled to one minute.
    A thread that started in between counts from zero."""
    minute = 60.0 / (after["time"] - before["time"])
    ctx = 0
    run_ns = 0
    per_thread = []
    for tid, t in after["threads"].items():
        b = before["threads"].get(tid, {"ctx": 0, "run_ns": 0, "voluntary": 0})
        d_ctx = t["ctx"] - b["ctx"]
        d_run = t["run_ns"] - b["run_ns"]
        ctx += d_ctx
        run_ns += d_run
        per_thread.append({"name": t["name"], "ctx": round(d_ctx * minute),
                           "cpu_ms": round(d_run * minute / 1e6, 1)})
    ended = sorted(set(before["threads"]) - set(after["threads"]))
    return {
        "cpu_ticks_ms": (after["ticks"] - before["ticks"]) * 1000.0 / CLK_TCK * minute,
        "cpu_sched_ms": run_ns * minute / 1e6,
        "ctx_switches": ctx * minute,
        "threads": per_thread,
        "threads_ended": len(ended),
        "seconds": after["time"] - before["time"],
    }


def libraries(pid):
    """Files the process maps: shared libraries and Qt plugins."""
    names = set()
    for line in read(f"/proc/{pid}/maps").splitlines():
        parts = line.split(None, 5)
        if len(parts) == 6 and ".so" in parts[5]:
            names.add(os.path.basename(parts[5]))
    return sorted(names)


def loadavg():
    return " ".join(read("/proc/loadavg").split()[:3])


# --- the system bus: what the meter asks, what the services tell -------------

def bus_call(address, method, *arguments):
    """A call on the bus daemon itself through busctl; its reply's values."""
    out = subprocess.run(["busctl", f"--address={address}", "--json=short", "call",
                          "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          method, *arguments],
                         capture_output=True, text=True, timeout=10, check=True)
    return json.loads(out.stdout)["data"]


def bus_names(address, pid):
    """The unique names of the process and of the two services' owners."""
    names = {}
    for name in bus_call(address, "ListNames")[0]:
        if not name.startswith(":"):
            continue
        try:
            if bus_call(address, "GetConnectionUnixProcessID", "s", name)[0] == pid:
                names["meter"] = name
        except subprocess.CalledProcessError:
            pass  # gone meanwhile, as the busctl before this one
    for service, well_known in (("ModemManager", "org.freedesktop.ModemManager1"),
                                ("NetworkManager", "org.freedesktop.NetworkManager")):
        try:
            names[service] = bus_call(address, "GetNameOwner", "s", well_known)[0]
        except subprocess.CalledProcessError:
            pass  # not on the bus
    return names


class BusWatch:
    """Every message on the bus over the idle window, one line each
    (dbus-monitor --profile: type, time, serial, sender, destination, path,
    interface, member), read once the window is over."""

    def __init__(self, address, pid, folder):
        self.address = address
        self.names = bus_names(address, pid)
        self.path = os.path.join(folder, "bus-monitor.txt")
        self.out = open(self.path, "w")
        self.monitor = subprocess.Popen(["dbus-monitor", "--address", address, "--profile"],
                                        stdin=subprocess.DEVNULL, stdout=self.out,
                                        stderr=subprocess.DEVNULL)
        # It prints its own NameAcquired once it listens.
        deadline = time.monotonic() + 10
        while os.path.getsize(self.path) == 0 and time.monotonic() < deadline:
            time.sleep(0.05)

    def stop(self):
        if self.monitor.poll() is None:
            self.monitor.terminate()
            self.monitor.wait(10)
        self.out.close()

    def counts(self, seconds):
        """Per minute: the meter's calls by member, what was sent to it
        alone, and the signals each service broadcast, by member."""
        minute = 60.0 / seconds
        meter = self.names.get("meter")
        senders = {name: service for service, name in self.names.items() if service != "meter"}
        calls, to_meter, signals = {}, 0, {}
        with open(self.path) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 5 or fields[0] not in ("mc", "mr", "err", "sig"):
                    continue
                kind, sender, destination = fields[0], fields[3], fields[4]
                member = fields[7] if len(fields) > 7 else ""
                if kind == "mc" and sender == meter:
                    key = f"{fields[6]}.{member}" if len(fields) > 6 else member
                    calls[key] = calls.get(key, 0) + 1
                elif destination == meter:
                    to_meter += 1
                elif kind == "sig" and sender in senders:
                    key = f"{senders[sender]} {member}"
                    signals[key] = signals.get(key, 0) + 1
        return {
            "names": self.names,
            "calls": {k: round(v * minute, 1) for k, v in calls.items()},
            "calls_per_minute": round(sum(calls.values()) * minute, 1),
            "sent_to_meter_per_minute": round(to_meter * minute, 1),
            "signals": {k: round(v * minute, 1) for k, v in signals.items()},
        }


# --- starting and stopping the programs ----------------------------------

def network_namespace(name):
    """What a child runs before exec to enter the namespace /run/netns/NAME
    (made by ip netns add): cheaper than ip netns exec, whose fork and
    remount of /sys would count in the start-up time."""
    libc = ctypes.CDLL(None, use_errno=True)
    path = os.path.join("/run/netns", name)

    def enter():
        fd = os.open(path, os.O_RDONLY)
        if libc.setns(fd, CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns " + path)
        os.close(fd)
    return enter


CLONE_NEWNET = 0x40000000


class Programs:
    def __init__(self, args):
        self.enter = network_namespace(args.netns) if args.netns else None
        self.pids_file = args.pids
        self.running = []
        self.env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        if getattr(args, "bus", None):
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = args.bus
        self.stderr = {}

    def start(self, program, errors, arguments=()):
        p = subprocess.Popen([program, *arguments], cwd=os.path.dirname(program), preexec_fn=self.enter,
                             env=self.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=errors)
        self.running.append(p)
        if self.pids_file:
            with open(self.pids_file, "a") as f:
                f.write(f"{p.pid}\n")
        return p

    def stop(self, p):
        # SIGTERM lets the meter save and log its end, as at a logout.
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        if p in self.running:
            self.running.remove(p)

    def stop_all(self):
        for p in list(self.running):
            self.stop(p)


def log_lines(folder):
    try:
        with open(os.path.join(folder, "kalvine.log"), "rb") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def run(args):
    watcher = MapWatcher()
    programs = Programs(args)
    meter_dir = os.path.dirname(args.meter)
    errors = open(os.path.join(meter_dir, "stderr.txt"), "a")
    result = {"label": args.label, "netns": args.netns, "load_start": loadavg(),
              "starts": args.starts, "seconds": args.seconds}
    bus = None
    try:
        # Start-up: one start of each to warm the page cache, then the
        # counted ones, meter and floor in turns so both meet the same load.
        times = {"meter": [], "floor": []}
        for i in range(args.starts + 1):
            for name, program in (("meter", args.meter), ("floor", args.floor)):
                t0 = time.monotonic()
                p = programs.start(program, errors)
                mapped = watcher.wait_mapped([p])[p.pid]
                if i > 0:
                    times[name].append((mapped - t0) * 1000.0)
                programs.stop(p)
                watcher.forget(p.pid)
        result["startup_runs_ms"] = {k: [round(v, 1) for v in vs] for k, vs in times.items()}

        # The idle window: both at once, so both see the same machine.
        lines_before = len(log_lines(meter_dir))
        meter = programs.start(args.meter, errors)
        floor = programs.start(args.floor, errors)
        watcher.wait_mapped([meter, floor])
        time.sleep(args.settle)
        if args.bus:
            # Before the window, so that its own calls on the bus are not in it.
            bus = BusWatch(args.bus, meter.pid, meter_dir)
        settled = {"meter": sample(meter.pid), "floor": sample(floor.pid)}
        result["load_window_start"] = loadavg()
        time.sleep(args.seconds)
        end = {"meter": sample(meter.pid), "floor": sample(floor.pid)}
        result["load_window_end"] = loadavg()
        if bus:
            bus.stop()
            result["bus"] = bus.counts(end["meter"]["time"] - settled["meter"]["time"])
        maps = {"meter": libraries(meter.pid), "floor": libraries(floor.pid)}
        for p in (meter, floor):
            if p.poll() is not None:
                sys.exit(f"measure.py: {p.args[-1]} ended during the idle window")
        programs.stop_all()

        new_lines = [l.decode("latin-1").strip() for l in log_lines(meter_dir)[lines_before:]]
        result["meter_counted"] = any(l.endswith(" - Connection") for l in new_lines)
        for name in ("meter", "floor"):
            costs = idle_costs(settled[name], end[name])
            costs["startup_ms"] = statistics.median(times[name])
            for key in ("rss_kib", "pss_kib", "anon_kib", "pss_anon_kib", "pss_file_kib"):
                costs[key] = end[name][key]
                costs[key + "_settled"] = settled[name][key]
            costs["libraries"] = maps[name]
            result[name] = costs
    finally:
        if bus:
            bus.stop()
        programs.stop_all()
        errors.close()
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)


# --- the history: start-up and the statistics window by its size ----------

# measure key -> (label, unit, {rows: target ratio to the empty history})
HISTORY_TARGETS = {
    "strip_ms": ("strip start-up to window mapped", "ms", {20000: 1.05}),
    "stats_ms": ("statistics window to mapped", "ms", {20000: 1.5, 200000: 2.5}),
    "stats_rss_kib": ("statistics window VmRSS", "MiB", {200000: 1.3}),
    "stats_anon_kib": ("statistics window RssAnon", "MiB", {}),
}


def timed_start(programs, watcher, errors, program, arguments=()):
    """Starts the program, waits for its window; the process and the time."""
    t0 = time.monotonic()
    p = programs.start(program, errors, arguments)
    mapped = watcher.wait_mapped([p])[p.pid]
    return p, (mapped - t0) * 1000.0


def history(args):
    watcher = MapWatcher()
    programs = Programs(args)
    sizes = [0] + [int(n) for n in args.rows.split(",") if n]
    errors = open(os.path.join(args.work, "stderr.txt"), "a")
    result = {"kind": "history", "netns": args.netns, "load_start": loadavg(),
              "starts": args.starts, "sizes": sizes}
    try:
        # A folder per size, its history made by the program itself at a
        # first start, then filled.
        meters = {}
        for n in sizes:
            folder = os.path.join(args.work, f"history-{n}")
            os.makedirs(folder, exist_ok=True)
            meters[n] = os.path.join(folder, "kalvine")
            shutil.copy2(args.meter, meters[n])
            shutil.copy2(os.path.join(os.path.dirname(args.meter), "kalvine.ini"), folder)
            p, _ = timed_start(programs, watcher, errors, meters[n])
            programs.stop(p)
            watcher.forget(p.pid)
            if n:
                make_history.fill(os.path.join(folder, "kalvine-history.sqlite"), n)

        runs = {n: {"strip_ms": [], "stats_ms": [], "stats_rss_kib": [], "stats_anon_kib": []}
                for n in sizes}
        # One start of each to warm the page cache, then the counted ones,
        # every size in turn so that all meet the same load.
        for i in range(args.starts + 1):
            for n in sizes:
                p, ms = timed_start(programs, watcher, errors, meters[n])
                programs.stop(p)
                watcher.forget(p.pid)
                if i > 0:
                    runs[n]["strip_ms"].append(ms)
            for n in sizes:
                p, ms = timed_start(programs, watcher, errors, meters[n], ["--statistics"])
                time.sleep(args.settle)
                taken = sample(p.pid)
                programs.stop(p)
                watcher.forget(p.pid)
                if i > 0:
                    runs[n]["stats_ms"].append(ms)
                    runs[n]["stats_rss_kib"].append(taken["rss_kib"])
                    runs[n]["stats_anon_kib"].append(taken["anon_kib"])
        result["runs"] = {str(n): {k: [round(v, 1) for v in vs] for k, vs in r.items()}
                          for n, r in runs.items()}
        result["median"] = {str(n): {k: statistics.median(vs) for k, vs in r.items()}
                            for n, r in runs.items()}
        result["bytes"] = {str(n): os.path.getsize(os.path.join(os.path.dirname(meters[n]),
                                                                "kalvine-history.sqlite"))
                           for n in sizes}
    finally:
        programs.stop_all()
        errors.close()
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)


def report_history(r, missed):
    sizes = r["sizes"]
    median = r["median"]
    empty = median["0"]
    print()
    print(f"== the history: an empty one against {', '.join(f'{n:,}' for n in sizes[1:])} "
          f"connections; load average {r['load_start']} at the start")
    print(f"   median of {r['starts']} starts of each, every size in turn; files of "
          + ", ".join(f"{int(r['bytes'][str(n)]) / 1048576:.1f}" for n in sizes) + " MiB")
    header = f"{'measure':<34} {'unit':>4} " + " ".join(f"{n or 'empty':>8}" for n in sizes) \
        + "  " + " ".join(f"{'x' + format(n, ','):>9}" for n in sizes[1:]) + "  target"
    print(header)
    print("-" * len(header))
    for key, (label, unit, targets) in HISTORY_TARGETS.items():
        values = [median[str(n)][key] for n in sizes]
        texts = [shown(key, v) for v in values]
        ratios = []
        for n in sizes[1:]:
            ratio = median[str(n)][key] / empty[key]
            mark = ""
            if n in targets:
                mark = "" if ratio <= targets[n] else "!"
                if mark:
                    missed.append(f"history of {n:,}: {label} {shown(key, median[str(n)][key])} "
                                  f"{unit} against {shown(key, empty[key])} {unit} empty "
                                  f"(ratio {ratio:.2f}, target {targets[n]:.2f})")
            ratios.append(f"{ratio:.2f}{mark}")
        target = ", ".join(f"{n:,}: <= {t:.2f}" for n, t in targets.items()) or "-"
        print(f"{label:<34} {unit:>4} " + " ".join(f"{t:>8}" for t in texts) + "  "
              + " ".join(f"{t:>9}" for t in ratios) + "  " + target)
    if any(line.startswith("history of") for line in missed):
        print("   (! a missed target)")
    for n in sizes:
        runs = r["runs"][str(n)]
        print(f"   {n:,} rows, runs in ms: strip " + " ".join(f"{v:.0f}" for v in runs["strip_ms"])
              + " | statistics " + " ".join(f"{v:.0f}" for v in runs["stats_ms"]))


# --- the report -----------------------------------------------------------

def shown(key, value):
    if key.endswith("_kib"):
        return f"{value / 1024:.1f}"
    if key == "ctx_switches":
        return f"{value:.0f}"
    return f"{value:.1f}" if value < 100 else f"{value:.0f}"


def report(args):
    missed = []
    for path in args.files:
        with open(path) as f:
            r = json.load(f)
        if r.get("kind") == "history":
            report_history(r, missed)
            continue
        m, fl = r["meter"], r["floor"]
        counted = "the meter counted a connection" if r["meter_counted"] else "the meter counted nothing"
        print()
        print(f"== {r['label']} ({counted}); load average {r['load_start']} at the start, "
              f"{r['load_window_start']} -> {r['load_window_end']} over the idle window")
        print(f"   start-up: median of {r['starts']} starts each; idle window: "
              f"{m['seconds']:.0f} s, scaled to one minute")
        header = f"{'measure':<36} {'unit':>4} {'meter':>8} {'floor':>8} {'ratio':>6} {'target':>7}  result"
        print(header)
        print("-" * len(header))
        for key, (label, unit, target) in TARGETS.items():
            mv, fv = m[key], fl[key]
            if fv > 0:
                ratio = mv / fv
                ok = ratio <= target
                ratio_text = f"{ratio:.2f}"
            else:
                ok = mv <= 0
                ratio_text = "-"
            result = "pass" if ok else "MISSED"
            if not ok:
                missed.append(f"{r['label']}: {label} {shown(key, mv)} {unit} against "
                              f"{shown(key, fv)} {unit} (ratio {ratio_text}, target {target:.2f})")
            print(f"{label:<36} {unit:>4} {shown(key, mv):>8} {shown(key, fv):>8} "
                  f"{ratio_text:>6} {'<= ' + format(target, '.2f'):>7}  {result}")
        print()
        print("   start-up runs, ms: meter " + " ".join(f"{v:.0f}" for v in r["startup_runs_ms"]["meter"])
              + " | floor " + " ".join(f"{v:.0f}" for v in r["startup_runs_ms"]["floor"]))
        print("   memory when the idle window began, MiB: " + " | ".join(
            f"{name} RSS {c['rss_kib_settled'] / 1024:.1f} PSS {c['pss_kib_settled'] / 1024:.1f} "
            f"anonymous {c['anon_kib_settled'] / 1024:.1f}" for name, c in (("meter", m), ("floor", fl))))
        print(f"   PSS anonymous / file, MiB: meter {m['pss_anon_kib'] / 1024:.1f} / "
              f"{m['pss_file_kib'] / 1024:.1f} | floor {fl['pss_anon_kib'] / 1024:.1f} / "
              f"{fl['pss_file_kib'] / 1024:.1f}")
        for name, costs in (("meter", m), ("floor", fl)):
            parts = [f"{t['name']} {t['ctx']} cs {t['cpu_ms']} ms" for t in costs["threads"]]
            ended = f"; {costs['threads_ended']} ended" if costs["threads_ended"] else ""
            print(f"   {name} threads per minute: " + ", ".join(parts) + ended)
        if "bus" in r:
            b = r["bus"]
            calls = ", ".join(f"{k} {v:g}" for k, v in sorted(b["calls"].items()))
            signals = ", ".join(f"{k} {v:g}" for k, v in sorted(b["signals"].items()))
            print(f"   on the bus per minute: the meter's calls {b['calls_per_minute']:g}"
                  + (f" ({calls})" if calls else "")
                  + f"; messages sent to it alone {b['sent_to_meter_per_minute']:g}"
                  + f"; signals of the services {signals or 'none'}")
        only = sorted(set(m["libraries"]) - set(fl["libraries"]))
        print(f"   libraries the meter maps and the floor does not ({len(only)} of "
              f"{len(m['libraries'])} against {len(fl['libraries'])}): " + (", ".join(only) or "none"))
    print()
    print(f"VmRSS and RssAnon are the process's own; PSS shares each file page among every\n"
          f"process that maps it, other Qt programs on the machine too, so it moves with them.\n"
          f"utime+stime comes in {1000 // CLK_TCK} ms ticks, sampled; the scheduler row sums the\n"
          f"run time of each thread in ns (/proc/<pid>/task/*/schedstat).")
    print()
    if missed:
        print("Targets missed:")
        for line in missed:
            print("  - " + line)
    else:
        print("Every target met.")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run")
    r.add_argument("--label", required=True)
    r.add_argument("--meter", required=True, help="the meter, in a folder of its own")
    r.add_argument("--floor", required=True)
    r.add_argument("--out", required=True)
    r.add_argument("--netns", help="run both programs in this network namespace")
    r.add_argument("--bus", help="the system bus of both programs, watched over the idle window")
    r.add_argument("--pids", help="append every started pid here, for the caller's cleanup")
    r.add_argument("--starts", type=int, default=7)
    r.add_argument("--seconds", type=float, default=60.0)
    r.add_argument("--settle", type=float, default=5.0)
    h = sub.add_parser("history")
    h.add_argument("--meter", required=True, help="the meter, beside its kalvine.ini")
    h.add_argument("--work", required=True, help="a folder for a copy of the meter per size")
    h.add_argument("--out", required=True)
    h.add_argument("--rows", default="20000,200000", help="the sizes of history beside the empty one")
    h.add_argument("--netns", help="run the programs in this network namespace")
    h.add_argument("--pids", help="append every started pid here, for the caller's cleanup")
    h.add_argument("--starts", type=int, default=9)
    h.add_argument("--settle", type=float, default=1.0)
    p = sub.add_parser("report")
    p.add_argument("files", nargs="+")
    args = parser.parse_args()
    if args.command in ("run", "history"):
        # run.sh ends this process with SIGTERM on Ctrl-C: stop the programs first.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
        (run if args.command == "run" else history)(args)
    else:
        report(args)


if __name__ == "__main__":
    main()
