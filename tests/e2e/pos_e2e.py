#!/usr/bin/python3
"""End-to-end run of the real program `pos`, driven over the accessibility
bus as a screen reader or an automation tool would drive it.

It starts, each of its own and on loopback only: a virtual display (Xvfb),
the fake back office with the demo data, the fake receipt printer, and a
private D-Bus session holding a throwaway keyring and the accessibility bus.
Then it starts `pos` with fresh data folders, as a user would, and goes
through the steps in till_steps.py, with those of setup_steps.py woven in
(language, e-invoicing onboarding, the customer display on a second screen),
saving a screenshot of each step. Last,
a second start of `pos` must bring the first window to the front and end
with exit code 0, leaving one window; and after the first is killed, a new
start must not be blocked by what it left and must come back paired. Before
all that, a start on a display that does not answer must end with exit 1.

    /usr/bin/python3 tests/e2e/pos_e2e.py [--build DIR] [--out DIR]
                                          [--languages ar,en] [--sale] [--bookings] [--restaurant]
                                          [--branch] [--trees]

With --bookings it goes on through today's appointments (bookings_steps.py).
With --restaurant the till is paired to the demo restaurant instead and goes
through a service (restaurant_steps.py), a waiter's handheld beside it.
With --branch it runs a restaurant branch instead (branch_steps.py): four
`pos` on one screen; in each pass the devices split the two languages, the
other pass swaps them.
It makes one pass per UI language, each on a new till. Screenshots, logs
and, on failure, the accessibility tree go to <build>/e2e/<language>/.
Everything it started is stopped when it ends, also on failure or Ctrl-C.
Exit code 0 when every step passed.
"""

import argparse
import os
import random
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
APP_NAME = 'Tavlo One POS'
POS_WINDOW_CLASS = 'pos'  # the instance name: the program's file name
AT_SPI_LAUNCHER = '/usr/libexec/at-spi-bus-launcher'


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('--build', type=Path, default=ROOT / 'build', help='build folder (default: <repo>/build)')
    p.add_argument('--out', type=Path, help='where screenshots and logs go (default: <build>/e2e)')
    p.add_argument('--timeout', type=float, default=240, help='limit for the whole run, all passes, in seconds')
    p.add_argument('--sale', action='store_true', help='go on through the sale steps after opening the shift')
    p.add_argument('--bookings', action='store_true',
                   help="go on through today's appointments after the other steps (bookings_steps.py)")
    p.add_argument('--restaurant', action='store_true',
                   help='a till of the demo restaurant through a service, with a waiter handheld (restaurant_steps.py)')
    p.add_argument('--branch', action='store_true',
                   help='a restaurant branch instead: cashier, kitchen display, ready board and kiosk '
                        '(branch_steps.py); each pass swaps the devices\' languages')
    p.add_argument('--languages', default='ar,en',
                   help='one pass per UI language, each on a new till (default: ar,en)')
    p.add_argument('--screen', default='1280x800', metavar='WxH', help='size of the virtual screen (default: 1280x800)')
    p.add_argument('--trees', action='store_true',
                   help='also write the accessibility tree beside each screenshot (for writing new steps)')
    p.add_argument('--inner', action='store_true', help=argparse.SUPPRESS)
    p.add_argument('--second-start', action='store_true', help=argparse.SUPPRESS)
    args = p.parse_args(argv)
    args.build = args.build.resolve()
    args.out = (args.out or args.build / 'e2e').resolve()
    args.languages = [lang for lang in args.languages.split(',') if lang]
    if args.branch and not any(a == '--screen' or a.startswith('--screen=') for a in argv):
        # Four windows side by side.
        args.screen = '2560x1440'
    if not re.fullmatch(r'\d{3,4}x\d{3,4}', args.screen):
        p.error(f'--screen takes a size such as 1280x800, not {args.screen!r}')
    return args


class Log:
    def __init__(self, path, prefix='', start=None):
        self.path = path
        self.prefix = prefix
        # The passes log to one file; their times count from the run's start.
        self.start = start if start is not None else float(os.environ.get('T1_E2E_T0', time.time()))

    def __call__(self, text):
        line = f'[{time.time() - self.start:6.1f}s] {self.prefix}{text}'
        print(line, flush=True)
        with open(self.path, 'a', encoding='utf-8') as f:
            f.write(line + '\n')


def tail(path, lines=25):
    try:
        text = Path(path).read_text(encoding='utf-8', errors='replace').splitlines()
    except OSError:
        return f'({path} is missing)'
    return '\n'.join(text[-lines:])


def stop(proc, group=False, grace=3.0):
    """Ends a process this run started (and, for a group leader, its group)."""
    if proc is None or proc.poll() is not None:
        if group and proc is not None:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        return
    try:
        if group:
            os.killpg(proc.pid, signal.SIGTERM)
        else:
            proc.terminate()
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    except ProcessLookupError:
        return
    try:
        if group:
            os.killpg(proc.pid, signal.SIGKILL)
        else:
            proc.kill()
        proc.wait(grace)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        pass


def wait_for_line(path, pattern, proc, what, timeout=15.0):
    deadline = time.monotonic() + timeout
    regex = re.compile(pattern)
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise RuntimeError(f'{what} ended at start (exit {proc.returncode}):\n{tail(path)}')
        try:
            m = regex.search(Path(path).read_text(encoding='utf-8', errors='replace'))
        except OSError:
            m = None
        if m:
            return m
        time.sleep(0.05)
    raise RuntimeError(f'{what} did not start within {timeout:.0f} s:\n{tail(path)}')


def free_port():
    """A port for a program that must be told it before it starts (pos's hubs).

    Taken from below the kernel's range for ports it hands out itself, so a
    program that binds port 0 meanwhile cannot get it; a program of ours that
    can bind port 0 itself does so and says which port it took."""
    try:
        low = int(Path('/proc/sys/net/ipv4/ip_local_port_range').read_text().split()[0])
    except (OSError, ValueError, IndexError):
        low = 32768
    low = max(low, 2048)
    rng = random.SystemRandom()
    for _ in range(200):
        port = rng.randrange(1024, low)
        with socket.socket() as s:
            try:
                s.bind(('127.0.0.1', port))
            except OSError:
                continue
        with socket.socket() as s:
            try:
                s.bind(('0.0.0.0', port))
            except OSError:
                continue
        return port
    raise RuntimeError('no free port below the ephemeral range')


# What pos logs when another program holds the port of one of its hubs (the
# display hub's T1_DISPLAY_PORT, the kitchen hub's T1_LAN_PORT).
HUB_PORT_TAKEN = re.compile(r'(?:display|kitchen) hub server: port (\d+) is taken by another program')
# How many times a device starts again on another port when its hub's is taken.
HUB_TRIES = 5


def hub_port_taken(log_path):
    """The port that pos's log says another program holds, so that a hub
    of pos could not listen there; None while it says nothing of the kind."""
    try:
        m = HUB_PORT_TAKEN.search(Path(log_path).read_text(encoding='utf-8', errors='replace'))
    except OSError:
        return None
    return int(m.group(1)) if m else None


def hub_on_free_port(what, wait_for_hub, start_again, log):
    """Until a hub of pos listens on the port named for it before it
    started: wait_for_hub() waits until the hub listens (None) or pos's log
    says the port is taken (that port); on a taken port, start_again(port)
    starts the device again with another port named for its hub, at most
    HUB_TRIES times. The port the hub listens on is the last one given."""
    taken = wait_for_hub()
    tries = 0
    while taken is not None:
        if tries == HUB_TRIES:
            raise RuntimeError(f'{what}: the hub found its port taken {tries + 1} times in a row')
        tries += 1
        port = free_port()
        log(f'{what}: port {taken} is taken by another program; starting it again with port {port}')
        start_again(port)
        taken = wait_for_hub()


def display_answers(display):
    return subprocess.run(['xwininfo', '-root', '-display', display], capture_output=True).returncode == 0


def start_xvfb(out, screen):
    """A display of its own. Xvfb picks a free number itself (-displayfd) and
    writes it once it takes clients, so a number held by another server, even
    one whose lock file this /tmp does not show, is never taken for ours."""
    log = open(out / 'xvfb.log', 'ab')
    read_end, write_end = os.pipe()
    try:
        # -noreset: by default the server starts over when its last client
        # leaves (the probe below), refusing connections meanwhile.
        proc = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', f'{screen}x24',
                                 '-nolisten', 'tcp', '-noreset'],
                                stdout=log, stderr=subprocess.STDOUT, start_new_session=True, pass_fds=(write_end,))
    finally:
        os.close(write_end)
    answer = b''
    deadline = time.monotonic() + 15
    try:
        while not answer.endswith(b'\n'):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                break
            chunk = os.read(read_end, 32)
            if not chunk:  # Xvfb ended without a display
                break
            answer += chunk
    finally:
        os.close(read_end)
    number = answer.decode(errors='replace').strip()
    display = f':{number}'
    if not number.isdigit() or not display_answers(display):
        stop(proc)
        raise RuntimeError(f'Xvfb did not start (it gave the display "{number}"):\n{tail(out / "xvfb.log")}')
    return proc, display


def check_tools(args, log):
    binaries = {
        'pos': args.build / 'runner' / 'pos',
        'office': args.build / 'tests' / 'support' / 'fake_back_office' / 'fake-back-office',
        'printer': args.build / 'tests' / 'support' / 'fake_printer' / 'fake-printer',
    }
    for path in binaries.values():
        if not os.access(path, os.X_OK):
            log(f'FAIL: {path} is not built (cmake --build {args.build} --target pos fake-back-office fake-printer)')
            return None
    for tool in ('Xvfb', 'dbus-run-session', 'dbus-send', 'gnome-keyring-daemon', 'xwd', 'convert', 'xwininfo',
                 'xlogo', 'zbarimg', 'xsltproc', 'xmllint', 'openssl'):
        if shutil.which(tool) is None:
            log(f'FAIL: {tool} is missing (scripts/setup installs it)')
            return None
    if not Path(AT_SPI_LAUNCHER).exists():
        log(f'FAIL: {AT_SPI_LAUNCHER} is missing (scripts/setup installs at-spi2-core)')
        return None
    probe = subprocess.run([sys.executable, '-c',
                            'import importlib.util, sys; sys.exit(importlib.util.find_spec("pyatspi") is None)'],
                           capture_output=True)
    if probe.returncode != 0:
        log(f'FAIL: pyatspi is missing for {sys.executable} (scripts/setup installs python3-pyatspi; '
            'run the driver with /usr/bin/python3)')
        return None
    return binaries


def run_pass(args, binaries, lang, out, second_start, log, deadline):
    """One pass on a new till: its own back office, printer, display, bus and
    data folders, all stopped when the pass ends."""
    out.mkdir(parents=True)
    procs = []
    inner = None
    home = out / 'home'
    code = 1
    try:
        for sub in ('data', 'config', 'cache', 'runtime', 'receipts'):
            (home / sub).mkdir(parents=True)
        (home / 'runtime').chmod(0o700)
        # A pass starts in the other language and switches to its own from
        # the settings screen (setup_steps.py). Arabic is what a new till
        # shows; another language is a stored preference.
        start_lang = 'en' if lang == 'ar' else 'ar'
        if start_lang != 'ar':
            prefs = home / 'config' / 'Tavlo Hub' / 'Tavlo One POS.conf'
            prefs.parent.mkdir(parents=True)
            prefs.write_text(f'[General]\nt1.locale={start_lang}\n', encoding='utf-8')

        printer_log = out / 'printer.log'
        printer = subprocess.Popen([str(binaries['printer']), '--port', '0',
                                    '--out', str(home / 'receipts')],
                                   stdout=open(printer_log, 'wb'), stderr=subprocess.STDOUT, start_new_session=True)
        procs.append(printer)
        printer_port = int(wait_for_line(printer_log, r'listening on 127\.0\.0\.1:(\d+)', printer,
                                         'the fake printer').group(1))
        office_log = out / 'back-office.log'
        office = subprocess.Popen([str(binaries['office']), '--port', '0', '--seed', 'demo',
                                   '--receipt-printer', f'127.0.0.1:{printer_port}',
                                   '--away-when', str(out / 'office-away')],
                                  stdout=open(office_log, 'wb'), stderr=subprocess.STDOUT, start_new_session=True)
        procs.append(office)
        api = wait_for_line(office_log, r'fake back office on (http://127\.0\.0\.1:\d+)', office,
                            'the fake back office').group(1)
        xvfb, display = start_xvfb(out, args.screen)
        procs.append(xvfb)
        # The customer display's screen (setup_steps.py).
        (out / 'display').mkdir()
        xvfb_display, display_screen = start_xvfb(out / 'display', args.screen)
        procs.append(xvfb_display)
        log(f'back office {api}, printer 127.0.0.1:{printer_port}, display {display}')

        # pos gets what a user's session gives it: a display, a session bus
        # (the inner part's), its folders; no setting of this shell's that
        # would change how it starts.
        dropped = ('DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM',
                   'QT_LINUX_ACCESSIBILITY_ALWAYS_ON', 'QT_ACCESSIBILITY', 'GNOME_KEYRING_CONTROL', 'SSH_AUTH_SOCK',
                   'XAUTHORITY', 'LANGUAGE', 'LC_ALL')
        env = {k: v for k, v in os.environ.items() if k not in dropped}
        env.update({
            'DISPLAY': display,
            'HOME': str(home),
            'XDG_DATA_HOME': str(home / 'data'),
            'XDG_CONFIG_HOME': str(home / 'config'),
            'XDG_CACHE_HOME': str(home / 'cache'),
            'XDG_RUNTIME_DIR': str(home / 'runtime'),
            'T1_API_URL': api,
            # Where the fake printer listens and writes its pictures, for
            # the steps that print.
            'T1_E2E_PRINTER_PORT': str(printer_port),
            'T1_E2E_RECEIPTS': str(home / 'receipts'),
            # The back office, for the steps that take it away.
            'T1_E2E_OFFICE_PID': str(office.pid),
            # While this file exists the back office drops every connection.
            'T1_E2E_OFFICE_AWAY': str(out / 'office-away'),
            'T1_E2E_DISPLAY_SCREEN': display_screen,
            # The customer display hub of the till and the display that
            # joins it: a free port, not the usual 8765 another program on
            # this machine may hold.
            'T1_DISPLAY_PORT': str(free_port()),
            'LANG': 'C.UTF-8',
            'T1_E2E_T0': str(log.start),
        })
        command = ['dbus-run-session', '--', sys.executable, str(Path(__file__).resolve()), '--inner',
                   '--build', str(args.build), '--out', str(out), '--languages', lang]
        if args.sale:
            command.append('--sale')
        if args.bookings:
            command.append('--bookings')
        if args.restaurant:
            command.append('--restaurant')
        if args.branch:
            command.append('--branch')
        if args.trees:
            command.append('--trees')
        command += ['--screen', args.screen]
        if second_start:
            command.append('--second-start')
        inner = subprocess.Popen(command, env=env, start_new_session=True, stderr=open(out / 'session.log', 'wb'))
        try:
            code = inner.wait(max(1.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            log(f'FAIL: the run took longer than {args.timeout:.0f} s; this pass was stopped')
            code = 1
    except Exception as e:  # noqa: BLE001 (the run must always report and clean up)
        log(f'FAIL: {e}')
        code = 1
    finally:
        stop(inner, group=True)
        for proc in reversed(procs):
            stop(proc, group=True)
    if code == 0:
        shutil.rmtree(home, ignore_errors=True)
    return code


def check_unreachable_display(binaries, out, log):
    """A display that does not answer: pos says so and ends with exit 1."""
    home = out / 'no-display'
    for sub in ('data', 'config', 'cache', 'runtime'):
        (home / sub).mkdir(parents=True)
    (home / 'runtime').chmod(0o700)
    number = next(n for n in range(1999, 1000, -1) if not Path(f'/tmp/.X11-unix/X{n}').exists()
                  and not Path(f'/tmp/.X{n}-lock').exists() and not display_answers(f':{n}'))
    env = {k: v for k, v in os.environ.items() if k not in ('QT_QPA_PLATFORM', 'WAYLAND_DISPLAY')}
    env.update({'DISPLAY': f':{number}', 'HOME': str(home), 'XDG_DATA_HOME': str(home / 'data'),
                'XDG_CONFIG_HOME': str(home / 'config'), 'XDG_CACHE_HOME': str(home / 'cache'),
                'XDG_RUNTIME_DIR': str(home / 'runtime')})
    try:
        run = subprocess.run([str(binaries['pos'])], env=env, capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:
        log(f'FAIL: pos on the unreachable display :{number} did not end within 20 s')
        return False
    (out / 'no-display.log').write_text(run.stdout + run.stderr, encoding='utf-8')
    if run.returncode != 1 or 'cannot open the window' not in run.stderr:
        log(f'FAIL: pos on the unreachable display :{number} ended with {run.returncode}, not 1 with '
            f'"cannot open the window":\n{run.stderr[-2000:]}')
        return False
    log(f'pos on the unreachable display :{number} ended with 1: {run.stderr.strip().splitlines()[-1]}')
    shutil.rmtree(home, ignore_errors=True)
    return True


def outer(args):
    out = args.out
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    log = Log(out / 'driver.log')
    binaries = check_tools(args, log)
    if binaries is None:
        return 1
    failed = []
    if not check_unreachable_display(binaries, out, log):
        failed.append('no display')
    deadline = time.monotonic() + args.timeout
    for i, lang in enumerate(args.languages):
        log(f'== pass "{lang}"')
        # The second start is checked once, at the end of the first pass
        # (not on the restaurant's till: that check knows the shop's staff;
        # nor on a branch, whose devices are checked by its own steps).
        first = i == 0 and not args.restaurant and not args.branch
        if run_pass(args, binaries, lang, out / lang, first, Log(log.path, f'{lang}: ', log.start), deadline) != 0:
            failed.append(lang)
    if failed:
        log(f'FAIL ({", ".join(failed)}): logs, screenshots and the accessibility tree are in {out}/<language>/')
        return 1
    log(f'PASS: screenshots in {out}/<language>/')
    return 0


# -- inside the private D-Bus session --------------------------------------

class Session:
    """What runs on the private bus: keyring, accessibility bus, the program."""

    def __init__(self, args, log):
        self.args = args
        self.out = args.out
        self.log = log
        self.procs = []
        self.pos = None
        self.pos_log = self.out / 'pos.log'
        self.ui = None
        self.shots = 0

    def start_services(self):
        # A throwaway keyring: the till keeps its tokens only in the Secret
        # Service, and this one dies with the private bus.
        keyring = subprocess.Popen(['gnome-keyring-daemon', '--foreground', '--unlock', '--components=secrets'],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=open(self.out / 'keyring.log', 'wb'))
        self.procs.append(keyring)
        keyring.stdin.write(b'e2e-throwaway\n')
        keyring.stdin.close()
        line = keyring.stdout.readline().decode().strip()
        if line.startswith('GNOME_KEYRING_CONTROL='):
            os.environ['GNOME_KEYRING_CONTROL'] = line.split('=', 1)[1]
        launcher = subprocess.Popen([AT_SPI_LAUNCHER, '--launch-immediately'],
                                    stdout=subprocess.DEVNULL, stderr=open(self.out / 'at-spi.log', 'wb'))
        self.procs.append(launcher)
        self._wait_for_a11y_bus()

    def _wait_for_a11y_bus(self):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            probe = subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                                    'org.a11y.Bus.GetAddress'], capture_output=True)
            if probe.returncode == 0:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError('the accessibility bus did not start (see at-spi.log)')
        # Say that assistive technology is on, as a desktop does when a screen
        # reader runs: programs started from now on report to the bus.
        enable = subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                                 'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status', 'string:IsEnabled',
                                 'variant:boolean:true'], capture_output=True, text=True)
        if enable.returncode != 0:
            raise RuntimeError(f'could not turn assistive technology on: {enable.stderr.strip()}')

    def start_pos(self, log_name):
        return subprocess.Popen([str(self.args.build / 'runner' / 'pos')], stdout=open(self.out / log_name, 'wb'),
                                stderr=subprocess.STDOUT)

    def launch(self, log_name='pos.log'):
        """Starts the program under test (the one the steps drive)."""
        self.pos_log = self.out / log_name
        self.pos = self.start_pos(log_name)
        self.log(f'started pos (pid {self.pos.pid}, log {log_name})')

    def check_pos_alive(self):
        if self.pos is not None and self.pos.poll() is not None:
            raise RuntimeError(f'pos ended unexpectedly (exit {self.pos.returncode}):\n{tail(self.pos_log)}')

    def screenshot(self, name):
        self.shots += 1
        path = self.out / f'{self.shots:02d}-{name}.png'
        capture_screen(path)
        windows = pos_windows()
        geometry = ', '.join(window_geometry(w[0]) for w in windows) or 'not shown'
        self.log(f'screenshot {path.name} (window {geometry})')
        if self.args.trees and self.ui is not None:
            self.ui.dump_tree(f'at {path.name}', self.out / f'{self.shots:02d}-{name}.tree.txt')
        return path

    def stop_pos(self):
        """Ends the program under test as a session's end does (SIGTERM), and
        waits until it left the accessibility bus."""
        stop(self.pos)
        self.log(f'stopped pos (exit {self.pos.returncode})')
        self.pos = None
        self.ui.wait_until(lambda: not self.ui.applications(), 'the stopped program to leave the accessibility bus',
                           timeout=10)

    def stop_all(self):
        stop(self.pos)
        for proc in reversed(self.procs):
            stop(proc)


def top_level_windows():
    """The display's top-level windows, the topmost first: (id, title, instance
    name of the window class)."""
    tree = subprocess.run(['xwininfo', '-root', '-children'], capture_output=True, text=True, timeout=10).stdout
    windows = []
    for m in re.finditer(r'^\s+(0x[0-9a-f]+) (?:"((?:[^"\\]|\\.)*)"|\(has no name\)):?(?: \("([^"]*)" "([^"]*)"\))?',
                         tree, re.M):
        windows.append((m.group(1), m.group(2) or '', m.group(3) or ''))
    return windows


def capture_screen(path, crop=None):
    """The screen as a person sees it, as a PNG at `path` (only the part
    `crop`, "WxH+X+Y", when given).

    A picture of the root window leaves out what windows of another depth
    show (X leaves those pixels undefined), and the till's dialogs are 32-bit
    windows (see-through margins for their shadows): they would be missing
    from the picture although they are on top. Each one of the till's is
    therefore taken on its own and laid over the root's picture in stacking
    order. With no compositor on the display the see-through margins come out
    black; they are left out, so what lies under them shows."""
    xwd = subprocess.run(['xwd', '-root', '-silent'], capture_output=True, timeout=20)
    if xwd.returncode != 0:
        raise RuntimeError(f'xwd failed: {xwd.stderr.decode(errors="replace")}')
    layers = []
    for wid, _, _ in reversed(pos_windows()):
        info = subprocess.run(['xwininfo', '-id', wid], capture_output=True, text=True, timeout=10).stdout
        depth = re.search(r'Depth: (\d+)', info)
        x = re.search(r'Absolute upper-left X:\s+(-?\d+)', info)
        y = re.search(r'Absolute upper-left Y:\s+(-?\d+)', info)
        if not (depth and x and y) or depth.group(1) != '32':
            continue
        window = subprocess.run(['xwd', '-id', wid, '-silent'], capture_output=True, timeout=20)
        if window.returncode != 0:
            continue  # gone since it was listed
        layer = path.with_name(f'.{path.stem}-{wid}.xwd')
        layer.write_bytes(window.stdout)
        layers.append((layer, int(x.group(1)), int(y.group(1))))
    command = ['convert', 'xwd:-']
    for layer, x, y in layers:
        command += ['(', f'xwd:{layer}', '-transparent', 'black', ')', '-geometry', f'{x:+d}{y:+d}', '-composite']
    if crop:
        command += ['-crop', crop, '+repage']
    try:
        subprocess.run(command + [f'png:{path}'], input=xwd.stdout, check=True, timeout=30)
    finally:
        for layer, _, _ in layers:
            layer.unlink(missing_ok=True)


def pos_windows():
    """The till's windows on the display (by window class, as the title
    follows the UI language)."""
    return [w for w in top_level_windows() if w[2] == POS_WINDOW_CLASS and window_is_viewable(w[0])]


def window_geometry(wid):
    info = subprocess.run(['xwininfo', '-id', wid], capture_output=True, text=True, timeout=10).stdout
    m = re.search(r'-geometry (\S+)', info)
    return m.group(1) if m else '?'


def window_is_viewable(wid):
    info = subprocess.run(['xwininfo', '-id', wid], capture_output=True, text=True, timeout=10).stdout
    return 'IsViewable' in info


def second_start(session, ui, log):
    """A second start hands over to the first: its window comes to the front,
    the second ends with 0, and one window remains."""
    cover = subprocess.Popen(['xlogo', '-geometry', f'{session.args.screen}+0+0'], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    session.procs.append(cover)

    def order():
        """Stacking places (0: topmost) of the cover and of the till's window."""
        windows = [w for w in top_level_windows() if window_is_viewable(w[0])]
        cover_at = next((i for i, w in enumerate(windows) if w[2] == 'xlogo'), None)
        till_at = next((i for i, w in enumerate(windows) if w[2] == POS_WINDOW_CLASS), None)
        return cover_at, till_at

    ui.wait_until(lambda: (lambda o: o[0] is not None and o[1] is not None and o[0] < o[1])(order()),
                  'another window (xlogo) to cover the till', timeout=10)
    session.screenshot('second-start-covered')

    second = session.start_pos('pos-second.log')
    try:
        code = second.wait(20)
    except subprocess.TimeoutExpired:
        stop(second)
        raise RuntimeError('the second start of pos did not end within 20 s:\n'
                           + tail(session.out / 'pos-second.log'))
    log(f'second start ended with exit code {code}')
    if code != 0:
        raise RuntimeError(f'the second start of pos ended with {code}, not 0:\n{tail(session.out / "pos-second.log")}')
    ui.wait_until(lambda: (lambda o: o[1] is not None and o[0] is not None and o[1] < o[0])(order()),
                  'the first window of pos to come to the front', timeout=10)
    session.check_pos_alive()
    apps = ui.applications()
    frames = ui.frames()
    windows = pos_windows()
    log(f'after the second start: {len(apps)} program(s) on the bus, {len(frames)} window(s) there, '
        f'{len(windows)} viewable pos window(s) on the display')
    if len(apps) != 1 or len(frames) != 1 or len(windows) != 1:
        raise RuntimeError(f'one window expected after the second start; found {len(apps)} program(s), '
                           f'{len(frames)} frame(s), {len(windows)} viewable window(s) of class "{POS_WINDOW_CLASS}"')
    session.screenshot('second-start-raised')
    stop(cover)


def start_after_crash(session, ui, till, log):
    """A first instance that died (its lock file and socket left behind)
    does not block the next start, and the till comes back paired."""
    session.pos.send_signal(signal.SIGKILL)
    session.pos.wait(10)
    left = sorted(p.name for p in Path(os.environ['XDG_RUNTIME_DIR']).iterdir())
    log(f'killed pos with SIGKILL; it left in the runtime folder: {", ".join(left) or "nothing"}')
    ui.wait_until(lambda: not ui.applications(), 'the killed program to leave the accessibility bus', timeout=10)
    session.launch('pos-after-crash.log')
    ui.wait_until(lambda: ui.frames(), 'the window of the program started after the crash', timeout=30)
    till.wait_for_staff_pin_screen()
    session.screenshot('after-crash-staff-pin-screen')


def inner(args):
    log = Log(args.out.parent / 'driver.log', f'{args.languages[0]}: ')
    session = Session(args, log)
    try:
        if args.branch:
            # Four devices, each with its own bus and keyring and a driver
            # on its accessibility bus; this driver only leads them.
            sys.path.insert(0, str(HERE))
            import branch_steps
            branch_steps.run(session, args.languages[0], log)
            log('all steps passed')
            return 0
        session.start_services()
        # pyatspi reaches the accessibility bus when it is imported.
        sys.path.insert(0, str(HERE))
        from atspi_ui import Ui
        import till_steps
        import setup_steps

        ui = Ui(APP_NAME, log, args.out, check_alive=session.check_pos_alive)
        session.ui = ui
        session.launch()
        # The English pass types on the keyboard; the first one goes through
        # the fields' editable text, so both ways in are covered.
        till = till_steps.Till(ui, session.screenshot, log, args.out / 'back-office.log',
                               keyboard=args.languages[0] != 'ar')
        steps = list(till_steps.HOME_STEPS) + (list(till_steps.SALE_STEPS) if args.sale else [])
        setup = setup_steps.Setup(till, args.languages[0], args.out, session)
        # The language switch starts every pass; onboarding and the customer
        # display go with the sale.
        steps = [(setup if hasattr(setup, name) else till, name) for name in setup_steps.weave(steps, full=args.sale)]
        if args.bookings:
            import bookings_steps
            bookings = bookings_steps.Bookings(till, session)
            steps += [(bookings, name) for name in bookings_steps.STEPS]
        if args.restaurant:
            import restaurant_steps
            steps = restaurant_steps.steps(till, setup, session)
        for driver, name in steps:
            log(f'step {name}')
            session.check_pos_alive()
            getattr(driver, name)()
            session.check_pos_alive()
        if args.second_start:
            log('step second_start')
            second_start(session, ui, log)
            log('step start_after_crash')
            start_after_crash(session, ui, till, log)
        log('all steps passed')
        return 0
    except Exception as e:  # noqa: BLE001 (report any failure with its context)
        log(f'FAIL: {e}')
        with open(log.path, 'a', encoding='utf-8') as f:
            traceback.print_exc(file=f)
        try:
            session.screenshot('failure')
            tree = subprocess.run(['xwininfo', '-root', '-tree'], capture_output=True, text=True, timeout=10)
            (args.out / 'windows.txt').write_text(tree.stdout, encoding='utf-8')
        except Exception:  # noqa: BLE001
            pass
        if session.pos is not None and session.pos.poll() is None:
            log(f'pos log (last lines):\n{tail(session.pos_log)}')
        return 1
    finally:
        session.stop_all()


def main(argv):
    args = parse_args(argv)
    if args.inner:
        return inner(args)
    # A CI timeout (or Ctrl-C, as KeyboardInterrupt): stop what was started
    # before leaving.
    def terminated(*_):
        print('pos_e2e: stopped from outside; stopping what it started', file=sys.stderr, flush=True)
        sys.exit(143)

    signal.signal(signal.SIGTERM, terminated)
    return outer(args)


if __name__ == '__main__':
    # Nothing is written into the source folder.
    sys.dont_write_bytecode = True
    sys.exit(main(sys.argv[1:]))
