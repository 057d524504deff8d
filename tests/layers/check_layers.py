#!/usr/bin/env python3
"""Checks that every project include points down the layers, never up.

Each folder of the tree is a layer; a file may include its own layer's
headers and those of the layers it rests on, as docs/architecture.md draws
them. A unit test in a layer's tests/ folder may also include the shared
test support. Prints each include that breaks the order and exits 1 if
there is one.
"""
import pathlib
import re
import sys

# Each layer with the layers it may include, its own first.
RESTS_ON = {
    "lanes": ["lanes"],
    "model": ["model", "lanes"],
    "formats": ["formats"],
    "console": ["console", "model", "lanes", "formats"],
    "core/tables": ["core/tables", "model", "lanes", "formats"],
    "core/scores": ["core/scores", "core/tables", "model", "lanes", "formats"],
    "core/searches": ["core/searches", "core/scores", "core/tables", "model",
                      "lanes", "formats"],
    "core/analyses": ["core/analyses", "core/scores", "core/tables", "model",
                      "lanes", "formats"],
    "core/jobs": ["core/jobs", "core/searches", "core/analyses", "core/scores",
                  "core/tables", "model", "lanes", "formats"],
    "fit": ["fit", "core", "model", "lanes", "formats"],
    "pytamru": ["pytamru", "core", "model", "lanes", "formats"],
    "nivra_core": ["nivra_core"],
}
TEST_SUPPORT = "tests/support"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The longest layer name that path lies in, or None."""
    found = [name for name in RESTS_ON if path == name or path.startswith(name + "/")]
    return max(found, key=len) if found else None


def may_include(layer, included, in_tests):
    allowed = RESTS_ON[layer] + ([TEST_SUPPORT] if in_tests else [])
    return any(included.startswith(place + "/") for place in allowed)


def breaches(root):
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".h", ".hpp", ".cpp", ".cxx", ".i"):
            continue
        relative = source.relative_to(root).as_posix()
        layer = layer_of(relative)
        if layer is None:
            continue
        in_tests = "/tests/" in "/" + relative
        for included in INCLUDE.findall(source.read_text(errors="replace")):
            if "/" not in included:
                continue  # a header beside it, or a generated one
            if not may_include(layer, included, in_tests):
                yield f"{relative}: includes {included}, above or beside {layer}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(breaches(root))
    for line in found:
        print(line)
    print(f"{len(found)} includes against the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
