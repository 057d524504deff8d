#!/usr/bin/python3
"""Runs tamru and the independent reference on generated input directories
and compares "result.txt" byte for byte and whether a problem is reported
(exit status 1, with a message on standard error) or not (0, silent).

    run_differential.py --tamru PATH [--cases N] [--seed S] [--jobs J]
                        [--failures-dir DIR] [--only I,J,...]

Each failing case is written to DIR/case-<index>/ with its input files, both
result files and a note on how they differ; --only <index> with the same
seed runs it again.
"""

import argparse
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_generator  # noqa: E402
import reference_tamru  # noqa: E402

INPUT_NAMES = ("data.txt", "var.txt", "result.txt")
TAMRU_TIMEOUT_SECONDS = 120


def lay_out(directory, files):
    for name, content in files.items():
        path = os.path.join(directory, name)
        if content is case_generator.DIRECTORY:
            os.mkdir(path)
        else:
            with open(path, "wb") as f:
                f.write(content)


def result_of(directory):
    """The bytes of result.txt, or a marker when it is not a plain file."""
    path = os.path.join(directory, "result.txt")
    if os.path.isdir(path):
        return "<directory>"
    if not os.path.exists(path):
        return "<missing>"
    with open(path, "rb") as f:
        return f.read()


def run_tamru(tamru, files):
    with tempfile.TemporaryDirectory(prefix="tamru-diff-") as directory:
        lay_out(directory, files)
        try:
            completed = subprocess.run([tamru], cwd=directory, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       timeout=TAMRU_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return "<timed out>", None, b"", b""
        return result_of(directory), completed.returncode, completed.stdout, completed.stderr


def run_reference(files):
    with tempfile.TemporaryDirectory(prefix="tamru-ref-") as directory:
        lay_out(directory, files)
        status = reference_tamru.run_in_directory(directory)
        return result_of(directory), status


def first_difference(expected, actual):
    if not isinstance(expected, bytes) or not isinstance(actual, bytes):
        return "expected %r, got %r" % (expected[:80], actual[:80])
    expected_lines, actual_lines = expected.split(b"\n"), actual.split(b"\n")
    for number, (want, got) in enumerate(zip(expected_lines, actual_lines), start=1):
        if want != got:
            return "line %d: expected %r, got %r" % (number, want, got)
    return "expected %d lines, got %d" % (len(expected_lines) - 1, len(actual_lines) - 1)


def write_failure(failures_dir, seed, index, case, outcome):
    expected, expected_status, actual, actual_status, stdout, stderr, problems = outcome
    case_dir = os.path.join(failures_dir, "case-%d" % index)
    os.makedirs(os.path.join(case_dir, "input"), exist_ok=True)
    lay_out(os.path.join(case_dir, "input"), case.files)
    for name, content in (("expected-result.txt", expected), ("actual-result.txt", actual),
                          ("tamru-stdout.txt", stdout), ("tamru-stderr.txt", stderr)):
        with open(os.path.join(case_dir, name), "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode())
    with open(os.path.join(case_dir, "NOTE.txt"), "w") as f:
        f.write("case %d (seed %s): %s: %s\n" % (index, seed, case.category, case.description))
        present = [name for name in INPUT_NAMES if name in case.files]
        f.write("input files: %s\n" % (", ".join(present) or "none"))
        f.write("exit status: expected %s, got %s\n" % (expected_status, actual_status))
        for problem in problems:
            f.write(problem + "\n")
        f.write("rerun: run_differential.py --tamru TAMRU --seed %s --only %d\n" % (seed, index))


def check_case(job):
    tamru, seed, index, failures_dir = job
    case = case_generator.generate_case(seed, index)
    expected, expected_status = run_reference(case.files)
    actual, actual_status, stdout, stderr = run_tamru(tamru, case.files)
    problems = []
    if expected != actual:
        problems.append("result.txt differs: " + first_difference(expected, actual))
    if expected_status != actual_status:
        problems.append("exit status: expected %s, got %s" % (expected_status, actual_status))
    if stdout:
        problems.append("tamru wrote to standard output")
    if bool(stderr) != (actual_status == 1):
        problems.append("exit status %s with %s standard error" % (
            actual_status, "a message on" if stderr else "nothing on"))
    if problems and failures_dir:
        write_failure(failures_dir, seed, index, case,
                      (expected, expected_status, actual, actual_status, stdout, stderr, problems))
    return index, case.category, problems


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tamru", required=True, help="the tamru program to test")
    parser.add_argument("--cases", type=int, default=4000)
    parser.add_argument("--seed", default="tamru")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--failures-dir", default=None,
                        help="where failing cases are written (default: none written)")
    parser.add_argument("--only", default=None, help="comma-separated case indices")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    tamru = os.path.abspath(arguments.tamru)
    if not os.access(tamru, os.X_OK):
        print("differential: no executable tamru at %s" % tamru)
        return 1
    indices = [int(i) for i in arguments.only.split(",")] if arguments.only \
        else range(arguments.cases)
    failures_dir = arguments.failures_dir and os.path.abspath(arguments.failures_dir)
    if failures_dir:
        shutil.rmtree(failures_dir, ignore_errors=True)

    jobs = [(tamru, arguments.seed, index, failures_dir) for index in indices]
    started = time.monotonic()
    per_category = {}
    failed = []
    with multiprocessing.Pool(max(1, arguments.jobs)) as pool:
        for index, category, problems in pool.imap_unordered(check_case, jobs, chunksize=8):
            counts = per_category.setdefault(category, [0, 0])
            counts[0] += 1
            if problems:
                counts[1] += 1
                failed.append(index)
                if len(failed) <= 20:
                    print("case %d (%s): %s" % (index, category, "; ".join(problems)))
    elapsed = time.monotonic() - started

    for category, (total, bad) in sorted(per_category.items()):
        print("  %-16s %5d cases, %d failed" % (category, total, bad))
    if failed and failures_dir:
        print("failing cases written to %s (indices %s%s)" % (
            failures_dir, ",".join(map(str, sorted(failed)[:40])),
            ", ..." if len(failed) > 40 else ""))
    print("seed %s, %.1f s" % (arguments.seed, elapsed))
    print("differential: %d passed, %d failed" % (len(jobs) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
