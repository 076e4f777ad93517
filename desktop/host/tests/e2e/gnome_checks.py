#!/usr/bin/python3
"""The checks in GNOME's Wayland session, run by gnome.sh inside its headless gnome-shell.

  gnome_checks.py VELMO WORKDIR

The pet runs as a Wayland session starts it (through XWayland); below it a maximised native
Wayland window logs the clicks it gets. Clicks and screenshots come from the compositor itself.
"""
import os
import re
import subprocess
import sys
import time

from gi.repository import Gio, GLib

import checks as c

WORK = c.WORK
MUTTER = 'org.gnome.Mutter.'
_sh = c.sh


def patient_sh(*cmd, timeout=60, check=True):
    # Beside a software-rendered compositor on a busy machine, comparing screenshots takes longer.
    return _sh(*cmd, timeout=timeout, check=check)


c.sh = patient_sh


class Compositor:
    """gnome-shell's own virtual pointer and screenshots, over the session bus."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        # The shell takes screenshots only for a few callers, known by their bus names.
        Gio.bus_own_name_on_connection(self.bus, 'org.gnome.Screenshot', Gio.BusNameOwnerFlags.NONE,
                                       None, None)
        self.session = self.call('RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop',
                                 'RemoteDesktop', 'CreateSession')[0]
        sid = self.bus.call_sync(MUTTER + 'RemoteDesktop', self.session,
                                 'org.freedesktop.DBus.Properties', 'Get',
                                 GLib.Variant('(ss)', (MUTTER + 'RemoteDesktop.Session',
                                                       'SessionId')),
                                 None, 0, 5000, None).unpack()[0]
        # Absolute pointer positions are given on a stream of the monitor.
        cast = self.call('ScreenCast', '/org/gnome/Mutter/ScreenCast', 'ScreenCast',
                         'CreateSession', '(a{sv})',
                         ({'remote-desktop-session-id': GLib.Variant('s', sid)},))[0]
        self.stream = self.call('ScreenCast', cast, 'ScreenCast.Session', 'RecordMonitor',
                                '(sa{sv})', ('', {}))[0]
        self.pointer('Start')

    def call(self, service, path, iface, method, sig=None, args=None):
        params = GLib.Variant(sig, args) if sig else None
        return self.bus.call_sync(MUTTER + service, path, MUTTER + iface, method, params, None, 0,
                                  5000, None).unpack()

    def pointer(self, method, sig=None, args=None):
        return self.call('RemoteDesktop', self.session, 'RemoteDesktop.Session', method, sig, args)

    def move(self, x, y):
        self.pointer('NotifyPointerMotionAbsolute', '(sdd)', (self.stream, float(x), float(y)))

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.2)
        for pressed in (True, False):
            self.pointer('NotifyPointerButton', '(ib)', (0x110, pressed))  # BTN_LEFT
            time.sleep(0.05)

    def overview(self, shown):
        self.bus.call_sync('org.gnome.Shell', '/org/gnome/Shell', 'org.freedesktop.DBus.Properties',
                           'Set', GLib.Variant('(ssv)', ('org.gnome.Shell', 'OverviewActive',
                                                         GLib.Variant('b', shown))),
                           None, 0, 5000, None)

    def shot(self, name):
        path = os.path.join(WORK, name + '.png')
        done = self.bus.call_sync('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot',
                                  'org.gnome.Shell.Screenshot', 'Screenshot',
                                  GLib.Variant('(bbs)', (False, False, path)), None, 0, 10000,
                                  None).unpack()[0]
        assert done, 'no screenshot'
        return path


def reaches_target(shell, x, y, wait=1.5):
    before = len(c.clicks())
    shell.click(x, y)
    end = time.time() + wait
    while time.time() < end:
        if len(c.clicks()) > before:
            return True
        time.sleep(0.1)
    return False


# Where the cat stands: far below the top bar, whose clock changes, and the shell's banners.
GROUND = (0, 680, 1920, 400)
SPOTS = [(400, 400), (1500, 300), (960, 900)]


def start_pet(shell, desktop, name):
    """Starts the pet as a Wayland session does and waits until its cat is drawn."""
    v = start_shown()

    def cat():
        box = c.changed_box(desktop, shell.shot(name), GROUND)
        return box if box and box[3] < 380 and box[1] + box[3] > 1000 else None
    v.cat = c.wait_for('the cat', cat, timeout=40, step=0.5)
    return v


def start_shown():
    """Starts the pet as a Wayland session does and waits until its window is shown."""
    seen = c.tray_items_so_far()
    v = c.Velmo({'GDK_BACKEND': 'wayland', 'XDG_SESSION_TYPE': 'wayland'})
    v.wait_window()
    v.wait_tray(seen)
    return v


def passes_clicks(shell, v, when):
    """Clicks spread over some seconds pass, across the host's periodic refit of the window.

    Now and then GNOME hands the overlay one click, and the host maps it again at once: that click
    is lost, the next one is not. Two lost in a row mean the screen stays dead."""
    passed, lost = 0, []
    for i, (x, y) in enumerate(SPOTS * 3):
        # A little further each round, as a hand would.
        spot = (x + 7 * (i // len(SPOTS)), y + 5 * (i // len(SPOTS)))
        if reaches_target(shell, *spot):
            passed += 1
            if passed == len(SPOTS) * 2:
                break
        else:
            assert not lost or lost[-1][0] != passed, \
                '%s: clicks at %s and %s did not reach the window below' % (
                    when, lost[-1][1], spot)
            lost.append((passed, spot))
        time.sleep(0.8)
    assert passed == len(SPOTS) * 2, '%s: clicks at %s did not reach the window below' % (
        when, [spot for _, spot in lost])
    if lost:
        print('# %s: the click at %s was lost' % (when, lost[0][1]), flush=True)


def keeps_states(shell, v, desktop, when):
    out = c.sh('xprop', '-id', v.window, '_NET_WM_STATE')
    for state in ('ABOVE', 'STICKY', 'SKIP_TASKBAR', 'SKIP_PAGER'):
        assert '_NET_WM_STATE_' + state in out, '%s: no %s in %s' % (when, state, out)
    has_no_focus(v, when)
    # The window below has just been clicked, and so raised: the cat stays above it.
    box = c.changed_box(desktop, shell.shot('above'), GROUND)
    assert box and box[1] + box[3] > 1000, '%s: the cat is hidden (%s)' % (when, box)


def stays_mapped(v, when, seconds=6):
    """With the pointer still, the overlay is not mapped again and again: no flicker of the cat.

    Once is allowed: GNOME may hand it the pointer on its own, and the pet then takes it back."""
    spy = subprocess.Popen(['xprop', '-spy', '-id', v.window, 'WM_STATE'], stdout=subprocess.PIPE,
                           text=True)
    time.sleep(seconds)
    spy.terminate()
    out = spy.communicate()[0]
    changes = sum(line.startswith('WM_STATE') for line in out.splitlines()) - 1  # one: as it was
    unmaps = (changes + 1) // 2  # each one is a change to Withdrawn and one back
    assert unmaps <= 1, '%s: the overlay was unmapped %d times in %d s' % (when, unmaps, seconds)


def has_no_focus(v, when):
    active = re.search(r'0x[0-9a-f]+', c.sh('xprop', '-root', '_NET_ACTIVE_WINDOW'))
    assert not active or int(active.group(0), 16) != int(v.window), \
        '%s: the overlay has the keyboard focus' % when


def at_login(shell):
    """Started while the shell shows its overview and no window has the focus, as at login."""
    v = start_shown()
    try:
        time.sleep(2)
        shell.overview(False)
        passes_clicks(shell, v, 'after the overview')
        has_no_focus(v, 'after the overview')
    finally:
        v.stop()


def after_start(shell, desktop, name):
    v = start_pet(shell, desktop, name)
    try:
        passes_clicks(shell, v, 'after start')
        keeps_states(shell, v, desktop, 'after start')
        stays_mapped(v, 'after start')
        return v
    except Exception:
        v.stop()
        raise


def editor_session(shell, v, desktop):
    v.choose('고양이 꾸미기…')
    closed = lambda: not c.done_button(shell.shot('closed'))  # noqa: E731
    bx, by, bw, bh = c.wait_for('the editor to open', lambda: c.done_button(shell.shot('editor')),
                                timeout=15, step=0.3)
    time.sleep(1)  # as long as a hand takes to get there
    assert not reaches_target(shell, 400, 400), 'the open editor lets clicks through'
    done = (bx + bw // 2, by + bh // 2)
    shell.click(*done)
    try:
        c.wait_for('the editor to close', closed, timeout=5, step=0.3)
    except AssertionError:
        # One click lost now and then, as anywhere on this desktop (see passes_clicks).
        print('# the click on "다 했어요" at %s was lost' % (done,), flush=True)
        shell.click(*done)
        c.wait_for('the editor to close', closed, timeout=10, step=0.3)
    try:
        c.wait_for('clicks to pass', lambda: reaches_target(shell, 400, 400, wait=0.8),
                   timeout=10, step=0.5)
    except AssertionError:
        raise AssertionError('clicks do not pass through after the editor closed')
    passes_clicks(shell, v, 'after the editor')
    keeps_states(shell, v, desktop, 'after the editor')


def quits(v):
    v.choose('종료')
    status = v.proc.wait(15)
    assert status == 0, 'exit status %d' % status


def main():
    shell = Compositor()
    # The shell starts in its overview, as after login.
    c.check('a start over the overview lets clicks through once the desktop shows',
            lambda: at_login(shell))
    shell.overview(False)
    c.wait_for('the desktop', lambda: reaches_target(shell, 960, 600, wait=0.5), timeout=20,
               step=0.5)
    desktop = shell.shot('desktop')
    state = {}

    def first():
        state['v'] = after_start(shell, desktop, 'first')
    c.check('a start from the desktop lets clicks through and keeps its states', first)
    if state.get('v'):
        v = state['v']
        c.check('after "다 했어요" clicks pass again and the states hold (twice)',
                lambda: (editor_session(shell, v, desktop), editor_session(shell, v, desktop)))
        c.check('"종료" ends it with status 0', lambda: quits(v))
        v.stop()

    def again():
        after_start(shell, desktop, 'again').stop()
    c.check('a second start lets clicks through and keeps its states', again)

    print('%d passed, %d failed' % (c.results['passed'], c.results['failed']))
    sys.exit(1 if c.results['failed'] else 0)


if __name__ == '__main__':
    main()
