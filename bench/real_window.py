# SPDX-License-Identifier: AGPL-3.0-or-later
"""Measures a PDF reader the way its user sees it: in a real X window under its own Xvfb with a
window manager, the screen read straight from Xvfb's framebuffer every 10 ms, keys and clicks sent
with XTEST, CPU and memory read from /proc. Run by bench/real-window; see bench/README.md.

A phase starts with an input event and ends when the screen has not changed for `quiet` seconds;
its time is from the event to the last change ("drawn"). Frames in between that show neither the
screen before the event nor the final one are counted as in-between frames.
"""

import argparse
import ctypes
import json
import mmap
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

POLL = 0.010
# The time between keys at five turns a second.
FAST_TURN = 0.2
# The page the go-to-page dialog is sent to, from the last page of the 1,000-page book.
GO_TO_PAGE = 500
# How long after idle the settled memory is read: a page being read, not turned.
SETTLE = 3.0


class Screen:
    """The Xvfb framebuffer file (XWD format), read in place."""

    def __init__(self, path):
        self.file = open(path, 'rb')
        self.map = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
        fields = struct.unpack('>25I', self.map[:100])
        header, ncolors = fields[0], fields[19]
        self.width, self.height, self.stride = fields[4], fields[5], fields[12]
        self.offset = header + ncolors * 12

    def grab(self):
        return self.map[self.offset:self.offset + self.stride * self.height]

    def save(self, pixels, path):
        """Writes `pixels` as a PNG through ImageMagick (BGRX in memory)."""
        raw = path + '.bgra'
        with open(raw, 'wb') as out:
            out.write(pixels)
        subprocess.run(['convert', '-size', f'{self.width}x{self.height}', '-depth', '8',
                        f'bgra:{raw}', '-alpha', 'off', path], check=False)
        os.unlink(raw)


class Input:
    """XTEST through libXtst: the event leaves when the call returns, without a helper process."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL('libX11.so.6')
        self.xtst = ctypes.CDLL('libXtst.so.6')
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError('cannot open display ' + display)
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

    def key(self, name):
        """Presses and releases a key by its keysym name; 'Control_L+End' holds the first down."""
        codes = [self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(part.encode()))
                 for part in name.split('+')]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XFlush(self.dpy)

    def click(self, x, y, button=1):
        """A click of `button` at (x, y); buttons 4 and 5 are a wheel notch away from and towards
        the user."""
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x11.XFlush(self.dpy)

    def double_click(self, x, y):
        """Two clicks 80 ms apart; gives the time of the second, which completes the double-click."""
        self.click(x, y)
        time.sleep(0.08)
        second = time.monotonic()
        self.click(x, y)
        return second

    def hold(self, name, down):
        """Presses (`down`) or lets go of a key; held, the X server repeats it as for a user."""
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)

    def type(self, text):
        for ch in text:
            self.key(ch)
            time.sleep(0.02)


def family(pid):
    """The process and the processes it started, theirs included (Sorin's render children)."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        try:
            for task in os.listdir(f'/proc/{p}/task'):
                with open(f'/proc/{p}/task/{task}/children') as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return found


def cpu_seconds(pid):
    """CPU time of the process and of the processes it started (that still run)."""
    total = 0
    for p in family(pid):
        try:
            with open(f'/proc/{p}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')
        except OSError:
            pass
    return total


def until_idle(pid, quiet=0.5, limit=10.0):
    """Waits until the process and those it started have used no CPU for `quiet` seconds (at most
    `limit`); returns the ms waited."""
    start = time.monotonic()
    used = cpu_seconds(pid)
    still_since = start
    while time.monotonic() - start < limit:
        time.sleep(0.1)
        now_used = cpu_seconds(pid)
        if now_used - used > 0.01:
            still_since = time.monotonic()
        elif time.monotonic() - still_since >= quiet:
            break
        used = now_used
    return (time.monotonic() - start) * 1000


def memory_mb(pid):
    """(peak, current, proportional) memory in MB of the process and of the processes it started:
    the sums of their resident peaks and present sizes (pages two of them share, such as a shared
    library or a bitmap a render child hands over, count in each that maps them), and of their
    present proportional sizes (PSS: a page mapped by n of them counts 1/n in each)."""
    values = {'VmHWM': 0, 'VmRSS': 0}
    pss = 0
    for p in family(pid):
        try:
            with open(f'/proc/{p}/status') as f:
                for line in f:
                    key, _, rest = line.partition(':')
                    if key in values:
                        values[key] += int(rest.split()[0]) / 1024
            with open(f'/proc/{p}/smaps_rollup') as f:
                for line in f:
                    key, _, rest = line.partition(':')
                    if key == 'Pss':
                        pss += int(rest.split()[0]) / 1024
        except OSError:
            pass
    return values['VmHWM'], values['VmRSS'], pss


class Phase:
    """What the screen did after one event."""

    def __init__(self, start, before, pid=None):
        self.start = start
        self.pid = pid
        self.frames = [(0.0, zlib.crc32(before), before)]
        self.cpu_at_draw = None

    def watch(self, screen, quiet, limit, wait_change=False):
        last_change = time.monotonic()
        while True:
            time.sleep(POLL)
            now = time.monotonic()
            pixels = screen.grab()
            crc = zlib.crc32(pixels)
            if crc != self.frames[-1][1]:
                self.frames.append((now - self.start, crc, pixels))
                last_change = now
                if self.pid:
                    self.cpu_at_draw = cpu_seconds(self.pid)
            elif (now - last_change >= quiet and not (wait_change and len(self.frames) == 1)) \
                    or now - self.start >= limit:
                return self

    @property
    def drawn_ms(self):
        return self.frames[-1][0] * 1000

    @property
    def first_ms(self):
        """The first change after the event."""
        return self.frames[1][0] * 1000 if len(self.frames) > 1 else 0.0

    @property
    def between(self):
        first, final = self.frames[0][1], self.frames[-1][1]
        return len({crc for _, crc, _ in self.frames[1:-1] if crc not in (first, final)})

    @property
    def final(self):
        return self.frames[-1][2]


class Session:
    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.tmp = tempfile.mkdtemp(prefix='sorin-real-window-')
        self.display = ':%d' % args.display
        self.procs = []
        # The previous session's server may still be going away: wait for its display to be free.
        lock = '/tmp/.X%d-lock' % args.display
        deadline = time.monotonic() + 10
        while os.path.exists(lock) and time.monotonic() < deadline:
            time.sleep(0.05)
        size = f'{args.width}x{args.height}x24'
        self.spawn(['Xvfb', self.display, '-screen', '0', size, '-fbdir', self.tmp, '-nolisten', 'tcp'])
        deadline = time.monotonic() + 10
        fb = os.path.join(self.tmp, 'Xvfb_screen0')
        while not os.path.exists(fb) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.3)
        # A HOME of the session's own: the readers' settings are the benchmark's, never the user's,
        # and nothing one run leaves behind (recent files, per-file settings) reaches the next.
        home = os.path.join(self.tmp, 'home')
        self.env = dict(os.environ, DISPLAY=self.display, HOME=home,
                        XDG_CONFIG_HOME=os.path.join(home, '.config'),
                        XDG_DATA_HOME=os.path.join(home, '.local', 'share'),
                        XDG_CACHE_HOME=os.path.join(home, '.cache'),
                        XDG_STATE_HOME=os.path.join(home, '.local', 'state'))
        self.env.pop('WAYLAND_DISPLAY', None)
        for key in ('XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME'):
            os.makedirs(self.env[key], exist_ok=True)
        settings = READERS.get(name, {}).get('settings')
        if settings:
            settings(self.env)
        if shutil.which('matchbox-window-manager'):
            self.spawn(['matchbox-window-manager', '-use_titlebar', 'no'], env=self.env)
            time.sleep(0.5)
        self.screen = Screen(fb)
        self.input = Input(self.display)
        self.app = None
        self.trace = None

    def spawn(self, argv, env=None, stderr=None):
        p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                             stderr=stderr or subprocess.DEVNULL, start_new_session=True)
        self.procs.append(p)
        return p

    def mark(self, what, at):
        """With --trace, notes an input beside the reader's own timing lines."""
        if self.trace:
            self.trace.write('%.1f bench: %s\n' % (at * 1000, what))
            self.trace.flush()

    def start(self, argv, env, stderr=None):
        before = self.screen.grab()
        start = time.monotonic()
        self.mark('start', start)
        self.app = self.spawn(argv, env=env, stderr=stderr)
        return self.marked(Phase(start, before).watch(self.screen, self.args.quiet, self.args.limit, True))

    def event(self, action, quiet=None, limit=None, what='event'):
        before = self.screen.grab()
        start = time.monotonic()
        self.mark(what, start)
        action()
        return self.marked(Phase(start, before, self.app.pid).watch(self.screen, quiet or self.args.quiet,
                                                                    limit or self.args.limit))

    def marked(self, phase):
        for ms, _, _ in phase.frames[1:]:
            self.mark('screen changed', phase.start + ms)
        return phase

    def shot(self, pixels, phase):
        path = os.path.join(self.args.shots, f'{self.name}-{phase}.png')
        self.screen.save(pixels, path)

    def close(self):
        for p in reversed(self.procs):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in self.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
        shutil.rmtree(self.tmp, ignore_errors=True)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(text)


def evince_settings(env):
    """One page at a time, fitted into the window (evince's default is a continuous column fitted
    to the width, where Page Down scrolls by a screen). GSettings' key-file backend reads the
    session's own file, so no settings daemon or D-Bus is involved."""
    env['GSETTINGS_BACKEND'] = 'keyfile'
    write(os.path.join(env['XDG_CONFIG_HOME'], 'glib-2.0', 'settings', 'keyfile'),
          "[org/gnome/evince/default]\ncontinuous=false\nsizing-mode='fit-page'\n")


def qpdfview_settings(env):
    """One page at a time (layoutMode 0, single page; continuousMode off), fitted into the window
    (scaleMode 2, fit to page size), in qpdfview's own settings file."""
    write(os.path.join(env['XDG_CONFIG_HOME'], 'qpdfview', 'qpdfview.conf'),
          '[documentView]\ncontinuousMode=false\nlayoutMode=0\nscaleMode=2\n')


# How each reader is started, turned and sent to its last page. Sorin starts at its home screen and
# opens the book through the fake dialog program; the others take the book as an argument. Every
# reader shows one page at a time, fitted into the window, so that a turn is a turn everywhere.
READERS = {
    'sorin': {'next': 'Next', 'last': 'End', 'previous': 'Prior'},
    # Sorin's spread layout, in the host that runs the macOS layout here (drawn by OpenGL, in
    # software where there is no GPU): two pages a turn.
    'sorin-spread': {'next': 'Next', 'last': 'End', 'previous': 'Prior'},
    # Another build of Sorin (--baseline), measured the same way in the same run.
    'baseline': {'next': 'Next', 'last': 'End', 'previous': 'Prior'},
    # mupdf opens at 72 dpi; 64 dpi fits the scanned book's 1104 pt page into the 1000 px screen.
    'mupdf': {'argv': ['mupdf', '-r', '64'], 'next': 'Next', 'last': 'G'},
    # In evince's single-page mode End goes to the end of the page; Ctrl+End to the last page.
    'evince': {'argv': ['evince'], 'next': 'Next', 'last': 'Control_L+End', 'settings': evince_settings},
    'qpdfview': {'argv': ['qpdfview'], 'next': 'Next', 'last': 'End', 'settings': qpdfview_settings},
}
SORINS = ('sorin', 'baseline', 'sorin-spread')


def cpu_after(session, seconds):
    pid = session.app.pid
    a = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - a) * 1000


def start_one_page(args, name):
    """Start -> a one-page file drawn, in a session of its own."""
    s = Session(args, name)
    try:
        phase = s.start(READERS[name]['argv'] + [args.one_page], s.env)
        s.shot(phase.final, 'one-page')
        return phase.drawn_ms
    finally:
        s.close()


def far_jump(args, name):
    """Sorin on the long book (10,000 pages in one flat page tree): click -> first page, then End
    -> last page drawn, in a session of its own."""
    s = Session(args, name)
    try:
        env = dict(s.env, PATH=args.long_dialog_dir + ':' + s.env['PATH'])
        argv = {'sorin': [args.sorin], 'baseline': [args.baseline],
                'sorin-spread': [args.spread_host, '--running-platform', 'macos']}[name]
        s.start(argv, env)
        opened = s.event(lambda: s.input.click(args.width // 2, args.height // 2), what='click long')
        # Idle a moment, as a reader does before jumping: the page tree is read ahead then.
        time.sleep(2)
        last = s.event(lambda: s.input.key(READERS[name]['last']), what='last long')
        s.shot(last.final, 'long-last')
        return {'long_click_page_ms': opened.drawn_ms, 'long_last_page_ms': last.drawn_ms,
                'long_mem': memory_mb(s.app.pid)}
    finally:
        s.close()


def run_reader(args, name):
    reader = READERS[name]
    out = {'reader': name}
    if name not in SORINS and args.one_page:
        out['start_one_page_ms'] = start_one_page(args, name)
    s = Session(args, name)
    try:
        if name in SORINS:
            env = dict(s.env, PATH=args.dialog_dir + ':' + s.env['PATH'])
            if args.trace:
                # Sorin's timing lines and the benchmark's inputs, one file, on one clock.
                # Rules already set (say, Qt's render loop timing) are kept beside them.
                rules = [r for r in (os.environ.get('QT_LOGGING_RULES'),) if r]
                env['QT_LOGGING_RULES'] = ';'.join(['sorin.timing.debug=true'] + rules)
                s.trace = open(os.path.join(args.shots, f'{name}-trace.log'), 'a')
            argv = {'sorin': [args.sorin], 'baseline': [args.baseline],
                    'sorin-spread': [args.spread_host, '--running-platform', 'macos']}[name]
            home = s.start(argv, env, stderr=s.trace)
            out['start_home_ms'] = home.drawn_ms
            out['mem_home'] = memory_mb(s.app.pid)
            s.shot(home.final, 'home')
            opened = s.event(lambda: s.input.click(args.width // 2, args.height // 2), what='click')
            out['click_page_ms'] = opened.drawn_ms
            out['open_between'] = opened.between
            out['start_page_ms'] = out['start_home_ms'] + out['click_page_ms']
            # Sorin opens no file at start: its window drawn is its home screen.
            out['start_one_page_ms'] = out['start_home_ms']
        else:
            opened = s.start(reader['argv'] + [args.book], s.env)
            out['start_page_ms'] = opened.drawn_ms
        out['mem_open'] = memory_mb(s.app.pid)
        s.shot(opened.final, 'open')
        out['cpu_rest_10s_ms'] = cpu_after(s, 10)

        turns, first, between, cpu = [], [], [], []
        fifth = None
        for i in range(args.turns):
            t = s.event(lambda: s.input.key(reader['next']), quiet=args.turn_quiet, what='key')
            turns.append(t.drawn_ms)
            first.append(t.first_ms)
            between.append(t.between)
            if i == 0:
                s.shot(t.final, 'turn1')
                for k, (ms, _, px) in enumerate(t.frames[1:-1][:4]):
                    s.shot(px, f'turn1-between{k}-{int(ms * 1000)}ms')
            # CPU used from the draw to the end of the turn's second.
            time.sleep(max(0.0, 1.0 - (time.monotonic() - t.start)))
            if t.cpu_at_draw is not None:
                cpu.append((cpu_seconds(s.app.pid) - t.cpu_at_draw) * 1000)
            if i == 3:
                fifth = t.final
        out['turn_ms'] = turns
        out['turn_first_ms'] = first
        out['turn_between'] = between
        out['turn_cpu_ms'] = cpu or [0]
        out['mem_10'] = memory_mb(s.app.pid)

        # 90 more pages at five a second, each measured until the next key, then page 100 against
        # page 5's place.
        fast, fast_between = [], []
        peak = 0.0
        for _ in range(90):
            t = s.event(lambda: s.input.key(reader['next']), quiet=FAST_TURN, limit=FAST_TURN,
                        what='fast key')
            # A turn that changed nothing on screen within its 200 ms has no drawn time.
            fast.append(t.drawn_ms if len(t.frames) > 1 else None)
            fast_between.append(t.between)
            # The highest proportional memory over the run, read in the turn's spare time.
            peak = max(peak, memory_mb(s.app.pid)[2])
            time.sleep(max(0.0, FAST_TURN - (time.monotonic() - t.start)))
        out['turn5_ms'] = fast
        out['turn5_between'] = fast_between
        settle = s.event(lambda: None)
        out['mem_100'] = memory_mb(s.app.pid)
        out['pss_peak_100'] = max(peak, out['mem_100'][2])
        # Once the screen is still, the readers may still render ahead: the settled figure is
        # read once the processes have used no CPU for half a second (or after 10 s).
        out['idle_wait_ms'] = until_idle(s.app.pid)
        out['mem_100_idle'] = memory_mb(s.app.pid)
        # And once settled, as a person reading the page leaves it: SETTLE seconds later.
        time.sleep(SETTLE)
        out['mem_100_settled'] = memory_mb(s.app.pid)
        s.shot(settle.final, 'page100')
        out['page100_same_place'] = same_place(fifth, settle.final, s.screen)
        if name in SORINS:
            # Paging back over the last pages read, each measured until the screen is still.
            back = [s.event(lambda: s.input.key(reader['previous']), quiet=args.turn_quiet,
                            what='back key') for _ in range(4)]
            out['back_ms'] = [t.drawn_ms for t in back]
            out['back_between'] = [t.between for t in back]

        last = s.event(lambda: s.input.key(reader['last']), what='last')
        out['last_page_ms'] = last.drawn_ms
        out['last_between'] = last.between
        s.shot(last.final, 'last')

        if name in SORINS:
            # The go-to-page dialog: the page indicator (the middle of the bottom bar) clicked, a
            # page halfway back typed, then Return -> that page drawn with the dialog gone.
            s.event(lambda: s.input.click(args.width // 2, args.height - 24), what='indicator')
            s.input.type(str(GO_TO_PAGE))
            time.sleep(0.3)
            goto = s.event(lambda: s.input.key('Return'), what='go to')
            out['goto_page_ms'] = goto.drawn_ms
            out['goto_between'] = goto.between
            s.shot(goto.final, 'goto')
            hands(s, args, out)
    finally:
        s.close()
    if name in SORINS and args.long_dialog_dir:
        out.update(far_jump(args, name))
    return out


def hands(s, args, out):
    """Zoom and a held key, in Sorin's own gestures. Each zoom phase runs from its last input to
    the last change on screen, which is the part of the page in view drawn sharp; memory is read
    at 1x before and at 4x after."""
    # A dialog left open (a book shorter than the page the go-to-page phase asks for) is closed.
    for _ in range(2):
        s.input.key('Escape')
        time.sleep(0.2)
    # Over a page: the middle of the window, or in the spread the middle of the right-hand page
    # (the window's middle is the gap between the pages, where the wheel turns them).
    x = args.width // 2 + (args.width // 5 if s.name == 'sorin-spread' else 0)
    y = args.height // 2
    pid = s.app.pid
    out['mem_zoom1'] = memory_mb(pid)
    # The wheel towards 4x: a notch scales by e^(50/200), so the sixth reaches 4x; it is timed.
    for _ in range(5):
        s.input.click(x, y, 4)
        time.sleep(0.03)
    zoom = s.event(lambda: s.input.click(x, y, 4), what='wheel zoom')
    out['zoom4_sharp_ms'] = zoom.drawn_ms
    out['mem_zoom4'] = memory_mb(pid)
    s.shot(zoom.final, 'zoom4')
    # A double-click zooms out from any zoom, and in again to 2x about the pointer.
    s.event(lambda: s.input.double_click(x, y), what='zoom out')
    if s.name != 'sorin-spread':
        # Timed from the second click, the double-click's last input (as the wheel is from its last
        # notch); also from the first, as it was timed before.
        second = []
        dbl = s.event(lambda: second.append(s.input.double_click(x, y)), what='double-click')
        out['dblclick_sharp_ms'] = dbl.drawn_ms - (second[0] - dbl.start) * 1000
        out['dblclick_first_click_sharp_ms'] = dbl.drawn_ms
        s.shot(dbl.final, 'dblclick')
        s.event(lambda: s.input.double_click(x, y), what='zoom out')
    # Page Down held for 3 s: from the key let go to the last change on screen.
    s.input.hold('Next', True)
    time.sleep(3)
    held = s.event(lambda: s.input.hold('Next', False), what='key let go')
    out['held_release_ms'] = held.drawn_ms
    out['held_release_changes'] = len(held.frames) - 1
    s.shot(held.final, 'held')


def same_place(a, b, screen):
    """Whether the page drawn in `a` and in `b` covers the same rectangle: the bounding box of the
    pixels that differ from the background colour (the top-left pixel of the page area)."""
    if a is None or b is None:
        return None
    return bbox(a, screen) == bbox(b, screen)


def bbox(pixels, screen):
    w, h, stride = screen.width, screen.height, screen.stride
    # Background: the most common colour of the middle row.
    row = pixels[(h // 2) * stride:(h // 2) * stride + w * 4]
    counts = {}
    for x in range(0, w * 4, 4 * 8):
        px = row[x:x + 3]
        counts[px] = counts.get(px, 0) + 1
    bg = max(counts, key=counts.get)
    left = right = top = bottom = None
    for y in range(0, h, 4):
        line = pixels[y * stride:y * stride + w * 4]
        for x in range(0, w, 4):
            if line[x * 4:x * 4 + 3] != bg:
                break
        else:
            continue
        top = y if top is None else top
        bottom = y
    mid = pixels[((top or 0) + (bottom or 0)) // 2 * stride:][:w * 4]
    xs = [x for x in range(w) if mid[x * 4:x * 4 + 3] != bg]
    if xs:
        left, right = xs[0], xs[-1]
    return left, right


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--sorin', required=True)
    p.add_argument('--baseline', help='another build of Sorin, measured as the reader "baseline"')
    p.add_argument('--spread-host', help="the host of Sorin's macOS layout, for the reader sorin-spread")
    p.add_argument('--one-page', help='a one-page PDF: each peer is also timed from start to it drawn')
    p.add_argument('--book', required=True)
    p.add_argument('--dialog-dir', required=True)
    p.add_argument('--long-dialog-dir',
                   help="a dialog program's folder answering the long book: Sorin's far jump is timed on it")
    p.add_argument('--shots', required=True)
    p.add_argument('--readers', default='sorin')
    p.add_argument('--display', type=int, default=91)
    p.add_argument('--width', type=int, default=1400)
    p.add_argument('--height', type=int, default=1000)
    p.add_argument('--turns', type=int, default=10)
    p.add_argument('--quiet', type=float, default=1.0)
    p.add_argument('--turn-quiet', type=float, default=0.5)
    p.add_argument('--limit', type=float, default=20.0)
    p.add_argument('--trace', action='store_true',
                   help="keep Sorin's timing trace and the inputs' times in <shots>/<reader>-trace.log")
    args = p.parse_args()
    os.makedirs(args.shots, exist_ok=True)
    for name in args.readers.split(','):
        if name == 'baseline' and not args.baseline:
            continue
        if name not in SORINS and not shutil.which(READERS[name]['argv'][0]):
            print(json.dumps({'reader': name, 'missing': True}))
            continue
        print(json.dumps(run_reader(args, name)), flush=True)


if __name__ == '__main__':
    main()
