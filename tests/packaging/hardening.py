"""The Linux release binaries carry Debian's hardening (cmake/Hardening.cmake):
stack protector, fortified libc calls, read-only relocations bound at load
time, and position-independent executables. Debian's hardening-check reads
each binary; readelf confirms the RELRO segment and immediate binding.

usage: hardening.py BINARY..."""
import subprocess
import sys

failures = []


def expect(condition, what):
    print(("ok     " if condition else "FAILED ") + what)
    if not condition:
        failures.append(what)


for binary in sys.argv[1:]:
    name = binary.rsplit("/", 1)[-1]
    report = subprocess.run(["hardening-check", binary], capture_output=True, text=True).stdout
    lines = {line.split(":", 1)[0].strip(): line.split(":", 1)[1].strip()
             for line in report.splitlines()[1:] if ":" in line}
    print(report.rstrip())
    shared = binary.endswith(".so")
    pie = lines.get("Position Independent Executable", "")
    expect(pie.startswith("yes") or (shared and "shared library" in pie), f"{name}: position independent")
    for check in ("Stack protected", "Fortify Source functions", "Read-only relocations", "Immediate binding"):
        expect(lines.get(check, "").startswith("yes"), f"{name}: {check.lower()} ({lines.get(check, 'not reported')})")

    program_headers = subprocess.run(["readelf", "-lW", binary], capture_output=True, text=True).stdout
    dynamic = subprocess.run(["readelf", "-dW", binary], capture_output=True, text=True).stdout
    expect("GNU_RELRO" in program_headers, f"{name}: a GNU_RELRO segment")
    expect("BIND_NOW" in dynamic or "(FLAGS_1)            Flags: NOW" in dynamic, f"{name}: BIND_NOW")

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
