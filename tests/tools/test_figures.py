"""bench/figures.py and bench/client_figures.py read what the benchmarks and
/proc print and turn it into the figures table; these are their reading
parts, on texts in the forms the real programs write (no measurement)."""

import importlib.util
import json
import os
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def load(name):
    found = importlib.util.spec_from_file_location(name, os.path.join(ROOT, "bench", name + ".py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


figures = load("figures")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
client_figures = load("client_figures")

# The two lines subclass_bench.exe prints per run before its rows, and rows
# in its own printf format ("%-44s %9.1f ns %7.2f %11.1f ns %7.2f").
SUBCLASS_OUT = "up to 100000 messages per batch, best of 15 batches\n" + "%-44s %12s %7s %14s %7s\n" % (
    "case", "SendMessage", "ratio", "CallWindowProc", "ratio") + "".join(
        "%-44s %9.1f ns %7.2f %11.1f ns %7.2f\n" % row for row in [
            ("bare window procedure", 812.4, 1.0, 35.5, 1.0),
            ("subclassed, 32 other messages listed", 1024.0, 1.26, 40.25, 1.13),
            ("comctl32 SetWindowSubclass, passing on", 15321.9, 18.86, 1203.1, 33.89),
        ])


class ReadingTest(unittest.TestCase):
    def test_subclass_rows_come_from_the_table_lines_only(self):
        rows = figures.subclass_rows(SUBCLASS_OUT + "wine: some warning with 3 ns in it\n")
        self.assertEqual([r[0] for r in rows], ["bare window procedure", "subclassed, 32 other messages listed",
                                                "comctl32 SetWindowSubclass, passing on"])
        self.assertEqual(rows[1][1:], (1024.0, 1.26, 40.2, 1.13))
        self.assertEqual(rows[2][1:3], (15321.9, 18.86))

    def test_benchmark_report_keeps_iterations_and_their_counters(self):
        report = {"context": {"num_cpus": 15}, "benchmarks": [
            {"name": "BM_Repaint_Cairo/10", "run_type": "iteration", "cpu_time": 41.5, "time_unit": "us",
             "allocs_per_op": 2.0},
            {"name": "BM_Repaint_Cairo/10_mean", "run_type": "aggregate", "cpu_time": 1.0, "time_unit": "us"},
            {"name": "BM_Download256MiB/iterations:5/manual_time", "run_type": "iteration", "trx_MiB/s": 900.0}]}
        got = figures.benchmarks_by_name(json.loads(json.dumps(report)))
        self.assertEqual(set(got), {"BM_Repaint_Cairo/10", "BM_Download256MiB/iterations:5/manual_time"})
        self.assertEqual(got["BM_Repaint_Cairo/10"]["allocs_per_op"], 2.0)

    def test_last_json_skips_the_noise_around_it(self):
        out = 'building...\n{"runs": 1}\nwarning: {not json either\n{"runs": 3, "ms": {}}\n\n'
        self.assertEqual(figures.last_json(out), {"runs": 3, "ms": {}})
        with self.assertRaises(ValueError):
            figures.last_json("no figures\n")

    def test_proc_texts(self):
        rollup = ("55d0c0a00000-7ffd9b1ff000 ---p 00000000 00:00 0  [rollup]\nRss:  204800 kB\n"
                  "Pss:  150123 kB\nPss_Anon:  90000 kB\nShared_Clean: 1 kB\n")
        self.assertEqual(client_figures.pss_kib(rollup), 150123)  # not Pss_Anon
        self.assertIsNone(client_figures.pss_kib("Rss: 1 kB\n"))
        status = "Name:\tWebKitWebProces\nvoluntary_ctxt_switches:\t1234\nnonvoluntary_ctxt_switches:\t56\n"
        self.assertEqual(client_figures.context_switches(status), (1234, 56))

    def test_switches_between_counts_new_threads_from_zero_and_misses_gone_ones(self):
        before = {(10, 10): (100, 5, "brekmoor"), (10, 11): (50, 0, "brekmoor"), (20, 20): (7, 7, "WebKitWebProcess")}
        after = {(10, 10): (130, 6, "brekmoor"), (10, 12): (4, 1, "brekmoor"), (20, 20): (9, 7, "WebKitWebProcess"),
                 (30, 30): (3, 0, "WebKitWebProcess")}
        self.assertEqual(client_figures.switches_between(before, after),
                         {"brekmoor": [30 + 4, 1 + 1], "WebKitWebProcess": [2 + 3, 0]})


class TableTest(unittest.TestCase):
    def figures(self):
        return {
            "startup": {"runs": 3, "ms": {
                "client splash": {"median": 60.0, "min": 50.0, "max": 70.0, "missing": 0},
                "minimal splash": {"median": 40.0, "min": 35.0, "max": 45.0, "missing": 0},
                "client login": {"median": None, "min": None, "max": None, "missing": 3},
                "minimal login": {"median": 300.0, "min": 290.0, "max": 310.0, "missing": 0}}},
            "client": {"memory_1": [{"brekmoor": [40960, 1], "WebKitWebProcess": [81920, 2]}, 122880],
                       "memory_4": [{"brekmoor": [51200, 1]}, 51200], "window_seconds": 10.0,
                       "wakeups_shown": {"voluntary_per_s": 120.0, "involuntary_per_s": 3.0, "threads": 40,
                                         "per_s": {"brekmoor": [20.0, 1.0], "WebKitWebProcess": [100.0, 2.0]}},
                       "wakeups_hidden": {"voluntary_per_s": 20.0, "involuntary_per_s": 1.0, "threads": 40}},
            "frames": {"runs": 4, "seconds": 5.0, "ratio": None, "fps": {
                "client": {"median": 41.7, "min": 31.4, "max": 50.8, "missing": 0},
                "plain": {"median": None, "min": None, "max": None, "missing": 4}}},
            "linux_sizes": {"brekmoor": (3 << 20, 1 << 20)},
            "win32_sizes": {"Update.exe": None},
            "subclass": figures.subclass_rows(SUBCLASS_OUT),
            # Names as Google Benchmark writes them, with the options' suffixes.
            "download": {"BM_Download256MiB/iterations:5/manual_time": {
                "trx_MiB/s": 417.9, "curl_MiB/s": 531.1, "ratio": 0.787}},
            "tabstrip": {"BM_HitTest/50": {"cpu_time": 34.71, "time_unit": "ns", "allocs_per_op": 0.0}},
            "verify": {"BM_Ed25519Verify": {"cpu_time": 123456.0, "time_unit": "ns"}},
            # One peer installed, measured without the sixteen pages; surf's start never seen.
            "peers": {"runs": 2, "startup": {
                "Chromium --app": {"median": 550.0, "min": 500.0, "max": 600.0, "missing": 0},
                "surf": {"median": None, "min": None, "max": None, "missing": 2}},
                "peers": {"Chromium --app": {
                    "memory_1": [{"chromium": [307200, 6]}, 307200], "once_1": 204800,
                    "memory_4": [{"chromium": [409600, 9]}, 409600], "once_4": None, "window_seconds": 10.0,
                    "wakeups_shown": {"voluntary_per_s": 30.0, "involuntary_per_s": 4.0, "threads": 90,
                                      "per_s": {"chromium": [30.0, 4.0]}},
                    "wakeups_hidden": {"voluntary_per_s": 80.0, "involuntary_per_s": 60.0, "threads": 90}}}},
        }

    def test_every_figure_is_one_row_of_one_table(self):
        text = figures.table(self.figures())
        lines = text.splitlines()
        self.assertTrue(all(line.startswith("|") and line.endswith("|") for line in lines), text)
        self.assertEqual(len({line.count("|") for line in lines}), 1, "every row has the same cells")
        rows = {line.split("|")[1].strip(): line for line in lines[2:]}
        splash = rows["process start → splash mapped"]
        self.assertIn("60 ms (50–70)", splash)
        self.assertIn("ratio 1.50", splash)
        self.assertIn("123 µs", rows["one Ed25519 signature check (the update manifest's)"])
        self.assertIn("never shown", rows["process start → login page shown"])
        self.assertNotIn("ratio", rows["process start → login page shown"])
        one_tab = rows["memory, 1 game tab of one account"]
        self.assertIn("120 MiB (WebKitWebProcess ×2 80 MiB, brekmoor 40 MiB)", one_tab)
        self.assertIn("counted once: — (not root)", one_tab, "no pagemap figure was taken")
        self.assertIn("123 /s (120 voluntary + 3 involuntary, WebKitWebProcess 102, brekmoor 21; 40 threads)",
                      rows["wake-ups idle, window shown (4 tabs)"])
        frames = rows["frames drawn by a canvas-and-DOM animation (/draw/)"]
        self.assertIn("41.7 /s (31.4–50.8)", frames)
        self.assertIn("plain WebKitGTK window: no report", frames)
        self.assertNotIn("ratio", frames)
        self.assertIn("4 interleaved runs of 5 s", frames)
        self.assertIn("418 MiB/s", rows["download of 256 MiB, with the UI pump"])
        self.assertIn("curl -o: 531 MiB/s, ratio 0.79", rows["download of 256 MiB, with the UI pump"])
        self.assertNotIn("download of 256 MiB, without the pump", rows)
        self.assertIn("34.71 ns per operation, 0.0 allocations", rows["tab strip: hit test, 50 tabs"])
        self.assertIn("1,048,576 B", rows["size of bin/brekmoor"])
        self.assertIn("—", rows["size of Update.exe"])
        self.assertIn("18.86×", rows["SendMessage, comctl32 SetWindowSubclass, passing on"])
        self.assertIn("550 ms (500–600)", rows["peer Chromium --app: process start → first window mapped"])
        self.assertIn("never shown", rows["peer surf: process start → first window mapped"])
        one_page = rows["peer Chromium --app: memory, 1 game page"]
        self.assertIn("300 MiB (chromium ×6 300 MiB)", one_page)
        self.assertIn("counted once: 200 MiB", one_page)
        self.assertIn("counted once: — (not root)", rows["peer Chromium --app: memory, 4 game pages"])
        self.assertNotIn("peer Chromium --app: memory, 16 game pages", rows)
        self.assertIn("34 /s (30 voluntary + 4 involuntary, chromium 34; 90 threads)",
                      rows["peer Chromium --app: wake-ups idle, 4 pages shown"])
        self.assertIn("140 /s", rows["peer Chromium --app: wake-ups idle, 4 pages minimised"])


if __name__ == "__main__":
    unittest.main()
