#!/usr/bin/python3
"""Speed of the Python package's simulate() against the same model compiled
with numba (Debian's python3-numba, its default settings: no fastmath).

The numba model below is written apart from the library, straight from the
formulas of model/*.h, step by step in plain loops: every formula in the
order its brackets give, std::pow's powers (numba calls the C library's
pow for **) and no contracted products. It must give tamru's discharge to
the last bit, and the bench checks that it does before timing anything.

Goals: simulate() at most 0.5 times numba's time on 1,000,000 steps and at
most 0.8 times on 10,000 steps (best of REPEATS calls each, after a call
that compiles). Times are the CPU time of the calling thread, which runs
both models: on a machine shared with other work it is the steadier
figure.

Usage: numba_bench.py BUILD_DIR [BASELINE_BUILD_DIR]. With a baseline
build (an earlier commit's), its simulate() is timed too, taking turns.
Exit status 1 when a goal is missed or the bits differ; 0 with a note when
numba is not installed.
"""

import math
import os
import pathlib
import subprocess
import sys
import tempfile
import time

REPEATS = 15
GOALS = {1_000_000: 0.5, 10_000: 0.8}

root = pathlib.Path(__file__).resolve().parent.parent


def numba_model(njit, numpy):
    @njit
    def tension_base(water, capacity):
        base = 1 - water / capacity
        return 0.0 if base < 0 else base

    @njit
    def run(par, P, E0, uh, area):
        (imp, ratio, um, lm, dm, b, k, c, sm, ex, ki, kg, cg, ci) = (
            par[0], par[1], par[2], par[3], par[4], par[5], par[6], par[7],
            par[8], par[9], par[10], par[11], par[12], par[13])
        wu = ratio * um
        wl = ratio * lm
        wd = ratio * dm
        s = ratio * sm
        peak_free = (1 + ex) * sm
        capacity = (um + lm) + dm
        peak_tension = ((1 + b) * capacity) / (1 - imp)
        w = (wu + wl) + wd
        el_kept = 0.0
        ed_kept = 0.0
        tension_ordinate = 0.0
        free_ordinate = 0.0
        length = uh.shape[0]
        memory = numpy.zeros(length)
        head = 0
        qrss = 0.0
        qrg = 0.0
        q = numpy.empty(P.shape[0])
        for i in range(P.shape[0]):
            p = P[i]
            # evapotranspiration
            potential = k * E0[i]
            supply = wu + p
            remaining = potential - supply
            share = remaining * c
            el, ed = el_kept, ed_kept
            if wl >= c * lm:
                el = (remaining * wl) / lm
                ed = 0.0
            if wl >= share and c * lm > wl:
                el = share
                ed = 0.0
            if share > wl:
                el = wl
                ed = share - wl
            if supply >= potential:
                eu, el, ed = potential, 0.0, 0.0
            else:
                eu = supply
            el_kept, ed_kept = el, ed
            net = p - ((el + eu) + ed)
            # runoff over the tension-water capacity curve
            r = 0.0
            if not net < 0:
                power = tension_base(w, capacity) ** (1 / (1 + b))
                tension_ordinate = (1 - power) * peak_tension
                if peak_tension > net + tension_ordinate:
                    power = (1 - (net + tension_ordinate) / peak_tension) ** (
                        b + 1)
                    r = ((net + w) - capacity) + power * capacity
                else:
                    r = (net + w) - capacity
            upper = ((wu + p) - eu) - r
            lower_left = wl - el
            deep_left = wd - ed
            lower_after = (lower_left + upper) - um
            deep = deep_left
            if upper > um:
                wu = um
                if lower_after > lm:
                    wl = lm
                    deep = (deep_left + lower_after) - lm
                else:
                    wl = lower_after
            else:
                wu = upper
                wl = lower_left
            wd = dm if deep > dm else deep
            next_w = (wd + wl) + wu
            # separation through the free water
            rimp = 0.0
            fr = 0.0
            rs = 0.0
            rss = 0.0
            rg = 0.0
            next_s = 0.0
            if net > 0:
                rimp = net * imp
                fr = r / net - imp
                power = (1 - s / sm) ** (1 / (1 + ex))
                free_ordinate = (1 - power) * peak_free
                beyond = (net + s) - sm
                base = -1.0
                if peak_free > net + free_ordinate:
                    power = (1 - (net + free_ordinate) / peak_free) ** (1 + ex)
                    rs = (beyond + power * sm) * fr
                    base = sm - power * sm
                elif net + free_ordinate >= peak_free:
                    rs = beyond * fr
                    base = sm
                if base >= 0:
                    rss = (base * ki) * fr
                    rg = (base * kg) * fr
                    next_s = ((1 - ki) - kg) * base
            elif 0 >= net:
                power = tension_base(w, capacity) ** (b / (1 + b))
                pervious = 1 - imp
                fr = pervious - power * pervious
                rss = (s * ki) * fr
                rg = (s * kg) * fr
                next_s = ((1 - ki) - kg) * s
            # routing
            surface = rs + rimp
            for j in range(length):
                at = (head + j) % length
                memory[at] = ((surface * uh[j]) / 10) + memory[at]
            qrs = memory[head]
            memory[head] = 0.0
            head = (head + 1) % length
            inflow_i = ((((1 - ci) * rss) * area) / 3.6) / 1.0
            inflow_g = ((((1 - cg) * rg) * area) / 3.6) / 1.0
            qrss = inflow_i if i == 0 else inflow_i + ci * qrss
            qrg = inflow_g if i == 0 else inflow_g + cg * qrg
            q[i] = (qrs + qrss) + qrg
            w = next_w
            s = next_s
        return q

    return run


def best_seconds(work):
    best = math.inf
    for _ in range(REPEATS):
        start = time.thread_time()
        work()
        best = min(best, time.thread_time() - start)
    return best


SIMULATE_SCRIPT = """
import sys, time, math
import numpy
import tamru
data = numpy.load(sys.argv[1])
p, e = data["p"], data["e"]
par = tamru.Parameters.read(sys.argv[2])
tamru.simulate(par, p, e)
best = math.inf
for _ in range(int(sys.argv[3])):
    start = time.thread_time()
    tamru.simulate(par, p, e)
    best = min(best, time.thread_time() - start)
run = tamru._tamru._run_model_seconds(tuple(par), p, e, int(sys.argv[3]))
print(best, run)
"""


def simulate_seconds(build, arrays, steps):
    """Best time of simulate() in a process of the build in `build`, and
    the best wall time of its C++ entry alone (runModel into a new array,
    no conversion)."""
    done = subprocess.run(
        [sys.executable, "-c", SIMULATE_SCRIPT, arrays[steps],
         root / "examples/var.txt", str(REPEATS)],
        check=True, capture_output=True, text=True,
        env={**os.environ, "PYTHONPATH": str(pathlib.Path(build) / "pytamru")})
    simulate, run = done.stdout.split()
    return float(simulate), float(run)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else root / "build")
    baseline = sys.argv[2] if len(sys.argv) > 2 else None
    try:
        import numba
    except ImportError:
        print("numba bench: numba is not installed (apt-get install "
              "python3-numba); nothing measured")
        return 0
    import numpy
    sys.path.insert(0, str(build / "pytamru"))
    import tamru

    run = numba_model(numba.njit, numpy)
    catchment = tamru.Catchment.built_in()
    uh = numpy.array(catchment.unit_hydrograph)
    par = tamru.Parameters.read(root / "examples/var.txt")
    values = numpy.array(tuple(par))
    ok = True
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "data.txt")
        subprocess.run([sys.executable, str(root / "examples/make_forcing.py"),
                        "--steps", str(max(GOALS)), data], check=True)
        forcing = tamru.read_forcing(data)
        arrays = {}
        for steps in sorted(GOALS, reverse=True):
            p = numpy.ascontiguousarray(forcing.precipitation[:steps])
            e = numpy.ascontiguousarray(forcing.evaporation[:steps])
            arrays[steps] = os.path.join(folder, f"forcing-{steps}.npz")
            numpy.savez(arrays[steps], p=p, e=e)
            reference = run(values, p, e, uh, catchment.area)
            ours = tamru.simulate(par, p, e)
            same = numpy.array_equal(reference.view(numpy.int64),
                                     ours.view(numpy.int64))
            ok = ok and same
            numba_time = best_seconds(lambda: run(values, p, e, uh,
                                                  catchment.area))
            this, run_this = simulate_seconds(build, arrays, steps)
            ratio = this / numba_time
            met = ratio <= GOALS[steps]
            ok = ok and met
            line = (f"numba bench: {steps} steps, best of {REPEATS}: "
                    f"simulate() {this * 1e3:.3f} ms, numba "
                    f"{numba_time * 1e3:.3f} ms: {ratio:.2f}x (goal <= "
                    f"{GOALS[steps]}x): {'goal met' if met else 'goal MISSED'}"
                    f"; discharge {'the same bits' if same else 'DIFFERS'}")
            if baseline:
                before, run_before = simulate_seconds(baseline, arrays, steps)
                line += (f"; baseline simulate() {before * 1e3:.3f} ms, "
                         f"{before / numba_time:.2f}x numba, this build "
                         f"{this / before:.2f}x the baseline's time")
            print(line)
            line = (f"numba bench: {steps} steps, the C++ entry alone "
                    f"(runModel, wall time): {run_this / steps * 1e9:.1f} ns "
                    f"a step")
            if baseline:
                line += (f", baseline {run_before / steps * 1e9:.1f} ns a "
                         f"step: {run_this / run_before:.2f}x its time")
            print(line)
    print(f"numba bench: load {os.getloadavg()[0]:.2f}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
