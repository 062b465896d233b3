"""A service at the demo restaurant, each step driven over the accessibility
bus and ending with a screenshot (run with --restaurant, on a till of its
own): the till paired as the restaurant's cashier, a table's order with a
burger made on the modifiers sheet sent to the kitchen, its bill printed,
split in two and paid by cash and by card, a takeaway order held while the
back office is away, a delivery-app order accepted, and a second `pos` as the
waiter's handheld firing a course and taking a payment with a tip.

Controls are named by what a person sees or hears, in Arabic and in English.
"""

import json
import os
import shutil
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

from atspi_ui import StepFailed
from device_driver import Device
import readme_help

import till_steps
from till_steps import count_field, OPENING_COUNT, OPENING_FLOAT, OPEN_SHIFT, OPEN_SHIFT_TITLE, PAIRING_FIELD, PAIR_BUTTON

# The demo restaurant of the fake back office (its --seed demo, branch b-rest),
# its devices paired with the codes scripts/run --device ROLE prints.
CASHIER_CODE = readme_help.pairing_code('restaurant')
WAITER_CODE = readme_help.pairing_code('waiter')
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

    def sheet(self, title):
        """A dialog of the waiter's handheld, by a part of its title."""
        return {'role': 'dialog', 'contains': self.o(title)}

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
            field = self.ui.wait('text', count_field(denomination),
                                 what=f'the count field of the {denomination} riyal notes')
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
        self.ui.wait(contains=TABLE_TOTAL, what=f'the order\'s lines {TABLE_TOTAL}')
        self.ui.wait(contains=SERVICE, what=f'the service charge {SERVICE}')
        self.ui.wait(contains=BILL_TOTAL, what=f'the order total {BILL_TOTAL}')
        self.shot('rest-table-order')
        self.ui.press_named(self.o(SEND))
        order = self.ui.wait_until(self._fired_table_order, 'the back office to hold the order of table 2 fired',
                                   timeout=30)
        self.table_order_id = order['id']
        burger, cola = order['items']
        made = (burger.get('productId'), sorted(m.get('modifierId') for m in burger.get('modifiers', [])),
                burger.get('seat'), burger.get('course'), cola.get('productId'), order.get('guests'))
        want = ('p-r-burger', ['m-cheese', 'm-double', 'm-jalapeno'], 1, 2, 'p-r-cola', 3)
        if made != want:
            raise StepFailed(f'the back office took in (product, options, seat, course, drink, guests) = {made}, '
                             f'not {want}')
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
        self.ui.wait(contains=BILL_TOTAL, what=f'the panel to show the total {BILL_TOTAL}')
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
        # The bill with its service charge, halved to the halala: the first
        # guest takes the odd one.
        for amount in PARTS:
            self.ui.wait(contains=amount, root=dialog, what=f'the preview to show a part of {amount}')
        self.shot('rest-split-preview')
        self.ui.press(self.ui.wait('push button', self.o(SPLIT_CONFIRM), root=dialog, what='the split button'),
                      'the split button')
        self.ui.wait(contains=self.o(SPLIT_DONE), timeout=30, what='the notice of the split')
        self.ui.wait(contains=PARTS, what=f'a part of {" or ".join(PARTS)} on table 2')
        self.shot('rest-split-done')
        sales_before = len(self.till.office_records('sale'))
        in_cash = self._pay_part(True, PARTS)
        self.open_tables()
        self.select_table_2()
        by_card = self._pay_part(False, tuple(p for p in PARTS if p != in_cash))
        sales = self.ui.wait_until(lambda: (lambda r: r if len(r) >= sales_before + 2 else None)(
            self.till.office_records('sale')), 'the back office to record the sales of both parts', timeout=60)
        sales = [payload for _, _, payload in sales[sales_before:]]
        payments = sorted((p.get('method'), p.get('amount'), p.get('terminalRef'))
                          for sale in sales for p in sale.get('payments', []))
        if payments != [('cash', in_cash, None), ('mada', by_card, APPROVAL_CODE)]:
            raise StepFailed(f'the parts were paid with {payments}, not {in_cash} in cash and {by_card} by mada with '
                             f'the approval code {APPROVAL_CODE}')
        parts = [oid for oid, order in self.orders().items() if order.get('parentOrderId') == self.table_order_id]
        settles = self.ui.wait_until(lambda: (lambda r: r if len(r) >= 2 else None)(self.restaurant_log('settle')),
                                     'the back office to settle both parts', timeout=60)
        settled = sorted((oid, number) for _, oid, number in settles)
        numbers = sorted(sale.get('localNumber') for sale in sales)
        if [oid for oid, _ in settled] != sorted(parts) or [n for _, n in settled] != numbers:
            raise StepFailed(f'the back office settled {settled}; the parts are {parts}, the sales {numbers}')
        # What the guests pay: the order's lines with its service charge,
        # and the parts add up to it to the halala.
        held = self.orders()
        order = held[self.table_order_id]
        lines = sum(Decimal(i.get('lineTotal', '0')) for i in order.get('items', []) if i.get('status') != 'void')
        pct = Decimal(str(order.get('serviceChargePct') or '0'))
        service = (lines * pct / 100).quantize(Decimal('0.01'), rounding=ROUND_HALF_UP)
        paid = sum(Decimal(sale.get('expectedPayable', '0')) for sale in sales)
        parted = sum(Decimal(held[oid].get('total', '0')) for oid in parts)
        if (lines, service) != (Decimal(TABLE_TOTAL), Decimal(SERVICE)) or paid != lines + service \
                or parted != paid or paid != Decimal(BILL_TOTAL):
            raise StepFailed(f'the parts add up to {parted} and the sales to {paid}; the order of table 2 came to '
                             f'{lines} with a service charge of {service} ({pct} %), not {TABLE_TOTAL} + {SERVICE} = '
                             f'{BILL_TOTAL}')
        self.log(f'two sales ({", ".join(numbers)}) settled the parts {", ".join(sorted(parts))}; '
                 f'{in_cash} + {by_card} = {paid}, the order\'s lines {lines} with its service charge {service}')
        self.shot('rest-parts-paid')

    # -- 5. a takeaway order held while the back office is away --------------------------

    def offline_takeaway(self):
        away = Path(os.environ['T1_E2E_OFFICE_AWAY'])
        away.touch()
        self.log('the back office is away (it drops every connection)')
        try:
            self.ui.wait(contains=self.o(OFFLINE_BANNER), timeout=45, what='the offline banner')
            self.ui.press_named(self.o(TAKEAWAY))
            self.ui.press(self.ui.wait('push button', contains=self.o(FRIES), what='the fries tile'), 'the fries tile')
            self.ui.wait('push button', contains=self.o(PAY), what='the pay button')
            self.ui.press_named(self.o(HOLD))
            self.ui.wait(contains=self.o(WAITING_1), timeout=30, what='the banner to count the held order waiting')
            self.shot('rest-offline-held')
        finally:
            away.unlink(missing_ok=True)
        self.log('the back office answers again')
        order = self.ui.wait_until(self._held_takeaway, 'the held takeaway order to reach the back office', timeout=60)
        self.ui.wait_gone(contains=self.o(OFFLINE_BANNER), timeout=30, what='the offline banner to go')
        self.log(f'the back office holds the takeaway order {order["id"]}: {[i.get("productId") for i in order["items"]]}')
        self.shot('rest-online-again')

    def _held_takeaway(self):
        for order in self.orders().values():
            items = order.get('items', [])
            if order.get('type') == 'takeaway' and [i.get('productId') for i in items] == ['p-r-fries'] \
                    and all(i.get('status') == 'held' for i in items):
                return order
        return None

    # -- 6. the delivery-app order ---------------------------------------------------------

    def accept_delivery(self):
        self.ui.press(self.ui.wait('push button', contains=self.o(ONLINE_TAB), what='the online tab'), 'the online tab')
        dialog = self.ui.wait('dialog', contains=self.o(ONLINE_TITLE), timeout=30, what='the online queue')
        self.ui.wait(contains=DELIVERY_NUMBER, root=dialog, timeout=30, what=f'the card of order {DELIVERY_NUMBER}')
        chip = self.ui.wait('push button', self.o(PREP_20), root=dialog, what='the 20-minute chip')
        self.ui.press(chip, 'the 20-minute chip')
        # The card is built again on the change: the chip is found anew.
        self.ui.wait_until(lambda: self.ui.selected(self.ui.find('push button', self.o(PREP_20), root=dialog)),
                           'the 20-minute chip to be chosen')
        accept = self.ui.wait('push button', contains=self.o(ACCEPT_20), root=dialog, what='the accept button')
        self.shot('rest-online-queue')
        self.ui.press(accept, 'the accept button')
        self.ui.wait_until(lambda: self.restaurant_log('accept'), 'the back office to record the acceptance',
                           timeout=30)
        accepted = self.restaurant_log('accept')
        if accepted != [['accept', DELIVERY_ID, '20']]:
            raise StepFailed(f'the back office recorded {accepted}, not {DELIVERY_ID} accepted with 20 minutes')
        self.ui.wait(contains=self.o(NONE_WAITING), root=dialog, timeout=30, what='the queue to be empty')
        self.log(f'the back office accepted {DELIVERY_ID} with 20 minutes to prepare')
        self.shot('rest-online-accepted')
        self.ui.press(self.ui.wait('push button', self.o(CLOSE), root=dialog, what='the close button'),
                      'the close button')
        self.ui.wait_gone('dialog', contains=self.o(ONLINE_TITLE), what='the online queue to close')

    def _pay_part(self, cash, amounts):
        """Pays the part the table opens, one of amounts; returns its amount."""
        self.ui.press_named(self.o(OPEN_THE_ORDER))
        pay = self.ui.wait('push button', contains=self.o(PAY), timeout=30, what='the pay button of the part')
        amount = self.ui.wait_until(lambda: next((a for a in amounts if a in (pay.name or '')), None),
                                    f'the pay button to read {" or ".join(amounts)}')
        self.ui.press(pay, 'the pay button')
        dialog = self.ui.wait('dialog', self.o(till_steps.PAYMENT), what='the payment dialog')
        if not cash:
            self.ui.press(self.ui.wait('push button', self.o(MADA), root=dialog, what='the mada method'),
                          'the mada method')
        self.ui.press(self.ui.wait('push button', contains=self.o(till_steps.EXACT_AMOUNT), root=dialog,
                                   what='the exact amount'), 'the exact amount')
        self.shot('rest-payment-cash' if cash else 'rest-payment-card')
        main = self.ui.wait('push button', contains=self.o(ADD), root=dialog, what='the add button of the method')
        self.ui.press(main, repr(main.name))
        if not cash:
            # The manual terminal: the cashier charges the card there and
            # types the approval code from its slip.
            prompt = self.ui.wait('dialog', self.o(APPROVAL_TITLE), timeout=30, what='the approval code prompt')
            field = self.ui.wait('text', None, root=prompt, what='the approval code field')
            self.ui.type_into(field, APPROVAL_CODE, 'the approval code field')
            self.shot('rest-card-approval')
            self.ui.press(self.ui.wait('push button', self.o(APPROVAL_PAID), root=prompt, what='the paid button'),
                          'the paid button')
        self.ui.wait('label', self.o(till_steps.SALE_DONE), timeout=30, what='the done view of the part')
        self.shot('rest-part-paid-cash' if cash else 'rest-part-paid-card')
        self.ui.press_named(self.o(till_steps.NEW_SALE))
        self.ui.wait_gone('dialog', self.o(till_steps.PAYMENT), what='the payment dialog to close')
        return amount

    # -- 7. the waiter's handheld -------------------------------------------------------------

    def waiter_fires_and_takes_a_tip(self):
        """A second `pos` paired as the waiter's handheld: the waiter opens
        table 3, holds a cola, fires its course from the More sheet, and
        takes the payment on the handheld with a 10 % tip."""
        sales_before = len(self.till.office_records('sale'))
        # On the second screen of the pass (the customer display's on the
        # shop's passes), started and stopped with the pass.
        w = Device(self.session, 'waiter', self.setup.lang, self.log, os.environ['T1_E2E_DISPLAY_SCREEN'])
        self.waiter = w
        w.launch(timeout=30)
        w.wait('text', self.o(PAIRING_FIELD), timeout=30, what='the handheld\'s pairing screen')
        w.type(self.o(PAIRING_FIELD), WAITER_CODE)
        w.press(name=self.o(PAIR_BUTTON))
        w.press(name=WAITER, timeout=30, what=f'{WAITER} on the staff PIN screen')
        w.wait('push button', '1', what='the PIN pad')
        for digit in WAITER_PIN:
            w.press(name=digit)
        w.wait('label', self.o(TABLES), timeout=30, what='the tables of the handheld')
        w.press(contains=self.o(TABLE_3_TILE), what='the tile of table 3')
        w.shot('waiter-tables')
        w.press(name=self.o(NEW_ORDER))
        w.press(name=self.o(GUESTS_2), within=self.sheet(TABLE_3_GUESTS), what='2 guests')
        w.press(name=self.o(ADD_ITEMS), timeout=30, what='the add-items button of the order')
        w.press(contains=self.o(COLA), what='the cola card')
        w.wait(contains=self.o(ADDED_COLA), what='the notice that the cola was added')
        w.press(name=self.o(DONE), what='the done button of the add page')
        w.press(name=self.o(HOLD), what='the hold button')
        w.wait(contains=self.o(HELD), what='the notice that the order is held')
        w.shot('waiter-held')
        order = self.ui.wait_until(lambda: self._waiter_order('held'), 'the back office to hold the order of table 3',
                                   timeout=30)
        w.press(name=self.o(MORE), what='the More button')
        w.press(contains=self.o(FIRE_STARTERS), within=self.sheet(MORE), what='Fire starters')
        self.ui.wait_until(lambda: self._waiter_order('fired'), 'the back office to fire the course of table 3',
                           timeout=30)
        self.log(f'the back office fired the starters of {order["id"]} (table 3)')
        w.press(name=self.o(PAY), timeout=30, what='the pay button of the handheld')
        w.press(name=self.o(OPEN_WAITER_SHIFT), within=self.sheet(WAITER_SHIFT), what='Open the shift')
        w.press(name=self.o(TIP_10), within=self.sheet(TIP_TITLE), timeout=30, what='the 10 % tip')
        w.wait(contains=WAITER_TO_PAY, within=self.sheet(TIP_TITLE), what=f'{WAITER_TO_PAY} to pay')
        w.shot('waiter-tip')
        w.press(name=self.o(TO_PAYMENT), within=self.sheet(TIP_TITLE), what='continue to payment')
        w.press(contains=self.o(till_steps.EXACT_AMOUNT), within=self.sheet(till_steps.PAYMENT), timeout=30,
                what='the exact amount')
        w.press(contains=self.o(ADD), within=self.sheet(till_steps.PAYMENT), what='the add-cash button')
        w.wait('label', self.o(till_steps.SALE_DONE), timeout=30, what='the done view of the waiter\'s sale')
        w.shot('waiter-paid')
        w.press(name=self.o(till_steps.NEW_SALE))
        sales = self.ui.wait_until(lambda: self.till.office_records('sale')[sales_before:] or None,
                                   'the back office to record the waiter\'s sale', timeout=60)
        sale = sales[0][2]
        payments = [(p.get('method'), p.get('amount')) for p in sale.get('payments', [])]
        if sale.get('tips') != WAITER_TIP or sale.get('expectedPayable') != WAITER_BILL \
                or payments != [('cash', WAITER_TO_PAY)]:
            raise StepFailed(f'the waiter\'s sale came to {sale.get("expectedPayable")} with the tip '
                             f'{sale.get("tips")} and the payments {payments}, not {WAITER_BILL} + {WAITER_TIP} '
                             f'paid {WAITER_TO_PAY} in cash')
        settled = self.ui.wait_until(lambda: [s for s in self.restaurant_log('settle') if s[1] == order['id']],
                                     'the back office to settle the order of table 3', timeout=60)
        if settled[0][2] != sale.get('localNumber'):
            raise StepFailed(f'the back office settled {order["id"]} with {settled[0][2]}, not the sale\'s '
                             f'{sale.get("localNumber")}')
        self.log(f'the handheld sold {sale.get("localNumber")}: {WAITER_BILL} and a tip of {WAITER_TIP} '
                 f'({WAITER_TO_PAY} in cash); the back office settled {order["id"]}')
        w.close()
        self.waiter = None

    def _waiter_order(self, status):
        for order in self.orders().values():
            items = order.get('items', [])
            if order.get('tableId') == 't-3' and [i.get('productId') for i in items] == ['p-r-cola'] \
                    and all(i.get('status') == status for i in items):
                return order
        return None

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
# The hall's 12.5 % service charge: the bill the guests pay holds it.
SERVICE, BILL_TOTAL = '5.25', '47.25'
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
PARTS = ('23.63', '23.62')
OFFLINE_BANNER = ('غير متصل — الطلبات محفوظة على الجهاز', 'Offline — orders are kept on the device')
WAITING_1 = ('(1 بالانتظار)', '(1 waiting)')
TAKEAWAY = ('سفري', 'Takeaway')
FRIES = ('بطاطس مقلية', 'French fries')
HOLD = ('تعليق', 'Hold')
ONLINE_TAB = ('طلبات أونلاين بانتظار القبول', 'Online orders waiting')
ONLINE_TITLE = ('طلبات أونلاين بانتظار القبول', 'Online orders waiting')
DELIVERY_ID, DELIVERY_NUMBER = 'agg-1', '58213'
PREP_20 = ('20 د', '20 min')
ACCEPT_20 = ('اقبل · 20', 'Accept · 20')
NONE_WAITING = ('ما فيه طلبات بانتظار القبول', 'No orders waiting')
CLOSE = ('إغلاق', 'Close')
TABLE_3_TILE = ('طاولة 3 ·', 'Table 3 ·')
TABLE_3_GUESTS = ('طاولة 3', 'Table 3')
GUESTS_2 = ('2', '2')
ADD_ITEMS = ('أضف أصناف', 'Add items')
ADDED_COLA = ('أضيف «كولا»', 'Added "Cola"')
DONE = ('تم', 'Done')
HELD = ('تعلّق — أطلقه', 'Held — fire it')
MORE = ('المزيد', 'More')
FIRE_STARTERS = ('أطلق المقبلات', 'Fire Starters')
WAITER_SHIFT = ('افتح وردية لاستلام الدفع', 'Open a shift to take payments')
OPEN_WAITER_SHIFT = ('افتح الوردية', 'Open the shift')
TIP_TITLE = ('إكرامية للفريق؟', 'Add a tip?')
TIP_10 = ('10%', '10%')
# The cola with its service charge, and a tip of 10 % of that.
WAITER_BILL, WAITER_TIP, WAITER_TO_PAY = '6.75', '0.68', '7.43'
TO_PAYMENT = ('للدفع', 'Continue to payment')
MADA = ('مدى', 'mada')
ADD = ('أضف', 'Add')
APPROVAL_TITLE = ('رقم الموافقة من جهاز الشبكة', 'Terminal approval code')
APPROVAL_CODE = '482913'
APPROVAL_PAID = ('تم الدفع', 'Paid')
OPEN_THE_ORDER = ('افتح الطلب', 'Open the order')
ARABIC_DIGITS = str.maketrans('0123456789', '٠١٢٣٤٥٦٧٨٩')

STEPS = ('pair_cashier', 'sign_in_cashier', 'open_shift', 'table_order', 'print_bill', 'split_and_pay', 'offline_takeaway',
         'accept_delivery', 'waiter_fires_and_takes_a_tip')

