"""What the tests know of the program from outside: the bytes of its
everyday dialogues, the form of its report, and the number of the read
system call in which it waits for input."""

import re
import subprocess
import sys

PROMPT = b"zadejte r:"


def lines(radius, volume, surface):
    """The whole standard output of a run that shows these three fields."""
    return (PROMPT + b"polomer:" + radius + b"\r\nobjem je:" + volume
            + b"\r\npovrch je" + surface + b"\r\n")


RADIUS_ONE = lines(b"   1.00", b"   4.19", b"  12.57")
RADIUS_ZERO = lines(b"   0.00", b"   0.00", b"   0.00")


def statements(dialogue):
    """A whole dialogue's output as its statements write it: the prompt,
    then each result line with its CR LF. A console gets one write each."""
    assert dialogue.startswith(PROMPT)
    return [PROMPT] + dialogue[len(PROMPT):].splitlines(keepends=True)


# The start of a report's first line, up to its module name.
REPORT_START = rb"Exception (\w+) in module "


def report_pattern(module=rb"[^\r\n]*"):
    """A whole report on standard error, from a program whose module name
    matches the pattern module; its groups are the class, the position and
    the message."""
    return re.compile(REPORT_START + rb"(?:" + module + rb") at ([0-9A-F]{8})\.\r\n(.*)\.\r\n\r\n\Z", re.S)


def holds_report(text):
    """Whether the bytes hold the start of a report, of any module."""
    return re.search(REPORT_START, text) is not None


def masked_positions(output, mark=b"<position>"):
    """output with each report's eight hexadecimal digits, whatever they are,
    replaced by mark; its line ends may have lost their CRs (a screen)."""
    return re.sub(rb"(" + REPORT_START + rb"[^\r\n]* at )[0-9A-F]{8}(\.\r*\n)", rb"\1" + mark + rb"\3", output)


def parse_report(pattern, stderr):
    """(class, position, message) of a whole report, or None."""
    match = pattern.match(stderr)
    return None if match is None else tuple(group.decode() for group in match.groups())


def read_syscall(executable):
    """The number of read() for the CPU of an ELF executable, by its header's
    machine: x86-64, i386, AArch64, 64-bit POWER, IBM Z, RISC-V."""
    with open(executable, "rb") as f:
        header = f.read(20)
    machine = int.from_bytes(header[18:20], "little" if header[5] == 1 else "big")
    return {62: 0, 3: 3, 183: 63, 21: 3, 22: 3, 243: 63}[machine]



def run(command, stdin, stdout=subprocess.PIPE, timeout=300):
    """(result, whether it was made again) of a run of command with the bytes
    stdin, standard error captured, and standard output too unless given. A
    run that ends with status 1 having written nothing is made once more:
    wine, very rarely, ends so before the program has started, and the
    program always writes its prompt or a report."""
    for again in (False, True):
        result = subprocess.run(command, input=stdin, stdout=stdout, stderr=subprocess.PIPE, timeout=timeout)
        if result.returncode != 1 or result.stderr or result.stdout or again:
            return result, again
        print(f"{command[0]} ended with status 1 and wrote nothing: made once more", file=sys.stderr)


if __name__ == "__main__":
    if sys.argv[1:] == ["radius-one"]:
        sys.stdout.buffer.write(RADIUS_ONE)
    elif sys.argv[1:2] == ["run"] and len(sys.argv) > 2:
        result, _ = run(sys.argv[2:], sys.stdin.buffer.read())
        sys.stdout.buffer.write(result.stdout)
        sys.stderr.buffer.write(result.stderr)
        sys.exit(result.returncode)
    else:
        sys.exit("usage: program.py radius-one      writes the standard output of a run for the radius 1\n"
                 "       program.py run COMMAND...  runs COMMAND on this standard input, once more if it\n"
                 "                                  wrote nothing and ended with status 1")
