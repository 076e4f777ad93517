"""A spy on the overlay window from before its first map: it counts the window's maps and unmaps
and, at each of those and at each change of its _NET_WM_STATE or _NET_WM_DESKTOP, reads both. A
moment in which the mapped overlay is not above, is shown in a taskbar or pager, is not on every
desktop, or is not listed sticky (where the window manager says it supports that state, or has
listed it sticky before: KDE's does without saying so) is kept as a fault: a pager, a taskbar or
the stacking saw it so.

  spy = OverlaySpy(pid); ...; report = spy.stop()
"""
import ctypes
import subprocess
import threading
import time

MAP_NOTIFY, UNMAP_NOTIFY, PROPERTY_NOTIFY = 19, 18, 28
STRUCTURE_NOTIFY_MASK, PROPERTY_CHANGE_MASK = 1 << 17, 1 << 22
IS_VIEWABLE = 2
ALL_DESKTOPS = 0xFFFFFFFF
NEEDED = ('_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_TASKBAR', '_NET_WM_STATE_SKIP_PAGER')


class Event(ctypes.Structure):  # the fields every event starts with, then its window
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('second', ctypes.c_ulong)]  # Map/Unmap: the window; Property: the atom


class AnyEvent(ctypes.Union):
    _fields_ = [('e', Event), ('pad', ctypes.c_long * 24)]


class Attributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int),
                ('height', ctypes.c_int), ('border_width', ctypes.c_int), ('depth', ctypes.c_int),
                ('visual', ctypes.c_void_p), ('root', ctypes.c_ulong), ('c_class', ctypes.c_int),
                ('bit_gravity', ctypes.c_int), ('win_gravity', ctypes.c_int),
                ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong),
                ('backing_pixel', ctypes.c_ulong), ('save_under', ctypes.c_int),
                ('colormap', ctypes.c_ulong), ('map_installed', ctypes.c_int),
                ('map_state', ctypes.c_int), ('all_event_masks', ctypes.c_long),
                ('your_event_mask', ctypes.c_long), ('do_not_propagate_mask', ctypes.c_long),
                ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


def _xlib():
    x = ctypes.cdll.LoadLibrary('libX11.so.6')
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XGetAtomName.restype = ctypes.c_void_p
    x.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_void_p)]
    # A window gone meanwhile is no error of the spy's.
    handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
    x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler(ctypes.cast(handler, ctypes.c_void_p))
    x._keep = handler
    return x


class OverlaySpy:
    def __init__(self, pid, find_timeout=30):
        self.pid, self.find_timeout = pid, find_timeout
        self.maps = self.unmaps = 0
        self.mapped = False
        self.late = False  # found only once mapped: its first map was not seen
        self.faults = []  # (seconds since the spy began, what was wrong, the states read)
        self.log = []
        self.window = None
        self.sticky_supported = False  # the window manager lists it in _NET_SUPPORTED
        self.sticky_seen = False  # the mapped overlay was listed sticky
        self._stop = threading.Event()
        self._began = time.time()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join(10)
        return self

    def summary(self):
        return '%d map(s), %d unmap(s), %d fault(s)%s' % (
            self.maps, self.unmaps, len(self.faults),
            ': ' + '; '.join('%.2f s %s' % f[:2] for f in self.faults[:4]) if self.faults else '')

    # ---- on the spy's thread ----

    def _find(self):
        end = time.time() + self.find_timeout
        while not self._stop.is_set() and time.time() < end:
            out = subprocess.run(['xdotool', 'search', '--all', '--pid', str(self.pid), '--name',
                                  '^Velmo$'], capture_output=True, text=True).stdout.split()
            for window in out:  # GTK's hidden leader window bears the name too
                role = subprocess.run(['xprop', '-id', window, 'WM_WINDOW_ROLE'],
                                      capture_output=True, text=True).stdout
                if '"cat"' in role:
                    return int(window)
            time.sleep(0.02)
        return None

    def _run(self):
        self.window = self._find()
        if not self.window:
            return
        x = self.x = _xlib()
        d = self.d = x.XOpenDisplay(None)
        try:
            atom = lambda name: x.XInternAtom(d, name.encode(), 0)  # noqa: E731
            self.atoms = {name: atom(name) for name in
                          NEEDED + ('_NET_WM_STATE', '_NET_WM_DESKTOP', '_NET_WM_STATE_STICKY',
                                    '_NET_SUPPORTED', 'ATOM', 'CARDINAL')}
            supported = self._atoms(x.XDefaultRootWindow(d), '_NET_SUPPORTED')
            self.sticky_supported = self.atoms['_NET_WM_STATE_STICKY'] in supported
            x.XSelectInput(d, self.window, STRUCTURE_NOTIFY_MASK | PROPERTY_CHANGE_MASK)
            x.XSync(d, 0)
            attributes = Attributes()
            if x.XGetWindowAttributes(d, self.window, ctypes.byref(attributes)) and \
                    attributes.map_state == IS_VIEWABLE:
                self.late = self.mapped = True
                self._look('already mapped')
            watched = (self.atoms['_NET_WM_STATE'], self.atoms['_NET_WM_DESKTOP'])
            event = AnyEvent()
            while not self._stop.is_set():
                if not x.XPending(d):
                    time.sleep(0.002)
                    continue
                x.XNextEvent(d, ctypes.byref(event))
                e = event.e
                if e.type == MAP_NOTIFY and e.second == self.window:
                    self.maps += 1
                    self.mapped = True
                    self._look('map')
                elif e.type == UNMAP_NOTIFY and e.second == self.window:
                    self.unmaps += 1
                    self.mapped = False
                    self._note('unmap')
                elif e.type == PROPERTY_NOTIFY and e.window == self.window and e.second in watched:
                    self._look('property')
        finally:
            x.XCloseDisplay(d)

    def _property(self, window, name, kind):
        x, d = self.x, self.d
        kind_atom, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = x.XGetWindowProperty(d, window, self.atoms[name], 0, 4096, 0, self.atoms[kind],
                                      ctypes.byref(kind_atom), ctypes.byref(fmt),
                                      ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if fmt.value != 32:
                return None
            # 32-bit items come as C longs, sign-extended
            return [v & 0xFFFFFFFF for v in
                    ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value]]
        finally:
            x.XFree(data)

    def _atoms(self, window, name):
        return set(self._property(window, name, 'ATOM') or [])

    def _name(self, atom):
        p = self.x.XGetAtomName(self.d, atom)
        try:
            return ctypes.string_at(p).decode()
        finally:
            self.x.XFree(p)

    def _note(self, what, states=''):
        self.log.append('%.3f %s %s' % (time.time() - self._began, what, states))

    def _look(self, why):
        if not self.mapped:
            return
        states = self._atoms(self.window, '_NET_WM_STATE')
        desktop = (self._property(self.window, '_NET_WM_DESKTOP', 'CARDINAL') or [None])[0]
        names = sorted(self._name(a).replace('_NET_WM_STATE_', '') for a in states)
        seen = '[%s] desktop %s' % (' '.join(names), 'all' if desktop == ALL_DESKTOPS else desktop)
        self._note(why, seen)
        self.sticky_seen |= self.atoms['_NET_WM_STATE_STICKY'] in states
        sticky = self.sticky_supported or self.sticky_seen
        needed = NEEDED + (('_NET_WM_STATE_STICKY',) if sticky else ())
        missing = [n.replace('_NET_WM_STATE_', '') for n in needed if self.atoms[n] not in states]
        wrong = []
        if missing:
            wrong.append('no ' + ', '.join(missing))
        if desktop != ALL_DESKTOPS:
            wrong.append('not on every desktop')
        if wrong:
            self.faults.append((time.time() - self._began, ' and '.join(wrong), seen))
