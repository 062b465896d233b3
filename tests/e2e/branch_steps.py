"""A restaurant branch on one virtual screen: four `pos` of the fake back
office's demo restaurant branch, each with its own data, runtime folder,
session bus, keyring and accessibility bus, each in its own quarter of the
screen. The cashier is the main device of the branch network (it runs the
kitchen hub); the kitchen display and the ready board join it on the branch
network screen with its network code; the kiosk joins it before it enters
kiosk mode. Then orders go round: from the cashier to the kitchen display and
the ready board and back, from the kiosk to the counter and by card to the
kitchen, and once more by card while the hub is down, delivered once when it
is back. The kitchen display switches station on its screen (after a
restart linked it for another one) and shows the next fire for it; its
accessibility tree is read over and over while fires arrive; and orders
fired while the back office answers nothing reach it within a few seconds
(each fire is timed).

Every device is driven over its own accessibility bus, by role and
accessible name only, by a driver of its own (device_driver.py),
one JSON command a line. Run with pos_e2e.py --branch.
"""

import os
import re
import shutil
import sys
import time
from pathlib import Path

# Not atspi_ui: this driver leads the devices and has no accessibility bus
# of its own.
from device_driver import Device, StepFailed
import readme_help

# The fake back office's demo restaurant branch (its --seed demo), its
# devices paired with the codes scripts/run --device ROLE prints.
CASHIER_CODE, KITCHEN_CODE, BOARD_CODE, KIOSK_CODE = (
    readme_help.pairing_code(role) for role in ('restaurant', 'kitchen', 'board', 'kiosk'))
CASHIER = 'خالد السبيعي'
CASHIER_PIN = '5555'
# Device actions (the branch network settings) need "devices.manage": the owner.
OWNER = 'نورة العتيبي'
OWNER_PIN = '1234'
# One ticket of the grill: a dish without options.
FRIES = ('بطاطس مقلية', 'French fries')
ONION_RINGS = ('حلقات البصل', 'Onion rings')
CHICKEN = ('برجر دجاج', 'Chicken burger')

PAIRING_FIELD = ('رمز الربط', 'Pairing code')
PAIR_BUTTON = ('ربط الجهاز', 'Pair device')
OPEN_SHIFT_TITLE = ('فتح الوردية · عدّ العهدة', 'Open shift · count the float')
OPEN_SHIFT = ('فتح الوردية', 'Open shift')
OPENING_COUNT = {'100': 2, '50': 1}
MENU = ('القائمة', 'Menu')
BACK = ('رجوع', 'Back')
LAN_ITEM = ('الشبكة المحلية والجهاز الرئيسي', 'Branch network & main device')
BOARD_SETTINGS = ('الإعدادات', 'Settings')
DEVICE_STATUS = ('حالة الجهاز', 'Device status')
SETTINGS_TITLE = BOARD_SETTINGS
BOARD_LAN_ITEM = ('الشبكة المحلية', 'Branch network')
LAN_TITLE = LAN_ITEM
ROLE_MAIN = ('هذا الجهاز هو الجهاز الرئيسي', 'This device is the main device')
ROLE_CLIENT = ('اتصل بجهاز رئيسي', 'Connect to a main device')
HOST_FIELD = ('عنوان الجهاز الرئيسي', 'Main device address')
CODE_FIELD = ('رمز الشبكة (6 أرقام)', 'Network code (6 digits)')
SAVE = ('حفظ', 'Save')
CONFIRM_DIALOG = ('تأكيد بصلاحية', 'Confirm with permission')
CONFIRM = ('تأكيد', 'Confirm')
NETWORK_CODE = ('رمز الشبكة: ', 'Network code: ')
HUB_RUNS = ('هذا الجهاز هو الجهاز الرئيسي · ', 'This is the main device · ')
CONNECTED = ('متصل بالجهاز الرئيسي', 'Connected to the main device')
LOST = ('فقد الاتصال بالجهاز الرئيسي', 'Lost the connection to the main device')
SEND_TO_KITCHEN = ('أرسل للمطبخ', 'Send to kitchen')
KITCHEN_EMPTY = ('ما فيه تذاكر — المطبخ هادي', 'No tickets — all quiet')
BOARD_READY = ('جاهز — تفضّل للاستلام', 'Ready — please collect')
BOARD_PREPARING = ('قيد التحضير', 'Preparing')
BOARD_ORDER = ('الطلب {0}', 'Order {0}')
ORDER_READY = ('الطلب #{0} جاهز', 'Order #{0} is ready')
OPEN_ORDERS = ('الطلبات المفتوحة', 'Open orders')
KIOSK_TYPE = ('كشك', 'Kiosk')
# The kiosk.
TOUCH_TO_ORDER = ('اضغط في أي مكان للطلب', 'Touch anywhere to order')
ENGLISH = 'English'
CART = ('السلة · ', 'Cart · ')
PAY_BY_CARD = ('ادفع بالبطاقة', 'Pay by card')
PAY_AT_COUNTER = ('ادفع عند الكاشير', 'Pay at the counter')
YOUR_NUMBER = ('رقم طلبك', 'Your order number')
PAID_WATCH = ('تم الدفع. تابع رقمك', 'Paid. Watch for your number')
PAY_AT_COUNTER_AFTER = ('ادفع عند الكاشير بهذا الرقم', 'Pay at the counter with this number')
NEW_ORDER = ('طلب جديد', 'New order')
# The cashier's order panel once a fire started a new order.
BLANK_ORDER = ('ابدأ بإضافة منتجات', 'Start by adding products')
# A ticket's bump button on the kitchen display.
DONE = ('تم', 'Done')
# A drink goes to the drinks station, a side to the grill.
COLA = ('كولا', 'Cola')
# The kitchen display's station filter.
ALL_STATIONS = ('الكل', 'All')
GRILL = ('الشواية', 'Grill')
DRINKS = ('المشروبات', 'Drinks')
# How long a fire may take from the press to the kitchen display's ticket.
# Orders reach the kitchen within a second; this bound holds on a loaded
# machine and still fails a fire that waits on the back office (a request
# the back office never answers runs 20 s).
FIRE_BOUND = 5.0
TICKET_NUMBER = r'^#\d+$'

APPROVAL = ('رقم الموافقة من جهاز الشبكة', 'Terminal approval code')
PAID = ('تم الدفع', 'Paid')

# Where each device's window goes on the screen (the screen is two windows
# wide and two high) and the language it speaks, by the pass's language L
# and the other one O: the cashier O, the kitchen display L, the board O, the
# kiosk L (whose guests choose English).
WINDOW = (1280, 720)
PLACES = {'cashier': (0, 0), 'kitchen': (1280, 0), 'board': (0, 720), 'kiosk': (1280, 720)}
SCREEN = f'{WINDOW[0] * 2}x{WINDOW[1] * 2}'


def own(names, lang):
    return names[0] if lang == 'ar' else names[1]


def branch_device(session, name, lang, log):
    """One `pos` of the branch, in its own quarter of the screen, and the
    driver on its accessibility bus."""
    x, y = PLACES[name]
    return Device(session, name, lang, log, os.environ['DISPLAY'], place=f'{WINDOW[0]}x{WINDOW[1]}+{x}+{y}')


class Branch:
    """The branch pass, from the coordinating driver (pos_e2e.py --inner)."""

    def __init__(self, session, lang, log, lan_port):
        self.session = session
        self.log = log
        other = 'en' if lang == 'ar' else 'ar'
        langs = {'cashier': other, 'kitchen': lang, 'board': other, 'kiosk': lang}
        # The hub's port of this run, on all four: other runs on this
        # machine have theirs.
        self.lan_port = lan_port
        self.devices = {name: branch_device(session, name, langs[name], log) for name in PLACES}
        self.cashier = self.devices['cashier']
        self.kitchen = self.devices['kitchen']
        self.board = self.devices['board']
        self.kiosk = self.devices['kiosk']
        self.code = None
        self.log('languages: ' + ', '.join(f'{n} {d.lang}' for n, d in self.devices.items()))

    # -- setting the branch up ------------------------------------------------

    def launch(self, device):
        device.launch(env={'T1_LAN_PORT': str(self.lan_port)})

    def pair(self, device, code):
        self.launch(device)
        device.wait('text', PAIRING_FIELD, timeout=40, what='the pairing screen')
        device.type(PAIRING_FIELD, code)
        device.press(name=PAIR_BUTTON)

    def sign_in(self, device):
        device.press(name=CASHIER, timeout=40)
        device.wait('push button', '1', what='the PIN pad')
        for digit in CASHIER_PIN:
            device.press(name=digit)

    def open_shift(self, device):
        device.wait('label', OPEN_SHIFT_TITLE, timeout=30, what='the open-shift card')
        for denomination, count in OPENING_COUNT.items():
            device.type((f'عدد قطع فئة {denomination}', f'Pieces of {denomination}'), str(count))
        device.press(name=OPEN_SHIFT)

    def confirm_device_action(self, device):
        dialog = {'role': 'dialog', 'name': CONFIRM_DIALOG}
        device.press(name=OWNER, within=dialog)
        for digit in OWNER_PIN:
            device.press(name=digit, within=dialog)
        # Four digits try the PIN at once; the button is for a longer one.
        reply = device.call('press_if_enabled', role='push button', name=CONFIRM, within=dialog)
        device.gone('dialog', CONFIRM_DIALOG, what='the device-action dialog to close')
        return reply

    def open_lan_from_menu(self, device, menu=MENU, item=LAN_ITEM, item_role=None):
        device.press(name=menu, timeout=30)
        device.press(role=item_role, name=item)
        device.wait(None, ROLE_MAIN, what='the branch network screen')

    def join(self, device, shot):
        device.press(role=None, name=ROLE_CLIENT)
        device.type(HOST_FIELD, '127.0.0.1')
        device.type(CODE_FIELD, self.code)
        device.shot(f'{shot}-lan-filled')
        device.press(name=SAVE)
        self.confirm_device_action(device)
        device.wait(None, contains=CONNECTED, timeout=20, what='the link to the main device')
        device.shot(f'{shot}-lan-connected')
        device.press(name=BACK)

    def set_up_cashier(self):
        """The cashier pairs, opens its shift and becomes the main device."""
        c = self.cashier
        self.pair(c, CASHIER_CODE)
        self.sign_in(c)
        self.open_shift(c)
        c.wait(None, contains=FRIES, timeout=30, what='the restaurant cashier screen with the menu')
        c.shot('cashier-restaurant')
        self.open_lan_from_menu(c)
        c.press(role=None, name=ROLE_MAIN)
        c.press(name=SAVE)
        self.confirm_device_action(c)
        self.hub_on_free_port()
        line = c.wait(None, contains=NETWORK_CODE, timeout=20, what='the network code of the main device')['name']
        m = re.search(r'(\d{6})', line)
        if not m:
            raise StepFailed(f'the main device shows no six-digit network code: {line!r}')
        self.code = m.group(1)
        c.wait(None, contains=HUB_RUNS, timeout=20, what='the hub to run')
        self.log(f'the cashier is the main device; its network code is {self.code}')
        c.shot('cashier-lan-main')
        c.press(name=BACK)
        c.wait(None, contains=FRIES, timeout=20, what='the restaurant cashier screen again')

    def hub_on_free_port(self):
        """Waits on the branch network screen for the cashier's hub to
        listen. When the cashier's log says another program holds the hub's
        port, the cashier starts again with another one (its stored role
        starts the hub with it) and comes back to that screen; the devices
        that join later get the same port."""
        import pos_e2e
        c = self.cashier
        runs = '|'.join(re.escape(text) for text in HUB_RUNS)

        def wait_for_hub():
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                taken = pos_e2e.hub_port_taken(c.pos_log)
                if taken is not None:
                    return taken
                if c.names(pattern=runs):
                    return None
                time.sleep(0.3)
            raise StepFailed('the hub did not run within 20 s, nor did the cashier say its port is taken')

        def start_again(port):
            self.lan_port = port
            c.stop()
            self.launch(c)
            self.sign_in(c)
            c.wait(None, contains=FRIES, timeout=30, what='the restaurant cashier screen after the restart')
            self.open_lan_from_menu(c)

        pos_e2e.hub_on_free_port("the cashier's kitchen hub", wait_for_hub, start_again, self.log)

    def set_up_kitchen(self):
        k = self.kitchen
        self.pair(k, KITCHEN_CODE)
        k.wait('push button', MENU, timeout=40, what='the kitchen display')
        k.shot('kitchen-paired')
        self.open_lan_from_menu(k)
        self.join(k, 'kitchen')
        k.wait(None, KITCHEN_EMPTY, timeout=20, what='the kitchen display with no tickets')

    def set_up_board(self):
        b = self.board
        self.pair(b, BOARD_CODE)
        b.wait(None, BOARD_READY, timeout=40, what='the ready board')
        self.open_lan_from_menu(b, menu=BOARD_SETTINGS, item=BOARD_LAN_ITEM)
        self.join(b, 'board')
        b.wait(None, BOARD_READY, timeout=20, what='the ready board again')

    def set_up_kiosk(self):
        """The kiosk joins the branch network before it enters kiosk mode
        (the open-shift card still shows the till's menu), then opens its
        shift and shows the attract view."""
        s = self.kiosk
        self.pair(s, KIOSK_CODE)
        self.sign_in(s)
        s.wait('label', OPEN_SHIFT_TITLE, timeout=30, what='the open-shift card')
        # The device status screen, open in every phase, has the till's
        # menu while someone is signed in.
        s.press(name=DEVICE_STATUS)
        self.open_lan_from_menu(s)
        self.join(s, 'kiosk')
        s.wait(None, SETTINGS_TITLE, what='the device status screen again')
        s.press(name=BACK)
        self.open_shift(s)
        s.wait(None, TOUCH_TO_ORDER, timeout=30, what='the attract view of the kiosk')
        s.shot('kiosk-attract')

    def hub_clients(self, n, shot, timeout=20):
        """The cashier's branch network screen counts the devices that
        joined its hub."""
        c = self.cashier
        self.open_lan_from_menu(c)
        c.wait(None, contains=tuple(f'{h}{n} ' for h in HUB_RUNS), timeout=timeout,
               what=f'the hub to count {n} connected devices')
        c.shot(shot)
        c.press(name=BACK)
        c.wait(None, contains=FRIES, timeout=20, what='the restaurant cashier screen again')

    # -- orders ---------------------------------------------------------------

    def tickets(self):
        """The order numbers of the tickets the kitchen display shows, as a
        screen reader reads them ("#101")."""
        return [n[1:] for n in self.kitchen.names('label', r'^#\d+$')]

    def cashier_fires_one_ticket(self):
        c, k = self.cashier, self.kitchen
        self.cashier.press(role=None, contains=FRIES)
        c.wait(None, contains=SEND_TO_KITCHEN, what='the send button')
        c.press(name=SEND_TO_KITCHEN)
        sent = time.monotonic()
        # Within a second of the press, read over the kitchen's bus.
        reply = k.wait('label', contains='#', timeout=1.0, what='the ticket on the kitchen display within 1 s')
        took = time.monotonic() - sent
        number = reply['name'].lstrip('#')
        self.log(f'ticket #{number} on the kitchen display {took:.2f} s after the press')
        if not re.fullmatch(r'\d+', number):
            raise StepFailed(f'the ticket reads {reply["name"]!r}, not an order number')
        # A screen reader reads the dish on the ticket.
        k.wait('label', contains=FRIES, timeout=5, what='the dish on the ticket')
        k.shot('kitchen-ticket')
        c.shot('cashier-fired')
        # The board lists it as being prepared.
        self.board.wait('label', own(BOARD_ORDER, self.board.lang).format(number), within=self.panel(BOARD_PREPARING),
                        what=f'order {number} among the orders being prepared')
        self.board.shot('board-preparing')
        return number

    def press_send(self, product):
        """The cashier sends an order of one dish to the kitchen; the time of
        the press."""
        c = self.cashier
        c.press(contains=product, what=f'the {product[1]} tile')
        c.wait(None, contains=SEND_TO_KITCHEN, what='the send button')
        c.press(name=SEND_TO_KITCHEN)
        return time.monotonic()

    def new_order_started(self):
        # Once the order is in the kitchen the cashier starts a new one for
        # the next guest, whatever the back office does meanwhile.
        self.cashier.wait(None, contains=BLANK_ORDER, timeout=FIRE_BOUND,
                          what='the cashier to start a new order after the fire')

    def fire_new_order(self, product):
        self.press_send(product)
        self.new_order_started()

    def fire_timed(self, product, why):
        """A new order of `product` fired from the cashier; its ticket must be
        on the kitchen display within FIRE_BOUND of the press. The order's
        number and how long it took."""
        before = ['#' + n for n in self.tickets()]
        sent = self.press_send(product)
        reply = self.kitchen.call('wait_new', role='label', pattern=TICKET_NUMBER, besides=before,
                                  timeout=FIRE_BOUND, what=f'the new ticket on the kitchen display ({why})')
        took = time.monotonic() - sent
        number = reply['name'].lstrip('#')
        self.log(f'{why}: ticket #{number} on the kitchen display {took:.2f} s after the press'
                 + ('' if took <= 1.0 else ' (over a second)'))
        if took > FIRE_BOUND:
            raise StepFailed(f'{why}: the ticket reached the kitchen display {took:.1f} s after the press '
                             f'(at most {FIRE_BOUND:.0f} s)')
        self.new_order_started()
        return number, took

    def choose_station(self, station):
        """The kitchen display's station filter, changed on its screen."""
        k = self.kitchen
        k.press(name=station, what=f'the station {station[1]}')
        k.call('wait_selected', role='push button', name=station, what=f'the station {station[1]} to be chosen')
        self.log(f'the kitchen display shows the station {station[1]}')

    def clear_kitchen(self):
        """Every ticket on the kitchen display bumped, the first one first:
        the display shows a page of tickets, and the steps after this look
        for theirs on it."""
        k = self.kitchen
        for _ in range(30):
            shown = self.tickets()
            if not shown:
                break
            k.press(name=DONE, what=f'the done button of ticket #{shown[0]}')
            k.gone('label', f'#{shown[0]}', timeout=10, what=f'ticket #{shown[0]} to be bumped')
        k.wait(None, KITCHEN_EMPTY, timeout=10, what='the kitchen display with no tickets')

    def display_switches_station(self):
        """The kitchen display shows the grill and is started again (its
        link to the hub comes back for the grill), then switches to the
        drinks on its screen: the next drink fired is shown there, the
        grill's tickets are not, and with every station shown both are."""
        k = self.kitchen
        self.choose_station(GRILL)
        grill, _ = self.fire_timed(FRIES, 'a side fired to the grill')
        k.call('kill')
        self.log('killed the kitchen display')
        k.launch()
        k.wait('push button', MENU, timeout=40, what='the kitchen display after its restart')
        k.wait('label', f'#{grill}', timeout=20, what=f'the grill\'s order {grill} after the restart')
        k.wait('push button', GRILL, what='the station filter after the restart')
        k.shot('kitchen-grill-restarted')
        self.choose_station(DRINKS)
        k.wait(None, KITCHEN_EMPTY, timeout=10, what='no drinks tickets yet')
        number, _ = self.fire_timed(COLA, 'a drink fired to the station the display switched to')
        k.wait('label', contains=COLA, timeout=5, what='the drink on the ticket')
        shown = self.tickets()
        if shown != [number]:
            raise StepFailed(f'the drinks station shows {shown}, not the drink\'s order {number} alone')
        k.shot('kitchen-drinks-station')
        self.choose_station(ALL_STATIONS)
        k.wait('label', f'#{grill}', timeout=10, what=f'the grill\'s order {grill} with every station shown')
        k.wait('label', f'#{number}', timeout=10, what=f'the drink\'s order {number} with every station shown')
        k.shot('kitchen-all-stations')
        self.clear_kitchen()

    def fires_while_office_away(self):
        """The back office takes requests and answers none (the till still
        takes itself to be online): orders fired meanwhile reach the kitchen
        display within FIRE_BOUND, not after the back office's time limit."""
        # Room on the display's page for the tickets of this step.
        self.clear_kitchen()
        away = Path(os.environ['T1_E2E_OFFICE_AWAY'])
        away.write_text('hold', encoding='utf-8')
        self.log('the back office answers no request')
        try:
            numbers = [self.fire_timed(FRIES, f'fire {i + 1} with the back office not answering')[0] for i in range(2)]
            self.kitchen.shot('kitchen-office-away')
        finally:
            away.unlink(missing_ok=True)
        self.log('the back office answers again')
        tickets = self.tickets()
        for n in numbers:
            if tickets.count(n) != 1:
                raise StepFailed(f'order {n}, fired with the back office away, shows {tickets.count(n)} times: {tickets}')

    def read_tree_during_fires(self, fires=3):
        """The kitchen display's accessibility tree is read, whole and over
        and over, while fires arrive one after another and the display
        rebuilds: it shows them all (a page holds three) and keeps
        running."""
        k = self.kitchen
        before = ['#' + n for n in self.tickets()]
        k.send('read_tree', role='label', pattern=TICKET_NUMBER, besides=before, count=fires, timeout=60,
               what=f'{fires} fires on the kitchen display while its tree is read')
        try:
            for _ in range(fires):
                self.fire_new_order(FRIES)
        finally:
            reply = k.answer('read_tree')
        self.log(f'the kitchen display took {fires} fires while its tree was read {reply["walks"]} times '
                 f'({reply["nodes"]} nodes): {reply["names"]}')
        k.wait('push button', MENU, what='the kitchen display, still running')
        k.shot('kitchen-tree-read')
        self.clear_kitchen()

    def panel(self, title):
        return {'role': None, 'name': title}

    def bump_ready(self, number):
        """Enter on the kitchen's bump bar: the order moves to "Ready" on the
        board and the cashier hears that it is ready."""
        k = self.kitchen
        k.call('keys', text='', enter=True, pointer={'role': 'label', 'name': f'#{number}'})
        self.board.wait('label', own(BOARD_ORDER, self.board.lang).format(number), within=self.panel(BOARD_READY),
                        timeout=10, what=f'order {number} in the ready panel')
        self.board.shot('board-ready')
        self.cashier.wait(None, contains=tuple(t.format(number) for t in ORDER_READY), timeout=10,
                          what=f'the cashier\'s notice that order {number} is ready')
        self.cashier.shot('cashier-order-ready')
        k.wait(None, KITCHEN_EMPTY, timeout=10, what='the bumped ticket to leave the kitchen display')
        k.shot('kitchen-bumped')

    def kiosk_order(self, product, pay, shot):
        """A guest orders one dish in English and pays by card or at the
        counter; the number the kiosk shows."""
        s = self.kiosk
        s.press(name=ENGLISH, timeout=20)
        s.press(role=None, contains=product[1])
        s.press(contains=CART[1])
        s.wait('dialog', own(('طلبك', 'Your order'), 'en'), what='the cart sheet')
        s.shot(f'{shot}-cart')
        if pay == 'card':
            s.press(name=PAY_BY_CARD[1])
            dialog = {'role': 'dialog', 'name': APPROVAL[1]}
            s.type(None, '123456', within=dialog)
            s.shot(f'{shot}-terminal')
            s.press(name=PAID[1], within=dialog)
            s.wait(None, contains=PAID_WATCH[1], timeout=30, what='the kiosk to say the order is paid')
        else:
            s.press(name=PAY_AT_COUNTER[1])
            s.wait(None, contains=PAY_AT_COUNTER_AFTER[1], timeout=30, what='the kiosk to send the guest to the counter')
        s.wait(None, YOUR_NUMBER[1], what='the done view')
        number = s.names('label', r'^(\d+|—)$')
        s.shot(f'{shot}-done')
        if not number:
            raise StepFailed('the kiosk\'s done view reads no order number')
        s.press(name=NEW_ORDER[1])
        s.wait(None, TOUCH_TO_ORDER, timeout=20, what='the attract view again')
        return number[0]

    def kiosk_pays_at_counter(self):
        before = set(self.tickets())
        number = self.kiosk_order(CHICKEN, 'counter', 'kiosk-counter')
        self.log(f'the kiosk took order {number}, to be paid at the counter')
        c = self.cashier
        c.press(name=MENU)
        c.press(role=None, name=OPEN_ORDERS)
        sheet = {'role': 'dialog', 'name': OPEN_ORDERS}
        row = c.wait('push button', contains=tuple(f'#{number} · {kind}' for kind in KIOSK_TYPE), timeout=20,
                     within=sheet, what=f'the kiosk\'s order {number} among the open orders')['name']
        self.log(f'the cashier finds the kiosk\'s order: {row!r}')
        c.shot('cashier-open-orders')
        if set(self.tickets()) - before:
            raise StepFailed(f'an order paid at the counter reached the kitchen: {self.tickets()}')
        c.call('escape')
        c.gone('dialog', OPEN_ORDERS, what='the open orders to close')

    def kiosk_takes_no_typed_card(self):
        """With the demo's manual terminal a guest cannot pay by card at the
        kiosk: a typed approval code would let anyone eat without paying.
        The cart offers the counter only."""
        s = self.kiosk
        s.press(name=ENGLISH, timeout=20)
        s.press(role=None, contains=CHICKEN[1])
        s.press(contains=CART[1])
        s.wait('dialog', own(('طلبك', 'Your order'), 'en'), what='the cart sheet')
        s.wait('push button', PAY_AT_COUNTER[1], what='the counter button')
        offered = s.names('push button', '^' + re.escape(PAY_BY_CARD[1]) + '$')
        s.shot('kiosk-manual-terminal-cart')
        if offered:
            raise StepFailed('the kiosk offers "Pay by card" with a manual terminal')
        self.log('with the manual terminal the kiosk offers the counter only')
        s.call('escape')
        s.gone('dialog', own(('طلبك', 'Your order'), 'en'), what='the cart sheet to close')

    def hub_down_and_back(self):
        """The main device is killed while the hub holds a ticket and started
        again: the displays say the link is lost, the kiosk still takes an
        order for the counter meanwhile, and once the hub is back every
        display relinks and the kept ticket shows exactly once."""
        c, k, b = self.cashier, self.kitchen, self.board
        number, _ = self.fire_timed(FRIES, 'before the hub goes down')
        self.log(f'the hub holds ticket #{number}')
        c.call('kill')
        self.log('killed the cashier, the main device')
        k.wait(None, contains=LOST, timeout=20, what='the kitchen display to say the link is lost')
        b.wait(None, contains=LOST, timeout=20, what='the board to say the link is lost')
        k.shot('kitchen-link-lost')
        b.shot('board-link-lost')
        counter = self.kiosk_order(CHICKEN, 'counter', 'kiosk-counter-offline')
        self.log(f'with the hub down the kiosk took order {counter} for the counter')
        self.launch(c)
        self.log('started the cashier again')
        # The hub runs from the start, before anyone signs in.
        self.sign_in(c)
        c.wait(None, contains=FRIES, timeout=30, what='the restaurant cashier screen after the restart')
        for device in (k, b):
            device.gone(None, contains=LOST, timeout=30, what='the link to come back')
        self.kitchen.wait('label', f'#{number}', timeout=20, what=f'the kept ticket {number} on the kitchen display')
        self.hub_clients(3, 'cashier-hub-back', timeout=30)
        tickets = self.tickets()
        if tickets.count(number) != 1:
            raise StepFailed(f'the kept ticket {number} shows {tickets.count(number)} times: {tickets}')
        k.shot('kitchen-kept-order-delivered')
        c.shot('cashier-hub-back')
        self.log(f'the kept ticket {number} shows once after the hub came back')
        self.clear_kitchen()

    def run(self):
        t0 = time.monotonic()
        self.set_up_cashier()
        self.set_up_kitchen()
        self.set_up_board()
        self.set_up_kiosk()
        self.hub_clients(3, 'cashier-lan-three-devices')
        self.log(f'the branch is set up ({time.monotonic() - t0:.0f} s)')
        number = self.cashier_fires_one_ticket()
        self.bump_ready(number)
        self.display_switches_station()
        self.read_tree_during_fires()
        self.kiosk_pays_at_counter()
        self.kiosk_takes_no_typed_card()
        self.hub_down_and_back()
        # Last: the till's requests to the back office run into their time
        # limit after it.
        self.fires_while_office_away()
        self.log(f'branch pass done in {time.monotonic() - t0:.0f} s')

    def close(self):
        for device in self.devices.values():
            device.close(keep_home=True)


def run(session, lang, log):
    """The whole pass; raises when a step failed."""
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import pos_e2e
    branch = Branch(session, lang, log, pos_e2e.free_port())
    passed = False
    try:
        branch.run()
        passed = True
    finally:
        branch.close()
    # The devices' data, as a till's, is kept only when something failed.
    if passed:
        for device in branch.devices.values():
            shutil.rmtree(device.home, ignore_errors=True)

