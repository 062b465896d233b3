"""A further device beside the till in an end-to-end pass (the customer
display, the waiter's handheld, the kitchen display, the ready board, the
kiosk): another `pos` with its own data, config, cache and runtime folders,
its own session bus, keyring and accessibility bus, worked by a driver of its
own on that bus (this file run as a program). The pass tells the driver what
to do, one JSON command a line, and reads one JSON answer a line.

`Device` is the pass's side of it, `drive` the device's. Controls are named
as on the till's Ui: by role and accessible name (a text, or its texts in
both languages); `contains` matches a part of the name; `within` names the
dialog or panel to look in, as {'role': ..., 'name': ..., 'contains': ...}.
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path
from types import SimpleNamespace

HERE = Path(__file__).resolve().parent
# How long a driver may take over one command: each command bounds its own
# waits, this bounds a driver that hangs.
ANSWER_LIMIT = 180


class StepFailed(Exception):
    """A step of the run did not come about in time, or went wrong."""


class Device:
    """The pass's side: starts the device's session and its driver, sends it
    commands, stops it. `display` is the X display its window goes to,
    `place` (WxH+X+Y) its part of that display when it shares it with other
    devices (screenshots are then of that part only), `env` what else the
    device's program is to find in its environment."""

    def __init__(self, session, name, lang, log, display, place=None, env=None):
        self.name = name
        self.lang = lang
        self.log = log
        self.out = session.out / name
        self.home = self.out / 'home'
        for sub in ('data', 'config', 'cache', 'runtime'):
            (self.home / sub).mkdir(parents=True, exist_ok=True)
        (self.home / 'runtime').chmod(0o700)
        if lang != 'ar':
            # Arabic is what a new device shows; another language is a
            # stored preference.
            prefs = self.home / 'config' / 'Tavlo Hub' / 'Tavlo One POS.conf'
            prefs.parent.mkdir(parents=True, exist_ok=True)
            prefs.write_text(f'[General]\nt1.locale={lang}\n', encoding='utf-8')
        # The display is handed to the driver, which sets it once its
        # session's services run (see DeviceSession.start_services).
        dropped = ('DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS', 'GNOME_KEYRING_CONTROL', 'SSH_AUTH_SOCK',
                   'DISPLAY')
        child_env = {k: v for k, v in os.environ.items() if k not in dropped}
        child_env.update({'HOME': str(self.home), 'XDG_DATA_HOME': str(self.home / 'data'),
                          'XDG_CONFIG_HOME': str(self.home / 'config'), 'XDG_CACHE_HOME': str(self.home / 'cache'),
                          'XDG_RUNTIME_DIR': str(self.home / 'runtime')})
        child_env.update(env or {})
        command = ['dbus-run-session', '--', sys.executable, str(HERE / 'device_driver.py'),
                   '--build', str(session.args.build), '--out', str(self.out), '--name', name, '--lang', lang,
                   '--display', display]
        if place:
            command += ['--place', place]
        # The answers come on a pipe of their own: what the session bus
        # starts writes to the session's standard output.
        answers, answers_w = os.pipe()
        command += ['--answers', str(answers_w)]
        # In the pass driver's process group: whatever ends the pass ends it.
        self.proc = subprocess.Popen(
            command, env=child_env, stdin=subprocess.PIPE, stdout=open(self.out / 'session.log', 'ab'),
            stderr=subprocess.STDOUT, text=True, pass_fds=(answers_w,))
        os.close(answers_w)
        self.answers = os.fdopen(answers, 'r', encoding='utf-8')
        session.procs.append(self.proc)

    def call(self, command, **params):
        self.send(command, **params)
        return self.answer(command)

    def send(self, command, **params):
        """Gives the driver a command and leaves it at work: the pass drives
        the other devices meanwhile and reads its answer with `answer`."""
        self.proc.stdin.write(json.dumps({'do': command, **params}) + '\n')
        self.proc.stdin.flush()

    def answer(self, command):
        if not select.select([self.answers], [], [], ANSWER_LIMIT)[0]:
            raise StepFailed(f'the driver of the {self.name} did not answer "{command}" within {ANSWER_LIMIT} s')
        line = self.answers.readline()
        if not line:
            raise StepFailed(f'the driver of the {self.name} ended (exit {self.proc.wait(10)}) during "{command}"')
        reply = json.loads(line)
        if not reply.get('ok'):
            raise StepFailed(f'{self.name}: {reply.get("error")}')
        return reply

    # What the steps ask of it, as of the till's Ui.
    def launch(self, timeout=40, env=None):
        """Starts the device's `pos` and waits for its window; `env`: what
        it is to find in its environment from this start on."""
        reply = self.call('launch', timeout=timeout, env=env or {})
        self.pos_log = Path(reply['log'])
        return reply

    def stop(self):
        """Ends the device's `pos` as a session's end does (SIGTERM)."""
        return self.call('stop')

    def wait(self, role=None, name=None, contains=None, timeout=20, within=None, what=None):
        return self.call('wait', role=role, name=name, contains=contains, timeout=timeout, within=within, what=what)

    def gone(self, role=None, name=None, contains=None, timeout=20, what=None):
        return self.call('gone', role=role, name=name, contains=contains, timeout=timeout, what=what)

    def press(self, role='push button', name=None, contains=None, timeout=20, within=None, what=None):
        return self.call('press', role=role, name=name, contains=contains, timeout=timeout, within=within, what=what)

    def type(self, name, text, within=None, role='text'):
        return self.call('type', role=role, name=name, text=text, within=within)

    def names(self, role=None, pattern=None, within=None):
        return self.call('names', role=role, pattern=pattern, within=within)['names']

    def shot(self, name):
        """A screenshot of the device; the picture's path."""
        return Path(self.call('shot', name=name)['path'])

    def close(self, keep_home=False):
        """Stops the device. Its data, as the till's, is kept when it did
        not stop cleanly or when `keep_home` (the pass removes it once it
        passed)."""
        try:
            self.call('quit')
            self.proc.wait(20)
        except (StepFailed, subprocess.TimeoutExpired, OSError):
            self.proc.kill()
            return
        if not keep_home:
            shutil.rmtree(self.home, ignore_errors=True)


# -- the device's side, on its own session and accessibility bus ---------------

def key_in_window(place, keysyms):
    """Gives the keyboard focus of the display to the `pos` window at `place`
    (WxH+X+Y) and presses the keys (X keysyms) there."""
    import ctypes
    import pos_e2e
    wanted = tuple(int(v) for v in place.split('+')[1:])

    def corner(wid):
        info = subprocess.run(['xwininfo', '-id', wid], capture_output=True, text=True, timeout=10).stdout
        xy = [re.search(rf'Absolute upper-left {axis}:\s+(-?\d+)', info) for axis in 'XY']
        return tuple(int(m.group(1)) for m in xy) if all(xy) else None

    windows = [(w[0], corner(w[0])) for w in pos_e2e.pos_windows()]
    # The topmost first: a sheet or dialog of the device is a window of its
    # own over the device's window.
    ids = [wid for wid, at in windows if at == wanted]
    if not ids:
        raise StepFailed(f'no window of pos at {wanted}: {windows}')
    x11 = ctypes.CDLL('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    xtest = ctypes.CDLL('libXtst.so.6')
    xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        raise StepFailed('cannot open the display to give the focus')
    try:
        x11.XSetInputFocus(display, int(ids[0], 16), 1, 0)  # RevertToPointerRoot, CurrentTime
        x11.XSync(display, 0)
        for keysym in keysyms:
            code = x11.XKeysymToKeycode(display, keysym)
            if not code:
                raise StepFailed(f'no key for the keysym {keysym:#x}')
            for down in (1, 0):
                xtest.XTestFakeKeyEvent(display, code, down, 0)
                x11.XSync(display, 0)
                time.sleep(0.02)
    finally:
        x11.XCloseDisplay(display)


def device_session(pos_e2e, args, log):
    """The device's session: that of the till's driver, with the device's
    display and, when it shares the display, its part of it."""

    class DeviceSession(pos_e2e.Session):
        def start_services(self):
            # Several accessibility buses on one display: a bus launcher that
            # sees the display writes its address on the screen's root
            # window, where the program (Qt) and the driver (libatspi) look
            # first, and the last one started would win. This session bus,
            # and whatever it starts, has no display; the program and the
            # driver find the accessibility bus through it.
            super().start_services()
            os.environ['DISPLAY'] = args.display

        def start_pos(self, log_name):
            command = [str(self.args.build / 'runner' / 'pos')]
            if args.place:
                command += ['-qwindowgeometry', args.place]
            return subprocess.Popen(command, stdout=open(self.out / log_name, 'ab'), stderr=subprocess.STDOUT)

        def screenshot(self, name):
            if not args.place:
                return super().screenshot(name)
            # Its own part of the screen.
            size, x, y = re.fullmatch(r'(\d+x\d+)\+(\d+)\+(\d+)', args.place).groups()
            self.shots += 1
            path = self.out / f'{self.shots:02d}-{name}.png'
            pos_e2e.capture_screen(path, crop=f'{size}+{x}+{y}')
            self.log(f'screenshot {path.name}')
            return path

    return DeviceSession(SimpleNamespace(build=args.build, out=args.out, trees=False, screen=None), log)


def drive(argv):
    """The device's side: commands on stdin, answers on the answers pipe."""
    p = argparse.ArgumentParser()
    p.add_argument('--build', type=Path)
    p.add_argument('--out', type=Path)
    p.add_argument('--name')
    p.add_argument('--lang')
    p.add_argument('--display')
    p.add_argument('--place')
    p.add_argument('--answers', type=int)
    args = p.parse_args(argv)
    sys.path.insert(0, str(HERE))
    import pos_e2e
    answer = os.fdopen(args.answers, 'w', encoding='utf-8')
    log = pos_e2e.Log(args.out.parent.parent / 'driver.log', f'{args.name} ({args.lang}): ')
    session = None

    def terminated(*_):
        sys.exit(143)

    signal.signal(signal.SIGTERM, terminated)
    try:
        session = device_session(pos_e2e, args, log)
        session.start_services()
        # pyatspi reaches the accessibility bus when it is imported.
        from atspi_ui import Ui
        ui = Ui(pos_e2e.APP_NAME, log, args.out, check_alive=session.check_pos_alive)
        session.ui = ui
        launches = 0

        def root_of(order, timeout):
            within = order.get('within')
            if not within:
                return None
            role, name, contains = within.get('role'), within.get('name'), within.get('contains')
            return ui.wait(role, name, contains, timeout=timeout, what=f'the {role or "part"} {name or contains}')

        def find(order):
            timeout = order.get('timeout', 20)
            root = root_of(order, timeout)
            return ui.wait(order.get('role'), order.get('name'), order.get('contains'), root=root, timeout=timeout,
                           what=order.get('what'))

        def press(node, order):
            ui.press(node, order.get('what') or f'{node.getRoleName()} {node.name!r}')

        for line in sys.stdin:
            order = json.loads(line)
            reply = {'ok': True}
            try:
                what = order['do']
                if what == 'launch':
                    os.environ.update(order.get('env') or {})
                    # A start after the first (after a kill) logs beside it.
                    session.launch('pos.log' if launches == 0 else f'pos-{session.shots:02d}.log')
                    launches += 1
                    reply['log'] = str(session.pos_log)
                    ui.wait_until(lambda: ui.frames(), 'the window of the program to be shown',
                                  timeout=order.get('timeout', 40))
                elif what == 'wait':
                    node = find(order)
                    reply['name'] = node.name
                    reply['text'] = ui.text_of(node)
                elif what == 'gone':
                    ui.wait_gone(order.get('role'), order.get('name'), order.get('contains'),
                                 timeout=order.get('timeout', 20), what=order.get('what'))
                elif what == 'press':
                    node = find(order)
                    ui.wait_until(lambda: ui.enabled(node), f'{node.name!r} to be enabled', order.get('timeout', 20))
                    press(node, order)
                elif what == 'press_if_enabled':
                    node = find(order)
                    if ui.enabled(node):
                        press(node, order)
                elif what == 'type':
                    node = find(order)
                    ui.type_into(node, order['text'], repr(node.name))
                elif what == 'wait_selected':
                    # The chosen one of a set of choices (a chip, a segment).
                    # A screen that rebuilds has a new node for it: looked
                    # up afresh each time.
                    def chosen():
                        node = ui.find(order.get('role'), order.get('name'), order.get('contains'))
                        return node is not None and ui.selected(node)

                    ui.wait_until(chosen, order.get('what') or f'{order.get("name")} to be chosen',
                                  order.get('timeout', 20))
                elif what == 'wait_new':
                    # A control whose name matches `pattern` and is none of
                    # `besides` (what was there before): a new ticket.
                    regex = re.compile(order['pattern'])
                    besides = set(order.get('besides') or ())

                    def new_one():
                        for n in ui.find_all(order.get('role')):
                            if regex.search(n.name or '') and n.name not in besides:
                                return n
                        return None

                    node = ui.wait_until(new_one, order.get('what') or f'a new {order["pattern"]}',
                                         timeout=order.get('timeout', 20))
                    reply['name'] = node.name
                elif what == 'read_tree':
                    # Reads the whole tree (every node, shown or not, as a
                    # screen reader's review does) over and over until
                    # `count` names that match `pattern` and are none of
                    # `besides` are shown, while the program keeps changing.
                    regex = re.compile(order['pattern'])
                    besides = set(order.get('besides') or ())
                    deadline = time.monotonic() + order.get('timeout', 60)
                    reply['walks'] = reply['nodes'] = 0
                    while True:
                        reply['nodes'] += ui.read_all()
                        reply['walks'] += 1
                        session.check_pos_alive()
                        shown = [n.name for n in ui.find_all(order.get('role'))
                                 if regex.search(n.name or '') and n.name not in besides]
                        if len(set(shown)) >= order['count']:
                            reply['names'] = shown
                            break
                        if time.monotonic() >= deadline:
                            raise StepFailed(f'{order.get("what") or "the names"}: {len(set(shown))} of '
                                             f'{order["count"]} shown after {reply["walks"]} reads of the tree')
                elif what == 'names':
                    root = root_of(order, 20)
                    regex = re.compile(order.get('pattern') or '')
                    nodes = ui.find_all(order.get('role'), root=root)
                    reply['names'] = [n.name for n in nodes if regex.search(n.name or '')]
                elif what == 'keys':
                    # Keys go to the window that has the display's focus; with
                    # no window manager to give it, the device's window takes
                    # it, as a click would give it on a desktop. They are
                    # typed on the display itself (the accessibility
                    # registry of this bus has no display).
                    keysyms = [ord(ch) for ch in order.get('text', '')] + ([0xFF0D] if order.get('enter') else [])
                    key_in_window(args.place, keysyms)
                    log(f'keyed {order.get("text", "")!r}{" and Enter" if order.get("enter") else ""}')
                elif what == 'escape':
                    key_in_window(args.place, [0xFF1B])
                elif what == 'shot':
                    reply['path'] = str(session.screenshot(order['name']))
                elif what == 'stop':
                    session.stop_pos()
                elif what == 'kill':
                    session.pos.send_signal(signal.SIGKILL)
                    session.pos.wait(10)
                    session.pos = None
                    ui.wait_until(lambda: not ui.applications(), 'the killed program to leave the bus', timeout=10)
                elif what == 'quit':
                    answer.write(json.dumps(reply) + '\n')
                    answer.flush()
                    break
                else:
                    raise StepFailed(f'no such command: {what!r}')
                session.check_pos_alive()
            except Exception as e:  # noqa: BLE001 (told to the pass's driver)
                reply = {'ok': False, 'error': str(e)}
                try:
                    session.screenshot(f'{args.name}-failure')
                    ui.dump_tree(f'failure: {e}', args.out / 'failure-tree.txt')
                except Exception:  # noqa: BLE001
                    pass
            answer.write(json.dumps(reply) + '\n')
            answer.flush()
        return 0
    finally:
        if session is not None:
            session.stop_all()


if __name__ == '__main__':
    # Nothing is written into the source folder.
    sys.dont_write_bytecode = True
    sys.exit(drive(sys.argv[1:]))
