#!/usr/bin/env python3
"""The shipped launcher's size window on virtual screens, 1280 x 1024 and
1920 x 1080 at 96 dpi, and 1920 x 1080 at 144 dpi (150 % scaling): for
each, a display of that size (Xvfb) and a Wine session of its own in a
prefix of its own, in which launch_size_screens_test.exe starts the
launcher and checks the rows it offers, what Start writes and what the
window shows again. Wine learns the monitor's size and its DPI when its
session starts, so each screen gets a fresh session, its DPI written into
the prefix before, and the prefix is not the one the other tests share
while they run.

Run by ctest in a lane's environment (scripts/lane.sh run) with the test
program and the prefix as arguments.
"""
import os
import subprocess
import sys

TEST, PREFIX = map(os.path.abspath, sys.argv[1:3])
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
LANE = os.environ["QV4_LANE"]
WINE = os.environ["QV4_WINE_LOADER"]
WINESERVER = os.environ["QV4_WINESERVER"]
SCREENS = [("1280x1024", 96), ("1920x1080", 96), ("1920x1080", 144)]
# Where Wine 8 takes the DPI from when its session starts; the hardware
# profile's LogPixels alone does not reach it. The test reads the DPI back.
DPI_KEY = r"HKCU\Control Panel\Desktop"


LANE_SH = os.path.join(ROOT, "scripts", "lane.sh")


def environment(**extra):
    env = dict(os.environ, WINEPREFIX=PREFIX, **extra)
    env.pop("DISPLAY", None)
    return env


def end_session():
    subprocess.run([WINESERVER, "-k"], env=environment(), capture_output=True)
    subprocess.run([WINESERVER, "-w"], env=environment(), capture_output=True)


def boot():
    if LANE in ("i386", "qemu"):
        # The 32-bit prefix of the lane, booted as the shared one is.
        done = subprocess.run([os.path.join(ROOT, "scripts", "wine32-prefix"), PREFIX],
                              env=environment())
        return done.returncode == 0
    if not os.path.exists(os.path.join(PREFIX, "system.reg")):
        subprocess.run([LANE_SH, "screen", WINE, "wineboot", "-i"], env=environment(),
                       capture_output=True)
    end_session()
    return os.path.exists(os.path.join(PREFIX, "system.reg"))


def set_dpi(dpi):
    subprocess.run([LANE_SH, "screen", WINE, "reg", "add", DPI_KEY, "/v", "LogPixels", "/t",
                    "REG_DWORD", "/d", str(dpi), "/f"], env=environment(), capture_output=True)
    end_session()


def main():
    if not boot():
        print(f"size_screens_test: the prefix {PREFIX} did not boot", flush=True)
        return 1
    failed = []
    for screen, dpi in SCREENS:
        end_session()
        set_dpi(dpi)
        print(f"size_screens_test: screen {screen} at {dpi} dpi", flush=True)
        try:
            run = subprocess.run(
                [LANE_SH, "screen", WINE, TEST],
                env=environment(QV4_TEST_SCREEN=screen, QV4_TEST_DPI=str(dpi),
                                QV4_SCREEN=f"{screen}x24"), timeout=600)
            if run.returncode != 0:
                failed.append(f"{screen} at {dpi} dpi (exit {run.returncode})")
        except subprocess.TimeoutExpired:
            failed.append(f"{screen} at {dpi} dpi (did not end within 600 s)")
        finally:
            end_session()
    if failed:
        print("size_screens_test: failed on " + ", ".join(failed), flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
