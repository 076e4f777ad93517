#!/usr/bin/python3
"""panel.py panel HEIGHT: a dock window along the screen's bottom that reserves HEIGHT px."""
import subprocess
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gdk, Gtk  # noqa: E402


def panel(height):
    win = Gtk.Window(title='bench-panel')
    win.set_type_hint(Gdk.WindowTypeHint.DOCK)
    win.set_decorated(False)
    geometry = Gdk.Display.get_default().get_monitor(0).get_geometry()
    win.set_default_size(geometry.width, height)
    win.move(0, geometry.height - height)

    def reserve(w):
        # left, right, top, bottom, then the start/end pairs of each side
        strut = [0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, geometry.width - 1]
        xid = str(w.get_window().get_xid())
        for name, values in (('_NET_WM_STRUT_PARTIAL', strut), ('_NET_WM_STRUT', strut[:4])):
            subprocess.run(['xprop', '-id', xid, '-f', name, '32c', '-set', name,
                            ','.join(map(str, values))], check=True)
    win.connect('realize', reserve)
    win.show_all()
    print('ready', flush=True)
    Gtk.main()


if __name__ == '__main__':
    panel(int(sys.argv[2]))
