#!/usr/bin/python3
"""The checks on one X11 desktop, run by x11_desktops.sh inside its private X server.

  x11_desktop_checks.py VELMO WORKDIR DESKTOP

The overlay is watched from before its first map through three editor sessions: it is never
unmapped, never without its states, and STICKY (where the window manager supports it) is there
5 s after start and after the editor.
"""
import os
import sys
import time

import checks as c
import overlay_spy


def sticky_now(v, spy, when):
    if not (spy.sticky_supported or spy.sticky_seen):
        return
    out = c.sh('xprop', '-id', v.window, '_NET_WM_STATE')
    assert '_NET_WM_STATE_STICKY' in out, '%s: not sticky: %s' % (when, out)


def work_area():
    try:  # some window managers publish it a while after they start
        return c.wait_for('the work area', lambda: 'CARDINAL' in c.sh(
            'xprop', '-root', '_NET_WORKAREA') and c.work_area(), timeout=10)
    except AssertionError:
        return (0, 0) + c.screen_size()


def main():
    desktop_name = sys.argv[3]
    c.click(400, 400)  # the window below has the focus, as when the pet is started
    time.sleep(0.8)
    desktop = c.shot('desktop')
    run = c.Run(desktop, work_area())
    seen = c.tray_items_so_far()
    started = time.time()
    v = c.Velmo()
    spy = overlay_spy.OverlaySpy(v.proc.pid)
    try:
        c.check('the overlay and its tray icon come up',
                lambda: (v.wait_window(), v.wait_tray(seen)))
        if not v.bus:
            return finish()
        run.wait_cat('first-cat')
        c.check('clicks pass through the overlay', lambda: run.click_through(v))
        time.sleep(max(0, 5 - (time.time() - started)))
        # Frames: not every window manager gives a frameless window's extents.
        c.check('5 s after start: above, on all desktops (sticky where kept), off taskbar and '
                'pager, unfocused',
                lambda: (run.states(v, False), sticky_now(v, spy, '5 s in')))
        c.check('three editor sessions: the keys go to the open editor, then to the window below',
                lambda: run.keys_follow_editor(v, 3))
        c.check('after the editor: the states hold, sticky where kept',
                lambda: (run.states(v, False), sticky_now(v, spy, 'after the editor')))
        c.check('from its first map on the overlay was never unmapped nor without its states',
                lambda: run.steady(spy))
        print('# %s: sticky %s, %s; %s' % (
            desktop_name, 'supported' if spy.sticky_supported else 'not listed as supported',
            'seen' if spy.sticky_seen else 'never seen', spy.summary()), flush=True)
        c.check('"종료" ends it with status 0', lambda: run.quit(v))
    finally:
        spy.stop()
        v.stop()
        with open(os.path.join(c.WORK, 'velmo.log'), 'w') as f:
            f.write('\n'.join(v.lines) + '\n')
    finish()


def finish():
    print('%d passed, %d failed' % (c.results['passed'], c.results['failed']))
    sys.exit(1 if c.results['failed'] else 0)


if __name__ == '__main__':
    main()
