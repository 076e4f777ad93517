#!/usr/bin/python3
"""The desktop checks, run by run.sh inside its private X server and D-Bus session.

  checks.py VELMO WORKDIR
"""
import contextlib
import glob
import json
import os
import re
import shutil
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time

import overlay_spy
import real_desktop

VELMO, WORK = sys.argv[1], sys.argv[2]
WEB = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../../web'))
MENU_LABELS = ['밥 주기', '낚싯대 들기 / 내려놓기', '고양이 꾸미기…', None,
               '제자리(화면 다시 맞추기)', '종료']
results = {'passed': 0, 'failed': 0, 'skipped': []}


def sh(*cmd, timeout=10, check=True):
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    if check and r.returncode != 0:
        raise AssertionError('%s failed: %s' % (' '.join(cmd), r.stderr.strip()))
    return r.stdout


def check(name, fn):
    try:
        fn()
        results['passed'] += 1
        print('ok - ' + name, flush=True)
    except Skip as s:
        results['skipped'].append(name)
        print('skip - %s: %s' % (name, s), flush=True)
    except Exception as e:  # a failed check must not stop the others
        results['failed'] += 1
        print('FAIL - %s: %s' % (name, e), flush=True)


class Skip(Exception):
    pass


def open_under(folder):
    """Whether some process has a file under folder open."""
    prefix = os.path.realpath(folder) + '/'
    for fd in glob.glob('/proc/[0-9]*/fd/*'):
        try:
            if os.readlink(fd).startswith(prefix):
                return True
        except OSError:
            pass  # gone meanwhile, or not ours
    return False


def wait_for(what, fn, timeout=15, step=0.2):
    end = time.time() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.time() > end:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(step)


# ---- screen helpers -------------------------------------------------------------------------

def shot(name):
    path = os.path.join(WORK, name + '.png')
    sh('/usr/bin/import', '-window', 'root', path)
    return path


def changed_box(a, b, crop=None, threshold='6%'):
    """Bounding box (x, y, w, h) of the pixels that differ between two screenshots, or None."""
    cmd = ['/usr/bin/convert', a, b]
    if crop:
        x, y, w, h = crop
        cmd += ['-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage']
    cmd += ['-compose', 'difference', '-composite', '-colorspace', 'gray', '-threshold', threshold,
            '-format', '%[fx:maxima] %@', 'info:']
    out = sh(*cmd).split()
    if float(out[0]) == 0:
        return None
    m = re.match(r'(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', out[1])
    w, h, x, y = map(int, m.groups())
    if crop:
        x, y = x + crop[0], y + crop[1]
    return (x, y, w, h)


def work_area():
    values = re.findall(r'\d+', sh('xprop', '-root', '_NET_WORKAREA').split('=', 1)[1])
    return tuple(map(int, values[:4]))


def screen_size():
    m = re.search(r'dimensions:\s+(\d+)x(\d+)', sh('xdpyinfo', check=False) or '')
    if m:
        return int(m.group(1)), int(m.group(2))
    return 1920, 1080


def geometry(wid):
    info = sh('xwininfo', '-id', wid)
    get = lambda key: int(re.search(key + r':\s+(-?\d+)', info).group(1))  # noqa: E731
    return (get('Absolute upper-left X'), get('Absolute upper-left Y'), get('Width'), get('Height'))


def click(x, y):
    sh('xdotool', 'mousemove', str(x), str(y), 'click', '1')


def target_log(kind):
    """What the window below logged of one kind ("click", "key")."""
    try:
        with open(os.path.join(WORK, 'clicks.log')) as f:
            return [l for l in f.read().splitlines() if l.startswith(kind + ' ')]
    except FileNotFoundError:
        return []


def clicks():
    return target_log('click')


def keys():
    return target_log('key')


def done_button(path):
    """Where the look editor's "다 했어요" is, found by its own colour; None when the editor is
    closed. Not by the panel's colour: a white cat's fur matches that, and stretches the box. Of
    the patches of the button's colour, the one of a button's shape: no cat has a patch that
    wide and that low, and the panel's margin keeps the cat from touching the button."""
    out = sh('/usr/bin/convert', path, '-alpha', 'off', '-crop', '1920x900+0+100', '+repage',
             '-fuzz', '2%', '-fill', 'black', '+opaque', '#ffd8a8',
             '-fill', 'white', '-opaque', '#ffd8a8',
             '-define', 'connected-components:verbose=true',
             '-define', 'connected-components:area-threshold=1000',
             '-connected-components', '8', 'null:')
    for m in re.finditer(r'^\s*\d+: (\d+)x(\d+)\+(\d+)\+(\d+) \S+ \d+ (\S+)$', out, re.M):
        w, h, x, y = map(int, m.groups()[:4])
        white = re.match(r'(srgba?\(255,255,255\b|gray\(255\b|white)', m.group(5))
        if white and 150 < w < 600 and 20 < h < 60:
            return (x, y + 100, w, h)
    return None


def click_reaches_target(x, y, wait=1.5):
    before = len(clicks())
    click(x, y)
    end = time.time() + wait
    while time.time() < end:
        if len(clicks()) > before:
            return True
        time.sleep(0.1)
    return False


# ---- the program under test -----------------------------------------------------------------

class Velmo:
    def __init__(self, env=None, wrap=()):
        self.env = dict(os.environ, VELMO_CONSOLE='1')
        self.env.update(env or {})
        self.env = {k: v for k, v in self.env.items() if v is not None}  # None: unset
        self.lines = []
        self.proc = subprocess.Popen([*wrap, VELMO], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, env=self.env)
        threading.Thread(target=self._read, daemon=True).start()
        self.window = None
        self.bus = None

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip('\n'))

    def console_errors(self):
        return [l for l in self.lines if 'CONSOLE ERROR' in l or 'CONSOLE JS ERROR' in l]

    def wait_window(self):
        def find():
            out = sh('xdotool', 'search', '--onlyvisible', '--name', '^Velmo$', check=False)
            return out.split()[-1] if out.split() else None
        self.window = wait_for('the overlay window', find, timeout=20)
        return self.window

    def wait_tray(self, registered_before):
        def find():
            with open(os.path.join(WORK, 'watcher.out')) as f:
                items = [l.split() for l in f if l.startswith('item ')]
            return items[registered_before] if len(items) > registered_before else None
        item = wait_for('the tray item', find, timeout=20)
        self.bus, self.path = item[1], item[2]
        return item

    def menu(self, method, *args):
        return sh('gdbus', 'call', '--session', '-d', self.bus, '-o', self.path + '/Menu',
                  '-m', 'com.canonical.dbusmenu.' + method, '--', *args)

    def layout(self):
        """[(id, label or None for a separator)] of the tray menu."""
        out = self.menu('GetLayout', '0', '-1', '[]')
        items = []
        for m in re.finditer(r"<\((\d+), \{([^}]*)\}", out):
            props = m.group(2)
            label = re.search(r"'label': <'([^']*)'>", props)
            sep = "'separator'" in props
            items.append((int(m.group(1)), None if sep else (label.group(1) if label else '')))
        return items

    def choose(self, label):
        ids = {l: i for i, l in self.layout()}
        self.menu('Event', str(ids[label]), 'clicked', '<"">', '0')

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def kill_page(v):
    """Kills the page's web process (of this run of the pet only, by its pid) and waits until the
    host has shown the page it loads again: the overlay is off the screen from the start of that
    load (a second after the death) until the load ends, when the page's scripts have run and
    subscribed to the host's events."""
    reloads = lambda: sum('loading the page again' in l for l in v.lines)  # noqa: E731
    before = reloads()
    pages = sh('pgrep', '-P', str(v.proc.pid), '-f', 'WebKitWebProcess', check=False).split()
    assert pages, 'no web process found'
    for pid in pages:
        os.kill(int(pid), 9)
    wait_for('the page to load again', lambda: reloads() > before)
    viewable = lambda: 'IsViewable' in sh('xwininfo', '-id', v.window, check=False)  # noqa: E731
    try:
        wait_for('the overlay to go while the page loads', lambda: not viewable(), timeout=20,
                 step=0.1)
    except AssertionError:
        pass  # a load too quick to see
    wait_for('the overlay to come back', viewable, timeout=30, step=0.2)


def tray_items_so_far():
    with open(os.path.join(WORK, 'watcher.out')) as f:
        return sum(1 for l in f if l.startswith('item '))


# ---- the checks ---------------------------------------------------------------------------

def no_display():
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    r = subprocess.run([VELMO], capture_output=True, text=True, env=env, timeout=30)
    assert r.returncode == 101, 'exit status %d, want 101' % r.returncode
    assert 'display' in r.stderr.lower(), 'no message about the display: %r' % r.stderr


def wayland_session():
    """Started with a Wayland session's environment, the pet still comes up through X11 (there,
    XWayland): GTK would otherwise take the Wayland display, where an overlay cannot work."""
    seen = tray_items_so_far()
    v = Velmo({'GDK_BACKEND': 'wayland', 'WAYLAND_DISPLAY': 'wayland-velmo-e2e',
               'XDG_SESSION_TYPE': 'wayland'})
    try:
        v.wait_window()
        v.wait_tray(seen)
        assert v.proc.poll() is None, 'exited with %s: %s' % (v.proc.returncode, v.lines[-3:])
        v.choose('종료')
        assert v.proc.wait(15) == 0, 'exit status %d' % v.proc.returncode
    finally:
        v.stop()


def hangul_font():
    """Every label is Korean: with fontconfig limited to one Latin font the pet still comes up and
    says once on stderr which package to install; with a Korean font beside it, nothing."""
    korean = sh('fc-list', ':lang=ko', 'file').split(':')[0]
    assert korean, 'no Korean font on this machine (scripts/bootstrap.sh installs one)'
    for dirs, said in ((['/usr/share/fonts/truetype/dejavu'], 1),
                       (['/usr/share/fonts/truetype/dejavu', os.path.dirname(korean)], 0)):
        conf = os.path.join(WORK, 'fonts-%d.conf' % len(dirs))
        with open(conf, 'w') as f:
            f.write('<?xml version="1.0"?>\n<fontconfig>%s<cachedir>%s</cachedir></fontconfig>\n'
                    % (''.join('<dir>%s</dir>' % d for d in dirs), os.path.join(WORK, 'font-cache')))
        v = Velmo({'FONTCONFIG_FILE': conf})
        try:
            v.wait_window()
            time.sleep(1)
            assert v.proc.poll() is None, 'exited with %s: %s' % (v.proc.returncode, v.lines[-3:])
            lines = [l for l in v.lines if 'Korean' in l]
            assert len(lines) == said, 'fonts %s: %s' % (dirs, lines)
            assert not said or 'apt-get install fonts-nanum' in lines[0], lines[0]
        finally:
            v.stop()


class Run:
    """The first run of the pet and what the checks learn from it."""

    def __init__(self, desktop, area):
        self.desktop, self.area = desktop, area
        self.x, self.y, self.w, self.h = area
        self.bottom = self.y + self.h
        self.cat = None
        self.sessions = 0  # of the look editor in the first run

    def ground_band(self, height=260):
        return (self.x, self.bottom - height, self.w, height)

    def geometry(self, v):
        assert self.area != (0, 0) + screen_size(), 'the panel reserved nothing: %s' % (self.area,)
        got = geometry(v.window)
        assert got == self.area, 'window at %s, work area %s' % (got, self.area)

    def states(self, v, frame_extents=True):
        """frame_extents: the window manager says what frame the overlay has (KDE's does not when
        there is none)."""
        out = sh('xprop', '-id', v.window, '_NET_WM_STATE', '_NET_WM_DESKTOP', '_NET_FRAME_EXTENTS')
        for state in ('ABOVE', 'SKIP_TASKBAR', 'SKIP_PAGER'):
            assert '_NET_WM_STATE_' + state in out, 'no %s in %s' % (state, out)
        sticky = '_NET_WM_STATE_STICKY' in out or re.search(r'_NET_WM_DESKTOP\(CARDINAL\) = 4294967295', out)
        assert sticky, 'not on all desktops: ' + out
        m = re.search(r'_NET_FRAME_EXTENTS\(CARDINAL\) = ([\d, ]+)', out)
        if m or frame_extents:
            assert m and set(m.group(1).replace(' ', '').split(',')) == {'0'}, 'has a frame: ' + out
        active = re.search(r'0x[0-9a-f]+', sh('xprop', '-root', '_NET_ACTIVE_WINDOW'))
        assert not active or int(active.group(0), 16) != int(v.window), 'took the focus when shown'

    def click_through(self, v):
        assert click_reaches_target(400, 400), 'a click on the overlay did not reach the window below'

    def look(self, v):
        after = shot('look')
        box = changed_box(self.desktop, after)
        assert box, 'the overlay shows nothing over the desktop'
        x, y, w, h = box
        assert y + h <= self.bottom, 'drawn below the work area: %s' % (box,)
        assert y + h >= self.bottom - 20, 'the cat does not stand on the work area bottom: %s' % (box,)
        assert h < 400 and w < 800, 'a large area covers the desktop: %s' % (box,)
        self.cat = box

    def no_console_error(self, v):
        if not os.path.isdir(os.path.join(WEB, 'assets', 'parts')):
            raise Skip('web/assets/parts is not there yet, so the page logs their loading errors')
        errors = v.console_errors()
        assert not errors, 'console errors: %s' % errors[:3]

    def menu_layout(self, v):
        labels = [label for _, label in v.layout()]
        assert labels == MENU_LABELS, 'menu %s' % labels

    def feed(self, v):
        before = shot('before-feed')
        cat = changed_box(self.desktop, before, self.ground_band())
        assert cat, 'no cat on the ground before feeding'
        v.choose('밥 주기')
        time.sleep(0.5)
        after = shot('feed')
        band_y = self.bottom - 80
        left = (self.x, band_y, max(1, cat[0] - 10 - self.x), 80)
        right_x = cat[0] + cat[2] + 10
        right = (right_x, band_y, max(1, self.x + self.w - right_x), 80)
        assert changed_box(self.desktop, after, left) or changed_box(self.desktop, after, right), \
            'nothing appeared on the ground beside the cat'

    def wand(self, v):
        v.choose('낚싯대 들기 / 내려놓기')
        near = lambda px, py: (px - 150, py - 60, 300, 360)  # noqa: E731  the lure hangs below
        # The string swings after the pointer and settles; on a busy machine the page's frames,
        # and so the swing, run slower.
        try:
            sh('xdotool', 'mousemove', '700', '420')
            try:
                wait_for('the wand', lambda: changed_box(self.desktop, shot('wand-1'), near(700, 420)),
                         timeout=10, step=0.3)
            except AssertionError:
                raise AssertionError('no wand at the pointer')
            sh('xdotool', 'mousemove', '1300', '300')
            state = []

            def followed():
                second = shot('wand-2')
                state[:] = [bool(changed_box(self.desktop, second, near(1300, 300))),
                            not changed_box(self.desktop, second, (620, 380, 160, 260))]
                return all(state)
            try:
                wait_for('the wand to follow', followed, timeout=10, step=0.3)
            except AssertionError:
                raise AssertionError('the wand did not follow' if not state[0] else
                                     'the wand stayed behind')
        finally:
            v.choose('낚싯대 들기 / 내려놓기')
        wait_for('the wand to be put down',
                 lambda: not changed_box(self.desktop, shot('wand-off'), near(1300, 300)),
                 timeout=10, step=0.3)

    def settings(self, v):
        before = shot('before-settings')
        v.choose('고양이 꾸미기…')
        # Below the title bar of the window underneath, whose look changes with the focus.
        upper = (self.x, 240, self.w, self.bottom - 170 - 240)

        def editor():
            box = changed_box(before, shot('settings'), upper)
            return box if box and box[2] > 150 and box[3] > 150 else None
        panel = wait_for('the editor to open', editor, timeout=15, step=0.3)
        self.sessions += 1
        assert not click_reaches_target(400, 400), 'the window does not take clicks'
        px, py, pw, ph = panel
        bottom = py + ph
        # The size slider, a row above the done button: a click near its right end, then End.
        click(px + pw - 18, bottom - 58)
        sh('xdotool', 'key', 'End')
        time.sleep(0.8)
        shot('edited')
        click(px + pw // 2, bottom - 23)  # "다 했어요"
        top = (px, py, pw, min(ph, 160))  # the grown cat may reach into the lower part
        wait_for('the editor to close',
                 lambda: not changed_box(before, shot('closed'), top), timeout=10, step=0.3)
        # The page hides the editor, then asks the host to let clicks through.
        try:
            wait_for('clicks to pass', lambda: click_reaches_target(400, 400, wait=0.8),
                     timeout=10, step=0.5)
        except AssertionError:
            raise AssertionError('clicks do not pass through again')
        self.states(v)  # and the focus is back below
        return panel

    def focused(self, v):
        active = re.search(r'0x[0-9a-f]+', sh('xprop', '-root', '_NET_ACTIVE_WINDOW'))
        return bool(active) and int(active.group(0), 16) == int(v.window)

    def keys_follow_editor(self, v, sessions=2):
        """While the editor is open the keys go to it, not to the window below; once it closes
        they go back to that window, not to the invisible overlay."""
        for i in range(sessions):
            v.choose('고양이 꾸미기…')
            button = wait_for('the editor to open', lambda: done_button(shot('editor-%d' % i)),
                              timeout=15, step=0.3)
            self.sessions += 1
            wait_for('the overlay to have the focus', lambda: self.focused(v), timeout=5)
            typed = len(keys())
            sh('xdotool', 'key', 'x')
            time.sleep(0.5)
            assert len(keys()) == typed, 'session %d: a key for the open editor went below' % i
            click(button[0] + button[2] // 2, button[1] + button[3] // 2)
            wait_for('the editor to close', lambda: not done_button(shot('closed-%d' % i)),
                     timeout=10, step=0.3)

            def typed_below():  # before any click below, which would give that window the focus
                typed = len(keys())
                sh('xdotool', 'key', 'y')
                time.sleep(0.3)
                return len(keys()) > typed
            try:
                wait_for('a key below', typed_below, timeout=3, step=0)
            except AssertionError:
                raise AssertionError('session %d: after "다 했어요" keys do not reach the window '
                                     'below (the overlay has the focus: %s)' % (i, self.focused(v)))
            try:
                wait_for('clicks to pass', lambda: click_reaches_target(400, 400, wait=0.8),
                         timeout=10, step=0.5)
            except AssertionError:
                raise AssertionError('session %d: clicks do not pass through again' % i)

    def steady(self, spy):
        """The overlay's spy, from before its first map through the editor sessions."""
        spy.stop()
        with open(os.path.join(WORK, 'overlay-spy.log'), 'w') as f:
            f.write('\n'.join(spy.log) + '\n')
        assert spy.window, 'the spy found no overlay window'
        assert not spy.late, 'the spy came after the first map'
        assert self.sessions >= 3, 'only %d editor sessions ran' % self.sessions
        assert spy.maps >= 1 and not spy.unmaps and not spy.faults, spy.summary()

    def recovery(self, v):
        kill_page(v)
        # The new page may take a while to start on a busy machine, and misses what comes first.
        hand = (700, 300)
        self.hold_wand(v, True, hand)
        self.hold_wand(v, False, hand)
        self.wand(v)  # events reach the new page

    def editor_crash(self, v):
        """The web process dies while the look editor holds the clicks: the page comes back
        without the editor, and so the window lets clicks through again."""
        v.choose('고양이 꾸미기…')
        wait_for('the window to take clicks', lambda: not click_reaches_target(400, 400, wait=0.8),
                 timeout=8, step=0.3)
        # The overlay is off the screen while the new page loads (clicks pass then anyway): the
        # check is on the shown window.
        kill_page(v)
        wait_for('clicks to pass through again', lambda: click_reaches_target(400, 400, wait=0.8),
                 timeout=10, step=0.5)

    def hold_wand(self, v, on, hand):
        """Takes the wand out or puts it away: a page that is still starting (after a reload on a
        busy machine) misses the menu's event, so it is sent again."""
        near = (hand[0] - 150, hand[1] - 60, 300, 120)

        def shown():
            # The host sends the pointer only when it moved since its last look (every 30 ms), so
            # a page that missed the last position learns it only from a move that outlasts a
            # look: each try stands the pointer a pixel off where the last one left it.
            self.nudge = 1 - getattr(self, 'nudge', 0)
            sh('xdotool', 'mousemove', str(hand[0] + self.nudge), str(hand[1]))
            time.sleep(0.3)
            return bool(changed_box(self.desktop, shot('wand-state'), near)) == on
        for _ in range(5):
            v.choose('낚싯대 들기 / 내려놓기')
            try:
                return wait_for('the wand %s' % ('out' if on else 'away'), shown, timeout=12,
                                step=0.5)
            except AssertionError:
                continue
        raise AssertionError('the wand stays %s' % ('away' if on else 'out'))

    def narrowed(self, v):
        """The primary monitor narrows under a cat near its right edge (as when a smaller
        resolution is set or a monitor is unplugged): the overlay refits, and the cat is seen
        whole inside the new width at once, not minutes later."""
        band = lambda: changed_box(self.desktop, shot('narrow-before'), self.ground_band())  # noqa: E731

        def at_rest():
            # A walking cat goes on to its target, which may lie beyond the new edge and so take
            # it up to 30·S off that edge, cut; a cat at rest is put back whole in any pose.
            a = band()
            time.sleep(0.6)
            b = band()
            if a and b and abs(a[0] - b[0]) <= 6 and abs(a[0] + a[2] - b[0] - b[2]) <= 6:
                return b
            return None
        cat = wait_for('the cat at rest', at_rest, timeout=40, step=0.2)
        for _ in range(3):
            if cat[0] >= 900:
                break
            # Lure it to the right with the wand.
            hand = (self.x + self.w - 40, self.bottom - 40)
            sh('xdotool', 'mousemove', *map(str, hand))
            self.hold_wand(v, True, hand)
            try:
                wait_for('the cat to follow the lure',
                         lambda: (lambda b: b if b and b[0] > 1100 else None)(band()),
                         timeout=25, step=0.5)
            finally:
                # Away from the cat, where the rod shows as long as the wand is out.
                hand = (700, 300)
                sh('xdotool', 'mousemove', *map(str, hand))
                self.hold_wand(v, False, hand)
            cat = wait_for('the cat at rest', at_rest, timeout=40, step=0.2)
        width = cat[0] - 80 - self.x
        screen_h = screen_size()[1]
        sh('xrandr', '--setmonitor', 'e2e-narrow', '%d/300x%d/300+0+0' % (width, screen_h), 'screen')
        try:
            wait_for('the window to refit', lambda: geometry(v.window)[2] == width, timeout=10)
            x, y, w, h = geometry(v.window)
            seen = []

            def whole_inside():
                seen[:] = [changed_box(self.desktop, shot('narrowed'), (x, y + h - 260, w, 260))]
                return seen[0] and seen[0][0] + seen[0][2] < x + w - 2
            try:
                # Time for the page to hear of its new size and draw (a busy machine is slow),
                # too little for a resting cat left outside to get up and walk back in whole.
                wait_for('the cat inside', whole_inside, timeout=5, step=0.3)
            except AssertionError:
                assert seen[0], 'no cat inside the narrowed window (%dx%d)' % (w, h)
                raise AssertionError('the cat is cut by the new edge: %s' % (seen[0],))
        finally:
            sh('xrandr', '--delmonitor', 'e2e-narrow', check=False)
            wait_for('the window to refit again', lambda: geometry(v.window) == self.area, timeout=10)

    def quit(self, v):
        v.choose('종료')
        status = v.proc.wait(15)
        assert status == 0, 'exit status %d' % status

    def restart(self):
        if not self.cat:
            raise Skip('the first run measured no cat')
        seen = tray_items_so_far()
        v = Velmo()
        try:
            self.shows_edited_look(v, seen, 'restart')
            self.quit(v)
        finally:
            v.stop()

    def wait_cat(self, name, band=260):
        """Waits until the page draws (the window shows once the page has loaded; its first
        frames may take a while on a busy machine). A page that draws nothing is for the checks
        that follow to report."""
        try:
            wait_for('the cat', lambda: changed_box(self.desktop, shot(name), self.ground_band(band)),
                     timeout=30, step=0.5)
        except AssertionError:
            pass

    def shows_edited_look(self, v, seen, name, tray=True):
        v.wait_window()
        if tray:
            v.wait_tray(seen)
        self.wait_cat(name + '-first', 480)
        # The edit doubled the size, so the box's area grows fourfold in the same pose and
        # still by half from the largest pose at the old size to the smallest at the new.
        boxes = []
        for i in range(3):
            time.sleep(1)
            boxes.append(changed_box(self.desktop, shot('%s-%d' % (name, i)), self.ground_band(480)))
        area = lambda b: b[2] * b[3] if b else 0  # noqa: E731
        box = max(boxes, key=area)
        assert area(box) > 1.4 * area(self.cat), \
            'the edited size was not kept: %s then %s' % (self.cat, box)

    # What is done to a copy of the data folder and to which path in it ('' the whole tree),
    # and the cause that stderr then gives. The chmod cases run as an unprivileged user.
    DATABASE = 'velmo/localstorage/*.localstorage'
    UNWRITABLE = {
        'a read-only mount': ('mount', 'velmo', 'Read-only file system'),
        'chmod -R a-w of the data tree by its owner': ('chmod -R', '', 'Permission denied'),
        'chmod a-w of the local-storage folder by its owner':
            ('chmod', 'velmo/localstorage', 'Permission denied'),
        'chmod a-w of the stored look\'s database by its owner':
            ('chmod', DATABASE, 'Permission denied'),
        'a file in place of the local-storage folder':
            ('file', 'velmo/localstorage', 'Not a directory'),
        'a folder in place of the stored look\'s database': ('folder', DATABASE, 'Is a directory'),
    }

    def unwritable_data(self, case):
        """A copy of the data folder where the stored look cannot be written: the run works on a
        copy of its own, stderr says once what cannot be written, why, and where this run keeps
        its changes, and the stored files are left as they were. The look shows where it can
        still be read."""
        if not self.cat:
            raise Skip('the first run measured no cat')
        how, target, why = self.UNWRITABLE[case]
        root = os.geteuid() == 0
        if how == 'mount' and not (root and subprocess.run(['unshare', '-m', 'true'],
                                                           capture_output=True).returncode == 0):
            raise Skip('needs root with mount namespaces')
        # In /tmp, not in WORK: the unprivileged user must reach it.
        base = tempfile.mkdtemp(prefix='velmo-read-only.')
        data = os.path.join(base, 'data')
        # WebKit's storage process outlives the host a moment, and removes its write-ahead file as
        # it closes: copied meanwhile, that file vanishes under the copy.
        wait_for('the last run to close its data folder',
                 lambda: not open_under(os.environ['XDG_DATA_HOME']), timeout=15)
        shutil.copytree(os.environ['XDG_DATA_HOME'], data)
        # As after a clean exit: no write-ahead files, which a reader would have to create.
        for db in glob.glob(os.path.join(data, '*', 'localstorage', '*.localstorage')):
            db = sqlite3.connect(db)
            db.execute('SELECT count(*) FROM ItemTable').fetchall()
            db.close()
        found = glob.glob(os.path.join(data, target))
        assert len(found) == 1, 'no single %s in the data folder: %s' % (target, found)
        path = found[0]
        named = path if target else os.path.join(data, 'velmo')  # what stderr names
        env, as_user, wrap, tray = {'XDG_DATA_HOME': data}, (), (), True
        if how == 'mount':
            # root writes anywhere: a read-only bind mount in a namespace of its own
            wrap = ('unshare', '-m', 'sh', '-c', 'mount --bind "$0" "$0" && '
                    'mount -o remount,bind,ro "$0" "$0" && exec "$@"', data)
        elif how == 'file':
            shutil.rmtree(path)
            with open(path, 'w') as f:
                f.write('not a folder\n')
        elif how == 'folder':
            for file in glob.glob(path + '*'):  # the database and its journals
                os.remove(file)
            os.mkdir(path)
        else:
            if root:  # chmod binds root to nothing: the pet and the chmod run as nobody
                as_user = ('setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups')
                subprocess.run(['chown', '-R', 'nobody:nogroup', base], check=True)
                os.chmod(base, 0o755)
                # Folders of its own; no session bus (root's refuses nobody), so no tray.
                for name in ('run', 'cache', 'config'):
                    subprocess.run([*as_user, 'mkdir', '-m', '700', os.path.join(base, name)],
                                   check=True)
                env.update(XDG_RUNTIME_DIR=os.path.join(base, 'run'), HOME=base,
                           XDG_CACHE_HOME=os.path.join(base, 'cache'),
                           XDG_CONFIG_HOME=os.path.join(base, 'config'),
                           DBUS_SESSION_BUS_ADDRESS='unix:path=' + os.path.join(base, 'no-bus'))
                tray = False
            flags = ['-R'] if how == 'chmod -R' else []
            subprocess.run([*as_user, 'chmod', *flags, 'a-w', path], check=True)
            wrap = as_user
        stored = os.path.join(data, 'velmo')
        before = tree_state(stored)
        seen = tray_items_so_far()
        v = Velmo(env, wrap)
        try:
            if how in ('file', 'folder'):  # nothing stored to read: the default look
                v.wait_window()
                v.wait_tray(seen)
                wait_for('the cat', lambda: changed_box(self.desktop, shot('unwritable'),
                                                        self.ground_band()), timeout=30, step=0.5)
            else:
                self.shows_edited_look(v, seen, 'read-only', tray)
            said = [l for l in v.lines if 'cannot be saved' in l]
            assert len(said) == 1, 'stderr: %s' % v.lines[:5]
            assert ': %s cannot be written (%s)' % (named, why) in said[0], said[0]
            copy = re.search(r'keeps them in (\S+) only', said[0])
            assert copy and os.path.isdir(copy.group(1)), said[0]
            runtime = env.get('XDG_RUNTIME_DIR', os.environ['XDG_RUNTIME_DIR'])
            assert copy.group(1).startswith(runtime + '/'), said[0]
            if tray:
                self.quit(v)
            else:
                v.proc.terminate()
                assert v.proc.wait(15) == 0, 'exit status %d' % v.proc.returncode
            wait_for('the run to let its data go', lambda: not open_under(base), timeout=15)
            assert tree_state(stored) == before, 'the stored files changed'
        finally:
            v.stop()
            subprocess.run([*as_user, 'chmod', '-R', 'u+w', base])
            shutil.rmtree(base, ignore_errors=True)

    @contextlib.contextmanager
    def small_disk(self, name, fill_at_start):
        """Runs the pet with its data folder on a 1 MiB file system (which needs root), full from
        the start (holding a copy of the stored look) or filled once the page has loaded; gives
        the pet's run, its data folder and the disk's filler."""
        if os.geteuid() != 0:
            raise Skip('mounting a small file system needs root')
        data = os.path.join(WORK, name)
        os.makedirs(data)
        sh('mount', '-t', 'tmpfs', '-o', 'size=1M,mode=0700', 'tmpfs', data)
        filler = os.path.join(data, 'filler')

        def fill():
            with open(filler, 'wb', buffering=0) as f:
                try:
                    while True:
                        f.write(b'\0' * 4096)
                except OSError:
                    pass  # full
        try:
            if fill_at_start:
                wait_for('the last run to close its data folder',
                         lambda: not open_under(os.environ['XDG_DATA_HOME']), timeout=15)
                # Only the database, with its write-ahead log folded in as a clean exit leaves it.
                for db in glob.glob(os.path.join(os.environ['XDG_DATA_HOME'], '*', 'localstorage',
                                                 '*.localstorage')):
                    to = os.path.join(data, os.path.relpath(db, os.environ['XDG_DATA_HOME']))
                    os.makedirs(os.path.dirname(to), exist_ok=True)
                    src = sqlite3.connect(db)
                    dst = sqlite3.connect(to)
                    try:
                        src.backup(dst)
                    finally:
                        dst.close()
                        src.close()
                fill()
            seen = tray_items_so_far()
            v = Velmo({'XDG_DATA_HOME': data})
            yield v, seen, data, fill
        finally:
            wait_for('the data folder to be let go', lambda: not open_under(data), timeout=15)
            sh('umount', data, check=False)

    def full_data_at_start(self):
        """A data folder on a full disk at start: worked around like a read-only one, so the
        stored look shows, stderr says why once, and the stored look stays on the disk."""
        if not self.cat:
            raise Skip('the first run measured no cat')
        with self.small_disk('full-data-at-start', True) as (v, seen, data, _):
            try:
                self.shows_edited_look(v, seen, 'full-at-start')
                self.quit(v)
            finally:
                v.stop()
            said = [l for l in v.lines if 'cannot be saved' in l]
            assert len(said) == 1, 'stderr: %s' % v.lines[:5]
            assert '(No space left on device)' in said[0] and 'keeps them in' in said[0], said[0]
            dbs = glob.glob(os.path.join(data, 'velmo', 'localstorage', '*.localstorage'))
            assert dbs, 'the stored look is gone from the full disk'
            # immutable: a reader of a database in write-ahead mode would need room on the disk
            db = sqlite3.connect('file:%s?immutable=1' % dbs[0], uri=True)
            try:
                keys = db.execute('SELECT count(*) FROM ItemTable').fetchone()[0]
            finally:
                db.close()
            assert keys > 0, 'the stored look was emptied on the full disk'

    def fills_while_running(self):
        """The disk fills up while the pet runs: when the look editor closes, stderr says once
        that the changes cannot be saved, and why."""
        with self.small_disk('fills-while-running', False) as (v, seen, data, fill):
            try:
                v.wait_window()
                v.wait_tray(seen)
                self.wait_cat('filling')
                fill()
                panel = self.settings(v)
                wait_for('a word on stderr', lambda: any('cannot be saved' in l for l in v.lines),
                         timeout=10)
                # Opened and closed again: nothing more is said.
                v.choose('고양이 꾸미기…')
                wait_for('the window to take clicks',
                         lambda: not click_reaches_target(400, 400, wait=0.8), timeout=10, step=0.3)
                click(panel[0] + panel[2] // 2, panel[1] + panel[3] - 23)  # "다 했어요"
                wait_for('clicks to pass', lambda: click_reaches_target(400, 400, wait=0.8),
                         timeout=10, step=0.5)
                self.quit(v)
            finally:
                v.stop()
            said = [l for l in v.lines if 'cannot be saved' in l]
            assert len(said) == 1, 'stderr: %s' % said
            assert re.search(r'/fills-while-running/velmo\S* cannot be written '
                             r'\(No space left on device\)$', said[0]), said[0]


def tree_state(top):
    """Each path under top with its kind, mode and content."""
    state = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            mode = os.lstat(path).st_mode
            content = None
            if stat.S_ISREG(mode):
                with open(path, 'rb') as f:
                    content = f.read()
            state[os.path.relpath(path, top)] = (stat.S_IFMT(mode), stat.S_IMODE(mode), content)
    return state


def overlays():
    return sh('xdotool', 'search', '--onlyvisible', '--name', '^Velmo$', check=False).split()


# A second start in the same session: how the first and the second were started (None: as the
# suite runs), and so what tells the second that a pet runs there.
NO_BUS = {'DBUS_SESSION_BUS_ADDRESS': 'unix:path=' + os.path.join(WORK, 'no-bus')}
SECOND_START = {
    'both on the session bus': (None, None),
    'both on the bus with runtime folders of their own, by the bus name':
        (None, {'XDG_RUNTIME_DIR': os.path.join(WORK, 'run-of-the-second')}),
    'both with no session bus, by the lock in the runtime folder': (NO_BUS, NO_BUS),
    'the first on the bus, the second with none': (None, NO_BUS),
    'the first with no session bus, the second on it': (NO_BUS, None),
}


def second_start(case):
    """A second start says that Velmo already runs and ends with 0; the first runs on, alone."""
    first_env, second_env = SECOND_START[case]
    on_bus = first_env is None
    seen = tray_items_so_far()
    first = Velmo(first_env)
    try:
        first.wait_window()
        if on_bus:
            first.wait_tray(seen)
        runtime = (second_env or {}).get('XDG_RUNTIME_DIR')
        if runtime:
            os.makedirs(runtime, mode=0o700, exist_ok=True)
        r = subprocess.run([VELMO], capture_output=True, text=True, timeout=60,
                           env=dict(os.environ, **(second_env or {})))
        assert r.returncode == 0, 'the second start ended with %d: %s' % (r.returncode, r.stderr)
        assert 'Velmo is already running' in r.stderr, 'the second start said: %r' % r.stderr
        assert first.proc.poll() is None, 'the first pet ended: %s' % first.lines[-3:]
        wait_for('the first overlay alone on the screen',
                 lambda: overlays() == [first.window], timeout=5)
        assert tray_items_so_far() == seen + on_bus, 'a second tray icon registered'
        if not on_bus:
            # and the first says that it has no session bus, not that a status-bar host may come
            said = wait_for('the first to say why it has no menu',
                            lambda: [l for l in first.lines if 'no session bus' in l])
            assert 'until one starts' not in said[0], said[0]
        first.proc.terminate()
        assert first.proc.wait(15) == 0, 'the first pet ended with %d' % first.proc.returncode
    finally:
        first.stop()


def probe():
    """The shell's bridge with a probe page: what it serves, refuses and hands to the app."""
    program = os.path.join(os.path.dirname(VELMO), 'shell_probe')
    if not os.access(program, os.X_OK):
        raise Skip('shell_probe is not built')
    env = dict(os.environ, VELMO_CONSOLE='1', XDG_DATA_HOME=os.path.join(WORK, 'probe-data'))
    proc = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env=env)
    seen = {}
    try:
        for line in proc.stdout:
            m = re.search(r'PROBE (\w+) ?(.*)$', line)
            if m:
                seen[m.group(1)] = m.group(2)
                if m.group(1) == 'done':
                    break
    finally:
        proc.kill()
        proc.wait()
    want = {
        'query': '?desktop=1',
        'listen': 'ok undefined',
        'scale': 'ok 1',
        'move': 'error call "plugin:window|set_position" refused: not allowed',
        'exit': 'error call "plugin:app|exit" refused: not allowed',
        'unknown': 'error command no_such_command not found',
        'echo': 'ok {"value":7,"window":"cat"}',
        'event': '{"value":7}',
        'bare': 'error command echo missing required key value',
        'frame': 'about:blank',
        'sibling': 'about:blank',
    }
    wrong = {k: (seen.get(k), v) for k, v in want.items() if seen.get(k) != v}
    assert not wrong, 'got (seen, wanted): %s' % wrong
    # Our own page in a sandboxed frame is not loaded at all, so it cannot post to the bridge.
    assert 'framed' not in seen, 'a sandboxed frame reached the bridge: %s' % seen['framed']


def trail_run(desktop, **env_extra):
    """Moves a square over the transparent probe page, then wipes it. Returns whether the square
    showed, where it left a trail, where the wiped square stayed, and the probe's own messages."""
    program = os.path.join(os.path.dirname(VELMO), 'shell_probe')
    if not os.access(program, os.X_OK):
        raise Skip('shell_probe is not built')
    env = dict(os.environ, VELMO_CONSOLE='1', PROBE_TRAIL='1',
               XDG_DATA_HOME=os.path.join(WORK, 'probe-data'), **env_extra)
    proc = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env=env)
    try:
        wid = wait_for('the probe window', lambda: (sh('xdotool', 'search', '--onlyvisible', '--pid',
                                                       str(proc.pid), check=False).split() or [None])[-1])
        left, top = geometry(wid)[:2]
        on_screen = lambda r: (left + r[0], top + r[1], r[2], r[3])  # noqa: E731
        seen, said, shown, trail = {}, [], None, None
        for line in proc.stdout:
            if line.startswith('velmo:'):
                said.append(line.strip())
            m = re.search(r'PROBE (shown|cleared) (.*)$', line)
            if not m:
                continue
            seen[m.group(1)] = m.group(2)
            if m.group(1) == 'shown':
                where = json.loads(m.group(2))
                time.sleep(0.3)
                held = shot('trail-held')
                shown = bool(changed_box(desktop, held, on_screen(where['square'])))
                trail = changed_box(desktop, held, on_screen(where['path']))
            else:
                time.sleep(0.3)
                rest = changed_box(desktop, shot('trail-cleared'), on_screen(
                    (where['path'][0] - 10, where['path'][1] - 10,
                     where['path'][2] + where['square'][2] + 20, where['square'][3] + 20)))
                return shown, trail, rest, said
        raise AssertionError('the probe ended early: %s' % seen)
    finally:
        proc.kill()
        proc.wait()


def no_trail(desktop):
    """A square moved over the transparent overlay and then wiped leaves the desktop as it was."""
    shown, trail, rest, said = trail_run(desktop)
    assert shown, 'the square is not shown'
    assert not trail, 'the moving square left a trail at %s' % (trail,)
    assert not rest, 'the wiped square stayed at %s' % (rest,)
    assert not said, 'the probe said: %s' % said


def store_twin_off(desktop):
    """With the store fix switched off the page still shows, on WebKit's own store."""
    shown, _, _, said = trail_run(desktop, VELMO_STORE_TWIN='off')
    assert shown, 'the square is not shown'
    assert not said, 'the probe said: %s' % said


def setup_failure():
    program = os.path.join(os.path.dirname(VELMO), 'shell_probe')
    if not os.access(program, os.X_OK):
        raise Skip('shell_probe is not built')
    r = subprocess.run([program], capture_output=True, text=True, timeout=30,
                       env=dict(os.environ, PROBE_SETUP_FAIL='1'))
    assert 'setup hook failed: cat window' in r.stderr, r.stderr
    assert 'run ended: cat window' in r.stderr, 'run did not return the failure: ' + r.stderr


def main():
    area = work_area()
    click(400, 400)  # the window below gets the focus now, so later clicks change nothing
    time.sleep(0.8)
    desktop = shot('desktop')
    run = Run(desktop, area)

    check('a missing display ends the process with 101 and a message', no_display)
    check('the bridge admits, refuses and forwards calls; other origins and sub-frames stay out',
          probe)
    check('a failing setup hook is reported and ends the run', setup_failure)
    check('what moves over the transparent overlay leaves no trail', lambda: no_trail(desktop))
    check('with VELMO_STORE_TWIN=off the page shows on WebKit\'s own store',
          lambda: store_twin_off(desktop))
    check('in a Wayland session the pet comes up through X11', wayland_session)
    check('without a Korean font the pet runs and says once which package to install',
          hangul_font)

    seen = tray_items_so_far()
    v = Velmo()
    spy = overlay_spy.OverlaySpy(v.proc.pid)
    try:
        check('the overlay window and its tray icon come up',
              lambda: (v.wait_window(), v.wait_tray(seen)))
        if v.window and v.bus:
            run.wait_cat('first-cat')
            check('the window covers exactly the work area', lambda: run.geometry(v))
            check('the window is above, on all desktops, off taskbar and pager, frameless, unfocused',
                  lambda: run.states(v))
            check('clicks pass through the overlay', lambda: run.click_through(v))
            check('the page shows the cat on the work area bottom over the desktop',
                  lambda: run.look(v))
            check('the page logs no console error', lambda: run.no_console_error(v))
            check('the tray menu has its items in order', lambda: run.menu_layout(v))
            check('"밥 주기" puts a bowl down', lambda: run.feed(v))
            check('"낚싯대 들기 / 내려놓기" makes the wand follow the pointer', lambda: run.wand(v))
            check('"고양이 꾸미기…" takes clicks; "다 했어요" gives them back, the states unchanged',
                  lambda: run.settings(v))
            check('keys go to the open editor, and once it closes to the window below (twice)',
                  lambda: run.keys_follow_editor(v))
            check('from its first map through three editor sessions the overlay stays mapped, '
                  'above, on every desktop and off taskbar and pager', lambda: run.steady(spy))
            check('a page that dies with the editor open comes back letting clicks through',
                  lambda: run.editor_crash(v))
            check('the page comes back when its web process dies', lambda: run.recovery(v))
            check('a cat beyond the edge of a narrowed screen comes back into sight',
                  lambda: run.narrowed(v))
            check('"종료" ends the process with status 0', lambda: run.quit(v))
    finally:
        spy.stop()
        v.stop()
        with open(os.path.join(WORK, 'velmo-1.log'), 'w') as f:
            f.write('\n'.join(v.lines) + '\n')
    check('the edited look survives a restart', run.restart)
    for case in Run.UNWRITABLE:
        check('a stored look that cannot be written (%s): the run works on a copy, stderr names'
              ' it once, the stored files stay' % case, lambda case=case: run.unwritable_data(case))
    check('a data folder on a full disk at start: the look shows and stays, stderr says why once',
          run.full_data_at_start)
    check('a disk that fills while the pet runs: stderr says so once when the editor closes',
          run.fills_while_running)
    for case in SECOND_START:
        check('a second start (%s) says Velmo runs, ends with 0 and leaves the first'
              ' (a first with no bus says so)' % case,
              lambda case=case: second_start(case))
    real_desktop.run(sys.modules[__name__], run)

    if results['skipped']:
        print('skipped: ' + '; '.join(results['skipped']))
    print('%d passed, %d failed' % (results['passed'], results['failed']))
    sys.exit(1 if results['failed'] else 0)


if __name__ == '__main__':
    main()
