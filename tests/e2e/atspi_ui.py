"""Finding and working the controls of a running program over the
accessibility bus (AT-SPI), the way a screen reader or an automation tool
does: by role and accessible name, never by anything internal to the program.

Every wait has a time limit and fails with a message that says what was
awaited; the accessibility tree at that moment is written beside the logs.
"""

import time

import pyatspi

# One failure for every step, the till's and the further devices'.
from device_driver import StepFailed  # noqa: F401

XK_RETURN = 0xFF0D


def _role_is(actual, wanted):
    """A heading is a label that says it is one: a wait for a label takes it."""
    return actual == wanted or (wanted == 'label' and actual == 'heading')


def _names(name):
    # A control is named by one text or by its texts in each language.
    if name is None:
        return None
    if isinstance(name, str):
        return (name,)
    return tuple(name)


def _safe(call, default=None):
    # A control can go away between two questions about it.
    try:
        return call()
    except Exception:  # noqa: BLE001 (any bus error means "gone")
        return default


class Ui:
    def __init__(self, app_name, log, dump_dir, default_timeout=20.0, check_alive=None):
        self.app_name = app_name
        # Raises when the program under test has ended: a wait stops at once
        # instead of running into its time limit.
        self.check_alive = check_alive or (lambda: None)
        self.log = log
        self.dump_dir = dump_dir
        self.default_timeout = default_timeout
        self._dumps = 0

    # -- the program on the desktop ---------------------------------------

    def applications(self):
        desk = pyatspi.Registry.getDesktop(0)
        apps = []
        for i in range(_safe(lambda: desk.childCount, 0)):
            app = _safe(lambda i=i: desk.getChildAtIndex(i))
            if app is not None and _safe(lambda app=app: app.name) == self.app_name:
                apps.append(app)
        return apps

    def app(self, timeout=None):
        return self._wait(lambda: (self.applications() or [None])[0],
                          f'the program "{self.app_name}" on the accessibility bus', timeout)

    def frames(self):
        """The program's top-level windows that are on screen."""
        found = []
        for app in self.applications():
            for i in range(_safe(lambda app=app: app.childCount, 0)):
                child = _safe(lambda app=app, i=i: app.getChildAtIndex(i))
                if child is not None and _safe(lambda child=child: child.getRoleName()) == 'frame' \
                        and self._showing(child):
                    found.append(child)
        return found

    # -- finding ----------------------------------------------------------

    @staticmethod
    def _showing(node):
        state = _safe(node.getState)
        return state is not None and state.contains(pyatspi.STATE_SHOWING)

    def _walk(self, node, pred, found, limit):
        # Only what is on screen: hidden screens and closed pages are skipped
        # with everything under them.
        if len(found) >= limit:
            return
        if not self._showing(node) and _safe(node.getRoleName) not in ('application',):
            return
        if _safe(lambda: pred(node), False):
            found.append(node)
        for i in range(_safe(lambda: node.childCount, 0)):
            child = _safe(lambda i=i: node.getChildAtIndex(i))
            if child is not None:
                self._walk(child, pred, found, limit)

    def find_all(self, role=None, name=None, contains=None, root=None, limit=1000):
        names = _names(name)
        parts = _names(contains)

        def pred(n):
            if role is not None and not _role_is(n.getRoleName(), role):
                return False
            text = n.name or ''
            if names is not None and text not in names:
                return False
            if parts is not None and not any(p in text for p in parts):
                return False
            return True

        found = []
        roots = [root] if root is not None else self.applications()
        for r in roots:
            self._walk(r, pred, found, limit)
        return found

    def find(self, role=None, name=None, contains=None, root=None):
        found = self.find_all(role, name, contains, root, limit=1)
        return found[0] if found else None

    def wait(self, role=None, name=None, contains=None, root=None, timeout=None, what=None):
        label = what or f'{role or "control"} {_names(name) or _names(contains)}'
        return self._wait(lambda: self.find(role, name, contains, root), label, timeout)

    def wait_gone(self, role=None, name=None, contains=None, timeout=None, what=None):
        label = what or f'{role or "control"} {_names(name) or _names(contains)} to go away'
        return self._wait(lambda: self.find(role, name, contains) is None or None, label, timeout)

    def wait_until(self, check, what, timeout=None):
        return self._wait(lambda: check() or None, what, timeout)

    def _wait(self, probe, what, timeout):
        limit = self.default_timeout if timeout is None else timeout
        deadline = time.monotonic() + limit
        while True:
            result = _safe(probe)
            if result is not None:
                return result
            self.check_alive()
            if time.monotonic() >= deadline:
                dump = self.dump_tree(f'waiting for {what}')
                raise StepFailed(f'timed out after {limit:.0f} s waiting for {what} '
                                 f'(accessibility tree: {dump})')
            time.sleep(0.1)

    # -- acting -----------------------------------------------------------

    def press(self, node, what=None):
        label = what or repr(node.name)
        action = _safe(node.queryAction)
        if action is None or action.nActions == 0:
            raise StepFailed(f'{label} cannot be pressed (no action; is it disabled?)')
        for i in range(action.nActions):
            if action.getName(i).lower() in ('press', 'click', 'activate', 'toggle'):
                action.doAction(i)
                self.log(f'pressed {label}')
                return
        action.doAction(0)
        self.log(f'pressed {label} ({action.getName(0)})')

    def press_named(self, name, role='push button', timeout=None):
        node = self.wait(role, name, timeout=timeout)
        self.wait_until(lambda: self._enabled(node), f'{role} {_names(name)} to be enabled', timeout)
        self.press(node, f'{role} {node.name!r}')
        return node

    @staticmethod
    def _has(node, state_type):
        state = _safe(node.getState) if node is not None else None
        return state is not None and state.contains(state_type)

    @classmethod
    def _enabled(cls, node):
        return cls._has(node, pyatspi.STATE_ENABLED)

    def enabled(self, node):
        return self._has(node, pyatspi.STATE_ENABLED)

    def checked(self, node):
        """A check box or switch that is on."""
        return self._has(node, pyatspi.STATE_CHECKED)

    def selected(self, node):
        """The chosen one of a set of choices (a segment, a chip)."""
        return self._has(node, pyatspi.STATE_SELECTED) or self._has(node, pyatspi.STATE_CHECKED)

    def type_into(self, node, text, what=None):
        editable = _safe(node.queryEditableText)
        if editable is None:
            raise StepFailed(f'{what or node.name!r} does not take text')
        editable.setTextContents(text)
        self.log(f'typed {text!r} into {what or repr(node.name)}')

    def focus(self, node, what=None):
        # With no window manager the window is never "active", so the field
        # is not reported as focused; keys still reach it (the display sends
        # them to the window under the pointer, the window to its focus
        # field). Callers check what the keys did.
        component = _safe(node.queryComponent)
        if component is None or not component.grabFocus():
            raise StepFailed(f'{what or repr(node.name)} does not take the keyboard focus')
        box = component.getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, pyatspi.MOUSE_ABS)

    def keys(self, text, enter=False, gap=0.02):
        """Types on the keyboard (synthesized by the accessibility registry
        through the display), a key every `gap` seconds: 20 ms is the pace of
        a barcode scanner. Latin letters, digits and Enter."""
        for ch in text:
            pyatspi.Registry.generateKeyboardEvent(ord(ch), None, pyatspi.KEY_SYM)
            time.sleep(gap)
        if enter:
            pyatspi.Registry.generateKeyboardEvent(XK_RETURN, None, pyatspi.KEY_SYM)
        self.log(f'keyed {text!r}{" and Enter" if enter else ""}')

    @staticmethod
    def text_of(node):
        t = _safe(node.queryText)
        if t is None:
            return node.name or ''
        return t.getText(0, -1)

    def read_all(self):
        """Reads every node of the program once, shown or not (role, name,
        description, states, text, place on screen), as a screen reader's
        review of the window does; the number of nodes read."""
        count = 0

        def walk(node, depth):
            nonlocal count
            if depth > 60:
                return
            count += 1
            _safe(node.getRoleName)
            _safe(lambda: node.name)
            _safe(lambda: node.description)
            _safe(node.getState)
            _safe(lambda: node.getIndexInParent())
            _safe(lambda: self.text_of(node))
            _safe(lambda: node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
            for i in range(_safe(lambda: node.childCount, 0)):
                child = _safe(lambda i=i: node.getChildAtIndex(i))
                if child is not None:
                    walk(child, depth + 1)

        for app in self.applications():
            walk(app, 0)
        return count

    # -- diagnostics ------------------------------------------------------

    def dump_tree(self, why, path=None):
        """Writes what the program shows now (role, name, states) to a file."""
        if path is None:
            self._dumps += 1
            path = self.dump_dir / f'tree-{self._dumps:02d}.txt'
        lines = [f'# {why}']

        def walk(node, depth):
            if depth > 60:
                return
            role = _safe(node.getRoleName, '?')
            name = _safe(lambda: node.name, '?')
            showing = 'showing' if self._showing(node) else 'hidden'
            for flag, state_type in (('checked', pyatspi.STATE_CHECKED), ('selected', pyatspi.STATE_SELECTED)):
                if self._has(node, state_type):
                    showing += f', {flag}'
            if role not in ('application', 'frame', 'filler', 'label') and not self._enabled(node):
                showing += ', disabled'
            text = ''
            if role == 'text':
                text = f' text={self.text_of(node)!r}'
            lines.append(f'{"  " * depth}[{role}] {name!r} ({showing}){text}')
            for i in range(_safe(lambda: node.childCount, 0)):
                child = _safe(lambda i=i: node.getChildAtIndex(i))
                if child is not None:
                    walk(child, depth + 1)

        for app in self.applications():
            walk(app, 0)
        if len(lines) == 1:
            lines.append(f'(no program named "{self.app_name}" on the bus)')
        path.write_text('\n'.join(lines) + '\n', encoding='utf-8')
        return path
