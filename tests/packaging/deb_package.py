"""The .deb: lintian finds no error; its control data; installed with dpkg -i
on this machine (CI runs as root), lv2ls finds the plug-in in /usr/lib/lv2,
the installed VST3 passes the factory and host tests, /usr/bin/velvet-render
masters a file with the installed bundle and presets, the desktop entry
passes desktop-file-validate; dpkg -r and dpkg -P leave nothing of it behind.

It installs into the real /usr: the package is a build of this tree, its
dependencies are the libraries the build itself uses, and the test removes it
again (also when a check fails), so the machine ends as it started."""
import atexit
import os
import re

from packaging_support import (COMPANY, LV2_URI, PACKAGE, PRODUCT, SKIP, Checks, arguments, artefact, audio_data,
                               fresh_folder, run, write_test_signal)

args = arguments(__doc__)
deb = artefact(args, "deb")
work = fresh_folder(os.path.join(args.work, "deb"))
checks = Checks()

# --- the package as a file ---------------------------------------------------
lintian = run(["lintian", "--tag-display-limit", "0", "--display-info", deb], check=False)
tags = [line for line in lintian.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
print("lintian says:" if tags else "lintian says nothing")
for line in tags:
    print("  " + line)
checks.expect(not [t for t in tags if t.startswith("E: ")], "lintian reports no error")
checks.expect(not [t for t in tags if " hardening-" in t], "lintian lists no hardening tag (the binaries are hardened)")

control = run(["dpkg-deb", "--field", deb]).stdout
fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$", control, re.M))
checks.expect(fields.get("Package") == PACKAGE and fields.get("Version") == args.version
              and fields.get("Architecture") == "amd64", f"package {PACKAGE} {args.version} for amd64")
checks.expect(fields.get("Provides") == "vst3-plugin, lv2-plugin", "Provides: vst3-plugin, lv2-plugin")
depends = fields.get("Depends", "")
checks.expect("libc6" in depends and "libstdc++6" in depends, f"Depends from dpkg-shlibdeps: {depends}")

contents = run(["dpkg-deb", "--contents", deb]).stdout
packaged = {line.split(None, 5)[5].lstrip(".").split(" -> ")[0].rstrip("/") for line in contents.splitlines()}
packaged.discard("")
for path in [f"/usr/lib/vst3/{PRODUCT}.vst3/Contents/x86_64-linux/{PRODUCT}.so",
             f"/usr/lib/lv2/{PRODUCT}.lv2/manifest.ttl",
             "/usr/bin/velvet-render", f"/usr/bin/{PACKAGE}",
             f"/usr/share/applications/{PACKAGE}.desktop",
             f"/usr/share/icons/hicolor/256x256/apps/{PACKAGE}.png",
             f"/usr/share/vst3/presets/{COMPANY}/{PRODUCT}/Warm Tape.vstpreset",
             f"/usr/share/doc/{PACKAGE}/copyright", f"/usr/share/doc/{PACKAGE}/changelog.gz"]:
    checks.expect(path in packaged, f"the package holds {path}")

# --- installed on this machine -----------------------------------------------
if os.geteuid() != 0:
    print("SKIPPED: installing the package needs root (CI runs as root)")
    raise SystemExit(1 if checks.failures else SKIP)


def installed():
    status = run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], check=False)
    return status.returncode == 0 and "installed" in status.stdout.split()


def purge():
    run(["dpkg", "--purge", PACKAGE], check=False)


# Our own files only: the package's list, and the trees it writes into.
watched = ["/usr/lib/vst3", "/usr/lib/lv2", "/usr/bin", "/usr/share/applications", "/usr/share/icons/hicolor",
           "/usr/share/vst3", "/usr/share/doc", "/usr/share/man/man1", "/var/lib/dpkg/info"]
# What dpkg's triggers rebuild for every package (icon theme and desktop caches).
caches = re.compile(r"(icon-theme\.cache|mimeinfo\.cache)$")


def snapshot():
    found = set()
    for root in watched:
        for folder, folders, files in os.walk(root):
            for name in folders + files:
                path = os.path.join(folder, name)
                if not caches.search(path):
                    found.add(path)
    return found


if installed():
    print(f"{PACKAGE} was installed before the test: purging it first")
    purge()
atexit.register(lambda: installed() and purge())
before = snapshot()

run(["dpkg", "-i", deb])
checks.expect(installed(), "dpkg -i installs the package")
after_install = snapshot()
ours = after_install - before
missing = {p for p in packaged if p.startswith("/usr/") and not os.path.lexists(p)}
checks.expect(not missing, f"every packaged file is on the disk (missing: {sorted(missing)[:5]})")

lv2 = run(["lv2ls"], env={"LV2_PATH": "/usr/lib/lv2"}, check=False)
checks.expect(LV2_URI in lv2.stdout.split(), f"lv2ls finds {LV2_URI} in /usr/lib/lv2")

bundle = f"/usr/lib/vst3/{PRODUCT}.vst3"
for program in ("velvet_factory_tests", "velvet_host_tests"):
    result = run(["xvfb-run", "-a", os.path.join(args.build, "tests/host", program), "--gtest_brief=1"],
                 env={"VELVET_BUNDLE_UNDER_TEST": bundle}, check=False)
    checks.expect(result.returncode == 0, f"{program} passes on the installed VST3\n{result.stdout[-3000:]}")

signal = os.path.join(work, "signal.wav")
write_test_signal(signal)
preset = f"/usr/share/vst3/presets/{COMPANY}/{PRODUCT}/Warm Tape.vstpreset"
built_bundle = os.path.join(args.build, "plugin/VelvetPress_artefacts/Release/VST3", f"{PRODUCT}.vst3")
run([os.path.join(args.build, "tools/render/velvet-render"), "--plugin", built_bundle, "--preset", "Warm Tape",
     "--float", signal, "-o", os.path.join(work, "reference.wav")])
# No --plugin, and a home folder without ~/.vst3: the renderer finds the
# package's bundle in /usr/lib/vst3 by itself.
installed_render = run(["/usr/bin/velvet-render", "--preset", preset, "--float", signal,
                        "-o", os.path.join(work, "installed.wav")], env={"HOME": work}, check=False)
checks.expect(installed_render.returncode == 0
              and audio_data(os.path.join(work, "installed.wav")) == audio_data(os.path.join(work, "reference.wav")),
              "/usr/bin/velvet-render finds the installed bundle and masters a file with it and the installed preset"
              " as the build tree does"
              f"\n{installed_render.stderr[-1000:]}")

desktop = run(["desktop-file-validate", f"/usr/share/applications/{PACKAGE}.desktop"], check=False)
checks.expect(desktop.returncode == 0 and not desktop.stdout.strip(),
              f"desktop-file-validate accepts the desktop entry {desktop.stdout}")

run(["dpkg", "-r", PACKAGE])
left = {p for p in ours if os.path.lexists(p) and not p.startswith("/var/lib/dpkg/info/")}
checks.expect(not left, f"dpkg -r removes every installed file (left: {sorted(left)[:5]})")
run(["dpkg", "-P", PACKAGE])
checks.expect(not installed(), "dpkg -P purges the package")
after = snapshot()
checks.expect(after == before, "after dpkg -P the file lists equal those before the installation"
              f" (new: {sorted(after - before)[:5]}, gone: {sorted(before - after)[:5]})")

checks.finish()
