#!/usr/bin/env python3
"""Builds the Debian package and checks it as a user's system and Debian's tools would.

usage: check_package.py STEP --build-dir DIR --out-dir DIR --version VERSION
                        [--mkcard PROGRAM --cli TARVIK_CLI]
STEP: build (makes the package in --out-dir), contents, fields, run, metadata, lintian.
"""
import argparse
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "io.github.tarvikplayer.Tarvik"
ICON_SIZES = (48, 64, 128, 256)

# Every file the package must hold.
FILES = [
    "usr/bin/tarvik",
    "usr/bin/tarvik-cli",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    *[f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES],
    "usr/share/man/man1/tarvik.1.gz",
    "usr/share/man/man1/tarvik-cli.1.gz",
    "usr/share/bash-completion/completions/tarvik-cli",
    "usr/share/doc/tarvik/copyright",
    "usr/share/doc/tarvik/changelog.gz",
]

# Depends must name these: what shlibdeps finds in the two programs (C++ runtime, Qt, the web
# engine, libsodium), and what they load without linking it (libvlc and its plug-ins, the
# map library, the fonts, Qt's translations).
DEPENDS = [
    "libc6", "libstdc++6", "libqt6core6", "libqt6widgets6", "libqt6svg6",
    "libqt6webenginecore6", "libqt6webenginewidgets6", "libqt6webchannel6", "libsodium23",
    "libvlc5", "vlc-plugin-base", "vlc-plugin-video-output", "libjs-leaflet",
    "fonts-dejavu-core", "fonts-noto-cjk", "qt6-translations-l10n",
]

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


def package_path(args):
    pattern = os.path.join(args.out_dir, f"tarvik_{args.version}_*.deb")
    found = glob.glob(pattern)
    if len(found) != 1:
        sys.exit(f"expected one package {pattern}, found {found}: did the build step run?")
    return found[0]


def step_build(args):
    need_tool("dpkg-shlibdeps", "dpkg-dev")
    if os.path.isdir(args.out_dir):
        shutil.rmtree(args.out_dir)
    os.makedirs(args.out_dir)
    config = os.path.join(args.build_dir, "CPackConfig.cmake")
    r = run(["cpack", "--config", config, "-B", args.out_dir])
    print(r.stdout)
    if r.returncode != 0:
        fail(f"cpack failed ({r.returncode}):\n{r.stderr}")
        return
    print("package:", package_path(args))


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


def step_contents(args):
    deb = package_path(args)
    listing = run(["dpkg-deb", "--contents", deb]).stdout
    entries = {}
    for line in listing.splitlines():
        fields = line.split(None, 5)
        entries[fields[5].removeprefix("./")] = (fields[0], fields[1])
    for path in FILES:
        if path not in entries:
            fail(f"the package lacks /{path}")
            continue
        mode, owner = entries[path]
        want = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
        if mode != want or owner != "root/root":
            fail(f"/{path} is {mode} {owner}, expected {want} root/root")
    outside = [p for p in entries if p and not p.startswith("usr/")]
    if outside:
        fail(f"files outside /usr: {outside}")
    # The PNG icons are rendered at build time; each must be a PNG of its folder's size.
    with tempfile.TemporaryDirectory() as root:
        extract(deb, root)
        for s in ICON_SIZES:
            path = os.path.join(root, f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png")
            if os.path.exists(path) and png_size(path) != (s, s):
                fail(f"{path} is {png_size(path)}, not a {s}x{s} PNG")


def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).stdout.strip()


def step_fields(args):
    deb = package_path(args)
    expected = {"Package": "tarvik", "Version": args.version, "Section": "video",
                "Priority": "optional"}
    for name, value in expected.items():
        if field(deb, name) != value:
            fail(f"{name} is {field(deb, name)!r}, expected {value!r}")
    if "@" not in field(deb, "Maintainer"):
        fail(f"the Maintainer field has no address: {field(deb, 'Maintainer')!r}")
    description = field(deb, "Description").splitlines()
    if len(description) < 3 or not description[0] or len(description[0]) > 80:
        fail(f"the description needs a synopsis line and a long text: {description}")
    depends = field(deb, "Depends")
    print("Depends:", depends)
    names = {d.strip().split()[0] for d in depends.replace("|", ",").split(",") if d.strip()}
    for package in DEPENDS:
        if package not in names:
            fail(f"Depends does not name {package}")
    # shlibdeps gives versioned dependencies; a list without versions means it did not run.
    if "libqt6webenginecore6 (>=" not in depends:
        fail("Depends carries no computed (versioned) dependency of Qt WebEngine")


def step_run(args):
    deb = package_path(args)
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "root")
        extract(deb, root)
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


def step_metadata(args):
    need_tool("appstreamcli", "appstream")
    need_tool("desktop-file-validate", "desktop-file-utils")
    deb = package_path(args)
    with tempfile.TemporaryDirectory() as root:
        extract(deb, root)
        metainfo = os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        desktop = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")

        r = run(["appstreamcli", "validate", "--no-net", "--no-color", metainfo])
        bad = [l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:")]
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

        entry = {}
        for line in open(desktop, encoding="utf-8"):
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
        component = ET.parse(metainfo).getroot()
        if component.findtext("id") != APP_ID or entry.get("Icon") != APP_ID:
            fail(f"the ids differ: metainfo {component.findtext('id')!r}, "
                 f"desktop icon {entry.get('Icon')!r}, expected {APP_ID!r}")
        claimed = {m for m in entry.get("MimeType", "").split(";") if m}
        provided = {m.text for m in component.iter("mediatype")}
        if claimed != provided:
            fail(f"desktop MimeType {sorted(claimed)} and metainfo mediatypes "
                 f"{sorted(provided)} differ")
        binaries = {b.text for b in component.iter("binary")}
        if binaries != {"tarvik", "tarvik-cli"}:
            fail(f"metainfo provides binaries {sorted(binaries)}")
        for binary in binaries:
            if not os.path.exists(os.path.join(root, "usr/bin", binary)):
                fail(f"metainfo provides {binary}, which the package lacks")
        exec_program = entry.get("Exec", "").split()[0]
        if exec_program not in binaries:
            fail(f"the desktop entry runs {exec_program!r}")
        releases = [r.get("version") for r in component.iter("release")]
        if not releases or releases[0] != args.version:
            fail(f"the newest metainfo release is {releases[:1]}, not the project's "
                 f"{args.version}: add a <release> to the metainfo")
        if component.find("screenshots/screenshot/image") is None:
            fail("the metainfo has no screenshot")
        if component.find("content_rating") is None:
            fail("the metainfo has no content rating")


def step_lintian(args):
    need_tool("lintian", "lintian")
    deb = package_path(args)
    r = run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", deb])
    print(r.stdout)
    if r.returncode != 0:
        fail(f"lintian reports errors or warnings (status {r.returncode}):\n"
             f"{r.stdout}{r.stderr}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=["build", "contents", "fields", "run", "metadata",
                                         "lintian"])
    parser.add_argument("--build-dir", required=True)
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
