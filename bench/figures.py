#!/usr/bin/env python3
"""All the client's figures in one run, printed as one markdown table.

Builds what it needs (the linux preset with the benchmarks, the win32 preset,
the packages through tools/package), then measures in this one run: start-up
against the minimal programs (bench/startup/startup_bench.py), memory and
idle wake-ups of the running client (bench/client_figures.py), the frames an
animation page draws against a plain WebKitGTK program (bench/frames_bench.py),
the same figures of the programs a player could use instead where they are
installed (Chromium's app windows, surf, Epiphany: bench/peers.py), the sizes of the executables and of the packages, and the download, tab-strip and
subclassing benchmarks. Runs itself on a loopback of its own and each part on
a private display of its own:

    python3 bench/figures.py [--runs N] [--no-build]
"""
import argparse
import json
import os
import platform
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD_LINUX = Path(os.environ.get("BREKMOOR_BUILD_LINUX", ROOT / "build/linux"))
BUILD_WIN32 = Path(os.environ.get("BREKMOOR_BUILD_WIN32", ROOT / "build/win32"))
BUILD_PACKAGE = ROOT / "build/package-linux"
JOBS = "6"
WITH_DISPLAY = str(ROOT / "tools/with-display")
TABSTRIP_CASES = {"BM_HitTest/50": "hit test, 50 tabs",
                  "BM_Repaint_Cairo/10": "whole repaint with cairo, 10 tabs",
                  "BM_HoverRepaint_Cairo/tabs:10/style:0": "hover moving to another tab, cairo, 10 tabs",
                  "BM_DrawItems_Cairo/tabs:10/style:0": "tab area alone, cairo, 10 tabs"}


# ---- reading what the parts print -----------------------------------------------------------------

def last_json(text):
    """The last line of text that is a JSON object."""
    for line in reversed(text.splitlines()):
        line = line.strip()
        if line.startswith("{"):
            return json.loads(line)
    raise ValueError("no JSON object in the output")


def benchmarks_by_name(report):
    """Google Benchmark's JSON report: name -> entry (aggregates left out)."""
    return {b["name"]: b for b in report.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"}


def subclass_rows(text):
    """subclass_bench's table: (case, SendMessage ns, ratio, CallWindowProc ns, ratio) per line."""
    rows = []
    for line in text.splitlines():
        parts = line.split()
        # "<case words> <ns> ns <ratio> <ns> ns <ratio>"
        if len(parts) < 7 or parts[-2] != "ns" or parts[-5] != "ns":
            continue
        try:
            numbers = (float(parts[-6]), float(parts[-4]), float(parts[-3]), float(parts[-1]))
        except ValueError:
            continue
        rows.append((" ".join(parts[:-6]), *numbers))
    return rows


def size_text(size):
    return "—" if size is None else f"{size:,} B ({size / 1048576:.2f} MiB)"


def mib(kib):
    return f"{kib / 1024:.0f} MiB"


def ms_range(figure):
    if not figure or figure.get("median") is None:
        return "never shown"
    text = f"{figure['median']:.0f} ms ({figure['min']:.0f}–{figure['max']:.0f})"
    if figure.get("missing"):
        text += f", not shown in {figure['missing']} of the runs"
    return text


def memory_text(measure):
    parts, total = measure
    detail = ", ".join(f"{name}{'' if n == 1 else f' ×{n}'} {mib(kib)}"
                       for name, (kib, n) in sorted(parts.items(), key=lambda p: -p[1][0]))
    return f"{mib(total)} ({detail})"


def wakeup_text(w):
    total = w["voluntary_per_s"] + w["involuntary_per_s"]
    programs = sorted(w.get("per_s", {}).items(), key=lambda p: -sum(p[1]))
    detail = "".join(f", {name} {v + n:.0f}" for name, (v, n) in programs)
    return (f"{total:.0f} /s ({w['voluntary_per_s']:.0f} voluntary + {w['involuntary_per_s']:.0f} involuntary"
            f"{detail}; {w['threads']} threads)")


def memory_rows(c, name_of, how):
    """The memory rows of what was measured with 1, 4 and 16 pages: Pss,
    with the tree's resident pages counted once beside it. name_of(n)
    names the row of n pages."""
    rows = []
    for n in (1, 4, 16):
        if f"memory_{n}" not in c:
            continue
        once = c.get(f"once_{n}")
        beside = f"counted once: {mib(once)}" if once is not None else "counted once: — (not root)"
        rows.append((name_of(n), memory_text(c[f"memory_{n}"]), beside, how))
    return rows


def tab_memory_rows(c):
    """Memory with 1, 4 and 16 tabs of one account."""
    return memory_rows(c, lambda n: f"memory, {n} game tab{'' if n == 1 else 's'} of one account",
                       "sum of Pss (/proc/PID/smaps_rollup) of the client and every process below it; beside it "
                       "the resident page frames of that tree counted once (/proc/PID/pagemap, as root)")


def peer_rows(pe):
    """The peers' start-up, memory and wake-ups (bench/peers.py), each installed peer's own rows."""
    rows = []
    for name, figure in (pe.get("startup") or {}).items():
        rows.append((f"peer {name}: process start → first window mapped", ms_range(figure), "",
                     f"median (min–max) of {pe['runs']} interleaved runs of the peers, one game page "
                     "(the page may still be loading then)"))
    for name, c in (pe.get("peers") or {}).items():
        rows += memory_rows(c, lambda n, name=name: f"peer {name}: memory, {n} game page{'' if n == 1 else 's'}",
                            "as the client's rows, over every process the peer started")
        how = f"as the client's rows, over {c['window_seconds']:.0f} s"
        rows.append((f"peer {name}: wake-ups idle, 4 pages shown", wakeup_text(c["wakeups_shown"]), "", how))
        rows.append((f"peer {name}: wake-ups idle, 4 pages minimised", wakeup_text(c["wakeups_hidden"]), "",
                     how + ", from 10 s after minimising its windows"))
    return rows


def entry(benchmarks, name):
    """A benchmark's entry by its name without the suffixes of its options."""
    for full, b in benchmarks.items():
        if full == name or full.startswith(name + "/iterations:") or full.startswith(name + "/manual_time"):
            return b
    return None


def table(f):
    """The markdown table of every figure gathered in f."""
    rows = [("figure", "measured", "beside it, same run", "how")]
    s = f.get("startup")
    if s:
        ms = s["ms"]
        for what, minimal in (("splash", "minimal GTK window"), ("login", "minimal GTK + WebKitGTK window")):
            client, other = ms[f"client {what}"], ms[f"minimal {what}"]
            ratio = (f", ratio {client['median'] / other['median']:.2f}"
                     if client.get("median") and other.get("median") else "")
            label = "process start → splash mapped" if what == "splash" else "process start → login page shown"
            rows.append((label, ms_range(client), f"{minimal}: {ms_range(other)}{ratio}",
                         f"median (min–max) of {s['runs']} interleaved runs"))
    fr = f.get("frames")
    if fr and fr.get("fps"):
        client, plain = fr["fps"]["client"], fr["fps"]["plain"]

        def fps(x):
            return f"{x['median']:.1f} /s ({x['min']:.1f}–{x['max']:.1f})" if x.get("median") else "no report"
        ratio = f", ratio {fr['ratio']:.2f}" if fr.get("ratio") else ""
        rows.append(("frames drawn by a canvas-and-DOM animation (/draw/)", fps(client),
                     f"plain WebKitGTK window: {fps(plain)}{ratio}",
                     f"median (min–max) of {fr['runs']} interleaved runs of {fr['seconds']:g} s (bench/frames_bench.py)"))
    c = f.get("client")
    if c:
        rows += tab_memory_rows(c)
        how = (f"context switches of every thread of those processes over {c['window_seconds']:.0f} s "
               "(/proc/PID/task/TID/status), ")
        rows.append(("wake-ups idle, window shown (4 tabs)", wakeup_text(c["wakeups_shown"]), "",
                     how + "from 5 s after the last tab opened"))
        rows.append(("wake-ups idle, window hidden (F10)", wakeup_text(c["wakeups_hidden"]), "",
                     how + "from 10 s after hiding"))
    rows += peer_rows(f.get("peers") or {})
    for name, (preset, release) in f.get("linux_sizes", {}).items():
        rows.append((f"size of bin/{name}", size_text(release), f"linux preset (RelWithDebInfo): {size_text(preset)}",
                     "Release build as packaged (build/package-linux)"))
    for name, size in f.get("win32_sizes", {}).items():
        rows.append((f"size of {name}", size_text(size), "", "win32 preset (Release, -Os, static)"))
    for name, size in f.get("packages", {}).items():
        rows.append((f"download: {name}", size_text(size), "", "tools/package"))
    d = f.get("download")
    if d:
        for key, label in (("BM_Download256MiB", "with the UI pump"), ("BM_Download256MiB_WithoutPump", "without the pump")):
            b = entry(d, key)
            if b and "trx_MiB/s" in b:
                rows.append((f"download of 256 MiB, {label}", f"{b['trx_MiB/s']:.0f} MiB/s",
                             f"curl -o: {b['curl_MiB/s']:.0f} MiB/s, ratio {b['ratio']:.2f}",
                             "bin/download_bench, loopback server, 5 iterations"))
    t = f.get("tabstrip")
    if t:
        for key, label in TABSTRIP_CASES.items():
            b = t.get(key)
            if b:
                allocs = b.get("allocs_per_op")
                extra = f", {allocs:.1f} allocations" if allocs is not None else ""
                rows.append((f"tab strip: {label}", f"{b['cpu_time']:.2f} {b['time_unit']} per operation{extra}", "",
                             f"bin/tabstrip_bench `{key}` (CPU time)"))
    v = entry(f.get("verify") or {}, "BM_Ed25519Verify")
    if v:
        took = f"{v['cpu_time'] / 1000:.0f} µs" if v["time_unit"] == "ns" else f"{v['cpu_time']:.1f} {v['time_unit']}"
        rows.append(("one Ed25519 signature check (the update manifest's)", took,
                     "the start-up checks two", "bin/verify_bench `BM_Ed25519Verify` (CPU time)"))
    sc = f.get("subclass")
    if sc:
        for case, sent, ratio, _called, _cratio in sc:
            rows.append((f"SendMessage, {case}", f"{sent:.1f} ns", f"{ratio:.2f}× the bare window procedure",
                         "subclass_bench.exe under Wine, best of 15 batches"))
    lines = ["| " + " | ".join(rows[0]) + " |", "|" + "---|" * len(rows[0])]
    lines += ["| " + " | ".join(r) + " |" for r in rows[1:]]
    return "\n".join(lines)


# ---- measuring -------------------------------------------------------------------------------------

def run(argv, env=None, timeout=3600):
    proc = subprocess.run(argv, cwd=ROOT, env=env, capture_output=True, text=True, errors="replace",
                          timeout=timeout)
    if proc.returncode != 0:
        sys.stderr.write(proc.stdout[-3000:] + proc.stderr[-3000:])
        raise RuntimeError(f"{' '.join(map(str, argv))} failed with {proc.returncode}")
    return proc.stdout


def log(text):
    print(f"figures: {text}", file=sys.stderr, flush=True)


def build(packages):
    log("building the linux preset with the benchmarks")
    run(["cmake", "--preset", "linux", "-DBREKMOOR_BENCH=ON"])
    run(["cmake", "--build", "--preset", "linux", f"-j{JOBS}"])
    log("building the win32 preset")
    run(["cmake", "--preset", "win32"])
    run(["cmake", "--build", "--preset", "win32", f"-j{JOBS}"])
    log("building the packages")
    run([str(ROOT / "tools/package"), str(packages)], env=dict(os.environ, BREKMOOR_JOBS=JOBS))


def file_size(path):
    return path.stat().st_size if path.exists() else None


def gbench(exe, cases=None):
    argv = [WITH_DISPLAY, "--", str(exe), "--benchmark_format=json"]
    if cases:
        argv.append("--benchmark_filter=^(" + "|".join(cases) + ")$")
    return benchmarks_by_name(json.loads(run(argv)))


def machine():
    model = ""
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    return {"cores": os.cpu_count(), "model": model, "kernel": platform.release(),
            "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())}


def load():
    return "/".join(f"{x:.1f}" for x in os.getloadavg())


def gather(args, packages):
    f = {"machine": machine(), "load_before": load()}
    log("start-up")
    f["startup"] = last_json(run([WITH_DISPLAY, "--dbus", "--", sys.executable,
                                  str(ROOT / "bench/startup/startup_bench.py"), "--runs", str(args.runs), "--json"]))
    log("frames of an animation")
    f["frames"] = last_json(run([WITH_DISPLAY, "--dbus", "--", sys.executable, str(ROOT / "bench/frames_bench.py"),
                                 "--json"]))
    log("memory and wake-ups")
    f["client"] = last_json(run([WITH_DISPLAY, "--wm", "--dbus", "--", sys.executable,
                                 str(ROOT / "bench/client_figures.py"), "--window", str(args.window)]))
    log("peers (Chromium --app, surf, Epiphany: those installed)")
    f["peers"] = last_json(run([WITH_DISPLAY, "--wm", "--dbus", "--", sys.executable, str(ROOT / "bench/peers.py"),
                                "--window", str(args.window)]))
    f["linux_sizes"] = {name: (file_size(BUILD_LINUX / "bin" / name), file_size(BUILD_PACKAGE / "bin" / name))
                        for name in ("brekmoor", "brekmoor-webkit.so", "brekmoor-update")}
    f["win32_sizes"] = {name: file_size(BUILD_WIN32 / "bin" / name) for name in ("Brekmoor.exe", "Update.exe")}
    f["packages"] = {p.name: p.stat().st_size for p in sorted(packages.iterdir())} if packages.exists() else {}
    log("download benchmark")
    f["download"] = gbench(BUILD_LINUX / "bin/download_bench")
    log("tab strip benchmark")
    f["tabstrip"] = gbench(BUILD_LINUX / "bin/tabstrip_bench", TABSTRIP_CASES)
    log("signature check benchmark")
    f["verify"] = gbench(BUILD_LINUX / "bin/verify_bench")
    log("subclassing benchmark under Wine")
    f["subclass"] = subclass_rows(run([WITH_DISPLAY, "--", str(ROOT / "tools/wine-env"), "--end-wine", "--",
                                       "wine", str(BUILD_WIN32 / "bin/subclass_bench.exe")]))
    f["load_after"] = load()
    return f


def report(f):
    m = f["machine"]
    head = (f"Measured {m['date']} in one run of `python3 bench/figures.py`: {m['cores']} cores ({m['model']}), "
            f"Linux {m['kernel']}, load average (1/5/15 min) {f['load_before']} before and {f['load_after']} after.")
    return head + "\n\n" + table(f)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=15, help="interleaved start-up runs per figure")
    parser.add_argument("--window", type=float, default=20.0, help="seconds over which wake-ups are counted")
    parser.add_argument("--no-build", action="store_true", help="measure the builds as they are")
    parser.add_argument("--json", metavar="FILE", help="also write every figure to FILE as JSON")
    args = parser.parse_args()
    # The game servers use the build's fixed ports: a loopback of our own.
    # (once: without the rights for one, tools/with-private-net runs us as we are)
    if not os.environ.get("BREKMOOR_FIGURES_NET"):
        os.execve(str(ROOT / "tools/with-private-net"),
                  [str(ROOT / "tools/with-private-net"), "--", sys.executable, *sys.argv],
                  dict(os.environ, BREKMOOR_FIGURES_NET="1"))
    with tempfile.TemporaryDirectory(prefix="brek-figures-") as tmp:
        packages = Path(tmp) / "packages"
        if args.no_build:
            packages = Path(os.environ.get("BREKMOOR_PACKAGES", packages))
        else:
            build(packages)
        figures = gather(args, packages)
    if args.json:
        Path(args.json).write_text(json.dumps(figures, indent=1))
    print(report(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
