#!/usr/bin/env python3
"""Every folder under src/ is one library; a file may include the headers of its own library
and of the libraries its CMakeLists.txt names (DEPS, or PRIVATE_DEPS for sources only), and
nothing else. The libraries form no cycle, and CONTRIBUTING.md's table names the same
dependencies as the build.

    layer_includes.py SOURCE_DIR
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LIBRARY = re.compile(r"fw_library\(\s*(fw_\w+)\s+\S+(.*?)\)\s*$", re.S | re.M)


def declared(src):
    """{folder: (public deps, private deps)} from each folder's fw_library call."""
    libraries = {}
    for cmake in sorted(src.glob("*/CMakeLists.txt")):
        folder = cmake.parent.name
        match = LIBRARY.search(cmake.read_text())
        if not match or match.group(1) != "fw_" + folder:
            raise SystemExit(f"{cmake}: no fw_library(fw_{folder} ...)")
        public, private, current = set(), set(), None
        for word in match.group(2).split():
            if word == "DEPS":
                current = public
            elif word == "PRIVATE_DEPS":
                current = private
            elif word.startswith("fw_") and current is not None:
                current.add(word[3:])
        libraries[folder] = (public, private)
    return libraries


def include_faults(src, libraries):
    faults = []
    for folder, (public, private) in libraries.items():
        for path in sorted((src / folder).iterdir()):
            if path.suffix not in (".h", ".cpp"):
                continue
            allowed = public if path.suffix == ".h" else public | private
            for name in INCLUDE.findall(path.read_text(errors="replace")):
                where = path.relative_to(src.parent)
                if "/" not in name:
                    if not name.endswith(".moc") and not (path.parent / name).exists():
                        faults.append(f"{where}: \"{name}\" is not in {folder}/")
                    continue
                library = name.split("/", 1)[0]
                if ".." in name.split("/"):
                    faults.append(f"{where}: \"{name}\" climbs out of its folder")
                elif library == folder or library not in libraries:
                    continue
                elif library not in allowed:
                    kind = "DEPS" if library in public | private else "dependencies"
                    faults.append(f"{where}: includes {name}, but {library} is not in "
                                  f"{folder}'s {kind}"
                                  + (" (a header needs DEPS)" if library in private else ""))
    return faults


def cycle_faults(libraries):
    state = {}

    def visit(folder, trail):
        if state.get(folder) == "done":
            return []
        if state.get(folder) == "open":
            return [" -> ".join(trail[trail.index(folder):] + [folder])]
        state[folder] = "open"
        found = []
        public, private = libraries[folder]
        for dep in sorted(public | private):
            if dep in libraries:
                found += visit(dep, trail + [folder])
        state[folder] = "done"
        return found

    faults = []
    for folder in sorted(libraries):
        faults += [f"dependency cycle: {c}" for c in visit(folder, [])]
    return faults


def table_faults(contributing, libraries):
    rows = {}
    for line in contributing.read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        match = re.fullmatch(r"`src/(\w+)`", cells[0]) if len(cells) == 3 else None
        if match:
            rows[match.group(1)] = set(re.findall(r"\b[a-z]+\b", cells[2])) & set(libraries)
    faults = []
    for folder, (public, private) in sorted(libraries.items()):
        uses = {d for d in public | private if d in libraries}
        if folder not in rows:
            faults.append(f"CONTRIBUTING.md: no row for src/{folder}")
        elif rows[folder] != uses:
            faults.append(f"CONTRIBUTING.md: src/{folder} may use {sorted(rows[folder])}, "
                          f"the build says {sorted(uses)}")
    return faults


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    libraries = declared(root / "src")
    faults = (include_faults(root / "src", libraries) + cycle_faults(libraries)
              + table_faults(root / "CONTRIBUTING.md", libraries))
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(libraries)} libraries: every include is a declared dependency")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
