#!/usr/bin/python3
"""A seeded monkey for the running program: finds faults that only a long, careless session shows.

Starts the release program on a fresh HOME under an Xvfb of its own with video and sound
dictations (made at start with ffmpeg, sox and lame), then for the given minutes sends random
actions as an impatient typist would: the playback keys (F3-F9, Space, Ctrl+Home, arrows), held
keys, clicks on the dictation list and the transport row (position slider, buttons, held buttons),
double clicks on the video pane that open the preview, Escape that closes it, the player windows of
old dictations, typing in the notes, and second starts (`tarvel FILE` while it runs). Every action
is logged with its time. Every few seconds it checks that the program lives and answers (a menu of
the main window opens and closes on a click), that no dictation was lost (the records in the data
folder's Current and Done) and that no sound file changed its length.

On a death, a hang, a lost dictation or a changed sound file it writes into the run's folder under
--out: finding.txt (seed, kind, signature, the last actions), actions.log, program.log (the
program's stdout and stderr), the crash reports, a screenshot and, for a hang, every thread's stack;
then it ends the program and exits non-zero. A clean run exits 0. The same seed draws the same
actions in the same order (their effect still depends on the machine's timing).

  usage: scripts/monkey.py [--seed N] [--minutes M] [--out DIR] [--program PATH]
         e.g. scripts/monkey.py --seed 7 --minutes 30 --out /tmp/monkey
  exit:  0 clean, 1 death, 2 hang, 3 lost dictation, 4 sound file changed, 5 set-up failed
Needs Xvfb, xdotool, xprop, xdpyinfo, ImageMagick's import, ffmpeg, sox, lame and gdb
(bash scripts/deps.sh test). A tool for developers, not a CI step.
"""

import argparse
import collections
import datetime
import glob
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAIN_TITLE = r" Tarvel Transcription$"
SOUND_EXTENSIONS = (".wav", ".mp3", ".dct", ".mp4", ".mpg", ".m4a", ".aif", ".aiff")
# Seconds: a start, a window or an answer that takes longer is a fault on any machine.
START_LIMIT = 120
ANSWER_LIMIT = 30
SECOND_START_LIMIT = 90
# The X server's screen: wide enough that the preview can stand beside the main window.
SCREEN = (2400, 1000)

EXIT_CLEAN, EXIT_DEATH, EXIT_HANG, EXIT_LOST, EXIT_CHANGED, EXIT_SETUP = 0, 1, 2, 3, 4, 5


class Finding(Exception):
    """A fault the monkey saw: its exit code, its kind and a one-line signature."""

    def __init__(self, code, kind, signature):
        super().__init__(signature)
        self.code, self.kind, self.signature = code, kind, signature


class ActionLog:
    """Every action and check with its time since the start, in a file and the last ones in memory."""

    def __init__(self, path):
        self.start = time.monotonic()
        self.file = open(path, "w", buffering=1)
        self.last = collections.deque(maxlen=60)

    def write(self, text):
        line = "%8.2f %s  %s" % (time.monotonic() - self.start,
                                  datetime.datetime.now().strftime("%H:%M:%S.%f")[:-3], text)
        self.file.write(line + "\n")
        self.last.append(line)

    def elapsed(self):
        return time.monotonic() - self.start


def run(args, timeout=20, env=None, check=False):
    """Runs a tool and returns its stdout ('' when it failed or overran)."""
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        if check:
            raise
        return ""
    if check and done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), done.stderr.strip()))
    return done.stdout if done.returncode == 0 else ""


def duration_of(path):
    """A media file's length in seconds by ffprobe; None when it cannot be read."""
    text = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                "default=nw=1:nk=1", path], timeout=60)
    try:
        return float(text.strip())
    except ValueError:
        return None


def make_media(folder):
    """The dictations' files, made once per output folder and reused by its later runs: a 60-s
    1280x720 H.264/AAC video, a 40-s 720x576 MPEG-2 video, two WAV sounds and an MP3."""
    os.makedirs(folder, exist_ok=True)
    makers = [
        ("Site visit.mp4", ["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=1280x720:rate=25:duration=60", "-f", "lavfi", "-i",
                            "sine=frequency=1000:duration=60", "-c:v", "libx264", "-preset",
                            "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"]),
        ("Interview.mpg", ["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=720x576:rate=25:duration=40", "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=40", "-c:v", "mpeg2video", "-q:v", "4",
                           "-c:a", "mp2", "-shortest"]),
        # A 90-s letter of gliding tones, a 45-s memo of noise at 16 kHz, and the letter as MP3.
        ("Letter.wav", ["sox", "-n", "-r", "44100", "-b", "16", "-c", "1", None, "synth", "90",
                        "sine", "300-900", "tremolo", "3", "60"]),
        ("Memo.wav", ["sox", "-n", "-r", "16000", "-b", "16", "-c", "1", None, "synth", "45",
                      "pinknoise", "vol", "0.3"]),
        ("Call.mp3", ["lame", "--quiet", "-b", "64", os.path.join(folder, "Letter.wav")]),
    ]
    made = []
    for name, command in makers:
        path = os.path.join(folder, name)
        made.append(path)
        if os.path.exists(path):
            continue
        base, extension = os.path.splitext(path)
        part = base + ".part" + extension  # the tools choose the format by the extension
        if None in command:
            command[command.index(None)] = part
        else:
            command.append(part)
        run(command, timeout=900, check=True)
        os.rename(part, path)
    return made


class Program:
    """The program under test, its X server and its fresh HOME; the monkey's hands on it."""

    def __init__(self, program, work, media, log, program_log):
        self.program, self.work, self.log, self.program_log = program, work, log, program_log
        # The dictations are copies: a program that changes them never spoils the next run's.
        os.makedirs(os.path.join(work, "dictations"))
        self.media = []
        for source in media:
            self.media.append(os.path.join(work, "dictations", os.path.basename(source)))
            shutil.copyfile(source, self.media[-1])
        self.proc = self.xvfb = None
        self.second_starts = []  # (process, started, file)
        home = os.path.join(work, "home")
        self.env = dict(os.environ)
        self.env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config",
                        XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
                        XDG_RUNTIME_DIR=home + "/run", TARVEL_AUDIO_BACKEND="virtual")
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        subprocess.run(["bash", os.path.join(ROOT, "scripts/skip_setup_wizard.sh"),
                        self.env["XDG_CONFIG_HOME"]], check=True)
        self.data = os.path.join(self.env["XDG_DATA_HOME"], "Tarvel")

    # --- the X server and the program

    def start(self, files):
        # The server picks a free display number and tells it (monkeys started together never
        # share one).
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as told:
            number = told.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        display = ":" + number
        self.env["DISPLAY"] = display
        self.wait_for("X server on " + display, lambda: run(["xdpyinfo"], env=self.env) != "", 60)
        self.log.write("X server %s" % display)
        self.log.write("start %s %s" % (self.program, " ".join(repr(f) for f in files)))
        self.output = open(self.program_log, "ab")
        self.proc = subprocess.Popen([self.program] + files, cwd=self.work, env=self.env,
                                     stdout=self.output, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        self.wait_for("main window", lambda: self.main_window() is not None, START_LIMIT)
        self.wait_for("records of the dictations",
                      lambda: len(self.records()) > len(files), START_LIMIT)
        self.log.write("main window %s, %d records" % (self.main_window(), len(self.records())))

    def stop(self):
        for proc, _, _ in self.second_starts:
            if proc.poll() is None:
                proc.kill()
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        if self.proc:
            # The program's own children too (a crash's "-crashhandler"): its process group.
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()

    def alive(self):
        return self.proc.poll() is None

    def wait_for(self, what, ready, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if ready():
                return
            if self.proc and not self.alive():
                raise Finding(EXIT_DEATH, "death", "ended while the monkey awaited " + what)
            time.sleep(0.2)
        raise Finding(EXIT_HANG, "hang", "no %s within %d s" % (what, limit))

    # --- what the X server shows

    def xdotool(self, *args, timeout=20):
        return run(["xdotool"] + [str(a) for a in args], timeout=timeout, env=self.env)

    def main_window(self):
        ids = self.xdotool("search", "--onlyvisible", "--name", MAIN_TITLE).split()
        return ids[0] if ids else None

    def windows(self):
        """The program's visible windows other than menus and tool tips (the main window, the
        preview, the player windows, dialogs and message boxes): {id: title}."""
        shown = {}
        for wid in self.xdotool("search", "--onlyvisible", "--pid", self.proc.pid).split():
            kind = run(["xprop", "-id", wid, "_NET_WM_WINDOW_TYPE"], env=self.env)
            if "POPUP_MENU" in kind or "TOOLTIP" in kind:
                continue
            where = self.geometry(wid)
            if not where or where[2] < 80 or where[3] < 50:
                continue
            shown[wid] = self.xdotool("getwindowname", wid).strip()
        return shown

    def mapped_windows(self):
        """Every visible window of the program, menus included: a set of ids."""
        return set(self.xdotool("search", "--onlyvisible", "--pid", self.proc.pid).split())

    def geometry(self, wid):
        """(x, y, width, height) of a window on the root; None when it is gone."""
        text = self.xdotool("getwindowgeometry", "--shell", wid)
        values = dict(line.split("=", 1) for line in text.split() if "=" in line)
        try:
            return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
        except KeyError:
            return None

    # --- the data on disk

    def records(self):
        """The dictations' records in Current and Done, by name (a record keeps its name when it
        moves between them)."""
        found = set()
        for folder in ("Current", "Done"):
            found |= {os.path.basename(p) for p in glob.glob(os.path.join(self.data, folder, "*.dat"))}
        return found

    def sound_files(self):
        """{name: path} of the dictations' sound and video files: the files the program was given
        by their paths, the ones in the data folder by their names (as the records)."""
        found = {path: path for path in self.media}
        for folder, _, names in os.walk(self.data):
            found.update({n: os.path.join(folder, n) for n in names
                          if n.lower().endswith(SOUND_EXTENSIONS)})
        return found


class Monkey:
    """Draws the actions from the seed and carries them out, checking between them."""

    def __init__(self, program, rng, log, check_every):
        self.p, self.rng, self.log, self.check_every = program, rng, log, check_every
        self.last_check = 0.0
        self.known_records = set()
        self.sounds = {}  # path: (size, seconds)
        self.copies = 0
        self.actions = 0
        self.preview = None  # the preview window's id while it is open
        self.layout = {}

    # --- checks

    def baseline(self):
        self.known_records = self.p.records()
        for name, path in self.p.sound_files().items():
            self.sounds[name] = (os.path.getsize(path), duration_of(path))
        self.log.write("baseline: %d records, %d sound files, windows %s"
                       % (len(self.known_records), len(self.sounds), self.p.windows()))

    def check(self):
        """Raises a Finding when the program died, does not answer, lost a record or changed a
        sound file's length."""
        self.last_check = time.monotonic()
        if not self.p.alive():
            raise Finding(EXIT_DEATH, "death", "the program ended")
        for proc, started, name in self.p.second_starts:
            if proc.poll() is None and time.monotonic() - started > SECOND_START_LIMIT:
                raise Finding(EXIT_HANG, "hang", "a second start with %s still runs after %d s"
                              % (name, SECOND_START_LIMIT))
        self.p.second_starts = [s for s in self.p.second_starts if s[0].poll() is None]
        answered = self.answer()
        records = self.p.records()
        gone = self.known_records - records
        if gone:
            raise Finding(EXIT_LOST, "lost dictation", "records gone from Current and Done: %s"
                          % ", ".join(sorted(gone)))
        self.known_records |= records
        self.check_sounds()
        self.log.write("check: lives, %s, %d records" % (answered, len(records)))

    def check_sounds(self):
        files = self.p.sound_files()
        for name, (size, seconds) in list(self.sounds.items()):
            try:
                now = os.path.getsize(files[name])
            except (KeyError, OSError):
                raise Finding(EXIT_LOST, "lost dictation", "sound file gone: " + name)
            if now != size:
                after = duration_of(files[name])
                if seconds is not None and (after is None or abs(after - seconds) > 0.1):
                    raise Finding(EXIT_CHANGED, "sound file changed",
                                  "%s: %s s before, %s s now (%d -> %d bytes)"
                                  % (files[name], seconds, after, size, now))
                self.sounds[name] = (now, after)
        for name, path in files.items():
            if name not in self.sounds:
                self.sounds[name] = (os.path.getsize(path), duration_of(path))
                self.log.write("new sound file %s (%s s)" % (path, self.sounds[name][1]))

    def answer(self):
        """A round trip through the program's main thread: a click on the menu strip opens a menu
        (a new window on the server), Escape closes it. Dialogs in the way are closed first.
        Returns what it took, as text."""
        start = time.monotonic()
        self.close_dialogs()
        before = self.p.mapped_windows()
        clicked = time.monotonic()
        self.click_main(*self.layout["menu"])
        end = clicked + ANSWER_LIMIT
        opened = set()
        while time.monotonic() < end and not opened:
            opened = self.p.mapped_windows() - before
            # A box that came up between the dialogs' closing and the click (a second start's
            # message) held the click: it is closed and the menu clicked again.
            if not opened and self.dialogs_in_the_way():
                self.log.write("check: a dialog came up before the click")
                self.close_dialogs()
                before = self.p.mapped_windows()
                self.click_main(*self.layout["menu"])
        if not opened:
            raise Finding(EXIT_HANG, "hang", "no menu within %d s of a click on the menu strip"
                          % ANSWER_LIMIT)
        # Escape closes the menu (the menu takes the keys while it is open: the preview keeps
        # playing).
        shown = time.monotonic()
        self.p.xdotool("key", "Escape")
        while time.monotonic() < end:
            if not (self.p.mapped_windows() & opened):
                return "menu in %.2f s, closed in %.2f s (dialogs %.2f s)" % (
                    shown - clicked, time.monotonic() - shown, clicked - start)
        raise Finding(EXIT_HANG, "hang", "the menu stayed open %d s after Escape" % ANSWER_LIMIT)

    def dialogs_in_the_way(self):
        """The program's windows other than the main window and the preview."""
        return [w for w in self.p.windows() if w != self.p.main_window() and w != self.preview]

    def close_dialogs(self):
        """Closes every window of the program other than the main window and the preview (message
        boxes, the recover and player windows), the newest first: Return, then Escape, then its
        close box."""
        tries = collections.Counter()
        for _ in range(10):
            others = sorted(self.dialogs_in_the_way(), key=lambda w: int(w))
            if not others:
                return
            wid = others[-1]
            name = self.p.windows().get(wid)
            way = ("Return", "Escape", "close box")[min(tries[wid], 2)]
            tries[wid] += 1
            self.log.write("dialog %s %r: %s" % (wid, name, way))
            self.p.xdotool("windowfocus", "--sync", wid, timeout=5)
            if way == "close box":
                self.click_window(wid, self.layout["close box"])
            else:
                self.p.xdotool("key", way)
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline and wid in self.p.windows():
                time.sleep(0.2)

    # --- the hands

    def click_window(self, wid, point, button=1, repeat=1):
        """A click at a point given in the window's own pixels; negative coordinates count from its
        right or bottom edge. False when the window is gone."""
        where = self.p.geometry(wid)
        if not where:
            return False
        x, y, width, height = where
        px = point[0] if point[0] >= 0 else width + point[0]
        py = point[1] if point[1] >= 0 else height + point[1]
        self.move_pointer(x + int(px), y + int(py))
        self.p.xdotool("click", "--repeat", repeat, "--delay", 80, button)
        return True

    def move_pointer(self, x, y):
        """Moves the pointer and waits until the server has it there (xdotool's --sync waits 16 s
        for a move to where the pointer already is)."""
        at = self.p.xdotool("getmouselocation", "--shell")
        if "X=%d\n" % x in at and "Y=%d\n" % y in at:
            return
        self.p.xdotool("mousemove", "--sync", x, y)

    def click_main(self, x, y, button=1, repeat=1):
        wid = self.p.main_window()
        return wid is not None and self.click_window(wid, (x, y), button, repeat)

    def point_in(self, area, u, v):
        """The point at fractions (u, v) of an area (x, y, width, height) of the main window."""
        x, y, width, height = area
        return (x + int(u * (width - 1)), y + int(v * (height - 1)))

    # --- the actions: each draws the same four numbers whatever the program's state, so that a
    # seed always draws the same sequence

    KEYS = ["F3", "F4", "F5", "F6", "F7", "F8", "F9", "space", "ctrl+Home", "Left", "Right", "Up",
            "Down"]
    HELD_KEYS = ["F7", "F8", "F9", "F3", "F7", "F9"]
    WORDS = ["the", "meeting", "is", "on", "Tuesday", "at", "ten", "Dear", "Sir", "regards",
             "invoice", "site", "visit", "north", "wall", "12", "£40", "déjà-vu", "., "]

    def key(self, u):
        name = self.KEYS[int(u[0] * len(self.KEYS))]
        self.log.write("key %s" % name)
        self.p.xdotool("key", name)

    def hold_key(self, u):
        name = self.HELD_KEYS[int(u[0] * len(self.HELD_KEYS))]
        seconds = 1 + 2 * u[1]
        self.log.write("hold %s %.1f s" % (name, seconds))
        self.p.xdotool("keydown", name)
        time.sleep(seconds)
        self.p.xdotool("keyup", name)

    def click_list(self, u):
        """A click on a row (or below the last), now and then a double click or a turn of the
        wheel."""
        x, y = self.point_in(self.layout["list"], 0.1 + 0.6 * u[0], u[1])
        if u[2] < 0.15:
            self.log.write("double-click list at %d,%d" % (x, y))
            self.click_main(x, y, repeat=2)
        elif u[2] < 0.3:
            wheel = 4 if u[3] < 0.5 else 5
            self.log.write("wheel %s over list at %d,%d" % ("up" if wheel == 4 else "down", x, y))
            self.click_main(x, y, button=wheel, repeat=1 + int(u[3] * 6) % 3)
        else:
            self.log.write("click list at %d,%d" % (x, y))
            self.click_main(x, y)

    def click_transport(self, u):
        buttons = self.layout["buttons"]
        choice = int(u[0] * (len(buttons) + 3))
        if choice >= len(buttons):  # the position slider, three times as often as a button
            x, y = self.point_in(self.layout["slider"], u[1], 0.5)
            self.log.write("click position slider at %.2f (%d,%d)" % (u[1], x, y))
            self.click_main(x, y)
            return
        name = sorted(buttons)[choice]
        x, y = buttons[name]
        if u[2] < 0.3:
            seconds = 1 + 2 * u[3]
            self.log.write("hold button %s %.1f s" % (name, seconds))
            wid = self.p.main_window()
            where = wid and self.p.geometry(wid)
            if where:
                self.move_pointer(where[0] + x, where[1] + y)
                self.p.xdotool("mousedown", 1)
                time.sleep(seconds)
                self.p.xdotool("mouseup", 1)
            return
        self.log.write("click button %s" % name)
        self.click_main(x, y)

    def click_speed_or_volume(self, u):
        name = "speed" if u[0] < 0.6 else "volume"
        x, y = self.point_in(self.layout[name], u[1], 0.5)
        self.log.write("click %s slider at %.2f" % (name, u[1]))
        self.click_main(x, y)

    def video_rows(self):
        """The y (in the main window) of each visible list row whose icon is a video's (red), by
        the pixels of the icon column."""
        wid = self.p.main_window()
        if not wid:
            return []
        top = self.layout["list"][1] - 20  # the notice bar may push the rows down a little
        text = run(["import", "-silent", "-window", wid, "-crop", "12x140+14+%d" % top, "+repage",
                    "-depth", "8", "txt:-"], env=self.p.env)
        red = set()
        for match in re.finditer(r"^(\d+),(\d+): \((\d+),(\d+),(\d+)", text, re.M):
            x, y, r, g, b = (int(v) for v in match.groups())
            if r > 180 and g < 130 and b < 130:
                red.add(y)
        rows, run_start, last = [], None, None
        for y in sorted(red):
            if last is None or y > last + 1:
                if run_start is not None:
                    rows.append(top + (run_start + last) // 2)
                run_start = y
            last = y
        if run_start is not None:
            rows.append(top + (run_start + last) // 2)
        return rows

    def open_preview(self, u):
        """A double click on the video pane, mostly after a click on a video's row."""
        if u[3] < 0.75:
            rows = self.video_rows()
            if rows:
                y = rows[int(u[3] / 0.75 * len(rows))]
                self.log.write("click video row at y %d (of %s)" % (y, rows))
                self.click_main(60, y)
                time.sleep(0.5)
        x, y = self.point_in(self.layout["video"], 0.2 + 0.6 * u[0], 0.2 + 0.6 * u[1])
        before = self.p.windows()
        self.log.write("double-click video pane at %d,%d" % (x, y))
        self.click_main(x, y, repeat=2)
        new = self.wait_new_window(before)
        if not new:
            self.log.write("no new window (no video selected, or the preview was open)")
            return
        self.preview = new
        self.log.write("preview window %s %r" % (new, self.p.windows().get(new)))
        if u[2] < 0.8:  # mostly beside the main window, so that the transport row stays in reach
            where = self.p.geometry(new)
            if where:
                self.p.xdotool("windowmove", new, SCREEN[0] - where[2], 0)
                self.log.write("preview moved to %d,0" % (SCREEN[0] - where[2]))

    def click_preview(self, u):
        """A click on the preview's time line, or on (or held on) one of its buttons."""
        if not self.preview or self.preview not in self.p.windows():
            self.log.write("click in preview: none open")
            return
        if u[0] < 0.6:
            self.log.write("click preview time line at %.2f" % u[1])
            where = self.p.geometry(self.preview)
            if where:
                self.click_window(self.preview, (int(10 + u[1] * (where[2] - 20)), -71))
            return
        button = int(u[1] * 5)
        point = (255 + 82 * button, -33)
        if u[2] < 0.3:
            seconds = 1 + 2 * u[3]
            self.log.write("hold preview button %d %.1f s" % (button, seconds))
            where = self.p.geometry(self.preview)
            if where:
                self.move_pointer(where[0] + point[0], where[1] + where[3] + point[1])
                self.p.xdotool("mousedown", 1)
                time.sleep(seconds)
                self.p.xdotool("mouseup", 1)
            return
        self.log.write("click preview button %d" % button)
        self.click_window(self.preview, point)

    def close_preview(self, u):
        if not self.preview or self.preview not in self.p.windows():
            self.preview = None
            self.log.write("close preview: none open")
            return
        if u[0] < 0.5:
            self.log.write("Escape in preview %s" % self.preview)
            self.p.xdotool("windowfocus", self.preview)
            self.p.xdotool("key", "Escape")
        else:
            self.log.write("click close box of preview %s" % self.preview)
            self.click_window(self.preview, self.layout["close box"])

    def type_notes(self, u):
        x, y = self.point_in(self.layout["notes"], 0.1 + 0.8 * u[0], 0.1 + 0.8 * u[1])
        words = random.Random(u[2]).choices(self.WORDS, k=3 + int(u[3] * 12))
        text = " ".join(words) + (" " if u[3] < 0.7 else "\n")
        self.log.write("type in notes at %d,%d: %r" % (x, y, text))
        self.click_main(x, y)
        self.p.xdotool("type", "--delay", 30, text)

    def second_start(self, u):
        source = self.p.media[int(u[0] * len(self.p.media))]
        path = source
        if u[1] < 0.5:  # a new dictation: a new name for the same file (a hard link)
            self.copies += 1
            base, extension = os.path.splitext(os.path.basename(source))
            path = os.path.join(self.p.work, "loads", "%s %d%s" % (base, self.copies, extension))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            os.link(source, path)
        self.log.write("second start: tarvel %r" % path)
        proc = subprocess.Popen([self.p.program, path], cwd=self.p.work, env=self.p.env,
                                stdout=self.p.output, stderr=subprocess.STDOUT)
        self.p.second_starts.append((proc, time.monotonic(), path))

    def wait_new_window(self, before, limit=6):
        """The id of a window of the program that was not among `before`, once one shows; None
        when none shows within the limit."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            new = set(self.p.windows()) - set(before)
            if new:
                return sorted(new)[0]
            time.sleep(0.2)
        return None

    def player_window(self, u):
        """An old dictation in its player window: the selected dictation marked done (Ctrl+N), the
        recover window (Ctrl+R), a row played (Ctrl+P: the Video Player for a video), keys in the
        player, Escape; then the row recovered (Return) or the window left (Escape)."""
        if u[0] < 0.5 or not glob.glob(os.path.join(self.p.data, "Done", "*.dat")):
            self.log.write("key ctrl+n (done)")
            self.p.xdotool("key", "ctrl+n")
            time.sleep(0.5)
        before = self.p.windows()
        self.log.write("key ctrl+r (recover window)")
        self.p.xdotool("key", "ctrl+r")
        recover = self.wait_new_window(before)
        if not recover:
            self.log.write("no recover window")
            return
        self.log.write("recover window %s %r" % (recover, self.p.windows().get(recover)))
        self.p.xdotool("windowfocus", recover)
        rows = 1 + int(u[1] * 3)
        self.log.write("key Home, Down x%d, ctrl+p (play)" % (rows - 1))
        self.p.xdotool("key", "Home", *(["Down"] * (rows - 1)))
        before = self.p.windows()
        self.p.xdotool("key", "ctrl+p")
        player = self.wait_new_window(before)
        if player:
            self.log.write("player window %s %r" % (player, self.p.windows().get(player)))
            time.sleep(1 + 3 * u[2])
            for name in ("space", "F7", "space")[: int(u[3] * 4)]:
                self.log.write("key %s in player" % name)
                self.p.xdotool("key", name)
                time.sleep(0.4)
            self.log.write("Escape in player")
            self.p.xdotool("windowfocus", player)
            self.p.xdotool("key", "Escape")
            self.wait_gone(player)
        else:
            self.log.write("no player window (no old dictation?)")
        key = "Return" if u[2] < 0.6 else "Escape"
        self.log.write("%s in recover window" % key)
        self.p.xdotool("windowfocus", recover)
        self.p.xdotool("key", key)
        if not self.wait_gone(recover, 4) and key == "Return":
            self.log.write("Escape in recover window (nothing to recover)")
            self.p.xdotool("key", "Escape")
            self.wait_gone(recover)

    def wait_gone(self, wid, limit=10):
        """True once the window has gone; false (and logged) when it is still open after the limit."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and wid in self.p.windows():
            time.sleep(0.2)
        if wid in self.p.windows():
            self.log.write("window %s still open after %d s" % (wid, limit))
            return False
        return True

    def idle(self, u):
        seconds = 0.5 + 3.5 * u[0]
        self.log.write("idle %.1f s" % seconds)
        time.sleep(seconds)

    # A click on the list moves the selection, which closes the preview: the preview is opened
    # more often than it is closed or left by a click on the list.
    ACTIONS = [(key, 26), (hold_key, 8), (click_list, 8), (click_transport, 14),
               (click_speed_or_volume, 3), (open_preview, 12), (click_preview, 6), (close_preview, 3),
               (type_notes, 6), (second_start, 3), (player_window, 3), (idle, 6)]

    def step(self):
        action = self.rng.choices([a for a, _ in self.ACTIONS], [w for _, w in self.ACTIONS])[0]
        u = [self.rng.random() for _ in range(4)]
        gap = 0.05 + 0.5 * self.rng.random()
        action(self, u)
        self.actions += 1
        time.sleep(gap)
        if not self.p.alive():
            raise Finding(EXIT_DEATH, "death", "the program ended")
        if time.monotonic() - self.last_check >= self.check_every:
            self.check()


def measure_layout(program):
    """Where the monkey clicks, in the main window's own pixels, as measured on a fresh HOME's main
    window of 1048 x 680 (its own title bar and menu strip included). The list, panes and menu strip
    keep their places from the top; the transport row keeps its place from the bottom, and its
    parts spread with the width."""
    wid = program.main_window()
    _, _, width, height = program.geometry(wid)
    sx = width / 1048.0

    def row(x, from_bottom):
        return (int(x * sx), height - from_bottom)

    layout = {
        "menu": (85, 39),  # "File" on the menu strip
        "close box": (14, 13),  # of any window's title bar
        # (x, y, width, height) areas
        "list": (10, 160, int(690 * sx), 92),  # the rows under the column titles
        "video": (0, 264, int(466 * sx), height - 264 - 110),  # left of the notes when shown
        "notes": (int(520 * sx), 280, int(480 * sx), height - 280 - 120),
        "slider": (int(150 * sx), height - 93, int(566 * sx), 1),
        "volume": (int(880 * sx), height - 80, int(88 * sx), 1),
        "speed": (int(882 * sx), height - 42, int(160 * sx), 1),
        "buttons": {"play": row(73, 57), "stop": row(218, 57), "to start": row(363, 57),
                    "rewind": row(508, 57), "fast forward": row(652, 57), "to end": row(798, 57)},
    }
    program.log.write("layout of a %dx%d main window: %s" % (width, height, layout))
    return layout


# Lines of the program's output that tell of a crash, or of a decoder fed wrongly (FFmpeg's own log
# lines, "[h264 @ 0x...] ...").
SIGNATURE = re.compile(r"Assertion|assert|SIG[A-Z]+|signal|Segmentation|Aborted|AddressSanitizer|"
                       r"runtime error|terminate|TARVEL_CHECK|check failed|fatal|^\[\w+ @ 0x", re.I)


def report(finding, monkey, program, run_folder, seed, minutes):
    """Writes what a developer needs to replay and read the fault into the run's folder."""
    p = program
    lines = ["seed: %d (--minutes %s)" % (seed, minutes),
             "kind: %s" % finding.kind,
             "signature: %s" % finding.signature,
             "after: %.1f s" % monkey.log.elapsed()]
    if p.proc and p.proc.poll() is not None:
        code = p.proc.returncode
        lines.append("exit: %s" % ("signal %s" % signal.Signals(-code).name if code < 0 else code))
    if finding.code == EXIT_HANG and p.proc and p.alive():
        # Every thread's stack before the program is ended.
        stacks = run(["gdb", "-p", str(p.proc.pid), "-batch", "-ex", "thread apply all bt"],
                     timeout=120)
        with open(os.path.join(run_folder, "stacks.txt"), "w") as out:
            out.write(stacks)
        lines.append("stacks: stacks.txt")
    if p.env.get("DISPLAY"):
        run(["import", "-silent", "-window", "root", os.path.join(run_folder, "screen.png")],
            env=p.env)
    if finding.code == EXIT_DEATH:
        time.sleep(5)  # the crash handler's report and child
    reports = os.path.join(p.data, "CrashReports")
    if os.path.isdir(reports):
        shutil.copytree(reports, os.path.join(run_folder, "CrashReports"), dirs_exist_ok=True)
        # Hidden files are the handler's reserved rooms for the next report, not reports.
        names = sorted(n for n in os.listdir(reports) if not n.startswith("."))
        lines.append("crash reports: %s" % (", ".join(
            "%s (%d bytes)" % (n, os.path.getsize(os.path.join(reports, n))) for n in names)
            or "none"))
    else:
        lines.append("crash reports: none (no CrashReports folder)")
    p.output.flush()
    with open(p.program_log, errors="replace") as log:
        output = log.read().splitlines()
    marks = [line for line in output if SIGNATURE.search(line)]
    lines.append("program output matching a crash: %d of %d lines (program.log), the first and last:"
                 % (len(marks), len(output)))
    shown = marks if len(marks) <= 15 else marks[:5] + ["..."] + marks[-10:]
    lines += ["  " + line for line in shown] or ["  (none)"]
    lines.append("program output, last lines:")
    lines += ["  " + line for line in output[-15:]]
    lines.append("last actions (seconds since start, wall time, action):")
    lines += ["  " + line for line in monkey.log.last]
    text = "\n".join(lines) + "\n"
    with open(os.path.join(run_folder, "finding.txt"), "w") as out:
        out.write(text)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=None, help="the random seed (default: the time)")
    parser.add_argument("--minutes", type=float, default=5, help="how long to run (default 5)")
    parser.add_argument("--out", default="/tmp/monkey",
                        help="where each run's folder is made (default /tmp/monkey)")
    parser.add_argument("--program", default=os.path.join(ROOT, "build/release/bin/tarvel"))
    parser.add_argument("--check-every", type=float, default=4, help="seconds between checks")
    parser.add_argument("--keep-home", action="store_true", help="keep the fresh HOME after the run")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else int(time.time()) % 100000
    program_path = os.path.abspath(args.program)
    if not os.access(program_path, os.X_OK):
        sys.exit("monkey: no program at %s (bash scripts/build.sh release)" % program_path)
    os.makedirs(args.out, exist_ok=True)
    run_folder = os.path.join(args.out, "seed%d-%s" % (seed, time.strftime("%Y%m%d-%H%M%S")))
    os.makedirs(run_folder)
    log = ActionLog(os.path.join(run_folder, "actions.log"))
    log.write("seed %d, %s minutes, program %s" % (seed, args.minutes, program_path))
    print("monkey: seed %d, %s minutes, folder %s" % (seed, args.minutes, run_folder), flush=True)
    media = make_media(os.path.join(args.out, "media"))
    work = tempfile.mkdtemp(prefix="tarvel-monkey-")
    program = Program(program_path, work, media, log, os.path.join(run_folder, "program.log"))
    monkey = Monkey(program, random.Random(seed), log, args.check_every)
    code = EXIT_CLEAN
    try:
        try:
            program.start(program.media)
            monkey.layout = measure_layout(program)
            monkey.baseline()
        except RuntimeError as error:
            raise Finding(EXIT_SETUP, "set-up failed", str(error))
        end = time.monotonic() + 60 * args.minutes
        while time.monotonic() < end:
            monkey.step()
        monkey.check()
        log.write("quit: SIGTERM")
        program.proc.terminate()
        try:
            program.proc.wait(30)
        except subprocess.TimeoutExpired:
            raise Finding(EXIT_HANG, "hang", "still running 30 s after SIGTERM")
        if program.proc.returncode not in (0, -signal.SIGTERM):
            raise Finding(EXIT_DEATH, "death", "quit with status %d" % program.proc.returncode)
        log.write("clean: %.1f minutes" % (log.elapsed() / 60))
        print("monkey: clean, %.1f minutes, %d actions, log in %s"
              % (log.elapsed() / 60, monkey.actions, run_folder))
    except Finding as finding:
        log.write("FINDING %s: %s" % (finding.kind, finding.signature))
        code = finding.code
        print(report(finding, monkey, program, run_folder, seed, args.minutes), end="")
        print("monkey: %s, folder %s" % (finding.kind, run_folder))
    finally:
        program.stop()
        if not args.keep_home:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("monkey: HOME kept at %s/home" % work)
    return code


if __name__ == "__main__":
    sys.exit(main())
