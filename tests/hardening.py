#!/usr/bin/env python3
"""The hardening of the built programs, read from their ELF files: stack
canaries and the C library's length-checked calls in the program's own
functions, the GOT inside the segment made read-only after start-up, no
executable stack, and for a dynamic program a position-independent executable
bound at start-up that loads the C library alone (but for what --may-need
names). A statically linked program
stays at its fixed address; that its C library applies the read-only segment
is checked on a run under strace.

usage: hardening.py --own LIBRARY [--may-need=NAME,...] [--fortify-level=N] [--expect=KIND:STATE,...]
                    PROGRAM... [unittest options]

LIBRARY is the archive of the program's own code (its functions, with main,
are the own functions). --may-need= names further libraries a dynamic program
may load (stdc++,gcc_s,m where the C++ runtime is linked shared: a build
without SPHERE_STATIC_RUNTIME). The dynamic loader may be needed too: some
toolchains name it (some Clang versions, some links with
-z pack-relative-relocs).
--fortify-level= gives the level of length-checked calls the build compiles
with (_FORTIFY_SOURCE), 0 for none (a build that does not optimise). Below
level 3 a call is checked only where the compiler knows the buffer's size
but not the length, so an optimiser that inlines more (-O3) may leave no
checked call at all: their check then runs at level 3 only; at level 0
no own function may call one.
--expect= says, for each kind of hardening, whether the build has it: yes,
no (the builder turned it off) or any (the toolchain's default holds, which
is not checked): canary (the own functions' stack canaries), relro (the
GOT read-only after start-up), bind-now, noexec-stack and pie (a dynamic
program's position independence); a kind not named is expected. READELF,
OBJDUMP and NM name the tools for the programs' machine; SPHERE_RUNNER, when
set, runs the programs (an emulator), and the
run under strace is skipped."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import unittest


def take_options(argv):
    own, may_need, fortify_level, programs, rest = None, [], 3, [], [argv[0]]
    expect = {}
    arguments = iter(argv[1:])
    for argument in arguments:
        if argument == "--own":
            own = next(arguments)
        elif argument.startswith("--may-need="):
            may_need = [name for name in argument.split("=", 1)[1].split(",") if name]
        elif argument.startswith("--fortify-level="):
            fortify_level = int(argument.split("=", 1)[1])
        elif argument.startswith("--expect="):
            expect.update(pair.split(":", 1) for pair in argument.split("=", 1)[1].split(",") if pair)
        elif argument.startswith("-"):
            rest.append(argument)
        else:
            programs.append(os.path.abspath(argument))
    return own, may_need, fortify_level, expect, programs, rest


OWN_LIBRARY, MAY_NEED, FORTIFY_LEVEL, EXPECTED, PROGRAMS, UNITTEST_ARGV = take_options(sys.argv)


def expected(kind):
    """True where the build has KIND, False where the builder turned it off,
    None where the toolchain's default holds."""
    return {"yes": True, "no": False, "any": None}[EXPECTED.get(kind, "yes")]


def unless_left_to_the_toolchain(kind):
    return unittest.skipIf(expected(kind) is None, f"{kind}: the toolchain's default, not the build's")
READELF = os.environ.get("READELF") or "readelf"
OBJDUMP = os.environ.get("OBJDUMP") or "objdump"
NM = os.environ.get("NM") or "nm"
RUNNER = shlex.split(os.environ.get("SPHERE_RUNNER", ""))
C_LOCALE = dict(os.environ, LC_ALL="C")
PAGE = 4096


def tool(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=C_LOCALE).stdout


class Elf:
    """What readelf tells of one program."""

    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.type = re.search(r"^\s*Type:\s+(\w+)", tool(READELF, "-hW", path), re.M).group(1)
        self.segments = []  # (type, start, end, flags)
        for line in tool(READELF, "-lW", path).splitlines():
            fields = line.split()
            if len(fields) >= 8 and fields[1].startswith("0x") and fields[0].isupper():
                start, size = int(fields[2], 16), int(fields[5], 16)
                self.segments.append((fields[0], start, start + size, "".join(fields[6:-1])))
        self.sections = {}  # name: (start, end)
        for match in re.finditer(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)",
                                 tool(READELF, "-SW", path), re.M):
            start = int(match.group(2), 16)
            self.sections[match.group(1)] = (start, start + int(match.group(3), 16))
        relocations = tool(READELF, "-rW", path)
        self.relocations = [(int(offset, 16), kind) for offset, kind in re.findall(
            r"^([0-9a-f]{8,16})\s+[0-9a-f]+\s+(R_\w+)", relocations, re.M)]
        # A static C library that picks no function at start-up (armel's
        # has no IFUNCs) leaves the program without any relocation.
        self.without_relocations = "There are no relocations in this file" in relocations
        self.dynamic = re.findall(r"\((\w+)\)\s+(.*)", tool(READELF, "-dW", path))

    @property
    def static(self):
        return not any(kind == "INTERP" for kind, *_ in self.segments)

    def segment(self, kind):
        found = [segment for segment in self.segments if segment[0] == kind]
        return found[0] if found else None

    def dynamic_values(self, tag):
        return [value for key, value in self.dynamic if key == tag]


def own_functions():
    names = {"main"}
    for line in tool(NM, "--defined-only", OWN_LIBRARY).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "Tt":
            names.add(fields[2])
    return names


def own_calls(path, own):
    """The own functions in the program, each with the names it refers to in
    its body or in a part the compiler split off (such as NAME.cold)."""
    calls = {}
    function = None
    for line in tool(OBJDUMP, "-d", "--no-show-raw-insn", path).splitlines():
        header = re.match(r"^[0-9a-f]+ <([^>]+)>:$", line)
        if header:
            function = re.sub(r"\.(cold|part|isra|constprop)(\.\d+)?$", "", header.group(1))
            function = function if function in own else None
            if function:
                calls.setdefault(function, set())
        elif function:
            # ppc64 calls shared functions through stubs named NNN.plt_call.NAME.
            calls[function].update(re.sub(r"^[0-9a-f]+\.plt_call\.", "", callee)
                                   for callee in re.findall(r"<([^>+@]+)", line))
    return calls


class Hardening(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.programs = [Elf(path) for path in PROGRAMS]

    @classmethod
    def own_calls(cls, program):
        if not hasattr(cls, "calls"):
            own = own_functions()
            cls.calls = {each.path: own_calls(each.path, own) for each in cls.programs}
        return cls.calls[program.path]

    @unless_left_to_the_toolchain("canary")
    def test_own_functions_check_the_stack_canary_as_chosen(self):
        for program in self.programs:
            with self.subTest(program=program.name):
                calls = self.own_calls(program)
                # __stack_chk_fail (or its _local twin) is the road of a canary
                # found overwritten.
                checking = sorted(name for name, called in calls.items()
                                  if any(callee.startswith("__stack_chk_fail") for callee in called))
                print(f"{program.name}: {len(checking)} of {len(calls)} own functions check the canary",
                      file=sys.stderr)
                self.assertGreater(len(calls), 1)
                if expected("canary"):
                    self.assertTrue(checking, "no own function checks the stack canary")
                else:
                    self.assertEqual(checking, [], "canaries where the builder turned them off")

    def checked_calls(self, program):
        return sorted({callee for called in self.own_calls(program).values() for callee in called
                       if re.fullmatch(r"__\w+_chk", callee) and callee != "__stack_chk_fail"})

    @unittest.skipUnless(FORTIFY_LEVEL >= 3, f"checked calls at level {FORTIFY_LEVEL} only where the compiler cannot prove a size")
    def test_own_functions_call_the_checked_c_library_functions(self):
        for program in self.programs:
            with self.subTest(program=program.name):
                checked = self.checked_calls(program)
                print(f"{program.name}: own code calls {', '.join(checked) or 'no checked function'}",
                      file=sys.stderr)
                self.assertTrue(checked, "no fortified call in the own code")

    @unittest.skipUnless(FORTIFY_LEVEL == 0, f"checked calls at level {FORTIFY_LEVEL}")
    def test_own_functions_call_no_checked_function_without_a_level(self):
        for program in self.programs:
            with self.subTest(program=program.name):
                self.assertEqual(self.checked_calls(program), [])

    @unless_left_to_the_toolchain("noexec-stack")
    def test_stack_is_executable_as_chosen(self):
        for program in self.programs:
            with self.subTest(program=program.name):
                stack = program.segment("GNU_STACK")
                if expected("noexec-stack"):
                    self.assertIsNotNone(stack, "no GNU_STACK header: the kernel may make the stack executable")
                    self.assertNotIn("E", stack[3])
                else:
                    self.assertTrue(stack is None or "E" in stack[3], "the stack is not executable")

    @unless_left_to_the_toolchain("relro")
    def test_got_lies_in_the_read_only_after_start_segment_as_chosen(self):
        for program in self.programs:
            with self.subTest(program=program.name):
                relro = program.segment("GNU_RELRO")
                if not expected("relro"):
                    self.assertIsNone(relro, "a GNU_RELRO segment where the builder turned it off")
                    continue
                self.assertIsNotNone(relro, "no GNU_RELRO segment")
                # The loader protects whole pages: a part of a page past the
                # last whole one stays writable.
                inside = lambda start, end: relro[1] <= start and end <= relro[2] & -PAGE
                # Bound lazily, a dynamic program fills in its calls' slots
                # (.got.plt) as it runs: those stay writable.
                lazy = not program.static and not expected("bind-now")
                for name in (".got",) if lazy else (".got", ".got.plt"):
                    if name in program.sections:
                        self.assertTrue(inside(*program.sections[name]), f"{name} outside GNU_RELRO")
                # The slots the start-up fills in: the addresses of the C
                # library's functions (a static program's IRELATIVE slots).
                slots = [offset for offset, kind in program.relocations
                         if re.search(r"GLOB_DAT|IRELATIV" if lazy else r"JU?MP_SLOT|GLOB_DAT|IRELATIV", kind)]
                if program.static and not program.without_relocations:
                    self.assertTrue(slots, "a static program without IRELATIVE slots: nothing looked at")
                writable = [hex(offset) for offset in slots if not inside(offset, offset + 1)]
                self.assertEqual(writable, [], "GOT slots outside GNU_RELRO")

    def test_static_program_stays_at_its_fixed_address(self):
        for program in self.programs:
            if program.static:
                with self.subTest(program=program.name):
                    self.assertEqual(program.type, "EXEC")

    @unless_left_to_the_toolchain("pie")
    def test_dynamic_program_is_position_independent_as_chosen(self):
        for program in self.programs:
            if not program.static:
                with self.subTest(program=program.name):
                    flags = " ".join(program.dynamic_values("FLAGS_1")).split()
                    if expected("pie"):
                        self.assertEqual(program.type, "DYN")
                        self.assertIn("PIE", flags)
                    else:
                        self.assertEqual(program.type, "EXEC")
                        self.assertNotIn("PIE", flags)

    @unless_left_to_the_toolchain("bind-now")
    def test_dynamic_program_is_bound_at_start_as_chosen(self):
        for program in self.programs:
            if not program.static:
                with self.subTest(program=program.name):
                    flags = " ".join(program.dynamic_values("FLAGS_1")).split()
                    bound = bool("NOW" in flags or program.dynamic_values("BIND_NOW")
                                 or "BIND_NOW" in " ".join(program.dynamic_values("FLAGS")))
                    self.assertEqual(bound, expected("bind-now"),
                                     "symbols bound lazily: the GOT stays writable" if expected("bind-now")
                                     else "symbols bound at start where the builder asked for lazy binding")

    def test_dynamic_program_loads_the_c_library_alone(self):
        for program in self.programs:
            if not program.static:
                with self.subTest(program=program.name):
                    needed = [re.sub(r".*\[(.*)\]", r"\1", value) for value in program.dynamic_values("NEEDED")]
                    self.assertIn("libc.so.6", needed)
                    others = [name for name in needed if name != "libc.so.6"
                              and not re.match(r"ld[-\w.]*\.so\.\d+$", name)  # the loader
                              and not any(name.startswith(f"lib{allowed}.so") for allowed in MAY_NEED)]
                    self.assertEqual(others, [])

    @unittest.skipIf(RUNNER or not shutil.which("strace"), "needs strace and the native program")
    @unittest.skipUnless(expected("relro"), "no read-only segment asked for")
    def test_static_c_library_makes_the_segment_read_only(self):
        for program in self.programs:
            if program.static:
                with self.subTest(program=program.name):
                    _, start, end, _ = program.segment("GNU_RELRO")
                    start, end = start & -PAGE, end & -PAGE
                    trace = subprocess.run(["strace", "-e", "trace=mprotect", program.path], input=b"1\n\n",
                                           capture_output=True, timeout=60).stderr.decode()
                    calls = re.findall(r"mprotect\((0x[0-9a-f]+), (\d+), PROT_READ\)\s+= 0", trace)
                    self.assertIn((hex(start), str(end - start)), calls, trace)


if __name__ == "__main__":
    if not OWN_LIBRARY or not PROGRAMS or not all(map(os.path.exists, PROGRAMS + [OWN_LIBRARY])):
        sys.exit("usage: hardening.py --own LIBRARY [--may-need=NAME,...] [--fortify-level=N] PROGRAM...")
    unittest.main(argv=UNITTEST_ARGV, verbosity=2)
