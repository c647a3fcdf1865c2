#!/usr/bin/env python3
"""Records what real programs write to a terminal, for the VT reference test.

Run by hand (not in CI):  python3 tests/data/vt/record.py [NAME...]
Needs vttest, vim, less, htop, tmux, mc and dialog. Each program runs on a pseudo-terminal of a
fixed size, with LANG=C.UTF-8, a fresh HOME and the TERM of its recording, and is driven by the
keys of its script below; everything it writes is saved as NAME.TERM.bin beside this file.

The recorder answers the identification requests (DA1, DA2) and the status report (DSR 5) so
that programs that ask go on at once; it does not answer the cursor position report, which
programs time out on.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TERMS = ("xterm-256color", "vt220")
QUIET = 0.4  # seconds without output that count as "the program waits for a key"
LONGEST_WAIT = 5.0  # no step waits longer than this for the program to go quiet

RETURN = "\r"
ESC = "\x1b"
UP, DOWN, PGDN, PGUP = "\x1b[A", "\x1b[B", "\x1b[6~", "\x1b[5~"


def text_file(directory):
    path = os.path.join(directory, "lines.txt")
    with open(path, "w", encoding="utf-8") as f:
        for i in range(1, 301):
            extra = " wide 中文字 and marks e\u0301" if i % 7 == 0 else ""
            f.write(f"line {i:3d}: the quick brown fox jumps over the lazy dog{extra}\n")
            if i % 50 == 0:
                # At the right margin of 80 columns: a wide character that does not fit, a
                # mark after the last column, emoji and a tab.
                f.write("x" * 79 + "中文 after\n")
                f.write("y" * 79 + "e\u0301 after\n")
                f.write("emoji \U0001F600\U0001F44D and\ttab " + "字" * 45 + "\n")
        f.write("int main(void) {\n    return 0; /* a comment */\n}\n")
    c_path = os.path.join(directory, "hello.c")
    with open(c_path, "w", encoding="utf-8") as f:
        f.write('#include <stdio.h>\n\n/* greets */\nint main(void) {\n')
        for i in range(60):
            f.write(f'    printf("hello %d\\n", {i}); // line {i}\n')
        f.write("    return 0;\n}\n")
    return path, c_path


MAIN_MENU = "Enter choice number (0 - 12)"


def vttest_keys(columns, rows):
    # (key, until): the key, then Return again and again until the text shows (a menu). The
    # larger screen goes through fewer menus, to keep its recording small.
    small = (columns, rows) == (80, 24)
    keys = []
    # 1: cursor movements, 2: screen features, 8: VT102 insert/delete; each a row of screens.
    for choice in ("1", "2", "8") if small else ("1", "8"):
        keys.append((choice + RETURN, MAIN_MENU))
    # 3: character sets: the VT100 sets, SI/SO, and back.
    keys += ["3" + RETURN, ("8" + RETURN, "Enter choice number"),
             ("9" + RETURN, "Enter choice number"), ("0" + RETURN, MAIN_MENU)]
    # 11.1.2: the VT220 screen-display tests, 11.1.6: DECSTR, 11.5: ECMA-48 cursor movement.
    keys += ["11" + RETURN, "1" + RETURN, "2" + RETURN]
    keys += [(c + RETURN, "(0 - 4)") for c in "1234"] + ["0" + RETURN]
    keys += [("6" + RETURN, "(0 - 7)"), "0" + RETURN]
    if small:
        keys += ["5" + RETURN] + [(c + RETURN, "(0 - 9)") for c in "123456789"] + ["0" + RETURN]
    keys += ["0" + RETURN]
    keys += ["0" + RETURN]
    return keys


def vttest_ecma48_keys(columns, rows):
    # 11.7: REP, SD, SL, SR, SU.
    return ["11" + RETURN, "7" + RETURN] + [(c + RETURN, "(0 - 6)") for c in "23456"] + [
        "0" + RETURN, "0" + RETURN, "0" + RETURN]


# name: (command, keys or a function of the size giving them, sizes); {rows} and {columns} in the command are the size. A key step is the text sent once the program has gone quiet.
def scripts(directory):
    lines, hello = text_file(directory)
    return {
        "vttest": (["vttest", "{rows}x{columns}.132"], vttest_keys, [(80, 24), (132, 50)]),
        "vttest-ecma48": (["vttest", "{rows}x{columns}.132"], vttest_ecma48_keys, [(80, 24)]),
        "vim": (["vim", "-i", "NONE", "-N", hello],
                ["", "\x04", "\x04", "/printf" + RETURN, ":set nu" + RETURN, ":split " + lines +
                 RETURN, "G", "\x0b", "gg", "\x17w", "\x15", "ofoo wide 中文" + ESC, "u",
                 ":set termguicolors" + RETURN, ":colorscheme desert" + RETURN, "\x06",
                 ":qa!" + RETURN], [(80, 24), (132, 50)]),
        "less": (["less", lines], ["", " ", " ", "/fox 1" + RETURN, "n", "b", "b", UP, UP,
                                   "G", "g", "/emoji" + RETURN, UP, UP, "n", DOWN, "q"], [(80, 24)]),
        # Only its own process, so that nothing else running on the machine is recorded.
        "htop": (["sh", "-c", "exec htop -d 5 -p $$"], ["", "", "\x1b[B", "\x1b[B", "t", "t", "q"], [(80, 24)]),
        "tmux": (["tmux", "-f", "/dev/null", "-L", "vtref", "new-session"],
                 ["", "\x02%", "ls -l /usr/share/doc | head -40" + RETURN, "\x02\"",
                  "echo wide 中文 e\u0301" + RETURN, "seq 1 60" + RETURN, "\x02o",
                  "printf '\\033[1;31mred\\033[0m\\n'" + RETURN,
                  "ls --color=always -F /usr/share/doc | head -30" + RETURN, "exit" + RETURN,
                  "exit" + RETURN, "exit" + RETURN], [(80, 24)]),
        "mc": (["mc", "-u", "-a", os.path.dirname(lines), "/usr/share/doc"],
               ["", DOWN, DOWN, "\t", DOWN, DOWN, DOWN, "\t", DOWN, DOWN, DOWN, DOWN, DOWN,
                "\x1bOR", PGDN, "q", "\x1b[21~", ESC + "0", "\x1b[21~"],
               [(80, 24)]),
        "dialog": (["sh", "-c",
                    "dialog --menu 'Pick one' 15 50 6 a Apples b Bananas c Cherries d Dates"
                    " e Elderberries f Figs g Grapes; dialog --checklist 'Pick some' 15 50 5"
                    " 1 One on 2 Two off 3 Three on 4 Four off; dialog --yesno 'Sure?' 7 30;"
                    " dialog --textbox lines.txt 20 70"],
                   ["", DOWN, DOWN, DOWN, DOWN, UP, RETURN, "", DOWN, " ", DOWN, " ", RETURN,
                    "", RETURN, "", PGDN, PGDN, DOWN, "G", PGUP, RETURN], [(80, 24)]),
    }


ANSWERS = {b"\x1b[c": b"\x1b[?62;22c", b"\x1b[0c": b"\x1b[?62;22c", b"\x1b[>c": b"\x1b[>1;10;0c",
           b"\x1b[>0c": b"\x1b[>1;10;0c", b"\x1b[5n": b"\x1b[0n"}


def answer(fd, output, seen):
    for ask, reply in ANSWERS.items():
        count = output.count(ask)
        while seen.get(ask, 0) < count:
            os.write(fd, reply)
            seen[ask] = seen.get(ask, 0) + 1


def drain(fd, output, seen, quiet=QUIET):
    start = last = time.monotonic()
    while True:
        now = time.monotonic()
        if now - last >= quiet or now - start >= LONGEST_WAIT:
            return True
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        output += data
        answer(fd, output, seen)
        last = time.monotonic()


def record(name, command, keys, columns, rows, term, home):
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "TERM": term,
           "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "SHELL": "/bin/sh", "PS1": "$ ",
           "TZ": "UTC", "COLUMNS": str(columns), "LINES": str(rows)}
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        os.chdir(home)
        command = [word.format(rows=rows, columns=columns) for word in command]
        os.execvpe(command[0], command, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    output = bytearray()
    seen = {}
    alive = drain(fd, output, seen, quiet=1.0)
    for key in keys(columns, rows) if callable(keys) else keys:
        key, until = key if isinstance(key, tuple) else (key, None)
        if not alive:
            break
        start = len(output)
        if key:
            os.write(fd, key.encode("utf-8"))
        alive = drain(fd, output, seen)
        for _ in range(40 if until else 0):
            if not alive or until.encode() in output[start:]:
                break
            os.write(fd, RETURN.encode())
            alive = drain(fd, output, seen)
    deadline = time.monotonic() + 3
    while alive and time.monotonic() < deadline:
        alive = drain(fd, output, seen)
        if os.waitpid(pid, os.WNOHANG)[0] != 0:
            break
    if os.waitpid(pid, os.WNOHANG)[0] == 0:
        os.kill(pid, signal.SIGKILL)  # vttest ignores SIGTERM
        os.waitpid(pid, 0)
    os.close(fd)
    suffix = "" if (columns, rows) == (80, 24) else f".{columns}x{rows}"
    path = os.path.join(HERE, f"{name}{suffix}.{term}.bin")
    with open(path, "wb") as f:
        f.write(output)
    print(f"{path}: {len(output)} bytes")


def main():
    wanted = set(sys.argv[1:])
    with tempfile.TemporaryDirectory() as home:
        for name, (command, keys, sizes) in scripts(home).items():
            if wanted and name not in wanted:
                continue
            for columns, rows in sizes:
                for term in TERMS:
                    record(name, command, keys, columns, rows, term, home)
    subprocess.run(["tmux", "-L", "vtref", "kill-server"], stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
