#!/usr/bin/env python3
"""Times `tolvarimsek-batch load` and `clear-folios` against a plain CSV-to-DBF conversion and dd.

For each row count, a template of that many products (a heading line, shuffled codes) in a fresh
folder. Then --repeat times, the row counts taking turns, each of these in turn (the medians are
printed):
  - first   our first load (no inven.dbf yet);
  - reload  a second load into the result (every code found);
  - ogr2ogr the same template converted to a DBF:
            ogr2ogr -f "ESRI Shapefile" -oo AUTODETECT_TYPE=YES out plantilla.csv
  - dd      `dd bs=1M if=/dev/zero` writing as many bytes as the load writes (the template table,
            the inventory table and the index file).
At the largest row count also, each time over the freshly loaded inven.dbf (every folio blank, so
every record is written):
  - clear   `clear-folios 0 0`;
  - ddcopy  `dd bs=1M` copying that inven.dbf to a new file.
Ratios are medians of ours over medians of theirs. Peak memory is the largest maximum resident
set size of our runs, as /usr/bin/time reports it. Growth is the change of time per row from the smallest to the largest count.

With --compare, A/B of builds instead: each run times the first load and the reload of --batch
and of every compared program, one after the other in an order that turns run by run, and checks
that all of them write the same bytes (inven.dbf with its date, bytes 1..3, zeroed, and
inven.ntx), whose md5s are printed. Ratios are medians of each program over those of --batch, of
the elapsed time and of the CPU time (user and system), which other work on a shared machine
disturbs less.

    bench/load_bench.py [--batch build/default/app/batch/tolvarimsek-batch]
                        [--rows 100000,1000000] [--repeat 3] [--compare OTHER[,OTHER...]]

gdal-bin and time are installed with apt-get when ogr2ogr or /usr/bin/time is missing.
"""
import argparse
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time

OGR_ARGS = ["-f", "ESRI Shapefile", "-oo", "AUTODETECT_TYPE=YES", "out", "plantilla.csv"]
TEMPLATE_RECORD, INVENTORY_RECORD = 425, 257


def make_template(path, rows, seed=7):
    rnd = random.Random(seed)
    codes = list(range(rows))
    rnd.shuffle(codes)
    with open(path, "wb") as f:
        f.write(b"Codigo,Descripcion,Unidad,Existencia,Costo promedio,Ultimo costo,Localizacion\r\n")
        chunk = []
        for i, c in enumerate(codes):
            chunk.append(
                b"P%09d,Producto de prueba numero %d,PZA,%d,%d.%02d,%d.%02d,R%02d-%03d\r\n"
                % (c, c, rnd.randrange(1000), rnd.randrange(500), rnd.randrange(100),
                   rnd.randrange(500), rnd.randrange(100), rnd.randrange(40), rnd.randrange(200)))
            if len(chunk) == 10000:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))


def ensure_tools():
    missing = [package for tool, package in (("ogr2ogr", "gdal-bin"), ("time", "time"))
               if not shutil.which(tool)]
    if not missing:
        return
    print("missing tools: installing %s" % " ".join(missing), flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update"], check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(["apt-get", "install", "-y"] + missing, check=True, env=env,
                   stdout=subprocess.DEVNULL)


def run_timed(cmd, cwd):
    """Runs cmd in cwd; returns (seconds, CPU seconds of the process, user and system)."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = proc.stderr.read().decode(errors="replace")  # before waiting: a full pipe would block
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.stderr.close()
    if status != 0:
        raise SystemExit("%s failed in %s: %s" % (cmd, cwd, err))
    return seconds, usage.ru_utime + usage.ru_stime


def run_measured(cmd, cwd):
    """Runs cmd in cwd; returns seconds."""
    return run_timed(cmd, cwd)[0]


def run_with_peak(cmd, cwd):
    """Runs cmd in cwd under /usr/bin/time; returns (seconds, peak RSS in MB). A child of this
    script would start out with the script's resident pages counted as its own; time's child
    starts from time's few."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".rss") as rss:
        seconds = run_measured([shutil.which("time"), "-f", "%M", "-o", rss.name] + cmd, cwd)
        return seconds, int(rss.read().split()[-1]) / 1024.0


def remove(*paths):
    for p in paths:
        if os.path.isdir(p):
            shutil.rmtree(p)
        elif os.path.exists(p):
            os.remove(p)


def dd_write_seconds(nbytes, folder):
    target = os.path.join(folder, "dd.out")
    count = max(1, (nbytes + (1 << 20) - 1) >> 20)
    seconds = run_measured(["dd", "bs=1M", "if=/dev/zero", "of=" + target, "count=%d" % count],
                           folder)
    remove(target)
    return seconds


class Workload:
    """One row count: its folder, its template and the times of its runs."""

    def __init__(self, rows, with_clear):
        self.rows, self.with_clear = rows, with_clear
        self.work = tempfile.mkdtemp(prefix="tolv-load-")
        make_template(os.path.join(self.work, "plantilla.csv"), rows)
        self.times = {name: [] for name in ("first", "reload", "ogr2ogr", "dd", "clear", "ddcopy")}
        self.peak = 0.0

    def ours(self, name, cmd):
        t, m = run_with_peak(cmd, self.work)
        self.times[name].append(t)
        self.peak = max(self.peak, m)

    def run_once(self, batch):
        """One run of every measurement, in turn."""
        w = self.work
        inven, ntx = os.path.join(w, "inven.dbf"), os.path.join(w, "inven.ntx")
        fresh = os.path.join(w, "fresh.dbf")
        remove(inven, ntx, os.path.join(w, "out"))
        self.ours("first", [batch, "load"])
        if self.with_clear:
            shutil.copyfile(inven, fresh)
        self.ours("reload", [batch, "load"])
        written = self.rows * (TEMPLATE_RECORD + INVENTORY_RECORD) + os.path.getsize(ntx)
        self.times["ogr2ogr"].append(run_measured(["ogr2ogr"] + OGR_ARGS, w))
        self.times["dd"].append(dd_write_seconds(written, w))
        if self.with_clear:
            shutil.copyfile(fresh, inven)
            self.ours("clear", [batch, "clear-folios", "0", "0"])
            copy = os.path.join(w, "copy.dbf")
            self.times["ddcopy"].append(
                run_measured(["dd", "bs=1M", "if=" + fresh, "of=" + copy], w))
            remove(copy)

    def medians(self):
        m = {k: statistics.median(v) for k, v in self.times.items() if v}
        m["peak"] = self.peak
        return m

    def discard(self):
        shutil.rmtree(self.work, ignore_errors=True)


def output_md5s(folder):
    """md5 of inven.dbf with its date zeroed, and of inven.ntx."""
    with open(os.path.join(folder, "inven.dbf"), "rb") as f:
        dbf = hashlib.md5(f.read(1) + b"\0\0\0")
        f.seek(4)
        for block in iter(lambda: f.read(1 << 20), b""):
            dbf.update(block)
    with open(os.path.join(folder, "inven.ntx"), "rb") as f:
        ntx = hashlib.md5()
        for block in iter(lambda: f.read(1 << 20), b""):
            ntx.update(block)
    return dbf.hexdigest(), ntx.hexdigest()


def compare(programs, counts, repeat):
    """A/B: medians of the first load and the reload for each program, by row count."""
    times = {(rows, p, name, clock): [] for rows in counts for p in programs
             for name in ("first", "reload") for clock in ("wall", "cpu")}
    md5s = {}
    for run in range(repeat):
        for rows in counts:
            load = Workload(rows, with_clear=False)
            try:
                turn = run % len(programs)
                for p in programs[turn:] + programs[:turn]:
                    for name in ("first", "reload"):
                        if name == "first":
                            remove(os.path.join(load.work, "inven.dbf"),
                                   os.path.join(load.work, "inven.ntx"))
                        wall, cpu = run_timed([p, "load"], load.work)
                        times[(rows, p, name, "wall")].append(wall)
                        times[(rows, p, name, "cpu")].append(cpu)
                        if run == 0:
                            md5s[(rows, p, name)] = output_md5s(load.work)
            finally:
                load.discard()
    for key, value in md5s.items():
        rows, p, name = key
        if value != md5s[(rows, programs[0], name)]:
            raise SystemExit("%s writes other bytes than %s (%d rows, %s)"
                             % (p, programs[0], rows, name))
    return {key: statistics.median(v) for key, v in times.items()}, md5s


def print_comparison(programs, counts, repeat):
    medians, md5s = compare(programs, counts, repeat)
    print("medians of %d runs, seconds; ratios over %s" % (repeat, programs[0]))
    print("%9s %-8s %8s %7s %8s %7s  %s" % ("rows", "load", "elapsed", "ratio", "CPU", "ratio",
                                           "program"))
    for rows in counts:
        for name in ("first", "reload"):
            for p in programs:
                m = [medians[(rows, p, name, c)] for c in ("wall", "cpu")]
                base = [medians[(rows, programs[0], name, c)] for c in ("wall", "cpu")]
                print("%9d %-8s %8.3f %7.3f %8.3f %7.3f  %s" % (
                    rows, name, m[0], m[0] / base[0], m[1], m[1] / base[1], p))
    for rows in counts:
        for name in ("first", "reload"):
            dbf, ntx = md5s[(rows, programs[0], name)]
            print("md5 at %d rows, %s: inven.dbf (date zeroed) %s, inven.ntx %s"
                  % (rows, name, dbf, ntx))


def measure(batch, counts, repeat):
    """Medians by row count. The row counts take turns run by run, so that a machine that gets
    busier or quieter during the benchmark weighs on all of them alike and the growth of time
    per row stays a fair comparison."""
    loads = [Workload(rows, with_clear=rows == counts[-1]) for rows in counts]
    try:
        for _ in range(repeat):
            for load in loads:
                load.run_once(batch)
        return {load.rows: load.medians() for load in loads}
    finally:
        for load in loads:
            load.discard()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--batch", default="build/default/app/batch/tolvarimsek-batch")
    ap.add_argument("--rows", default="100000,1000000")
    ap.add_argument("--repeat", type=int, default=3, help="runs per measurement (median)")
    ap.add_argument("--compare", default="", help="other builds of the batch command, for A/B")
    args = ap.parse_args()
    batch = os.path.abspath(args.batch)
    counts = sorted(int(r) for r in args.rows.split(","))
    if args.compare:
        others = [os.path.abspath(p) for p in args.compare.split(",")]
        print_comparison([batch] + others, counts, args.repeat)
        return
    ensure_tools()

    results = measure(batch, counts, args.repeat)
    print("medians of %d runs, seconds" % args.repeat)
    print("%9s %8s %8s %8s %8s %7s %7s %7s %7s %8s %8s" % (
        "rows", "first", "reload", "ogr2ogr", "dd", "1st/ogr", "rel/ogr", "1st/dd", "rel/dd",
        "peak MB", "us/row"))
    for rows in counts:
        m = results[rows]
        print("%9d %8.3f %8.3f %8.3f %8.3f %7.2f %7.2f %7.2f %7.2f %8.1f %8.2f" % (
            rows, m["first"], m["reload"], m["ogr2ogr"], m["dd"], m["first"] / m["ogr2ogr"],
            m["reload"] / m["ogr2ogr"], m["first"] / m["dd"], m["reload"] / m["dd"], m["peak"],
            m["first"] / rows * 1e6), flush=True)

    big = counts[-1]
    m = results[big]
    print("folio clearing at %d rows: clear-folios %.3f s, dd bs=1M copy of inven.dbf %.3f s, "
          "ratio %.2f" % (big, m["clear"], m["ddcopy"], m["clear"] / m["ddcopy"]))
    if len(counts) > 1:
        small = counts[0]
        for name in ("first", "reload"):
            per_small = results[small][name] / small
            per_big = results[big][name] / big
            print("time per row, %s: %.2f us at %d, %.2f us at %d, growth %+.1f%%" % (
                name, per_small * 1e6, small, per_big * 1e6, big, (per_big / per_small - 1) * 100))


if __name__ == "__main__":
    main()
