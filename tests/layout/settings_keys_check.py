#!/usr/bin/env python3
"""Settings keys live in one table, src/core/settings_keys.h. This fails when

- a read or write of the settings store names its section or key by a string literal anywhere
  else in src/ (readIni*/writeIni*, the IniFile calls, InsertFlow::settingChanged),
  or a constant named ...Key or ...Section holds one;
- a control kept by the form-state walk (section FormControl, the key is its objectName) is
  named by a string literal where its widget is made or looked up (setObjectName, named,
  findChild, a row of the options window's tables, a list of names) rather than by its entry;
- an entry of the table is missing from the list of all entries (settings_keys.cpp).

Files of other INI formats are not settings files and are left out: the language files
(app/language.cpp) and the per-machine store (core/registry_store.cpp), whose keys are its
callers' paths.

    settings_keys_check.py SOURCE_DIR
"""

import re
import sys
from pathlib import Path

TABLE = Path("src/core/settings_keys.h")
LIST = Path("src/core/settings_keys.cpp")
OTHER_FORMATS = {Path("src/app/language.cpp"), Path("src/core/registry_store.cpp"),
                 Path("src/core/ini_file.cpp"), Path("src/core/ini_file.h")}

STRING = r'"(?:[^"\\\n]|\\.)*"'
ARG = r'(?:[^,()"]|\([^()]*\)|' + STRING + r')+'
STORE_CALL = r'\b(?:readIni|writeIni)(?:String|Integer|Bool)\(\s*'
INI_METHOD = r'(?:\.|->)(?:value|setValue|write|hasKey|removeKey|removeSection|hasSection|keys)\(\s*'
# The receivers that are settings files (JSON objects and the like also have value()).
INI_RECEIVER = r'\b(?:ini|ini_|settings|settings_|file|program|def|out|\w*[Ii]ni(?:file)?\w*)'
PATTERNS = [
    # section or key of a store call given as a literal
    re.compile(STORE_CALL + STRING),
    re.compile(STORE_CALL + ARG + r',\s*' + STRING + r'\s*,'),
    # IniFile calls on a settings file
    re.compile(INI_RECEIVER + r'(?:\(\))?\s*' + INI_METHOD + STRING),
    re.compile(INI_RECEIVER + r'(?:\(\))?\s*' + INI_METHOD + ARG + r',\s*' + STRING),
    # the insert flow's change signal
    re.compile(r'\bsettingChanged\(\s*' + STRING),
    # a key or section of its own beside the table
    re.compile(r'\b(?:const\s+char\s*\*|std::string_view)\s+\w*(?:Key|Section)\s*=\s*"[^"]'),
]
# Where a widget's objectName is given or looked up: the literal in group 1.
OBJECT_NAME_PATTERNS = [
    re.compile(r'\bsetObjectName\(\s*(' + STRING + r')'),
    re.compile(r'\bfindChild(?:ren)?<[^<>()]*>\(\s*(' + STRING + r')'),
    re.compile(r'\{\s*K::\w+,\s*(' + STRING + r')'),
    # the options window's readers and writers of a control by name
    re.compile(r'\b(?:flag|number|text|check|edit|show|spin)\(\s*(' + STRING + r')'),
]
NAMED_CALL = re.compile(r'\bnamed\(')
# A braced list of names ({"A", "B"}): every literal in it.
NAME_LIST = re.compile(r'\{\s*' + STRING + r'(?:\s*,\s*' + STRING + r')*\s*,?\s*\}')
ENTRY = re.compile(r'inline constexpr SettingKey (\w+)\{')
NAMED_ENTRY = re.compile(r'inline constexpr SettingKey (\w+)\{(\w+), (?:"([^"]+)"|(\w+)\.name)\}')
NAMESPACE = re.compile(r'^namespace (\w+) \{', re.M)


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def literal_keys(root):
    faults = []
    for path in sorted((root / "src").rglob("*")):
        rel = path.relative_to(root)
        if path.suffix not in (".h", ".cpp") or rel in OTHER_FORMATS or rel in (TABLE, LIST):
            continue
        text = strip_comments(path.read_text(errors="replace"))
        for pattern in PATTERNS:
            for m in pattern.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                call = " ".join(m.group(0).split())
                faults.append(f"{rel}:{line}: a literal settings key: {call}")
    return faults


def control_names(root):
    """The FormControl keys of the table (stems included), folded as the file compares them."""
    spelling = {}
    names = set()
    namespace = None
    for line in (root / TABLE).read_text().splitlines():
        if m := NAMESPACE.match(line):
            namespace = m.group(1)
        if m := NAMED_ENTRY.search(line):
            entry, section, literal, other = m.groups()
            name = literal if literal is not None else spelling.get(f"{namespace}::{other}")
            spelling[f"{namespace}::{entry}"] = name
            if section == "FormControl" and name:
                names.add(name.lower())
    return names


def last_argument_literals(text):
    """named(widget, "Name"): the position and literal of each call's last argument."""
    out = []
    for m in NAMED_CALL.finditer(text):
        depth, i, start = 1, m.end(), m.end()
        while i < len(text) and depth:
            c = text[i]
            if c == '"':
                i = re.compile(STRING).match(text, i).end()
                continue
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
            elif c == "," and depth == 1:
                start = i + 1
            i += 1
        arg = text[start:i - 1]
        if lit := re.fullmatch(r'\s*(' + STRING + r')\s*', arg):
            out.append((start + lit.start(1), lit.group(1)))
    return out


def literal_control_names(root):
    names = control_names(root)
    faults = []
    for path in sorted((root / "src").rglob("*")):
        rel = path.relative_to(root)
        if path.suffix not in (".h", ".cpp") or rel in (TABLE, LIST):
            continue
        text = strip_comments(path.read_text(errors="replace"))
        found = []
        for pattern in OBJECT_NAME_PATTERNS:
            found += [(m.start(1), m.group(1)) for m in pattern.finditer(text)]
        found += last_argument_literals(text)
        for m in NAME_LIST.finditer(text):
            found += [(m.start() + s.start(), s.group(0))
                      for s in re.finditer(STRING, m.group(0))]
        for start, literal in sorted(set(found)):
            if literal[1:-1].lower() in names:
                line = text.count("\n", 0, start) + 1
                faults.append(f"{rel}:{line}: the control {literal} is a settings key: name it "
                              f"by its entry")
    return faults


def unlisted_entries(root):
    table = (root / TABLE).read_text()
    listed = (root / LIST).read_text()
    faults = []
    namespace = None
    for line in table.splitlines():
        if m := NAMESPACE.match(line):
            namespace = m.group(1)
        if m := ENTRY.search(line):
            name = f"{namespace}::{m.group(1)}"
            if not re.search(r'\b' + re.escape(name) + r'\b', listed):
                faults.append(f"{TABLE}: {name} is not in the list of all entries in {LIST}")
    return faults


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    root = Path(sys.argv[1])
    faults = literal_keys(root) + literal_control_names(root) + unlisted_entries(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s): name settings by their entry in {TABLE}")
        return 1
    print("every settings key is named by its entry in the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
