"""The package manifest, tools/packages, against its readers: every call of
tools/needs in tools/, bench/ and .ci/, and every row of tools/test's stage
table, names groups that the manifest has (as tools/needs --list reads
them); each stage's row installs what the scripts its command reaches
install when run alone, no less, and nothing that none of them asks for;
every group is named by a call or by another group, no package is written
twice, the Build-Depends of the Debian recipe (packaging/debian/control)
are the group build, and apt-get runs only through lib.sh's apt_get
(or in a root of its own, through chroot).

usage: packages.py PROJECT-ROOT
"""
import functools
import pathlib
import re
import subprocess
import sys

root = pathlib.Path(sys.argv[1])
failures = []


@functools.cache
def listed(group):
    """tools/needs --list GROUP: its packages, or None where it refuses."""
    run = subprocess.run([str(root / "tools/needs"), "--list", group],
                         capture_output=True, text=True)
    return run.stdout.split() if run.returncode == 0 else None


def scripts():
    for folder in ("tools", "bench", ".ci"):
        for path in sorted((root / folder).rglob("*")):
            if path.is_file() and path.name not in ("needs", "packages") and "__pycache__" not in path.parts:
                yield path


def code_lines(path):
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        if not line.lstrip().startswith("#"):
            yield number, line


GROUP = re.compile(r"[a-z0-9][a-z0-9-]*")
END = re.compile(r"[)\"';]+$")


def named_groups(line):
    """The words naming groups in each tools/needs call of a line (and
    whether it installs packages named as such), with any word that names
    none (a variable, a package list)."""
    calls = []
    for match in re.finditer(r"tools/needs(?!-)((?:\s+\S+)*)", line):
        words, packages = [], False
        for word in match.group(1).split():
            if word in ("&&", "||", "|") or word.startswith((">", "2>", "#")) or END.fullmatch(word):
                break
            if word == "--packages":
                packages = True
                break
            if word == "--list":
                continue
            stripped = END.sub("", word)
            words.append(stripped)
            if stripped != word:
                break
        calls.append((words, packages))
    # Python's tools run it as [..., "needs"), "GROUP", ...].
    for match in re.finditer(r'"needs"\)((?:,\s*"[^"]*")+)', line):
        calls.append((re.findall(r'"([^"]*)"', match.group(1)), False))
    return calls


manifest = {}
for number, line in code_lines(root / "tools/packages"):
    if line.split():
        name, *words = line.split()
        manifest[name] = words

used = set()
calls = 0
for path in scripts():
    for number, line in code_lines(path):
        for words, packages in named_groups(line):
            calls += 1
            where = f"{path.relative_to(root)}:{number}"
            if not words and not packages:
                failures.append(f"{where}: tools/needs names no group: {line.strip()}")
            if path.name == "test" and words in (["$2"], ["$needs"]):
                continue  # the stage table's groups, checked below
            for word in words:
                if not GROUP.fullmatch(word) or listed(word) is None:
                    failures.append(f"{where}: tools/needs names {word}, which is no group of tools/packages")
                used.add(word)
# The groups that tools/test's stage table names for each stage.
table = subprocess.run(["bash", "-c", 'source tools/lib.sh && eval "$(sed -n "/^stage_table()/,/^}/p" tools/test)"'
                        ' && stage_table'], cwd=root, capture_output=True, text=True, check=True).stdout
for row in table.splitlines():
    name, _, needs, _ = row.split("|", 3)
    calls += 1
    if not needs.split():
        failures.append(f"tools/test: the stage {name} names no group")
    for word in needs.split():
        if not GROUP.fullmatch(word) or listed(word) is None:
            failures.append(f"tools/test: the stage {name} needs {word}, which is no group of tools/packages")
        used.add(word)

if calls == 0:
    failures.append("no call of tools/needs found in tools/, bench/ or .ci/: the search is broken")


# What a stage's command installs when its scripts run alone: the tools/needs
# calls of the scripts and shell functions it reaches. A call that a line
# makes alone always runs; one behind a condition (||, a case arm) may.
def shell_functions(path):
    functions, name = {}, None
    for _, line in code_lines(path):
        start = re.match(r"([a-z_]+)\(\) \{", line)
        if start:
            name = start.group(1)
            functions[name] = []
        if name:
            functions[name].append(line)
        if line == "}" or (start and line.rstrip().endswith("}")):
            name = None
    return functions


functions = {**shell_functions(root / "tools/lib.sh"), **shell_functions(root / "tools/test")}
scripts_by_name = {str(path.relative_to(root)): [line for _, line in code_lines(path)]
                   for path in scripts() if path.parent.name in ("tools", "bench")}


def reached(lines, seen):
    """The groups that LINES' calls and those of what they reach install:
    (always, maybe)."""
    always, maybe = set(), set()
    for line in lines:
        if "tools/needs --list" not in line:
            for words, packages in named_groups(line):
                groups = {w for w in words if GROUP.fullmatch(w)}
                (always if line.lstrip().startswith("tools/needs") else maybe).update(groups)
        names = re.findall(r"(?<![\w/.-])((?:tools|bench)/[\w-]+)", line) + re.findall(r"[a-z_]+", line)
        for name in names:
            body = scripts_by_name.get(name) or functions.get(name)
            if body is not None and name not in seen:
                seen.add(name)
                more_always, more_maybe = reached(body, seen)
                always |= more_always
                maybe |= more_maybe
    return always, maybe - always


def packages_of(groups):
    return {package for group in groups for package in (listed(group) or [])}


for row in table.splitlines():
    name, _, needs, command = row.split("|", 3)
    always, maybe = reached([command], {"tools/needs"})
    row_packages = packages_of(needs.split())
    unlisted = packages_of(always) - row_packages
    if unlisted:
        failures.append(f"tools/test: the stage {name}'s scripts install {' '.join(sorted(unlisted))}"
                        f" ({' '.join(sorted(always))}), which its row ({needs}) lacks")
    unused = row_packages - packages_of(always | maybe)
    if unused:
        failures.append(f"tools/test: the stage {name}'s row installs {' '.join(sorted(unused))},"
                        f" which none of its scripts asks for ({' '.join(sorted(always | maybe))})")

for name, words in manifest.items():
    if listed(name) is None:
        failures.append(f"tools/needs --list {name} fails: a group it names is missing")
    used.update(word[1:] for word in words if word.startswith("@"))
for name in manifest:
    if name not in used:
        failures.append(f"the group {name} of tools/packages is named by no call and no group")

written = [word for words in manifest.values() for word in words if not word.startswith("@")]
for package in sorted({p for p in written if written.count(p) > 1}):
    failures.append(f"{package} is written {written.count(package)} times in tools/packages")

# The Debian recipe's Build-Depends, without their build profiles: debhelper's
# and the group build.
control = (root / "packaging/debian/control").read_text()
depends = re.search(r"^Build-Depends:(.*(?:\n[ \t].*)*)", control, re.M)
if not depends:
    failures.append("packaging/debian/control has no Build-Depends")
else:
    names = [d.split()[0] for d in depends.group(1).replace("\n", " ").split(",") if d.strip()]
    if names != ["debhelper-compat"] + sorted(listed("build")):
        failures.append(f"packaging/debian/control's Build-Depends: {' '.join(names)}; "
                        f"debhelper-compat and the group build, sorted: {' '.join(sorted(listed('build')))}")

for path in scripts():
    for number, line in code_lines(path):
        bare = re.sub(r'"[^"]*"|\'[^\']*\'', '""', line)
        if (re.search(r"(?<![-\w])apt-get(?![-\w])", bare) and "chroot" not in bare
                and not (path.name == "lib.sh" and "DEBIAN_FRONTEND" in bare)):
            failures.append(f"{path.relative_to(root)}:{number}: apt-get, not apt_get: {line.strip()}")

for failure in failures:
    print(failure, file=sys.stderr)
print(f"{calls} calls of tools/needs, {len(manifest)} groups, {len(set(written))} packages")
sys.exit(1 if failures else 0)
