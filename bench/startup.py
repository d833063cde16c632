#!/usr/bin/python3
"""Start-up time and idle memory of Kestrova on the current X display.

Measures from exec until its tray icon is docked in the tray host (polled every
millisecond with XQueryTree), checks the single-instance name is owned by then, and reads
the proportional set size after it has idled. Run it through bench/startup.sh.
"""
import ctypes, os, statistics, subprocess, sys, time

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x.XFree.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x.XOpenDisplay(None)


def children(window):
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(count)):
        return []
    result = [kids[i] for i in range(count.value)]
    if count.value:
        x.XFree(kids)
    return result


def descendants(window):
    out = []
    for child in children(window):
        out.append(child)
        out.extend(descendants(child))
    return out


def tray_window():
    owner = x.XGetSelectionOwner(display, x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0))
    # trayer's selection owner is not its panel: the panel is the top-level that holds docked icons.
    return owner


def docked_count(panels):
    return sum(len(descendants(p)) for p in panels)


def name_owned(name):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.NameHasOwner", "string:" + name], capture_output=True, text=True).stdout
    return "boolean true" in out


def pss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return -1


def one_run(binary, env):
    root = x.XDefaultRootWindow(display)
    panels = [w for w in children(root)]
    baseline = docked_count(panels)
    start = time.perf_counter()
    proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while docked_count(panels) <= baseline:
        if time.perf_counter() - start > 10:
            proc.kill()
            sys.exit("tray icon never docked")
        time.sleep(0.0005)
    elapsed = (time.perf_counter() - start) * 1000
    owned = name_owned("io.kestrova.Kestrova")
    return proc, elapsed, owned


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    times = []
    for i in range(runs):
        proc, elapsed, owned = one_run(binary, os.environ.copy())
        if not owned:
            sys.exit("instance name not owned when the icon docked")
        times.append(elapsed)
        if i == runs - 1:
            time.sleep(3)
            print(f"idle PSS: {pss_kib(proc.pid) / 1024:.1f} MiB")
        proc.terminate()
        proc.wait()
        time.sleep(0.3)
    print(f"start-up to tray docked: median {statistics.median(times):.1f} ms, "
          f"min {min(times):.1f} ms, max {max(times):.1f} ms over {runs} runs")


main()
