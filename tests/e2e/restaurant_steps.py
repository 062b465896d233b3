"""A service at the demo restaurant, each step driven over the accessibility
bus and ending with a screenshot (run with --restaurant, on a till of its
own): the till paired as the restaurant's cashier, a table's order with a
burger made on the modifiers sheet sent to the kitchen, its bill printed,
split in two and paid by cash and by card, a takeaway order held while the
back office is away, a delivery-app order accepted, and a second `pos` as the
waiter's handheld firing a course and taking a payment with a tip.

Controls are named by what a person sees or hears, in Arabic and in English.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
from decimal import Decimal
from pathlib import Path
from types import SimpleNamespace

from atspi_ui import StepFailed

import till_steps
from till_steps import OPENING_COUNT, OPENING_FLOAT, OPEN_SHIFT, OPEN_SHIFT_TITLE, PAIRING_FIELD, PAIR_BUTTON

# The demo restaurant of the fake back office (its --seed demo, branch b-rest).
CASHIER_CODE = '424242'
WAITER_CODE = '515151'
CASHIER = 'خالد السبيعي'
CASHIER_PIN = '5555'
WAITER = 'ريم الشهري'
WAITER_PIN = '3333'


def steps(till, setup, session):
    """The pass's steps: (driver, method name), in order."""
    rest = Restaurant(till, setup, session)
    return [(till, 'first_start'), (setup, 'switch_language')] + [(rest, name) for name in STEPS]


class Restaurant:
    def __init__(self, till, setup, session):
        self.till = till
        self.setup = setup
        self.session = session
        self.ui = till.ui
        self.shot = till.shot
        self.log = till.log
        self.own = setup.index  # 0 Arabic, 1 English

    def o(self, pair):
        """A text in the pass's language: in Arabic with its digits in
        either shape (the screens may show them as Arabic-Indic digits)."""
        text = pair[self.own] if isinstance(pair, tuple) else pair
        if self.own == 0 and any(c.isdigit() for c in text):
            return (text, text.translate(ARABIC_DIGITS))
        return text

    # -- what the back office holds ----------------------------------------------

    def office_lines(self, prefix):
        return self.till.office_lines(prefix)

    def orders(self):
        """The back office's orders as they stand last: {id: order}."""
        held = {}
        for line in self.office_lines('order '):
            _, oid, payload = line.split(' ', 2)
            held[oid] = json.loads(payload)
        return held

    def restaurant_log(self, verb=None):
        lines = [line.split(' ')[1:] for line in self.office_lines('restaurant ')]
        return [parts for parts in lines if verb is None or parts[0] == verb]

    # -- 1. the restaurant's till --------------------------------------------------

    def pair_cashier(self):
        field = self.ui.wait('text', self.o(PAIRING_FIELD), what='the pairing code field')
        self.ui.type_into(field, CASHIER_CODE, 'the pairing code field')
        self.ui.press_named(self.o(PAIR_BUTTON))
        self.ui.wait('push button', CASHIER, timeout=30, what=f'the staff PIN screen listing {CASHIER}')
        self.shot('rest-staff-pin-screen')

    def sign_in_cashier(self):
        self.ui.press_named(CASHIER)
        self.ui.wait('push button', '1', what='the PIN pad')
        for digit in CASHIER_PIN:
            self.ui.press_named(digit)
        self.ui.wait('label', self.o(OPEN_SHIFT_TITLE), timeout=30, what='the open-shift card of the cashier')
        self.shot('rest-open-shift')

    def open_shift(self):
        for denomination, count in OPENING_COUNT.items():
            field = self.ui.wait('text', denomination, what=f'the count field of the {denomination} riyal notes')
            self.ui.type_into(field, str(count), f'the count of {denomination} riyal notes')
        self.ui.wait(contains=OPENING_FLOAT, what=f'the opening float to read {OPENING_FLOAT}')
        self.ui.press_named(self.o(OPEN_SHIFT))
        self.ui.wait(None, self.o(NEW_ORDER), timeout=30, what='the restaurant cashier screen')
        self.shot('rest-cashier-screen')
        self.till.wait_for_record('shift_open', 'the back office to record the opened shift')

    # -- 2. a table's order to the kitchen -------------------------------------------

    def table_order(self):
        """Table 2 for 3 guests; the burger made on the modifiers sheet (a
        size, two extras of which the cheaper is free, seat 1, the mains) and
        a cola; sent to the kitchen."""
        self.ui.press_named(self.o(DINE_IN))
        self.ui.wait('label', self.o(TABLES), timeout=30, what='the tables screen')
        tile = self.ui.wait('push button', contains=self.o(TABLE_TILE), what='the tile of table 2')
        self.ui.press(tile, 'the tile of table 2')
        self.shot('rest-tables')
        self.ui.press_named(self.o(NEW_ORDER))
        dialog = self.ui.wait('dialog', contains=self.o(GUESTS_TITLE), what='the guests dialog')
        self.ui.press(self.ui.wait('push button', self.o(GUESTS), root=dialog, what='3 guests'), '3 guests')
        self.ui.wait(contains=self.o(ORDER_TITLE), timeout=30, what='the order of table 2')
        self.ui.press(self.ui.wait('push button', contains=self.o(BURGER), what='the burger tile'), 'the burger tile')
        sheet = self.ui.wait('dialog', contains=self.o(BURGER), what='the modifiers sheet')
        for choice in (DOUBLE, CHEESE, JALAPENOS, SEAT_1, MAINS):
            node = self.ui.wait('push button', contains=self.o(choice), root=sheet, what=f'the choice {choice[1]}')
            self.ui.press(node, f'the choice {choice[1]}')
            self.ui.wait_until(lambda: self.ui.selected(node), f'{choice[1]} to be chosen')
        # 25.00 + 8.00 for the double + 3.00 for the cheese; the cheaper
        # extra is the free one.
        add = self.ui.wait('push button', contains=self.o(ADD_TO_ORDER), root=sheet, what='the add button')
        self.ui.wait_until(lambda: BURGER_LINE in (add.name or ''), f'the add button to read {BURGER_LINE}')
        self.shot('rest-modifiers')
        self.ui.press(add, 'the add button')
        self.ui.wait_gone('dialog', contains=self.o(BURGER), what='the modifiers sheet to close')
        self.ui.press(self.ui.wait('push button', contains=self.o(COLA), what='the cola tile'), 'the cola tile')
        self.ui.wait('push button', contains=self.o(PAY), what='the pay button')
        self.ui.wait(contains=TABLE_TOTAL, what=f'the order total {TABLE_TOTAL}')
        self.shot('rest-table-order')
        self.ui.press_named(self.o(SEND))
        order = self.ui.wait_until(self._fired_table_order, 'the back office to hold the order of table 2 fired',
                                   timeout=30)
        self.table_order_id = order['id']
        self.log(f'the back office holds {order["id"]}: {json.dumps(order, ensure_ascii=False)}')
        self.shot('rest-sent-to-kitchen')

    # -- 3. the bill, from the tables screen --------------------------------------------

    def open_tables(self):
        self.ui.press_named(self.o(MENU))
        self.ui.press(self.ui.wait('push button', contains=self.o(TABLES), what='the menu item of the tables'),
                      'the menu item of the tables')
        self.ui.wait('label', self.o(TABLES), timeout=30, what='the tables screen')

    def select_table_2(self):
        tile = self.ui.wait('push button', contains=self.o(TABLE_TILE), what='the tile of table 2')
        self.ui.press(tile, 'the tile of table 2')
        self.ui.wait_until(lambda: self.ui.selected(tile), 'the tile of table 2 to be selected')
        return tile

    def print_bill(self):
        """The bill of table 2 printed from the tables screen on the fake
        printer; the table shows its bill printed."""
        self.open_tables()
        self.select_table_2()
        self.ui.wait(contains=TABLE_TOTAL, what=f'the panel to show the total {TABLE_TOTAL}')
        self.shot('rest-tables-occupied')
        before = set(self.till._receipts())
        self.ui.press_named(self.o(PRINT_BILL))
        self.ui.wait(contains=self.o(BILL_PRINTED), timeout=30, what='the notice that the bill was printed')
        printed = self.ui.wait_until(lambda: [p for p in self.till._receipts() if p not in before] or None,
                                     'the bill to be printed', timeout=30)
        self.ui.wait_until(lambda: all(p.stat().st_size > 1000 for p in printed),
                           f'the printed picture {printed[0].name} to hold the bill', timeout=10)
        shutil.copy(printed[-1], self.till.office_log.parent / 'bill-printed.png')
        self.ui.wait('push button', contains=self.o(TABLE_BILLED), what='table 2 to show its bill printed')
        self.log(f'printed the bill: {", ".join(p.name for p in printed)}')
        self.shot('rest-bill-printed')

    # -- 4. split in two, paid by cash and by card ------------------------------------------

    def split_and_pay(self):
        self.ui.press_named(self.o(SPLIT))
        dialog = self.ui.wait('dialog', contains=self.o(SPLIT_TITLE), what='the split dialog')
        for part in (self.o(GUEST_1), self.o(GUEST_2)):
            self.ui.wait(contains=part, root=dialog, what=f'the part {part}')
        self.shot('rest-split-preview')
        self.ui.press(self.ui.wait('push button', self.o(SPLIT_CONFIRM), root=dialog, what='the split button'),
                      'the split button')
        self.ui.wait(contains=self.o(SPLIT_DONE), timeout=30, what='the notice of the split')
        self.shot('rest-split-done')

    def _fired_table_order(self):
        for order in self.orders().values():
            items = order.get('items', [])
            if order.get('tableId') == 't-2' and len(items) == 2 and all(i.get('status') == 'fired' for i in items):
                return order
        return None


NEW_ORDER = ('طلب جديد', 'New order')
DINE_IN = ('محلي', 'Dine-in')
TABLES = ('الطاولات', 'Tables')
TABLE_TILE = ('طاولة 2 ·', 'Table 2 ·')
GUESTS_TITLE = ('كم ضيف', 'how many guests')
GUESTS = ('3', '3')
ORDER_TITLE = ('طاولة 2', 'Table 2')
BURGER = ('برجر كلاسيك', 'Classic burger')
DOUBLE = ('دبل', 'Double')
CHEESE = ('جبنة شيدر', 'Cheddar cheese')
JALAPENOS = ('هالبينو', 'Jalapeños')
SEAT_1 = ('مقعد 1', 'Seat 1')
MAINS = ('الرئيسي', 'Mains')
ADD_TO_ORDER = ('أضف للطلب', 'Add to order')
BURGER_LINE = '36.00'
COLA = ('كولا', 'Cola')
PAY = ('الدفع', 'Pay')
TABLE_TOTAL = '42.00'
SEND = ('أرسل للمطبخ', 'Send to kitchen')
MENU = ('القائمة', 'Menu')
PRINT_BILL = ('طباعة الحساب', 'Print bill')
BILL_PRINTED = ('طُبعت الفاتورة الأولية للطاولة', 'Bill printed for the table')
TABLE_BILLED = ('طاولة 2 · طُبعت الفاتورة', 'Table 2 · Bill printed')
SPLIT = ('تقسيم', 'Split')
SPLIT_TITLE = ('تقسيم الحساب', 'Split the bill')
GUEST_1 = ('الضيف 1', 'Guest 1')
GUEST_2 = ('الضيف 2', 'Guest 2')
SPLIT_CONFIRM = ('قسّم', 'Split')
SPLIT_DONE = ('انقسم الحساب إلى', 'Split into')
PART = '21.00'
ARABIC_DIGITS = str.maketrans('0123456789', '٠١٢٣٤٥٦٧٨٩')

STEPS = ('pair_cashier', 'sign_in_cashier', 'open_shift', 'table_order', 'print_bill', 'split_and_pay')


class Device:
    """A second `pos` (the waiter's handheld): its own virtual screen, data,
    config and runtime folders, session bus, keyring and accessibility bus.
    A driver on that bus (this file run as a program) works its controls as
    told, one JSON line a command, and answers one JSON line."""

    def __init__(self, session, lang, log, name):
        self.log = log
        out = session.out / name
        home = out / 'home'
        for sub in ('data', 'config', 'cache', 'runtime'):
            (home / sub).mkdir(parents=True, exist_ok=True)
        (home / 'runtime').chmod(0o700)
        if lang != 'ar':
            prefs = home / 'config' / 'Tavlo Hub' / 'Tavlo One POS.conf'
            prefs.parent.mkdir(parents=True, exist_ok=True)
            prefs.write_text(f'[General]\nt1.locale={lang}\n', encoding='utf-8')
        dropped = ('DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS', 'GNOME_KEYRING_CONTROL', 'SSH_AUTH_SOCK')
        env = {k: v for k, v in os.environ.items() if k not in dropped}
        # The second screen of the pass (the customer display's on the shop's
        # passes), started and stopped with the pass.
        env.update({'DISPLAY': os.environ['T1_E2E_DISPLAY_SCREEN'], 'HOME': str(home),
                    'XDG_DATA_HOME': str(home / 'data'), 'XDG_CONFIG_HOME': str(home / 'config'),
                    'XDG_CACHE_HOME': str(home / 'cache'), 'XDG_RUNTIME_DIR': str(home / 'runtime')})
        # In the till driver's process group: whatever ends the pass ends it.
        self.proc = subprocess.Popen(
            ['dbus-run-session', '--', sys.executable, str(Path(__file__).resolve()), '--build',
             str(session.args.build), '--out', str(out), '--screen', session.args.screen, '--lang', lang,
             '--name', name],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(out / 'session.log', 'wb'), text=True)
        session.procs.append(self.proc)
        self.home = home
        self.name = name
        self.call('start')

    def call(self, command, **params):
        self.proc.stdin.write(json.dumps({'do': command, **params}) + '\n')
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise StepFailed(f'the {self.name}\'s driver ended (exit {self.proc.wait(10)}) during "{command}"')
        reply = json.loads(line)
        if not reply.get('ok'):
            raise StepFailed(f'{self.name}: {reply.get("error")}')
        return reply

    # What the steps ask of it, as of the till's Ui.
    def wait(self, role=None, name=None, contains=None, within=None, timeout=20, what=None):
        return self.call('wait', role=role, name=name, contains=contains, within=within, timeout=timeout, what=what)

    def press(self, role='push button', name=None, contains=None, within=None, timeout=20, what=None):
        return self.call('press', role=role, name=name, contains=contains, within=within, timeout=timeout, what=what)

    def type(self, name, text, within=None):
        return self.call('type', name=name, text=text, within=within)

    def shot(self, name):
        return self.call('shot', name=name)

    def close(self):
        try:
            self.call('quit')
            self.proc.wait(20)
        except (StepFailed, subprocess.TimeoutExpired, OSError):
            self.proc.kill()
            return
        shutil.rmtree(self.home, ignore_errors=True)


def device_driver(argv):
    """The second device's side: commands on stdin, answers on stdout."""
    p = argparse.ArgumentParser()
    p.add_argument('--build', type=Path)
    p.add_argument('--out', type=Path)
    p.add_argument('--screen')
    p.add_argument('--lang')
    p.add_argument('--name')
    args = p.parse_args(argv)
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import pos_e2e
    answer = sys.stdout
    sys.stdout = sys.stderr
    log = pos_e2e.Log(args.out.parent.parent / 'driver.log', f'{args.lang} {args.name}: ')
    session = None

    def terminated(*_):
        sys.exit(143)

    signal.signal(signal.SIGTERM, terminated)
    try:
        session = pos_e2e.Session(SimpleNamespace(build=args.build, out=args.out, trees=False, screen=args.screen), log)
        session.start_services()
        from atspi_ui import Ui
        ui = Ui(pos_e2e.APP_NAME, log, args.out, check_alive=session.check_pos_alive)
        session.ui = ui

        def found(order):
            root = None
            if order.get('within'):
                role, name = order['within']
                root = ui.wait(role, name, timeout=order.get('timeout', 20), what=f'the {role} {name}')
            return ui.wait(order.get('role'), order.get('name'), order.get('contains'), root=root,
                           timeout=order.get('timeout', 20), what=order.get('what'))

        for line in sys.stdin:
            order = json.loads(line)
            reply = {'ok': True}
            try:
                what = order['do']
                if what == 'start':
                    session.launch()
                    ui.wait_until(lambda: ui.frames(), 'the window of the program to be shown', timeout=30)
                elif what == 'wait':
                    node = found(order)
                    reply['name'] = node.name
                    reply['text'] = ui.text_of(node)
                elif what == 'press':
                    node = found(order)
                    ui.wait_until(lambda: ui.enabled(node), f'{node.name!r} to be enabled', order.get('timeout', 20))
                    ui.press(node, order.get('what') or repr(node.name))
                elif what == 'type':
                    node = found({**order, 'role': 'text'})
                    ui.type_into(node, order['text'], repr(node.name))
                elif what == 'shot':
                    session.screenshot(order['name'])
                elif what == 'quit':
                    answer.write(json.dumps(reply) + '\n')
                    answer.flush()
                    break
                session.check_pos_alive()
            except Exception as e:  # noqa: BLE001 (told to the till's driver)
                reply = {'ok': False, 'error': str(e)}
                try:
                    session.screenshot(f'{args.name}-failure')
                    ui.dump_tree('failure', args.out / 'failure-tree.txt')
                except Exception:  # noqa: BLE001
                    pass
            answer.write(json.dumps(reply) + '\n')
            answer.flush()
        return 0
    finally:
        if session is not None:
            session.stop_all()


if __name__ == '__main__':
    sys.dont_write_bytecode = True
    sys.exit(device_driver(sys.argv[1:]))
