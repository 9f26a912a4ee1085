"""A state blob and a .vstpreset saved by the Windows build load in the
Linux build with identical parameter values, and the other way round."""
import re
import sys

from wine_support import Renderers, fresh_folder, renderer_arguments

args = renderer_arguments(__doc__)
run = Renderers(args)
work = fresh_folder(args.work + "/state")

# Values off the defaults in every kind of parameter: gains, amounts, switches
# and the limiter's own controls, including a non-round threshold.
settings = {
    "windows": ["in=-1.5", "weight=0.35", "ignite=0.2", "heat=0.812", "air=0.05", "punch=1", "out=2.25",
                "sheen_enabled=off", "limiter_enabled=on", "limiter_threshold=-3.25", "limiter_release=250"],
    "linux": ["in=4.125", "weight=1", "ignite=0.666", "heat=0", "air=0.5", "punch=0.3", "out=-6",
              "body_enabled=off", "tape_enabled=off", "limiter_enabled=on", "limiter_threshold=-0.5",
              "limiter_release=7"],
}


def values(blob_path):
    """The parameter values a state blob holds, by id."""
    with open(blob_path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"VC2!":
        sys.exit(f"{blob_path}: not a state blob")
    return dict(re.findall(rb'<PARAM id="([^"]+)" value="([^"]+)"', blob))


def save(platform, *arguments):
    return getattr(run, platform)(*arguments)


failures = []
for origin, other in (("windows", "linux"), ("linux", "windows")):
    state, preset = f"{work}/{origin}.state", f"{work}/{origin}.vstpreset"
    sets = [a for s in settings[origin] for a in ("--set", s)]
    save(origin, *sets, "--save-state", state, "--save-preset", preset)
    expected = values(state)
    if len(expected) != 15:
        failures.append(f"{origin} state holds {len(expected)} parameters, not 15")

    # The same settings made on the other platform give the same blob.
    save(other, *sets, "--save-state", f"{work}/{origin}-settings-on-{other}.state")
    checks = [("the same settings", f"{work}/{origin}-settings-on-{other}.state")]

    for kind, option, path in (("state", "--state", state), ("preset", "--preset", preset)):
        reloaded = f"{work}/{origin}-{kind}-loaded-on-{other}.state"
        save(other, option, path, "--save-state", reloaded)
        checks.append((f"its {kind}", reloaded))

    for what, path in checks:
        got = values(path)
        differing = sorted(k for k in set(expected) | set(got) if expected.get(k) != got.get(k))
        print(f"{origin} -> {other}, {what}: {len(got)} parameters, "
              + ("identical values" if not differing else f"differences in {differing}"))
        if differing:
            failures.append(f"{origin} -> {other}, {what}: "
                            + ", ".join(f"{k}: {expected.get(k)} vs {got.get(k)}" for k in differing))

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
