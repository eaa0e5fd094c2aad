#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the manual pages and the bash completion against what the programs' --help prints.

The commands, options and option values are read from --help, not written down here, so a
command added to a program shows up here by itself: it fails until docs/man/<page>.1.in has a
subsection for it naming each of its options. The completion reads --help itself; this checks
that it still understands the usage lines.

usage: check_docs.py manpages|completion --cli TARVIK_CLI --app TARVIK --man-dir DIR
                     [--completion FILE]
"""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys

# An option word: "-h", "--json", "--out" (not the "-" inside "G-sensor" or "tarvik-cli").
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
# "--format gpx|csv|kml" or "--format=gpx|csv|kml": the values an option takes.
OPTION_VALUES = re.compile(r"(--[A-Za-z][\w-]*)[ =]([\w.]+(?:\|[\w.]+)+)")

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run_help(program):
    command = [program, "--help"]
    # The player is a window program; without a display it runs on a virtual one.
    if os.path.basename(program) == "tarvik" and not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit("xvfb-run is missing: scripts/install-deps.sh installs it")
        command = ["xvfb-run", "-a"] + command
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} exited with {result.returncode}: {result.stderr}")
    return result.stdout


class Help:
    """What one program's --help says: its commands with their usage lines, and its options."""

    def __init__(self, text, with_commands):
        self.text = text
        self.commands = {}  # command -> the usage part of its line
        for line in text.splitlines()[1:] if with_commands else []:
            # "  info  [--json] FILE...          what it does": the usage part ends at the wide gap
            m = re.match(r"^ {1,4}([a-z][\w-]*)(?=\s)(.*)$", line)
            if m:
                self.commands[m.group(1)] = re.split(r"\s{3,}", m.group(2).strip())[0]
        # An option is named in a command's usage, or (for a program without commands) anywhere.
        usage = " ".join(self.commands.values()) if self.commands else text
        self.options = sorted(set(OPTION.findall(usage)) | {"--help"})

    def command_options(self, command):
        return sorted(set(OPTION.findall(self.commands[command])))

    def command_values(self, command):
        return [(o, v.split("|")) for o, v in OPTION_VALUES.findall(self.commands[command])]


def man(page_path, width, extra_env=None):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH=str(width), MAN_KEEP_FORMATTING="")
    env.update(extra_env or {})
    # All of groff's warnings, not only the macro ones man checks by default.
    result = subprocess.run(["man", "--warnings=w", "-E", "UTF-8", "-l", page_path],
                            capture_output=True, text=True, env=env, timeout=60)
    if result.returncode != 0:
        fail(f"man -l {page_path} exited with {result.returncode}: {result.stderr.strip()}")
    return result


def render(page_path):
    """The page as man shows it, and what groff warned about formatting it for a terminal."""
    warnings = man(page_path, 80).stderr.strip()
    # Wide and without hyphenation, so that no option is split across lines.
    text = man(page_path, 200, {"MANROFFOPT": "-rHY=0"}).stdout
    text = re.sub(r".\x08", "", text)  # overstrike, should a pager setting keep it
    return text, warnings


def sections(text):
    """{section: {subsection or '': [lines]}} of a rendered page."""
    out = {}
    section, sub = None, ""
    for line in text.splitlines():
        if re.match(r"^[A-Z][A-Z -]*$", line):
            section, sub = line.strip(), ""
            out[section] = {"": []}
        elif section and re.match(r"^ {3}\S", line):
            sub = line.strip()
            out[section][sub] = [line]
        elif section:
            out[section][sub].append(line)
    return out


def check_page(name, page_path, help_):
    text, warnings = render(page_path)
    if warnings:
        fail(f"{name}(1) makes man/groff warn:\n{warnings}")
    if not text.strip():
        fail(f"{name}(1) renders empty")
        return
    parts = sections(text)
    for needed in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES",
                   "ENVIRONMENT", "EXAMPLES"):
        if needed not in parts:
            fail(f"{name}(1) has no {needed} section")

    # A "-" typed plainly in the page source renders as a typographic hyphen (U+2010), which
    # a user copying the option cannot paste into a shell.
    for bad in sorted(set(re.findall(r"\u2010\u2010?[A-Za-z][\w-]*", text))):
        fail(f"{name}(1) shows {bad!r} with a typographic hyphen: write \\- in the page source")

    for option in help_.options:
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text):
            fail(f"{name} --help names the option {option} but {name}(1) does not")

    if not help_.commands:
        return
    documented = {}
    for sub, lines in parts.get("COMMANDS", {}).items():
        if sub:
            documented[sub.split()[0]] = "\n".join(lines)
    for command in help_.commands:
        block = documented.get(command)
        if block is None:
            fail(f"{name} --help lists the command '{command}' but {name}(1) has no subsection "
                 f"for it under COMMANDS: add '.SS \"{command} ...\"' to docs/man/{name}.1.in")
            continue
        for option in help_.command_options(command):
            if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", block):
                fail(f"{name}(1): the subsection of '{command}' does not name its option {option}")
        for option, values in help_.command_values(command):
            for value in values:
                if not re.search(r"\b" + re.escape(value) + r"\b", block):
                    fail(f"{name}(1): the subsection of '{command}' does not name "
                         f"{option} {value}")
    for command in documented:
        if command not in help_.commands:
            fail(f"{name}(1) documents the command '{command}', which {name} --help does not list")


def man_page(man_dir, name):
    for candidate in (f"{name}.1.gz", f"{name}.1"):
        path = os.path.join(man_dir, candidate)
        if os.path.exists(path):
            return path
    sys.exit(f"no manual page {name}.1 in {man_dir}")


def complete(completion, words):
    """COMPREPLY of the completion function for the command line `words` (last = current)."""
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); '
              '_tarvik_cli 2>/dev/null; printf "%s\\n" "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "-c", script, "complete", completion] + words,
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        fail(f"the completion failed for {' '.join(words)}: {result.stderr.strip()}")
    return set(result.stdout.split())


def check_completion(completion, program, help_):
    # The completion asks the program on the command line for its --help.
    program = os.path.abspath(program)
    offered = complete(completion, [program, ""])
    for command in help_.commands:
        if command not in offered:
            fail(f"the bash completion does not offer the command '{command}' of tarvik-cli "
                 f"--help: see how {completion} reads the usage lines")
        options = complete(completion, [program, command, "-"])
        for option in help_.command_options(command):
            if option not in options:
                fail(f"the bash completion does not offer {option} after '{command}'")
        for option, values in help_.command_values(command):
            got = complete(completion, [program, command, option, ""])
            for value in values:
                if value not in got:
                    fail(f"the bash completion does not offer '{value}' after "
                         f"'{command} {option}'")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["manpages", "completion"])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--app")
    parser.add_argument("--man-dir")
    parser.add_argument("--completion")
    args = parser.parse_args()

    cli_help = Help(run_help(args.cli), with_commands=True)
    if not cli_help.commands:
        sys.exit("tarvik-cli --help lists no commands: the usage format has changed")
    if args.check == "manpages" and shutil.which("man") is None:
        print("SKIP: man is missing (man-db); scripts/install-deps.sh installs it")
        return 77
    if args.check == "manpages":
        check_page("tarvik-cli", man_page(args.man_dir, "tarvik-cli"), cli_help)
        check_page("tarvik", man_page(args.man_dir, "tarvik"), Help(run_help(args.app), with_commands=False))
    else:
        check_completion(args.completion, args.cli, cli_help)
    if failures:
        print(f"{len(failures)} problem(s)")
        return 1
    print("ok: commands " + ", ".join(cli_help.commands))
    return 0


if __name__ == "__main__":
    sys.exit(main())
