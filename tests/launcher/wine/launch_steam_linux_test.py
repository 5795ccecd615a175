#!/usr/bin/env python3
"""The launcher as Steam on Linux and the Steam Deck start it, and Shift
under Wine, from the Linux side as a player meets them.

- In the game's place (the game's program renamed QV4-original.exe, the
  launcher copied under its name) in a Steam library whose path holds
  spaces, started through a stand-in Proton script by `sh -c` with the
  launch options and %command% expanded as Steam expands them: the sites are
  patched before the game's main, its arguments, folder and exit code come
  through; on a first start the size window asks first; with the launch
  options "QV4_ASK_SIZE=1 %command%" it asks although qv4.ini sets a size,
  where Shift cannot reach it.
- With QV4Controls.exe in the game's folder and "QV4_ASK_SIZE=1 %command%":
  Keys... clicked, a key remapped in the editor and OK clicked, then Start
  clicked in the size window: the game runs patched, and qv4.ini holds the
  key and the size.
- Shift held in a focused Wine window (xdotool keydown shift) as the
  launcher starts: the size window shows although qv4.ini sets a size.
- The launch options line of the readmes, read from them (every copy in
  both, alone and behind QV4_ASK_SIZE=1, the same line), with the game's own
  qv4.exe left in place and the launcher beside it: the game starts patched
  with its arguments as written (";", "$(...)", quotes: none runs anything),
  and again after "Verify integrity" has put the game's qv4.exe back; a game
  program named QV4.EXE on disk is swapped too; behind QV4_ASK_SIZE=1 the
  size window asks. Heroic's and Lutris' executable setting: QV4Launcher.exe
  started in the game's folder with the game's arguments alone.

Its own Wine prefix, as Proton has one per game (`wineserver -w` waits for
that prefix alone). Run by ctest with the built files as arguments.
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

LAUNCHER, LIBRARY, STAND_IN, PROTON, PREFIX, EDITOR = map(os.path.abspath, sys.argv[1:7])
# Run in a lane's environment (scripts/lane.sh run): the shipped 32-bit
# programs under 32-bit Wine in the i386 lane, else the win64 build under
# wine64; the lane names the Wine loader and its server.
WIN32 = os.environ.get("QV4_LANE") == "i386"
WINE = os.environ["QV4_WINE_LOADER"]
WINESERVER = os.environ["QV4_WINESERVER"]


ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
READMES = [os.path.join(ROOT, "docs", "player-readme.txt"), os.path.join(ROOT, "README.md")]
ASK_SIZE = "QV4_ASK_SIZE=1 "


def readme_launch_options():
    """The Launch Options line the readmes give: every copy of it in both, alone
    and behind QV4_ASK_SIZE=1, the same, so that the one run here is each."""
    line, forms = None, set()
    for path in READMES:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        at = text.find("bash -c '")
        while at >= 0:
            end = text.find("%command%", at)
            copy = text[at:] if end < 0 else text[at:end + len("%command%")]
            line = line or copy
            if copy != line:
                raise AssertionError(f"{os.path.basename(path)} gives {copy!r}, elsewhere {line!r}")
            forms.add((path, text[:at].endswith(ASK_SIZE)))
            at = text.find("bash -c '", at + 1)
    missing = [f"{os.path.basename(path)}{' behind ' + ASK_SIZE if ask else ''}"
               for path in READMES for ask in (False, True) if (path, ask) not in forms]
    if missing:
        raise AssertionError("no launch options line in " + ", ".join(missing))
    return line


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def xdotool(*args, check=True):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, check=check).stdout


def wait_for_window(title, seconds=60):
    """A shown window of that title, once its place and size have settled: a
    window found the moment it exists may still move or grow, and a click
    computed from it then misses (seen on a loaded machine)."""
    deadline = time.time() + seconds
    last = None
    while time.time() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", f"^{title}$", check=False).split()
        if found:
            geometry = xdotool("getwindowgeometry", "--shell", found[-1], check=False)
            if geometry and geometry == last:
                return found[-1]
            last = geometry
        time.sleep(0.3)
    return None


def what_shows(title):
    """The display's windows and the Wine processes, for a failure's message."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support",
                          "what_shows")
    return subprocess.run([script, title], capture_output=True, text=True).stdout


def editor_window():
    """The editor's geometry as the tests click it (tests/support/editor_window.sh)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support",
                        "editor_window.sh")
    with open(path, encoding="utf-8") as f:
        return {k: int(v) for k, v in (line.strip().split("=", 1) for line in f
                                        if line.startswith("EDITOR_"))}


EDITOR_WINDOW = editor_window()


def client_origin(window, client_width, client_height):
    """The screen position of a window's client area, inside the frame that
    Wine draws itself where there is no window manager."""
    geometry = dict(line.split("=") for line in
                    xdotool("getwindowgeometry", "--shell", window).split())
    x, y, width, height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    border = (width - client_width) // 2
    return x + border, y + height - border - client_height


def click(window, client_size, at):
    """A click of the mouse at `at` in the window's client area."""
    cx, cy = client_origin(window, *client_size)
    xdotool("mousemove", str(cx + at[0]), str(cy + at[1]), "click", "1")
    time.sleep(0.5)


def press(window, key):
    """A key as the player presses it in `window`."""
    xdotool("windowfocus", "--sync", window, check=False)
    time.sleep(0.3)
    xdotool("key", key)


class SteamOnLinux(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.environ.update(WINEPREFIX=PREFIX)
        if not os.path.exists(os.path.join(PREFIX, "system.reg")):
            subprocess.run([WINE, "wineboot", "-i"], capture_output=True)
        subprocess.run([WINESERVER, "-w"])

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qv4 steam ")
        self.steam = os.path.join(self.root, "Steam")
        self.game = os.path.join(self.steam, "steamapps", "common", "QV4 Game")
        self.proton = os.path.join(self.steam, "steamapps", "common", "Proton 8.0")
        os.makedirs(self.proton)
        shutil.copy(PROTON, os.path.join(self.proton, "proton"))
        self.in_the_games_place()
        self.record = os.path.join(self.root, "record.txt")
        os.environ["QV4_GAME_RECORD"] = windows_path(self.record)

    def in_the_games_place(self):
        """The README's steps in a game's folder made anew: rename the game's
        program, copy the launcher under its name, beside qv4_patch.dll."""
        shutil.rmtree(self.game, ignore_errors=True)
        os.makedirs(self.game)
        shutil.copy(STAND_IN, os.path.join(self.game, "qv4.exe"))
        os.rename(os.path.join(self.game, "qv4.exe"), os.path.join(self.game, "QV4-original.exe"))
        shutil.copy(LAUNCHER, os.path.join(self.game, "qv4.exe"))
        shutil.copy(LIBRARY, os.path.join(self.game, "qv4_patch.dll"))

    def tearDown(self):
        subprocess.run([WINESERVER, "-k"], capture_output=True)
        subprocess.run([WINESERVER, "-w"])
        shutil.rmtree(self.root, ignore_errors=True)

    def settings(self, text):
        with open(os.path.join(self.game, "qv4.ini"), "wb") as f:
            f.write(b"[Controls]\r\nKey65=66\r\n" + text)

    def steam_runs(self, launch_options, program="qv4.exe"):
        """Steam's %command% for a Proton game, quoted as Steam quotes it,
        put into the launch options and run by a shell in the game's folder."""
        command = (f"'{self.proton}'/proton waitforexitandrun  "
                   f"'{os.path.join(self.game, program)}'")
        line = launch_options.replace("%command%", command)
        return subprocess.Popen(["sh", "-c", line], cwd=self.game)

    def read_record(self):
        record = {}
        with open(self.record, encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                record[key] = value
        return record

    def expect_patched(self, width, height):
        record = self.read_record()
        sites = record["sites"].split()
        self.assertEqual(sites[:4], [str(height), str(width), str(width), str(height)])
        self.assertTrue(record["site6"].lower().endswith("\\qv4 game\\qv4_patch.dll"), record["site6"])
        self.assertEqual(record["cwd"].lower(), windows_path(self.game).lower())
        return record

    def test_in_the_games_place_through_proton_as_steam_runs_it(self):
        self.settings(b"[settings]\r\nwidth=1280\r\nheight=960\r\n")
        run = self.steam_runs(
            "QV4_GAME_EXIT=42 %command% -window \"two words\" 'a \"quote\"' 'tail\\\\'")
        self.assertEqual(run.wait(timeout=120), 42)
        record = self.expect_patched(1280, 960)
        self.assertEqual([record.get(f"arg{i}") for i in range(1, 6)],
                         ["-window", "two words", 'a "quote"', "tail\\\\", None])

    def test_a_first_start_through_proton_asks_for_the_size(self):
        self.settings(b"")
        run = self.steam_runs("%command%")
        window = wait_for_window("QV4 Launcher")
        self.assertIsNotNone(window, "no size window\n" + what_shows("QV4 Launcher"))
        time.sleep(0.5)
        press(window, "Down")  # 1024 x 768 to 1280 x 960, on Xvfb's 1280 x 1024
        press(window, "Return")
        self.assertEqual(run.wait(timeout=120), 0)
        self.expect_patched(1280, 960)

    def test_the_launch_option_qv4_ask_size_shows_the_size_window_through_proton(self):
        self.settings(b"[settings]\r\nwidth=800\r\nheight=600\r\n")
        run = self.steam_runs("QV4_ASK_SIZE=1 %command% -window")
        window = wait_for_window("QV4 Launcher")
        self.assertIsNotNone(
            window, "QV4_ASK_SIZE=1 was set, yet no size window showed\n" + what_shows("QV4 Launcher"))
        time.sleep(0.5)
        press(window, "Down")  # 800 x 600 to 1024 x 768
        press(window, "Return")
        self.assertEqual(run.wait(timeout=120), 0)
        record = self.expect_patched(1024, 768)
        self.assertEqual(record.get("arg1"), "-window")
        # Without it: straight to the game, at the size now set.
        os.remove(self.record)
        run = self.steam_runs("%command%")
        self.assertEqual(run.wait(timeout=120), 0)
        self.expect_patched(1024, 768)

    def test_keys_in_the_size_window_remaps_through_proton_and_start_keeps_both(self):
        self.settings(b"[settings]\r\nwidth=800\r\nheight=600\r\n")
        shutil.copy(EDITOR, os.path.join(self.game, "QV4Controls.exe"))
        run = self.steam_runs("QV4_ASK_SIZE=1 %command%")
        window = wait_for_window("QV4 Launcher")
        self.assertIsNotNone(window, "no size window\n" + what_shows("QV4 Launcher"))
        time.sleep(0.5)
        press(window, "Down")  # 800 x 600 to 1024 x 768
        click(window, (260, 340), (43, 320))  # Keys..., left of Start and Cancel
        editor = wait_for_window("QV4 Controls")
        self.assertIsNotNone(editor, "Keys... opened no editor\n" + what_shows("QV4 Controls"))
        time.sleep(1)
        # The list takes the keys. Xvfb has no window manager to give the
        # clicked window the focus, so it is given as one would.
        w = EDITOR_WINDOW
        client = (w["EDITOR_CLIENT_WIDTH"], w["EDITOR_CLIENT_HEIGHT"])
        click(editor, client, (w["EDITOR_FOCUS_X"], w["EDITOR_FOCUS_Y"]))
        press(editor, "c")
        time.sleep(0.3)
        press(editor, "d")
        time.sleep(0.3)
        click(editor, client, (w["EDITOR_OK_X"], w["EDITOR_BUTTONS_Y"]))
        # The size window takes clicks again once the editor's process has
        # ended, which comes a little after its window has gone.
        deadline = time.time() + 60
        while subprocess.run(["pgrep", "-f", r"\\QV4Controls\.exe"], capture_output=True).returncode == 0:
            self.assertLess(time.time(), deadline, "OK did not end the editor")
            time.sleep(0.2)
        time.sleep(1)
        click(window, (260, 340), (140, 320))  # Start
        self.assertEqual(run.wait(timeout=120), 0)
        self.expect_patched(1024, 768)
        with open(os.path.join(self.game, "qv4.ini"), "rb") as f:
            self.assertEqual(f.read(), b"[Controls]\r\nKey65=66\r\nKey67=68\r\n"
                                       b"[settings]\r\nwidth=1024\r\nheight=768\r\n")

    def beside_the_game(self, program="qv4.exe"):
        """The game's own program in its place (named `program` on disk), the
        kit's files beside it."""
        os.remove(os.path.join(self.game, "qv4.exe"))
        os.rename(os.path.join(self.game, "QV4-original.exe"), os.path.join(self.game, program))
        shutil.copy(LAUNCHER, os.path.join(self.game, "QV4Launcher.exe"))

    def expect_game_arguments(self, record, arguments):
        self.assertEqual([record.get(f"arg{i}") for i in range(1, len(arguments) + 2)],
                         arguments + [None])

    def test_the_readmes_launch_options_line_survives_verify_integrity(self):
        self.beside_the_game()
        self.settings(b"[settings]\r\nwidth=1280\r\nheight=960\r\n")
        # Where a command would leave a trace: a path without blanks, so
        # that the quoting below stays the player's.
        marker = os.path.join(tempfile.gettempdir(), f"qv4-ran-{os.getpid()}")
        self.addCleanup(lambda: os.path.exists(marker) and os.remove(marker))
        # As the player types them after the line: Steam's shell reads them
        # once, and what it gives the game must reach it as it is.
        arguments = (f" -window \"two words\" ';' '$(touch {marker})' "
                     f"'`touch {marker}`' 'a \"quote\"' 'tail\\\\'")
        line = "QV4_GAME_EXIT=42 " + readme_launch_options() + arguments
        expected = ["-window", "two words", ";", f"$(touch {marker})",
                    f"`touch {marker}`", 'a "quote"', "tail\\\\"]
        for attempt in ("first start", "after Verify integrity"):
            with self.subTest(attempt):
                if os.path.exists(self.record):
                    os.remove(self.record)
                run = self.steam_runs(line)
                self.assertEqual(run.wait(timeout=120), 42)
                self.expect_game_arguments(self.expect_patched(1280, 960), expected)
                self.assertFalse(os.path.exists(marker), "an argument ran as a command")
                with open(os.path.join(self.game, "qv4.exe"), "rb") as game, \
                        open(STAND_IN, "rb") as own:
                    self.assertEqual(game.read(), own.read(), "the game's qv4.exe was changed")
            # Steam's "Verify integrity of game files": the game's own
            # qv4.exe written anew.
            os.remove(os.path.join(self.game, "qv4.exe"))
            shutil.copy(STAND_IN, os.path.join(self.game, "qv4.exe"))
        with open(os.path.join(self.game, "QV4Launcher.log"), encoding="utf-8", newline="") as f:
            log = f.read()
        self.assertEqual(log.count("\r\n== "), 1, log)
        self.assertEqual(log.count("started: by its own name\r\n"), 2, log)
        self.assertEqual(log.count("s, exit code 42 (0x2A)\r\n\r\n"), 2, log)

    def test_the_readmes_line_swaps_a_program_named_in_capitals_and_takes_qv4_ask_size(self):
        # Steam gives the program's name as it lies on disk, which a game may
        # spell in capitals; and the line behind QV4_ASK_SIZE=1 as the
        # readmes give it, where the size window shows although a size is set.
        line = readme_launch_options()
        for program, options, size in (("QV4.EXE", line, (800, 600)),
                                        ("qv4.exe", ASK_SIZE + line, (1024, 768))):
            with self.subTest(program=program, ask_size=options.startswith(ASK_SIZE)):
                self.in_the_games_place()
                self.beside_the_game(program)
                self.settings(b"[settings]\r\nwidth=800\r\nheight=600\r\n")
                if os.path.exists(self.record):
                    os.remove(self.record)
                run = self.steam_runs(options + " -window", program)
                if options.startswith(ASK_SIZE):
                    window = wait_for_window("QV4 Launcher")
                    self.assertIsNotNone(window, "no size window\n" + what_shows("QV4 Launcher"))
                    time.sleep(0.5)
                    press(window, "Down")  # 800 x 600 to 1024 x 768
                    press(window, "Return")
                self.assertEqual(run.wait(timeout=120), 0)
                self.expect_game_arguments(self.expect_patched(*size), ["-window"])

    def test_heroic_and_lutris_start_the_launcher_by_its_name_with_the_games_arguments(self):
        self.beside_the_game()
        self.settings(b"[settings]\r\nwidth=1024\r\nheight=768\r\n")
        # Heroic's "alternative EXE", Lutris' Executable: the launcher in the
        # game's folder, the game's arguments alone, none of them a program.
        run = subprocess.Popen([WINE, os.path.join(self.game, "QV4Launcher.exe"), "-w", "two words",
                                'a "quote"', "; $(id)"], cwd=self.game)
        self.assertEqual(run.wait(timeout=120), 0)
        self.expect_game_arguments(self.expect_patched(1024, 768),
                                   ["-w", "two words", 'a "quote"', "; $(id)"])

    def test_shift_held_in_a_focused_wine_window_shows_the_size_window(self):
        self.settings(b"[settings]\r\nwidth=800\r\nheight=600\r\n")
        notepad = subprocess.Popen([WINE, "notepad"])
        focus = wait_for_window(".*Notepad")
        self.assertIsNotNone(focus, "no Wine window to hold Shift in")
        xdotool("windowfocus", "--sync", focus, check=False)
        time.sleep(0.5)
        xdotool("keydown", "shift")
        try:
            time.sleep(0.5)
            run = subprocess.Popen([WINE, os.path.join(self.game, "qv4.exe")], cwd=self.game)
            window = wait_for_window("QV4 Launcher", 30)
        finally:
            xdotool("keyup", "shift")
        self.assertIsNotNone(
            window, "Shift was held, yet no size window showed\n" + what_shows("QV4 Launcher"))
        time.sleep(0.5)
        press(window, "Escape")
        self.assertEqual(run.wait(timeout=60), 111)
        self.assertFalse(os.path.exists(self.record))
        # Shift up: straight to the game.
        run = subprocess.Popen([WINE, os.path.join(self.game, "qv4.exe")], cwd=self.game)
        self.assertEqual(run.wait(timeout=60), 0)
        self.expect_patched(800, 600)
        notepad.kill()


if __name__ == "__main__":
    if not os.environ.get("DISPLAY"):
        lane = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                            "scripts", "lane.sh")
        os.execv(lane, [lane, "screen", sys.executable, *sys.argv])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
