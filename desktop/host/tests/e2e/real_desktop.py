"""Desktops as users have them and break them: no compositing manager, one that draws shadows,
no status-bar host, the window manager's close requests, and the ways the pet is asked to stop.

checks.py calls run(checks_module, run) after its own checks; each check here leaves the desktop
as it found it (plain compositor and tray watcher running).
"""
import atexit
import ctypes
import glob
import json
import os
import re
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
COMPOSITOR = ['xcompmgr']
SHADOWING_COMPOSITOR = ['picom', '-c', '--config', '/dev/null', '--backend', 'xrender']


class Desk:
    """The desktop's own processes: the compositor and the tray watcher run.sh started, which a
    check may stop and start again."""

    def __init__(self, c):
        self.c = c
        self.procs = {}

    def stop(self, name):
        proc = self.procs.pop(name, None)
        if proc:
            proc.terminate()
            proc.wait(5)
            return
        # Started by run.sh: its pid file is read once, so a later stop cannot hit a reused pid.
        path = os.path.join(self.c.WORK, name + '.pid')
        try:
            with open(path) as f:
                pid = int(f.read())
            os.remove(path)
            os.kill(pid, signal.SIGTERM)
        except (FileNotFoundError, ProcessLookupError, ValueError):
            return
        for _ in range(50):  # not our child: wait until it is gone
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.1)

    def start(self, name, cmd, ready=None):
        log = open(os.path.join(self.c.WORK, name + '.out'), 'a')
        self.procs[name] = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT)
        if ready:
            self.c.wait_for(name + ' to start', ready, timeout=10)
        else:
            time.sleep(0.8)

    def start_compositor(self, cmd=COMPOSITOR):
        self.stop('compositor')
        self.start('compositor', cmd)

    def start_watcher(self):
        self.stop('watcher')
        before = self.c.tray_items_so_far()
        path = os.path.join(self.c.WORK, 'watcher.out')
        readies = lambda: sum(1 for l in open(path) if l.startswith('ready'))  # noqa: E731
        seen = readies()
        self.start('watcher', ['/usr/bin/python3', os.path.join(HERE, 'desk.py'), 'watcher'],
                   ready=lambda: readies() > seen)
        return before

    def restore(self):
        """Back to what run.sh set up, for the checks that follow."""
        if 'compositor' in self.procs or not composited():
            self.start_compositor()
        if 'watcher' in self.procs or not watcher_running():
            self.start_watcher()

    def stop_all(self):
        for name in list(self.procs):
            self.stop(name)


def composited():
    return owner('_NET_WM_CM_S0') != 0


def watcher_running():
    r = subprocess.run(['gdbus', 'call', '--session', '-d', 'org.freedesktop.DBus', '-o',
                        '/org/freedesktop/DBus', '-m', 'org.freedesktop.DBus.NameHasOwner',
                        'org.kde.StatusNotifierWatcher'], capture_output=True, text=True)
    return 'true' in r.stdout


# ---- X11 requests the command-line tools do not make ----------------------------------------

_x = None


def xlib():
    global _x
    if _x is None:
        _x = ctypes.cdll.LoadLibrary('libX11.so.6')
        _x.XOpenDisplay.restype = ctypes.c_void_p
        _x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        _x.XInternAtom.restype = ctypes.c_ulong
        _x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        _x.XDefaultRootWindow.restype = ctypes.c_ulong
        _x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        _x.XGetSelectionOwner.restype = ctypes.c_ulong
        _x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        _x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                  ctypes.c_void_p]
        _x.XFlush.argtypes = [ctypes.c_void_p]
        _x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return _x


class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('data', ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [('xclient', ClientMessage), ('pad', ctypes.c_long * 24)]


def owner(selection):
    x = xlib()
    d = x.XOpenDisplay(None)
    try:
        return x.XGetSelectionOwner(d, x.XInternAtom(d, selection.encode(), 0))
    finally:
        x.XCloseDisplay(d)


def send_client_message(window, message_type, data, to_root):
    x = xlib()
    d = x.XOpenDisplay(None)
    try:
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.send_event = 1
        ev.xclient.display = d
        ev.xclient.window = window
        ev.xclient.message_type = x.XInternAtom(d, message_type.encode(), 0)
        ev.xclient.format = 32
        for i, v in enumerate(data):
            ev.xclient.data[i] = x.XInternAtom(d, v.encode(), 0) if isinstance(v, str) else v
        if to_root:  # as a pager asks the window manager
            target = x.XDefaultRootWindow(d)
            mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        else:  # as the window manager asks the client
            target, mask = window, 0
        x.XSendEvent(d, target, 0, mask, ctypes.byref(ev))
        x.XFlush(d)
    finally:
        x.XCloseDisplay(d)


# ---- what every run of the pet must show -----------------------------------------------------

def visible_overlay():
    out = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Velmo$'],
                         capture_output=True, text=True).stdout.split()
    return out[-1] if out else None


def frame_of(wid):
    info = subprocess.run(['xwininfo', '-children', '-id', str(wid)], capture_output=True,
                          text=True).stdout
    m = re.search(r'Parent window id: (0x[0-9a-f]+)', info)
    return m.group(1) if m else None


def said(v, text):
    return [l for l in v.lines if text in l]


def tray_pictures(pid):
    return glob.glob(os.path.join(os.environ['XDG_RUNTIME_DIR'], '*', '*-%d.png' % pid))


def ends_cleanly(c, v, how):
    """Ends the pet with a signal (or a menu label) and checks that nothing stays behind."""
    pid = v.proc.pid
    helpers = subprocess.run(['pgrep', '-P', str(pid)], capture_output=True, text=True).stdout.split()
    assert helpers, 'no web processes to watch'
    assert tray_pictures(pid), 'no tray picture in the runtime folder while it runs'
    if isinstance(how, str):
        v.choose(how)
    else:
        v.proc.send_signal(how)
    status = v.proc.wait(15)
    assert status == 0, 'exit status %d' % status

    def gone():
        for p in helpers:
            try:
                os.kill(int(p), 0)
                return False
            except ProcessLookupError:
                pass
        return True
    # The pet ends them before it leaves, instead of leaving them to run on, orphaned.
    assert gone(), 'web processes outlive the pet: %s' % helpers
    left = tray_pictures(pid)
    assert not left, 'left behind: %s' % left


def settled_shot(c, name, timeout=15):
    """A picture of the screen once it has stopped changing, even faintly: a compositor just
    started or stopped, or a window just gone, is still being painted over for a moment."""
    last = c.shot(name + '-0')
    end = time.time() + timeout
    i = 0
    while True:
        time.sleep(0.3)
        i += 1
        now = c.shot('%s-%d' % (name, i % 2))
        if not c.changed_box(last, now, threshold='1%'):
            return now
        if time.time() > end:
            raise AssertionError('the screen keeps changing')
        last = now


def cat_shown(c, run, desktop, name):
    box = c.changed_box(desktop, c.shot(name))
    return box if box and box[3] < 400 and box[1] + box[3] >= run.bottom - 20 else None


# ---- the checks ----------------------------------------------------------------------------

def first_frames(c, run, desk):
    """While it starts, the overlay never shows more than the cat over the desktop (a page still
    loading paints its own opaque background first)."""
    desktop = settled_shot(c, 'start-desktop')
    v = c.Velmo()
    try:
        end = time.time() + 30
        while True:
            box = c.changed_box(desktop, c.shot('start'))
            if box:
                assert box[2] < 800 and box[3] < 400, 'the desktop is covered at %s' % (box,)
                if box[1] + box[3] >= run.bottom - 20:
                    break  # the cat is there
            assert time.time() < end, 'no cat after 30 s'
        ends_cleanly(c, v, signal.SIGTERM)
    finally:
        v.stop()


def no_compositor(c, run, desk):
    """Starts with no compositing manager, then one comes and goes."""
    desk.stop('compositor')
    c.wait_for('the compositor to go', lambda: not composited(), timeout=5)
    desktop = settled_shot(c, 'bare-desktop')
    seen = c.tray_items_so_far()
    v = c.Velmo()
    try:
        c.wait_for('the reason on stderr', lambda: said(v, 'no compositing manager'), timeout=20)
        v.wait_tray(seen)
        time.sleep(2)
        assert not visible_overlay(), 'the overlay is shown on a screen without compositing'
        box = c.changed_box(desktop, c.shot('bare-velmo'))
        assert not box, 'the desktop changed at %s' % (box,)
        # The menu still answers; its choices may not show the overlay.
        assert [label for _, label in v.layout()] == c.MENU_LABELS
        v.choose('고양이 꾸미기…')
        v.choose('제자리(화면 다시 맞추기)')
        time.sleep(1)
        assert not visible_overlay(), 'a menu choice showed the overlay without compositing'

        desk.start_compositor()
        v.window = c.wait_for('the overlay to come with the compositor', visible_overlay, timeout=10)
        run.geometry(v)
        run.states(v)
        desk.stop('compositor')
        c.wait_for('the overlay to go with the compositor', lambda: not visible_overlay(), timeout=10)
        box = c.changed_box(desktop, settled_shot(c, 'bare-again'))
        assert not box, 'the desktop is covered at %s after the compositor stopped' % (box,)
        assert len(said(v, 'no compositing manager')) == 1, 'said more than once'
        ends_cleanly(c, v, signal.SIGINT)
    finally:
        v.stop()
        desk.restore()


def shadows(c, run, desk):
    """A compositor that draws shadows draws none for the overlay."""
    if not os.access('/usr/bin/picom', os.X_OK):
        raise c.Skip('picom is not installed (scripts/bootstrap.sh test installs it)')
    desk.start_compositor(SHADOWING_COMPOSITOR)
    c.wait_for('the compositor to start', composited, timeout=10)
    desktop = settled_shot(c, 'shadow-desktop')
    v = c.Velmo()
    try:
        v.wait_window()
        c.wait_for('the cat', lambda: cat_shown(c, run, desktop, 'shadow-velmo'), timeout=20)
        # Around the work area (the panels) nothing changes, not even faintly: a shadow on the
        # dark panels darkens them by a few percent only.
        outside = [(0, 0, run.w + run.x, run.y), (0, run.bottom, run.w + run.x, 48)]
        for band in outside:
            box = c.changed_box(desktop, c.shot('shadow-velmo'), band, threshold='1%')
            assert not box, 'a shadow around the work area at %s' % (box,)
        # The check can fail: without the mark the same compositor shadows the top panel.
        c.sh('xprop', '-id', frame_of(v.window), '-remove', '_COMPTON_SHADOW')
        c.wait_for('a shadow once the mark is gone',
                   lambda: c.changed_box(desktop, c.shot('shadow-unmarked'), outside[0],
                                         threshold='1%'),
                   timeout=5, step=0.3)
        ends_cleanly(c, v, signal.SIGTERM)
    finally:
        v.stop()
        desk.start_compositor()


def close_requests(c, run, desk):
    """The window manager's close key and a pager's close leave the overlay where it is."""
    seen = c.tray_items_so_far()
    v = c.Velmo()
    try:
        v.wait_window()
        v.wait_tray(seen)
        v.choose('고양이 꾸미기…')  # the overlay takes the focus, as until "다 했어요"

        def focused():
            active = re.search(r'0x[0-9a-f]+', c.sh('xprop', '-root', '_NET_ACTIVE_WINDOW'))
            return active and int(active.group(0), 16) == int(v.window)
        c.wait_for('the overlay to have the focus', focused, timeout=5)
        c.sh('xdotool', 'key', 'alt+F4')
        send_client_message(int(v.window), '_NET_CLOSE_WINDOW', [0, 2], to_root=True)
        send_client_message(int(v.window), 'WM_PROTOCOLS', ['WM_DELETE_WINDOW', 0], to_root=False)
        time.sleep(1.5)
        assert v.proc.poll() is None, 'the pet ended'
        assert visible_overlay() == v.window, 'the overlay is gone'
        ends_cleanly(c, v, '종료')  # the menu still works
    finally:
        v.stop()


def notifications(c):
    try:
        with open(os.path.join(c.WORK, 'notifications.out')) as f:
            return [json.loads(l.split(' ', 1)[1]) for l in f if l.startswith('notify ')]
    except FileNotFoundError:
        return []


def no_status_host(c, run, desk):
    """Without a status-bar host the pet says how to end it, on stderr and in one desktop
    notification a few seconds later, and registers once one comes."""
    # Every run so far had a host: none of them sent a notification.
    assert not notifications(c), 'notified with a host there: %s' % notifications(c)
    desk.stop('watcher')
    c.wait_for('the watcher to go', lambda: not watcher_running(), timeout=5)
    v = c.Velmo()
    try:
        v.wait_window()
        lines = c.wait_for('the message', lambda: said(v, 'no status-bar host'), timeout=20)
        assert 'kill %d' % v.proc.pid in lines[0], 'no way to end it: %s' % lines[0]
        assert 'gnome-shell-extension-appindicator' in lines[0], 'no remedy: %s' % lines[0]
        shown = c.wait_for('the notification', lambda: notifications(c), timeout=20)
        # GNOME shows the summary and about the first 60 characters of the body, no more.
        glance = shown[0]['summary'] + ' / ' + shown[0]['body'][:60]
        for words in ('kill %d' % v.proc.pid, 'gnome-shell-extension-appindicator'):
            assert words in glance, 'GNOME would show %r: no %r' % (glance, words)
        seen = desk.start_watcher()
        v.wait_tray(seen)
        assert [label for _, label in v.layout()] == c.MENU_LABELS
        assert len(said(v, 'no status-bar host')) == 1, 'said more than once'
        assert len(notifications(c)) == 1, 'notified more than once: %s' % notifications(c)
        ends_cleanly(c, v, signal.SIGHUP)
    finally:
        v.stop()
        desk.restore()


def started(pid):
    """Whether the pet's main has begun: its start-up thread runs, or SIGTERM has a handler (its
    SigCgt mask). Before that the dynamic loader maps the libraries, and nothing can catch it."""
    try:
        with open('/proc/%d/status' % pid) as f:
            mask = next(l for l in f if l.startswith('SigCgt:')).split()[1]
        if int(mask, 16) & (1 << (signal.SIGTERM - 1)):
            return True
        for task in os.listdir('/proc/%d/task' % pid):
            with open('/proc/%d/task/%s/comm' % (pid, task)) as f:
                if f.read().startswith('velmo-context'):
                    return True
    except (OSError, StopIteration):
        pass
    return False


def early_signals(c, run, desk):
    """A SIGTERM at any moment from main on ends the pet with 0, leaving no web process: while
    the context is built (tried three times, as that moment is short), then into a running pet."""
    wrong = []
    for after in (0, 0, 0, 0.1, 0.3, 1.0, 2.5):
        proc = subprocess.Popen([c.VELMO], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            end = time.time() + 20
            while not started(proc.pid):  # no sleep: the start-up thread lives briefly
                assert time.time() < end, 'the pet did not start'
            time.sleep(after)
            helpers = subprocess.run(['pgrep', '-P', str(proc.pid)], capture_output=True,
                                     text=True).stdout.split()
            proc.terminate()
            status = proc.wait(20)
            alive = [p for p in helpers if os.path.exists('/proc/' + p)]
            if status != 0 or alive:
                wrong.append('%.1f s in: status %d, left %s' % (after, status, alive))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    assert not wrong, '; '.join(wrong)


def display_lost(c, run, desk, how):
    """The X server goes away under a running, composited pet: it ends with 1 and says why in one
    line. A server that is asked to end closes its compositing manager's connection before the
    pet's: that is no reason to say the screen lost its compositor."""
    fd_read, fd_write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(fd_write), '-screen', '0', '800x600x24',
                             '-nolisten', 'tcp'], pass_fds=(fd_write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(fd_write)
    v = compositor = None
    try:
        with os.fdopen(fd_read) as f:
            display = ':' + f.readline().strip()
        env = dict(os.environ, DISPLAY=display)
        # Before the pet, as on a desktop, so the server closes it first.
        compositor = subprocess.Popen(COMPOSITOR, env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        v = c.Velmo({'DISPLAY': display})
        shown = lambda: subprocess.run(  # noqa: E731
            ['xdotool', 'search', '--onlyvisible', '--name', '^Velmo$'], env=env,
            capture_output=True, text=True).stdout.split()
        c.wait_for('the overlay on that display', shown, timeout=30)
        assert not said(v, 'compositing manager'), 'said before the end: %s' % v.lines
        pid = v.proc.pid
        before = len(v.lines)
        xvfb.send_signal(how)
        xvfb.wait(10)
        status = v.proc.wait(15)
        time.sleep(0.3)  # the last lines
        assert status == 1, 'exit status %d' % status
        new = v.lines[before:]
        lost = [l for l in new if 'display "%s" was lost' % display in l]
        assert len(lost) == 1, 'stderr after the X server went: %s' % new
        assert not [l for l in new if 'compositing manager' in l], 'stderr: %s' % new
        assert not tray_pictures(pid), 'left behind: %s' % tray_pictures(pid)
    finally:
        if v:
            v.stop()
        for proc in (compositor, xvfb):
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait()


def tray_picture_elsewhere(c, run, desk):
    """With neither a runtime folder nor a cache folder that can be made, the tray picture goes
    to a private folder in the temporary folder, and goes with the pet."""
    blocker = os.path.join(c.WORK, 'not-a-folder')
    open(blocker, 'w').close()
    seen = c.tray_items_so_far()
    v = c.Velmo({'XDG_RUNTIME_DIR': None, 'XDG_CACHE_HOME': os.path.join(blocker, 'cache')})
    try:
        v.wait_window()
        v.wait_tray(seen)
        pictures = glob.glob(os.path.join(tempfile.gettempdir(), 'velmo-*',
                                          'tray-%d.png' % v.proc.pid))
        assert len(pictures) == 1, 'tray pictures: %s; said %s' % (pictures, v.lines[-3:])
        assert os.stat(os.path.dirname(pictures[0])).st_mode & 0o077 == 0, 'a shared folder'
        v.choose('종료')
        assert v.proc.wait(15) == 0, 'exit status %d' % v.proc.returncode
        assert not os.path.exists(os.path.dirname(pictures[0])), 'left behind: %s' % pictures[0]
    finally:
        v.stop()


def run(c, first_run):
    desk = Desk(c)
    # What the checks started again stays for the checks after them, and ends with checks.py.
    atexit.register(desk.stop_all)
    c.check('while it starts, the overlay shows nothing but the cat over the desktop',
            lambda: first_frames(c, first_run, desk))
    c.check('without a compositing manager the overlay stays off the screen until one runs',
            lambda: no_compositor(c, first_run, desk))
    c.check('a compositor that draws shadows draws none around the overlay',
            lambda: shadows(c, first_run, desk))
    c.check('the close key and close requests leave the overlay; the menu still ends it',
            lambda: close_requests(c, first_run, desk))
    c.check('without a status-bar host it says how to end it, on stderr and in one notification, '
            'and registers when one comes; SIGTERM, SIGINT and SIGHUP end it cleanly',
            lambda: no_status_host(c, first_run, desk))
    c.check('a SIGTERM at any moment from main on ends the pet with 0 and its web processes',
            lambda: early_signals(c, first_run, desk))
    for how in (signal.SIGTERM, signal.SIGKILL):
        c.check('when the X server goes away (%s) the pet ends with 1 and says only that the '
                'display was lost' % how.name, lambda how=how: display_lost(c, first_run, desk, how))
    c.check('a tray picture that fits in neither the runtime nor the cache folder goes to /tmp',
            lambda: tray_picture_elsewhere(c, first_run, desk))
