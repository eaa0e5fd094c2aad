#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the Debian packages from debian/ and checks them as a user's system and Debian's tools would.

usage: check_package.py STEP --source-dir DIR --out-dir DIR --version VERSION
                        [--mkcard PROGRAM --cli TARVIK_CLI]
STEP: build (dpkg-buildpackage on a copy of the sources in --out-dir), contents, fields, run,
metadata, lintian.
"""
import argparse
import fnmatch
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "io.github.tarvikplayer.tarvik"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The interface languages; the desktop entry carries its texts in each.
DESKTOP_LOCALES = ("zh_CN", "zh_TW", "es", "ru", "pt", "ja", "de", "fr", "ko", "it", "lv", "pl",
                   "ro", "sk", "uk")

# Every file each package must hold.
FILES = {
    "tarvik": [
        "usr/bin/tarvik",
        f"usr/share/applications/{APP_ID}.desktop",
        f"usr/share/metainfo/{APP_ID}.metainfo.xml",
        f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
        *[f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES],
        "usr/share/man/man1/tarvik.1.gz",
        "usr/share/doc/tarvik/copyright",
        "usr/share/doc/tarvik/changelog.gz",
    ],
    "tarvik-cli": [
        "usr/bin/tarvik-cli",
        "usr/share/man/man1/tarvik-cli.1.gz",
        "usr/share/bash-completion/completions/tarvik-cli",
        "usr/share/doc/tarvik-cli/copyright",
        "usr/share/doc/tarvik-cli/changelog.gz",
    ],
}

# Depends must name these: what shlibdeps finds in the programs (C++ runtime, Qt, the web
# engine, libsodium), and what the player loads without linking it (libvlc and its plug-ins,
# the map library, the Latin fonts). The rest of the fonts and Qt's translations are optional.
DEPENDS = {
    "tarvik": ["libc6", "libstdc++6", "libqt6core6", "libqt6widgets6", "libqt6svg6",
               "libqt6webenginecore6", "libqt6webenginewidgets6", "libqt6webchannel6",
               "libsodium23", "libvlc5", "vlc-plugin-base", "vlc-plugin-video-output",
               "libjs-leaflet", "fonts-dejavu-core", "tarvik-cli"],
    "tarvik-cli": ["libc6", "libstdc++6", "libsodium23"],
}
RECOMMENDS = {"tarvik": ["fonts-noto-cjk", "qt6-translations-l10n"], "tarvik-cli": []}
# Nothing of the desktop stack may come with the command line.
CLI_FORBIDDEN = re.compile(r"qt6|webengine|vlc|libx11|libxcb|fonts-|libgl")

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def need_tool(name, package):
    if shutil.which(name) is None:
        # A skip, not a pass: ctest shows it (SKIP_RETURN_CODE 77).
        print(f"SKIP: {name} is missing ({package}); scripts/install-deps.sh installs it")
        sys.exit(77)


def run(command, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", 300)
    return subprocess.run(command, **kwargs)


def package_path(args, name="tarvik"):
    pattern = os.path.join(args.out_dir, f"{name}_{args.version}_*.deb")
    found = glob.glob(pattern)
    if len(found) != 1:
        sys.exit(f"expected one package {pattern}, found {found}: did the build step run?")
    return found[0]


def copy_sources(source, target, skip):
    """The source tree as a clone holds it: no build trees, demo card or version control."""
    def ignore(folder, names):
        if os.path.abspath(folder) != os.path.abspath(source):
            return []
        return [n for n in names if n == ".git" or re.match(r"(build|obj-|demo-card|fuzz-corpus)", n)
                or os.path.abspath(os.path.join(folder, n)) in skip]
    shutil.copytree(source, target, ignore=ignore, symlinks=True)


def step_build(args):
    need_tool("dpkg-buildpackage", "dpkg-dev")
    need_tool("dh", "debhelper")
    if os.path.isdir(args.out_dir):
        shutil.rmtree(args.out_dir)
    os.makedirs(args.out_dir)
    tree = os.path.join(args.out_dir, f"tarvik-{args.version}")
    copy_sources(args.source_dir, tree, {os.path.abspath(args.out_dir)})
    env = dict(os.environ, DEB_BUILD_OPTIONS="parallel=4 nocheck")
    for name in ("CFLAGS", "CXXFLAGS", "LDFLAGS", "CPPFLAGS"):
        env.pop(name, None)
    r = run(["dpkg-buildpackage", "-us", "-uc"], cwd=tree, env=env, timeout=1500)
    print(r.stdout[-3000:])
    if r.returncode != 0:
        fail(f"dpkg-buildpackage failed ({r.returncode}):\n{r.stdout[-6000:]}{r.stderr[-3000:]}")
        return
    for name in FILES:
        print("package:", package_path(args, name))
    # The compiler lines as dpkg-buildflags gave them, for the contents step.
    with open(os.path.join(args.out_dir, "build.log"), "w") as log:
        log.write(r.stdout)


def extract(deb, root):
    r = run(["dpkg-deb", "-x", deb, root])
    if r.returncode != 0:
        sys.exit(f"dpkg-deb -x failed: {r.stderr}")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def extract_all(args, root):
    """Both packages unpacked into one tree, as an installed system holds them."""
    for name in FILES:
        extract(package_path(args, name), root)


def elf_facts(path):
    """What readelf says of a program: its needed libraries, dynamic flags and imported symbols."""
    dynamic = run(["readelf", "--dynamic", "--wide", path]).stdout
    symbols = run(["readelf", "--dyn-syms", "--wide", path]).stdout
    header = run(["readelf", "--file-header", "--wide", path]).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    return needed, dynamic, symbols, header


def step_contents(args):
    for name, files in FILES.items():
        deb = package_path(args, name)
        listing = run(["dpkg-deb", "--contents", deb]).stdout
        entries = {}
        for line in listing.splitlines():
            fields = line.split(None, 5)
            entries[fields[5].removeprefix("./")] = (fields[0], fields[1])
        for path in files:
            if path not in entries:
                fail(f"{name} lacks /{path}")
                continue
            mode, owner = entries[path]
            want = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
            if mode != want or owner != "root/root":
                fail(f"/{path} is {mode} {owner}, expected {want} root/root")
        outside = [p for p in entries if p and not p.startswith("usr/")]
        if outside:
            fail(f"{name}: files outside /usr: {outside}")
    with tempfile.TemporaryDirectory() as root:
        extract_all(args, root)
        # The PNG icons are rendered at build time; each must be a PNG of its folder's size.
        for s in ICON_SIZES:
            path = os.path.join(root, f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png")
            if os.path.exists(path) and png_size(path) != (s, s):
                fail(f"{path} is {png_size(path)}, not a {s}x{s} PNG")
        # Built with Debian's hardening flags: position-independent, bound at start with a
        # read-only relocation table, stack protector and fortified libc calls.
        for program in ("tarvik", "tarvik-cli"):
            path = os.path.join(root, "usr/bin", program)
            needed, dynamic, symbols, header = elf_facts(path)
            if "DYN (" not in header:
                fail(f"{program} is not a position-independent executable")
            if not re.search(r"\(FLAGS\).*\bBIND_NOW\b", dynamic) or "GNU_RELRO" not in run(
                    ["readelf", "--program-headers", "--wide", path]).stdout:
                fail(f"{program} is not linked with full RELRO")
            if "__stack_chk_fail" not in symbols:
                fail(f"{program} was built without the stack protector")
            if not re.search(r"\b__\w+_chk\b", symbols.replace("__stack_chk_fail", "")):
                fail(f"{program} calls no fortified function: built without _FORTIFY_SOURCE")
            if program == "tarvik-cli":
                gui = [n for n in needed if re.search(r"Qt|vlc|X11|xcb|GL", n)]
                if gui:
                    fail(f"tarvik-cli links desktop libraries: {gui}")
    # The optimisation level is dpkg-buildflags', not a build type's added after it.
    log_path = os.path.join(args.out_dir, "build.log")
    if os.path.exists(log_path):
        compiles = [l for l in open(log_path, encoding="utf-8", errors="replace")
                    if " -c " in l and "/usr/bin/c++" in l]
        if not compiles:
            fail("the build log shows no compiler line")
        for flag in ("-O2", "-D_FORTIFY_SOURCE=2", "-fstack-protector-strong",
                     "-fstack-clash-protection"):
            if any(flag not in l for l in compiles):
                fail(f"a compiler line lacks {flag}")
        if any("-O3" in l for l in compiles):
            fail("a compiler line carries -O3 beside dpkg-buildflags' -O2")


def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).stdout.strip()


def package_names(relation):
    return {d.strip().split()[0] for d in relation.replace("|", ",").split(",") if d.strip()}


def step_fields(args):
    for name in FILES:
        deb = package_path(args, name)
        expected = {"Package": name, "Version": args.version, "Section": "video",
                    "Priority": "optional", "Source": "" if name == "tarvik" else "tarvik"}
        for key, value in expected.items():
            if field(deb, key) != value:
                fail(f"{name}: {key} is {field(deb, key)!r}, expected {value!r}")
        if "@" not in field(deb, "Maintainer"):
            fail(f"{name}: the Maintainer field has no address: {field(deb, 'Maintainer')!r}")
        description = field(deb, "Description").splitlines()
        if len(description) < 3 or not description[0] or len(description[0]) > 80:
            fail(f"{name}: the description needs a synopsis line and a long text: {description}")
        depends = field(deb, "Depends")
        recommends = field(deb, "Recommends")
        print(f"{name} Depends:", depends)
        print(f"{name} Recommends:", recommends)
        for package in DEPENDS[name]:
            if package not in package_names(depends):
                fail(f"{name}: Depends does not name {package}")
        for package in RECOMMENDS[name]:
            if package not in package_names(recommends):
                fail(f"{name}: Recommends does not name {package}")
            if package in package_names(depends):
                fail(f"{name}: {package} is a hard dependency; it belongs in Recommends")
        # shlibdeps gives versioned dependencies; a list without versions means it did not run.
        if "libc6 (>=" not in depends:
            fail(f"{name}: Depends carries no computed (versioned) dependency")
    cli = package_path(args, "tarvik-cli")
    pulled = [p for p in package_names(field(cli, "Depends") + "," + field(cli, "Recommends"))
              if CLI_FORBIDDEN.search(p)]
    if pulled:
        fail(f"tarvik-cli brings the desktop stack: {pulled}")
    if f"tarvik-cli (= {args.version})" not in field(package_path(args), "Depends"):
        fail("tarvik does not depend on the tarvik-cli of its own version")


def step_run(args):
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "root")
        extract_all(args, root)
        card = os.path.join(tmp, "card")
        r = run([args.mkcard, card])
        if r.returncode != 0:
            sys.exit(f"mkcard failed: {r.stderr}")
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"),
                   XDG_CACHE_HOME=os.path.join(tmp, "cache"))

        # The installed program reads the card as the one in the build tree does.
        r = run([os.path.join(root, "usr/bin/tarvik-cli"), "scan", card], env=env)
        built = run([args.cli, "scan", card], env=env)
        if (r.returncode != 0 or not re.match(r"[1-9]\d* recordings in [1-9]\d* trips", r.stdout)
                or r.stdout != built.stdout):
            fail(f"tarvik-cli scan on the demo card: status {r.returncode}\n{r.stdout}{r.stderr}"
                 f"\nthe build tree's tarvik-cli printed:\n{built.stdout}")

        command = [os.path.join(root, "usr/bin/tarvik"), "--version"]
        if not os.environ.get("DISPLAY"):
            need_tool("xvfb-run", "xvfb")
            command = ["xvfb-run", "-a"] + command
        r = run(command, env=env, timeout=120)
        if r.returncode != 0 or r.stdout.strip() != f"tarvik {args.version}":
            fail(f"tarvik --version: status {r.returncode}, printed {r.stdout!r}\n{r.stderr}")


def read_desktop_entry(path):
    entry = {}
    for line in open(path, encoding="utf-8"):
        if "=" in line and not line.startswith("#"):
            key, value = line.rstrip("\n").split("=", 1)
            entry[key] = value
    return entry


def step_metadata(args):
    need_tool("appstreamcli", "appstream")
    need_tool("desktop-file-validate", "desktop-file-utils")
    with tempfile.TemporaryDirectory() as root:
        extract_all(args, root)
        metainfo = os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        desktop = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")

        # Pedantic: only the one note this release's validator gives for the <developer> tag,
        # which it does not know yet and newer ones ask for, may remain.
        r = run(["appstreamcli", "validate", "--pedantic", "--no-net", "--no-color", metainfo])
        bad = [l for l in r.stdout.splitlines()
               if l[:2] in ("E:", "W:", "I:", "P:") and "unknown-tag developer" not in l]
        if r.returncode != 0 or bad:
            fail(f"appstreamcli validate: status {r.returncode}\n{r.stdout}{r.stderr}")
        # The installed tree: the desktop entry and the icon the metainfo names must be there.
        r = run(["appstreamcli", "validate-tree", "--no-net", "--no-color", root])
        bad = [l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:")]
        if r.returncode != 0 or bad:
            fail(f"appstreamcli validate-tree: status {r.returncode}\n{r.stdout}{r.stderr}")
        r = run(["desktop-file-validate", desktop])
        if r.returncode != 0 or r.stdout.strip():
            fail(f"desktop-file-validate: status {r.returncode}\n{r.stdout}{r.stderr}")

        entry = read_desktop_entry(desktop)
        component = ET.parse(metainfo).getroot()
        if component.findtext("id") != APP_ID or entry.get("Icon") != APP_ID:
            fail(f"the ids differ: metainfo {component.findtext('id')!r}, "
                 f"desktop icon {entry.get('Icon')!r}, expected {APP_ID!r}")
        claimed = {m for m in entry.get("MimeType", "").split(";") if m}
        provided = {m.text for m in component.iter("mediatype")}
        if claimed != provided:
            fail(f"desktop MimeType {sorted(claimed)} and metainfo mediatypes "
                 f"{sorted(provided)} differ")
        # Claiming folders would make the player the file managers' default folder opener.
        if not claimed or any(not m.startswith("video/") for m in claimed):
            fail(f"the desktop entry claims {sorted(claimed)}: video types only")
        for key in ("Name", "GenericName", "Comment", "Keywords"):
            missing = [l for l in DESKTOP_LOCALES if not entry.get(f"{key}[{l}]")]
            if missing:
                fail(f"the desktop entry has no {key} for {missing}")
        binaries = {b.text for b in component.iter("binary")}
        if binaries != {"tarvik"}:
            fail(f"metainfo provides binaries {sorted(binaries)}")
        exec_program = entry.get("Exec", "").split()[0]
        if exec_program not in binaries or not os.path.exists(
                os.path.join(root, "usr/bin", exec_program)):
            fail(f"the desktop entry runs {exec_program!r}")
        if component.findtext("project_license") != "GPL-3.0-or-later":
            fail(f"the metainfo's project_license is {component.findtext('project_license')!r}")
        if not component.findtext("developer/name"):
            fail("the metainfo names no <developer>")
        releases = [r.get("version") for r in component.iter("release")]
        if not releases or releases[0] != args.version:
            fail(f"the newest metainfo release is {releases[:1]}, not the project's "
                 f"{args.version}: add a <release> to the metainfo")
        if component.find("screenshots/screenshot/image") is None:
            fail("the metainfo has no screenshot")
        if component.find("content_rating") is None:
            fail("the metainfo has no content rating")
        # The copyright file is machine-readable and names the program's licence.
        copyright_text = open(os.path.join(root, "usr/share/doc/tarvik/copyright"),
                              encoding="utf-8").read()
        if (not copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                          "copyright-format/1.0/")
                or not re.search(r"^Files: \*\nCopyright: .+\nLicense: GPL-3\+$", copyright_text,
                                 re.M)):
            fail("debian/copyright is not a machine-readable file with Files: * under GPL-3+")
    check_test_data_named(args)


def check_test_data_named(args):
    """Test data that comes with a licence of its own has a stanza of its own in debian/copyright."""
    text = open(os.path.join(args.source_dir, "debian/copyright"), encoding="utf-8").read()
    patterns = [p for line in re.findall(r"^Files: (.+(?:\n .+)*)", text, re.M)
                for p in line.split() if p != "*"]
    data = os.path.join(args.source_dir, "tests", "data")
    for folder, _, names in os.walk(data):
        if not any(n.upper().startswith(("LICENSE", "COPYING")) for n in names):
            continue
        relative = os.path.relpath(folder, args.source_dir)
        probe = f"{relative}/{names[0]}"
        if not any(fnmatch.fnmatchcase(probe, p) for p in patterns):
            fail(f"{relative} carries its own licence but debian/copyright names it nowhere")


def step_lintian(args):
    need_tool("lintian", "lintian")
    changes = glob.glob(os.path.join(args.out_dir, f"tarvik_{args.version}_*.changes"))
    if len(changes) != 1:
        sys.exit(f"expected one .changes file in {args.out_dir}, found {changes}")
    # The source package and both binary packages; pedantic tags count as warnings here.
    r = run(["lintian", "--pedantic", "--fail-on", "error,warning,pedantic",
             "--tag-display-limit", "0", changes[0]])
    print(r.stdout)
    if r.returncode != 0:
        fail(f"lintian reports errors, warnings or pedantic tags (status {r.returncode}):\n"
             f"{r.stdout}{r.stderr}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=["build", "contents", "fields", "run", "metadata",
                                         "lintian"])
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--mkcard")
    parser.add_argument("--cli", help="the build tree's tarvik-cli, to compare with")
    args = parser.parse_args()
    globals()["step_" + args.step](args)
    if failures:
        print(f"{len(failures)} problem(s)")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
