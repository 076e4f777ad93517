#!/usr/bin/python3
"""Small desktop actors for the end-to-end run (Debian's python3 with python3-gi).

  desk.py panel HEIGHT [EDGE]    a dock window along the bottom (or top) that reserves HEIGHT px
  desk.py target LOGFILE [maximized]   a busy, striped window that logs every click and key it gets
  desk.py watcher                a StatusNotifierWatcher that prints each item registered
  desk.py notifications          a notification service that prints each notification as JSON
"""
import json
import subprocess
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
gi.require_version('GdkX11', '3.0')
from gi.repository import Gdk, GdkX11, Gio, GLib, Gtk  # noqa: E402,F401


def style(css):
    provider = Gtk.CssProvider()
    provider.load_from_data(css.encode())
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), provider,
                                             Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)


def panel(height, edge):
    win = Gtk.Window(title='e2e-panel-' + edge)
    win.set_type_hint(Gdk.WindowTypeHint.DOCK)
    win.set_decorated(False)
    geometry = Gdk.Display.get_default().get_monitor(0).get_geometry()
    width, full = geometry.width, geometry.height
    win.set_default_size(width, height)
    win.move(0, full - height if edge == 'bottom' else 0)
    style('#panel { background: #263040; }')
    win.set_name('panel')

    def reserve(w):
        # left, right, top, bottom, then the start/end pairs of each side
        strut = [0] * 12
        if edge == 'bottom':
            strut[3], strut[10], strut[11] = height, 0, width - 1
        else:
            strut[2], strut[8], strut[9] = height, 0, width - 1
        xid = str(w.get_window().get_xid())
        for name, values in (('_NET_WM_STRUT_PARTIAL', strut), ('_NET_WM_STRUT', strut[:4])):
            subprocess.run(['xprop', '-id', xid, '-f', name, '32c', '-set', name,
                            ','.join(map(str, values))], check=True)
    win.connect('realize', reserve)
    win.show_all()
    print('ready', flush=True)
    Gtk.main()


def target(logfile, maximized=False):
    win = Gtk.Window(title='e2e-target')
    # Smaller than the screen, so openbox keeps it an ordinary window below the overlay.
    win.set_default_size(1600, 800)
    win.move(160, 200)
    colours = ['#d83333', '#33a040', '#3359cc', '#f2cc33']
    style(''.join('.s%d { background: %s; font-size: 22px; }' % (i, c)
                  for i, c in enumerate(colours)))
    box = Gtk.EventBox()
    box.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)
    grid = Gtk.Grid(column_homogeneous=True, row_homogeneous=True)
    for col in range(16):
        for row in range(8):
            label = Gtk.Label(label='busy %d' % (row * 16 + col))
            label.get_style_context().add_class('s%d' % ((col + row) % 4))
            grid.attach(label, col, row, 1, 1)
    box.add(grid)

    def pressed(widget, event):
        with open(logfile, 'a') as f:
            f.write('click %d %d\n' % (event.x_root, event.y_root))
        return True
    box.connect('button-press-event', pressed)

    def typed(widget, event):
        with open(logfile, 'a') as f:
            f.write('key %s\n' % Gdk.keyval_name(event.keyval))
        return True
    win.connect('key-press-event', typed)
    win.add(box)
    if maximized:  # where the program cannot place its window (Wayland), it covers the screen
        win.maximize()
    win.show_all()
    print('ready', flush=True)
    Gtk.main()


WATCHER_XML = '''
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>'''


def watcher():
    items = []
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]

    def call(conn, sender, path, iface, method, params, invocation):
        if method == 'RegisterStatusNotifierItem':
            service = params.unpack()[0]
            # An item may register by object path; then its bus name is the sender.
            name, obj = (sender, service) if service.startswith('/') else (service, '')
            items.append(name + obj)
            print('item %s %s' % (name, obj or '-'), flush=True)
        invocation.return_value(None)

    def get(conn, sender, path, iface, prop):
        if prop == 'RegisteredStatusNotifierItems':
            return GLib.Variant('as', items)
        if prop == 'IsStatusNotifierHostRegistered':
            return GLib.Variant('b', True)
        return GLib.Variant('i', 0)

    def acquired(conn, name):
        conn.register_object('/StatusNotifierWatcher', info, call, get, None)

    Gio.bus_own_name(Gio.BusType.SESSION, 'org.kde.StatusNotifierWatcher',
                     Gio.BusNameOwnerFlags.NONE, acquired,
                     lambda *a: print('ready', flush=True), lambda *a: sys.exit('watcher: name lost'))
    GLib.MainLoop().run()


NOTIFICATIONS_XML = '''
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
</interface></node>'''


def notifications():
    info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
    shown = [0]

    def call(conn, sender, path, iface, method, params, invocation):
        if method == 'Notify':
            app, _, _, summary, body = params.unpack()[:5]
            shown[0] += 1
            print('notify ' + json.dumps({'app': app, 'summary': summary, 'body': body}),
                  flush=True)
            invocation.return_value(GLib.Variant('(u)', (shown[0],)))
        elif method == 'GetCapabilities':
            invocation.return_value(GLib.Variant('(as)', (['body'],)))
        else:
            invocation.return_value(GLib.Variant('(ssss)', ('e2e', 'velmo', '1', '1.2')))

    def acquired(conn, name):
        conn.register_object('/org/freedesktop/Notifications', info, call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.Notifications',
                     Gio.BusNameOwnerFlags.NONE, acquired, lambda *a: print('ready', flush=True),
                     lambda *a: sys.exit('notifications: name lost'))
    GLib.MainLoop().run()


if __name__ == '__main__':
    what = sys.argv[1]
    if what == 'panel':
        panel(int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else 'bottom')
    elif what == 'target':
        target(sys.argv[2], sys.argv[3:] == ['maximized'])
    elif what == 'watcher':
        watcher()
    elif what == 'notifications':
        notifications()
    else:
        sys.exit('unknown actor ' + what)
