#!/usr/bin/python3
"""The host's status-bar menu over D-Bus, for the benches (Debian's python3 with python3-gi).

  tray.py --pid PID items           prints the menu's items: dbusmenu id and label
  tray.py --pid PID click ID...     clicks the items by the host's menu ids (feed, wand, ...)

The bus name is the one whose owner has the given process id; exit status 0 only when every
call was answered.
"""
import argparse
import sys

import gi

gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib  # noqa: E402

LABELS = {  # the host's menu ids and their labels
    'feed': '밥 주기',
    'wand': '낚싯대 들기 / 내려놓기',
    'settings': '고양이 꾸미기…',
    'refit': '제자리(화면 다시 맞추기)',
    'quit': '종료',
}
TIMEOUT_MS = 5000


def call(bus, name, path, iface, method, args, reply):
    return bus.call_sync(name, path, iface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()


def bus_name_of(bus, pid):
    names, = call(bus, 'org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                  'ListNames', None, '(as)')
    for name in names:
        if not name.startswith(':'):
            continue
        try:
            owner, = call(bus, 'org.freedesktop.DBus', '/org/freedesktop/DBus',
                          'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
                          GLib.Variant('(s)', (name,)), '(u)')
        except GLib.Error:
            continue
        if owner == pid:
            yield name


def menu_path(bus, name, path='/org/ayatana/NotificationItem'):
    xml, = call(bus, name, path, 'org.freedesktop.DBus.Introspectable', 'Introspect', None, '(s)')
    node = Gio.DBusNodeInfo.new_for_xml(xml)
    if any(i.name == 'com.canonical.dbusmenu' for i in node.interfaces):
        return path
    for child in node.nodes:
        found = menu_path(bus, name, path.rstrip('/') + '/' + child.path)
        if found:
            return found
    return None


def find_menu(bus, pid):
    for name in bus_name_of(bus, pid):
        try:
            path = menu_path(bus, name)
        except GLib.Error:
            continue
        if path:
            return name, path
    raise SystemExit('tray: no status-bar menu of process %d on the session bus' % pid)


def items(bus, name, path):
    _, layout = call(bus, name, path, 'com.canonical.dbusmenu', 'GetLayout',
                     GLib.Variant('(iias)', (0, -1, [])), '(u(ia{sv}av))')
    return [(child[0], child[1].get('label', '')) for child in layout[2]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--pid', type=int, required=True)
    parser.add_argument('command', choices=['items', 'click'])
    parser.add_argument('ids', nargs='*')
    args = parser.parse_args()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    name, path = find_menu(bus, args.pid)
    listed = items(bus, name, path)
    if args.command == 'items':
        for item_id, label in listed:
            print(item_id, label)
        return
    by_label = {label: item_id for item_id, label in listed}
    for wanted in args.ids:
        label = LABELS.get(wanted, wanted)
        if label not in by_label:
            sys.exit('tray: no menu item %r (have %r)' % (label, [l for _, l in listed]))
        call(bus, name, path, 'com.canonical.dbusmenu', 'Event',
             GLib.Variant('(isvu)', (by_label[label], 'clicked', GLib.Variant('s', ''), 0)), '()')


if __name__ == '__main__':
    main()
