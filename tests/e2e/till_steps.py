"""The steps a person takes at a new demo till, each one driven over the
accessibility bus and ending with a screenshot.

Controls are named by what a person sees or hears, in Arabic (the till's
language on a first start) and in English, so a step holds in either.
"""

import json
import os
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path

from atspi_ui import StepFailed

# Demo data of the fake back office (its --seed demo).
PAIRING_CODE = '246810'
CASHIER = 'أحمد الزهراني'
CASHIER_PIN = '1111'

PAIRING_FIELD = ('رمز الربط', 'Pairing code')
PAIR_BUTTON = ('ربط الجهاز', 'Pair device')
WRONG_PIN = '9999'
WRONG_PIN_MESSAGE = ('الرمز السري غير صحيح', 'Wrong PIN')
PIN_DELETE = ('حذف', 'Delete')
OPEN_SHIFT = ('فتح الوردية', 'Open shift')
OPEN_SHIFT_TITLE = ('فتح الوردية · عدّ العهدة', 'Open shift · count the float')
SALE_TITLE = ('فاتورة جديدة', 'New sale')
SEARCH_FIELD = ('بحث', 'Search')
# Demo products: one picked from the grid, one weighed and scanned from its
# scale label (2 + SKU 10001 + 1250 g + check digit), one discounted.
WATER = ('مياه معدنية 330 مل', 'Mineral water 330 ml')
TOMATO = ('طماطم', 'Tomatoes')
TOMATO_LABEL = '2010001012504'
COFFEE = ('قهوة عربية 250 غ', 'Arabic coffee 250 g')
EDIT_LINE = ('تعديل', 'Edit')
LINE_DISCOUNT = ('خصم على الصنف', 'Line discount')
PERCENT = ('نسبة %', 'Percent %')
APPLY = ('تطبيق', 'Apply')
COFFEE_DISCOUNT_PERCENT = '10'
COFFEE_DISCOUNT = '3.20'
SUPERVISOR_APPROVAL = ('موافقة المشرف', 'Supervisor approval')
SUPERVISOR = 'سارة القحطاني'
SUPERVISOR_PIN = '2222'
# 1.50 water + 1.250 kg × 6.00 tomatoes + 32.00 coffee − 10 %.
SALE_TOTAL = '37.80'
PAYMENT = ('الدفع', 'Payment')
CASH_GIVEN = '50.00'
ADD_CASH = ('أضف نقدًا', 'Add Cash')
SALE_DONE = ('تم البيع', 'Sale complete')
CHANGE_DUE = ('الباقي للعميل', 'Change due')
CHANGE = '12.20'
PRINT_RECEIPT = ('اطبع الإيصال', 'Print receipt')
NEW_SALE = ('بيع جديد', 'New sale')
SALE_NUMBER = 'T02-000001'
SALE_VAT = '4.93'
SALE_LINES = [('p-water', '1', None), ('p-tomato', '1.25', None), ('p-coffee', '1', COFFEE_DISCOUNT)]
# Cash around the sale: a cashier without the drawer right takes cash out
# with a supervisor's approval, then sells a gift card for cash.
MENU = ('القائمة', 'Menu')
LOCK = ('قفل الشاشة / تبديل الكاشير', 'Lock / switch cashier')
NO_DRAWER_CASHIER = 'فهد الحربي'
NO_DRAWER_CASHIER_PIN = '4444'
DRAWER_OPERATIONS = ('عمليات الدرج', 'Drawer operations')
CASH_OUT = ('سحب نقدي', 'Cash out')
CASH_OUT_AMOUNT = '40'
# The demo catalog has no drawer reasons: the note is the reason.
DRAWER_NOTE_FIELD = ('السبب (إلزامي)', 'Reason (required)')
DRAWER_NOTE = 'Bank deposit'
RECORD = ('تسجيل', 'Record')
RECORDED = ('تم تسجيل العملية.', 'Recorded.')
SELL_GIFT_CARD = ('بيع بطاقة هدية', 'Sell a gift card')
SELL_CARD = ('بيع البطاقة', 'Sell card')
GIFT_CARD_VALUE = '100'
# The fake back office's code of the first stored-value sale of a till.
GIFT_CARD_CODE = 'GC7Q2M9K4T1'
DONE = ('تم', 'Done')
# The float counted when the shift opens: 2 × 100 and 1 × 50 riyals.
OPENING_COUNT = {'100': 2, '50': 1}
OPENING_FLOAT = '250.00'


class Till:
    """One run through the till; `shot(name)` saves a numbered screenshot."""

    def __init__(self, ui, shot, log, office_log, keyboard=False):
        self.ui = ui
        # Whether text goes in as key presses (a person at a keyboard, a
        # scanner) or through the fields' editable text (a screen reader).
        self.keyboard = keyboard
        self.shot = shot
        self.log = log
        self.office_log = office_log

    def office_records(self, kind=None):
        """What the fake back office took in: (kind, entity id, payload), in
        the order it applied them (its log's "applied" lines)."""
        records = []
        try:
            lines = self.office_log.read_text(encoding='utf-8', errors='replace').splitlines()
        except OSError:
            return records
        for line in lines:
            if not line.startswith('applied '):
                continue
            _, k, entity, payload = line.split(' ', 3)
            if kind is None or k == kind:
                records.append((k, entity, json.loads(payload)))
        return records

    def wait_for_record(self, kind, what, timeout=30):
        return self.ui.wait_until(lambda: self.office_records(kind), what, timeout)

    # -- first start to the till's home -----------------------------------

    def first_start(self):
        """The first start shows the pairing screen (a fresh data folder)."""
        self.ui.app(timeout=30)
        self.ui.wait_until(lambda: self.ui.frames(), 'the window of the program to be shown', timeout=30)
        self.ui.wait('text', PAIRING_FIELD, what='the pairing code field')
        self.shot('pairing')

    def pair(self):
        field = self.ui.wait('text', PAIRING_FIELD, what='the pairing code field')
        if self.keyboard:
            # Typed on the keyboard and sent with Enter.
            self.ui.focus(field, 'the pairing code field')
            self.ui.keys(PAIRING_CODE)
        else:
            # Set as a screen reader's text entry sets it, and sent with the button.
            self.ui.type_into(field, PAIRING_CODE, 'the pairing code field')
        self.ui.wait_until(lambda: self.ui.text_of(field) == PAIRING_CODE,
                           f'the pairing code field to show {PAIRING_CODE}')
        self.shot('pairing-code-typed')
        if self.keyboard:
            self.ui.keys('', enter=True)
        else:
            self.ui.press_named(PAIR_BUTTON)
        self.wait_for_staff_pin_screen()
        self.shot('staff-pin-screen')

    def wait_for_staff_pin_screen(self):
        # A paired till: the staff PIN screen lists the branch's staff.
        self.ui.wait('push button', CASHIER, timeout=30, what=f'the staff PIN screen listing {CASHIER}')

    def sign_in(self, member=CASHIER, pin=CASHIER_PIN):
        self.ui.press_named(member)
        self.ui.wait('push button', '1', what='the PIN pad')
        self.shot('staff-chosen')
        # A wrong PIN is refused with a message a screen reader can read out.
        for digit in WRONG_PIN:
            self.ui.press_named(digit)
        self.ui.wait('label', contains=WRONG_PIN_MESSAGE, what='the wrong-PIN message')
        self.shot('wrong-pin')
        # The digits of a failed try stay (the PIN may be longer); a person
        # deletes them before typing again.
        for _ in WRONG_PIN:
            self.ui.press_named(PIN_DELETE)
        # Four digits try the PIN at once.
        for digit in pin:
            self.ui.press_named(digit)
        self.ui.wait('label', OPEN_SHIFT_TITLE, timeout=30, what='the open-shift card of the signed-in cashier')
        self.shot('home-open-shift')

    def open_shift(self):
        # Count the float into the denomination fields (named by their
        # denomination), as a cashier types the counts.
        for denomination, count in OPENING_COUNT.items():
            field = self.ui.wait('text', denomination, what=f'the count field of the {denomination} riyal notes')
            self.ui.type_into(field, str(count), f'the count of {denomination} riyal notes')
        self.ui.wait(contains=OPENING_FLOAT, what=f'the opening float to read {OPENING_FLOAT}')
        self.shot('float-counted')
        self.ui.press_named(OPEN_SHIFT)
        # The sale screen, or its placeholder while the program has none.
        self.ui.wait_until(self._on_sale_screen, 'the sale screen after opening the shift', timeout=30)
        self.shot('shift-open-sale-screen')
        # The back office learns of the shift and its float.
        _, shift_id, payload = self.wait_for_record(
            'shift_open', 'the back office to record the opened shift')[0]
        if payload.get('openingCount') != OPENING_COUNT:
            raise StepFailed(f'the back office recorded an opening count of {payload.get("openingCount")!r}, '
                             f'not {OPENING_COUNT} (shift {shift_id})')
        self.log(f'the back office recorded shift {shift_id} with the counted float {OPENING_COUNT}')

    def _on_sale_screen(self):
        # The sale screen's top bar reads "New sale".
        return self.ui.find(None, SALE_TITLE)

    # -- the sale (run with --sale, after open_shift) -----------------------
    # To hand: ui.keys(code, enter=True) types like a barcode scanner (a key
    # every 20 ms, then Enter); office_records('sale') reads the back
    # office's record; T1_E2E_PRINTER_PORT and T1_E2E_RECEIPTS in the
    # environment say where the fake printer listens and writes its PNGs.

    def sell_three_products(self):
        """Picks a product, scans a weighed item's label, adds a discounted one."""
        self.ui.press(self.ui.wait('push button', contains=WATER, what='the water tile'), 'the water tile')
        self.ui.wait('panel', contains=WATER, what='the water line of the order')
        search = self.ui.wait('text', SEARCH_FIELD, what='the search field')
        self.ui.focus(search, 'the search field')
        self.ui.keys(TOMATO_LABEL, enter=True)
        self.ui.wait('panel', contains=TOMATO, what='the tomato line of the order')
        self.ui.press(self.ui.wait('push button', contains=COFFEE, what='the coffee tile'), 'the coffee tile')
        self.ui.wait('panel', contains=COFFEE, what='the coffee line of the order')
        self.shot('three-lines')
        # The coffee line's menu gives its discount.
        edit = tuple(f'{word} {name}' for word, name in zip(EDIT_LINE, COFFEE))
        self.ui.press_named(edit)
        self.ui.press_named(LINE_DISCOUNT)
        self.ui.wait('dialog', LINE_DISCOUNT, what='the line discount dialog')
        self.ui.press_named(PERCENT)
        for digit in COFFEE_DISCOUNT_PERCENT:
            self.ui.press_named(digit)
        self.shot('coffee-discount')
        self.ui.press_named(APPLY)
        # Above the cashier's limit: a supervisor approves it with her PIN.
        self.ui.wait('dialog', SUPERVISOR_APPROVAL, what='the supervisor approval dialog')
        self.ui.wait('label', contains=COFFEE_DISCOUNT, what='the approval naming the discount')
        self.ui.press_named(SUPERVISOR)
        self.shot('supervisor-approval')
        for digit in SUPERVISOR_PIN:
            self.ui.press_named(digit)
        self.ui.wait_gone('dialog', SUPERVISOR_APPROVAL, what='the approval dialog to close')
        self.ui.wait('push button', contains=SALE_TOTAL, what=f'the pay button to read {SALE_TOTAL}')
        self.shot('three-lines-discounted')

    def pay_cash_with_change(self):
        """Pays in cash above the total and reads the change on the done view."""
        self.ui.press(self.ui.wait('push button', contains=SALE_TOTAL, what='the pay button'), 'the pay button')
        dialog = self.ui.wait('dialog', PAYMENT, what='the payment dialog')
        self.ui.wait('label', contains=SALE_VAT, root=dialog, what=f'the VAT of {SALE_VAT} in the amount due')
        # Cash is the first method; the customer hands over a 50 note.
        self.ui.press(self.ui.wait('push button', contains=CASH_GIVEN, root=dialog,
                                   what=f'the quick amount {CASH_GIVEN}'), f'the quick amount {CASH_GIVEN}')
        self.shot('payment-cash-entered')
        self.ui.press(self.ui.wait('push button', ADD_CASH, root=dialog, what='the add-cash button'),
                      'the add-cash button')
        self.ui.wait('label', SALE_DONE, timeout=30, what='the done view of the issued sale')
        self.ui.wait('label', CHANGE_DUE, what='the change due')
        self.ui.wait(contains=CHANGE, what=f'the change of {CHANGE}')
        self.shot('sale-done')

    def print_receipt(self):
        """The sale printed itself on the fake network printer; a copy is
        printed from the done view. Each job becomes a PNG there."""
        self.ui.wait('label', SALE_NUMBER, what=f'the number {SALE_NUMBER} on the done view')
        first = self.ui.wait_until(lambda: self._receipts() or None, 'the receipt to be printed', timeout=30)
        self.log(f'printed: {", ".join(p.name for p in first)}')
        self.ui.press_named(PRINT_RECEIPT)
        copies = self.ui.wait_until(lambda: (lambda r: r if len(r) > len(first) else None)(self._receipts()),
                                    'the copy to be printed', timeout=30)
        # The printer writes each picture as the job arrives: give it the
        # moment to finish before judging it.
        self.ui.wait_until(lambda: all(p.stat().st_size > 1000 for p in copies),
                           f'the printed pictures {", ".join(p.name for p in copies)} to hold a receipt', timeout=10)
        self.log(f'printed: {", ".join(p.name for p in copies)} (in {copies[0].parent})')
        self.shot('receipt-printed')

    def _receipts(self):
        folder = Path(os.environ['T1_E2E_RECEIPTS'])
        return sorted(folder.glob('job-*.png')) if folder.is_dir() else []

    def push(self):
        """The sale reaches the back office; its record agrees with the till."""
        _, entity, sale = self.wait_for_record('sale', 'the back office to record the sale', timeout=60)[0]
        if sale.get('localNumber') != SALE_NUMBER:
            raise StepFailed(f'the back office recorded number {sale.get("localNumber")!r}, not {SALE_NUMBER}')
        if sale.get('expectedPayable') != SALE_TOTAL:
            raise StepFailed(f'the back office recorded a total of {sale.get("expectedPayable")!r}, not {SALE_TOTAL}')
        lines = [(l.get('productId'), l.get('quantity'), l.get('discount')) for l in sale.get('lines', [])]
        if lines != SALE_LINES:
            raise StepFailed(f'the back office recorded the lines {lines}, not {SALE_LINES}')
        payments = [(p.get('method'), p.get('amount')) for p in sale.get('payments', [])]
        if payments != [('cash', CASH_GIVEN)]:
            raise StepFailed(f'the back office recorded the payments {payments}, not cash {CASH_GIVEN}')
        # Prices include VAT at 15 %: the VAT in the total is total × 15 / 115.
        vat = (Decimal(sale['expectedPayable']) * 15 / 115).quantize(Decimal('0.01'), ROUND_HALF_UP)
        if str(vat) != SALE_VAT:
            raise StepFailed(f'the VAT of the recorded total is {vat}, the till showed {SALE_VAT}')
        self.log(f'the back office recorded {entity}: {SALE_NUMBER}, total {SALE_TOTAL}, VAT {SALE_VAT}')
        self.ui.press_named(NEW_SALE)
        self.ui.wait_gone('dialog', PAYMENT, what='the payment dialog to close')
        self.ui.wait('push button', contains='0.00', what='the empty cart of the next sale')
        self.shot('next-sale')


    # -- cash around the sale (run with --sale, after push) -------------------

    def _menu(self, item):
        self.ui.press_named(MENU)
        self.ui.press(self.ui.wait('push button', contains=item, what=f'the menu item {item}'), f'the menu item {item}')

    def _press_digits(self, digits, root, what):
        for digit in digits:
            self.ui.press(self.ui.wait('push button', digit, root=root, what=f'the key {digit} of {what}'),
                          f'the key {digit} of {what}')

    def switch_to_cashier_without_drawer_right(self):
        """Locks the till and signs in the cashier who may not take cash out."""
        self._menu(LOCK)
        self.ui.press_named(NO_DRAWER_CASHIER, timeout=30)
        self.ui.wait('push button', '1', what='the PIN pad')
        for digit in NO_DRAWER_CASHIER_PIN:
            self.ui.press_named(digit)
        self.ui.wait_until(self._on_sale_screen, f'the sale screen of {NO_DRAWER_CASHIER}', timeout=30)
        self.shot('cashier-without-drawer-right')

    def drawer_cash_out_approved(self):
        """A cash-out by that cashier: a supervisor approves it with her PIN."""
        self._menu(DRAWER_OPERATIONS)
        dialog = self.ui.wait('dialog', DRAWER_OPERATIONS, what='the drawer dialog')
        self.ui.press(self.ui.wait('push button', CASH_OUT, root=dialog, what='the cash-out chip'), 'the cash-out chip')
        self._press_digits(CASH_OUT_AMOUNT, dialog, 'the drawer keypad')
        note = self.ui.wait('text', DRAWER_NOTE_FIELD, root=dialog, what='the reason field of the drawer dialog')
        self.ui.type_into(note, DRAWER_NOTE, 'the reason field')
        self.shot('drawer-cash-out')
        self.ui.press(self.ui.wait('push button', RECORD, root=dialog, what='the record button'), 'the record button')
        approval = self.ui.wait('dialog', SUPERVISOR_APPROVAL, what='the supervisor approval of the cash-out')
        self.ui.press(self.ui.wait('push button', SUPERVISOR, root=approval, what=f'{SUPERVISOR} on the approval'),
                      f'{SUPERVISOR} on the approval')
        self.shot('drawer-supervisor-approval')
        self._press_digits(SUPERVISOR_PIN, approval, 'the approval PIN pad')
        self.ui.wait_gone('dialog', DRAWER_OPERATIONS, timeout=30, what='the drawer dialog to close')
        self.ui.wait(contains=RECORDED, what='the notice that the cash-out was recorded')
        self.shot('drawer-recorded')

        def cash_out():
            return [p for _, _, p in self.office_records('drawer_op') if p.get('kind') == 'cash_out'] or None
        record = self.ui.wait_until(cash_out, 'the back office to record the cash-out', timeout=60)[0]
        if record.get('amount') != f'{CASH_OUT_AMOUNT}.00' or record.get('note') != DRAWER_NOTE:
            raise StepFailed(f'the back office recorded the cash-out {record}')
        if (record.get('supervisor') or {}).get('userId') != 'u-super':
            raise StepFailed(f'the cash-out was recorded without the supervisor\'s approval: {record}')
        self.log(f'the back office recorded the cash-out of {record["amount"]} approved by u-super')

    def gift_card_sales(self):
        """The fake back office's "gift_card_sale" lines, in order."""
        try:
            lines = self.office_log.read_text(encoding='utf-8', errors='replace').splitlines()
        except OSError:
            return []
        return [json.loads(line.split(' ', 1)[1]) for line in lines if line.startswith('gift_card_sale ')]

    def sell_gift_card_for_cash(self):
        """A gift card sold for cash: its code is shown once on the done view."""
        self._menu(SELL_GIFT_CARD)
        dialog = self.ui.wait('dialog', SELL_GIFT_CARD, what='the gift card dialog')
        self._press_digits(GIFT_CARD_VALUE, dialog, 'the gift card keypad')
        self.shot('gift-card-value')
        self.ui.press(self.ui.wait('push button', SELL_CARD, root=dialog, what='the sell-card button'),
                      'the sell-card button')
        self.ui.wait('label', GIFT_CARD_CODE, root=dialog, timeout=30, what=f'the new card\'s code {GIFT_CARD_CODE}')
        self.shot('gift-card-sold')
        sale = self.ui.wait_until(lambda: self.gift_card_sales() or None, 'the back office to record the gift card',
                                  timeout=30)[0]
        if sale.get('value') != f'{GIFT_CARD_VALUE}.00' or sale.get('payment') != 'cash':
            raise StepFailed(f'the back office recorded the gift card sale {sale}')
        self.log(f'the back office recorded the gift card sale {sale}')
        self.ui.press(self.ui.wait('push button', DONE, root=dialog, what='the done button'), 'the done button')
        self.ui.wait_gone('dialog', SELL_GIFT_CARD, what='the gift card dialog to close')
        self.shot('gift-card-done')


HOME_STEPS = ('first_start', 'pair', 'sign_in', 'open_shift')
SALE_STEPS = ('sell_three_products', 'pay_cash_with_change', 'print_receipt', 'push',
              'switch_to_cashier_without_drawer_right', 'drawer_cash_out_approved', 'sell_gift_card_for_cash')
