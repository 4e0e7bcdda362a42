#!/usr/bin/env python3
"""The naming rules of .clang-tidy hold for every declaration in the headers of src/: classes,
functions, methods, members (private ones end in '_'), parameters. One translation unit
includes every header, with the include paths of the build's compile database, and
clang-tidy's naming check reads it; any finding fails.

    naming_check.py SOURCE_DIR BUILD_DIR [--all]

--all also checks every source file of src/ on its own (local variables too); that takes
minutes on two cores, so the test suite checks the headers only.
"""

import json
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def include_flags(build):
    """Defines and include paths: those of the translation unit with the most include paths
    (the desktop program's see every library), plus every library's include root."""
    commands = json.loads((build / "compile_commands.json").read_text())
    best = max(commands, key=lambda c: c["command"].count(" -I"))
    words = shlex.split(best["command"])
    flags = [w for w in words if w.startswith(("-D", "-I", "-std=", "-isystem"))]
    for i, w in enumerate(words):
        if w == "-isystem" and i + 1 < len(words):
            flags += ["-isystem", words[i + 1]]
    flags += [f"-I{p}" for p in sorted((build / "include").glob("*"))]
    return best["directory"], flags


def run(tidy, source, build, files):
    directory, flags = include_flags(build)
    with tempfile.TemporaryDirectory() as tmp:
        unit = Path(tmp) / "every_header.cpp"
        unit.write_text("".join(f'#include "{f}"\n' for f in files))
        database = [{"directory": directory, "file": str(unit),
                     "arguments": ["c++", *flags, "-c", str(unit)]}]
        (Path(tmp) / "compile_commands.json").write_text(json.dumps(database))
        filter_ = "^(" + "|".join(re.escape(str(p)) for p in (source / "src", build / "include")) + ")/"
        result = subprocess.run(
            [tidy, "--quiet", f"--config-file={source / '.clang-tidy'}", "-p", tmp,
             f"--header-filter={filter_}", str(unit)],
            capture_output=True, text=True)
    return sorted({line for line in result.stdout.splitlines() if ": warning: " in line
                   or ": error: " in line})


def main():
    source, build = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    tidy = shutil.which("clang-tidy")
    if not tidy:
        sys.exit("FAIL: clang-tidy is not installed (package clang-tidy)")
    headers = sorted(str(p.relative_to(source / "src")) for p in (source / "src").glob("*/*.h"))
    findings = run(tidy, source, build, headers)
    if "--all" in sys.argv[3:]:
        for cpp in sorted((source / "src").glob("*/*.cpp")):
            findings += subprocess.run(
                [tidy, "--quiet", f"--config-file={source / '.clang-tidy'}", "-p", str(build),
                 str(cpp)], capture_output=True, text=True).stdout.splitlines()
        findings = sorted({f for f in findings if ": warning: " in f or ": error: " in f})
    if findings:
        print("FAIL: names that break the rules of .clang-tidy (CONTRIBUTING.md, Names):")
        for line in findings:
            print("  " + line.replace(f"{source}/", ""))
        sys.exit(1)
    print(f"{len(headers)} headers: every name follows the naming rules")


if __name__ == "__main__":
    main()
