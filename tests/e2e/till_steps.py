"""The steps a person takes at a new demo till, each one driven over the
accessibility bus and ending with a screenshot.

Controls are named by what a person sees or hears, in Arabic (the till's
language on a first start) and in English, so a step holds in either.
"""

import json
import os
import shutil
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path

from atspi_ui import StepFailed
import readme_help

# Demo data of the fake back office (its --seed demo); the pairing code as
# scripts/run prints it for the demo's till.
PAIRING_CODE = readme_help.pairing_code()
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
# The water of that sale comes back: its cashier refunds the line from the
# latest receipts with a reason; the supervisor approves with her PIN.
REFUND = ('مرتجع', 'Refund')
LATEST_RECEIPTS = ('آخر فواتير هذا الجهاز', 'Latest receipts on this device')
CHOOSE_ITEMS = ('اختر الأصناف المرتجعة', 'Choose the returned items')
REFUND_REASON = ('طلب خاطئ', 'Wrong order')
ISSUE_REFUND = ('إصدار المرتجع', 'Issue refund')
REFUND_AMOUNT = '1.50'
RECEIPT_PREVIEW = ('معاينة الإيصال · ', 'Receipt preview · ')
CLOSE_BUTTON = ('إغلاق', 'Close')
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
# The owner, who may manage products, makes a product for a barcode the
# catalog does not know and sells it for the exact amount.
OWNER = 'نورة العتيبي'
OWNER_PIN = '1234'
UNKNOWN_BARCODE = '6281000123459'
QUICK_ITEM = ('منتج سريع', 'Quick item')
QUICK_DESCRIPTION_FIELD = ('الوصف', 'Description')
QUICK_DESCRIPTION = ('هيل مطحون 100 غ', 'Ground cardamom 100 g')
QUICK_BARCODE_FIELD = ('الباركود (اختياري)', 'Barcode (optional)')
QUICK_SAVE = ('احفظه كمنتج جديد', 'Save as a new product')
QUICK_ADD = ('أضف', 'Add')
QUICK_PRICE = '12.50'
DECIMAL_POINT = ('فاصلة عشرية', 'Decimal point')
EXACT_AMOUNT = ('المبلغ بالضبط', 'Exact amount')
QUICK_SALE_NUMBER = 'T02-000002'
# Its receipt goes to the customer by SMS, with the customer's consent.
SEND_RECEIPT = ('أرسل الإيصال', 'Send receipt')
SEND_DIALOG = ('أرسل الإيصال', 'Send the receipt')
SMS = ('رسالة SMS', 'SMS')
MOBILE_FIELD = ('رقم الجوال', 'Mobile number')
CUSTOMER_MOBILE = '0551234567'
CONSENT = ('العميل وافق على استلام هذا الإيصال على هذه القناة',
           'The customer agreed to receive this receipt on this channel')
SEND = ('أرسل', 'Send')
RECEIPT_SENT = ('أُرسل الإيصال', 'Receipt sent')
# The cashier clocks out and back in from the side menu.
PUNCH = ('تسجيل الحضور والانصراف', 'Clock in / out')
CLOCK_IN = ('حضور', 'Clock in')
CLOCK_OUT = ('انصراف', 'Clock out')
CLOCKED_OUT = ('تم تسجيل انصراف', 'clocked out at')
CLOCKED_IN = ('تم تسجيل حضور', 'clocked in at')
PUNCH_RECORD = ('سجّل', 'Record')
# A supervisor closes the shift with a blind count. The drawer should hold
# 250.00 float + 37.80 sale − 40.00 cash-out + 100.00 gift card + 12.50 quick
# product, less the cash refunded.
CLOSE_SHIFT = ('إغلاق الوردية', 'Close shift')
COUNT_THE_CASH = ('عدّ النقد', 'Count the cash')
CLOSING_COUNT = {'100': 3, '50': 1, '5': 1, '1': 3}
COUNTED = '358.00'
CASH_BEFORE_REFUNDS = Decimal('360.30')
EXPECTED = ('المتوقع', 'Expected')
VERDICTS = {-1: ('عجز', 'Short'), 0: ('مطابق', 'Balanced'), 1: ('زيادة', 'Over')}
CLOSE_AND_PRINT_Z = ('أغلق واطبع Z', 'Close & print Z')
CLOSE_CONFIRM = ('إغلاق الوردية؟', 'Close the shift?')
CLOSE = ('أغلق', 'Close')
# The float counted when the shift opens: 2 × 100 and 1 × 50 riyals.
OPENING_COUNT = {'100': 2, '50': 1}


def count_field(denomination):
    """The name of a denomination's count field, in both languages."""
    return (f'عدد قطع فئة {denomination}', f'Pieces of {denomination}')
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
        # Cash paid back by the refunds of the run, for the close.
        self.refunded = Decimal('0')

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

    def enabled_button(self, name):
        """The push button named `name` as the screen has it now, while it is
        enabled; None otherwise."""
        button = self.ui.find('push button', name)
        return button if button is not None and self.ui.enabled(button) else None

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
        # Count the float into the denomination fields (named for the
        # pieces of their denomination), as a cashier types the counts.
        for denomination, count in OPENING_COUNT.items():
            field = self.ui.wait('text', count_field(denomination),
                                 what=f'the count field of the {denomination} riyal notes')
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
        # Amount or percent is one choice: its segments are radio buttons.
        self.ui.press_named(PERCENT, role='radio button')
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


    # -- the refund (after push) ---------------------------------------------------

    def refund_one_line(self):
        """The water of the first sale comes back: picked from the latest
        receipts, one line ticked, a reason chosen, approved by the
        supervisor; the credit note prints and the back office records it."""
        refunds_before = len(self.office_records('refund'))
        printed = len(self._receipts())
        self.ui.press_named(REFUND)
        self.ui.wait('label', LATEST_RECEIPTS, timeout=30, what='the latest receipts of the refund screen')
        self.shot('refund-latest-receipts')
        self.ui.press(self.ui.wait('push button', contains=SALE_NUMBER, what=f'the receipt {SALE_NUMBER}'),
                      f'the receipt {SALE_NUMBER}')
        self.ui.wait('label', CHOOSE_ITEMS, timeout=30, what=f'the lines of {SALE_NUMBER}')
        water = self.ui.wait('check box', contains=WATER, what='the water line')
        self.ui.press(water, 'the water line')
        # The form is laid out anew at each choice: each control is found again.
        self.ui.wait_until(lambda: self.ui.checked(self.ui.find('check box', contains=WATER)),
                           'the water line to be ticked')
        self.ui.press(self.ui.wait(None, REFUND_REASON, what=f'the reason {REFUND_REASON}'),
                      f'the reason {REFUND_REASON}')
        self.ui.wait_until(lambda: self.ui.selected(self.ui.find(None, REFUND_REASON)), 'the reason to be chosen')
        self.ui.wait(contains=REFUND_AMOUNT, what=f'the refund amount of {REFUND_AMOUNT}')
        self.shot('refund-form')
        # Found again just before the press: the form may have been laid out
        # anew since the amount showed, and an older button has no action.
        issue = self.ui.wait_until(lambda: self.enabled_button(ISSUE_REFUND), 'the issue button to be enabled')
        self.ui.press(issue, 'the issue button')
        approval = self.ui.wait('dialog', SUPERVISOR_APPROVAL, what='the supervisor approval of the refund')
        self.ui.wait(contains=REFUND_AMOUNT, root=approval, what='the approval naming the amount')
        self.ui.press(self.ui.wait('push button', SUPERVISOR, root=approval, what=f'{SUPERVISOR} on the approval'),
                      f'{SUPERVISOR} on the approval')
        self._press_digits(SUPERVISOR_PIN, approval, 'the approval PIN pad')
        preview = self.ui.wait('dialog', contains=RECEIPT_PREVIEW, timeout=30, what='the preview of the credit note')
        number = preview.name.split('·', 1)[1].strip()
        note = self.ui.wait_until(lambda: (lambda r: r[printed:] or None)(self._receipts()),
                                  'the credit note to be printed', timeout=30)
        self.ui.wait_until(lambda: all(p.stat().st_size > 1000 for p in note),
                           'the printed credit note to hold a picture', timeout=10)
        shutil.copy(note[-1], self.office_log.parent / 'credit-note-printed.png')
        self.shot('credit-note')

        def recorded():
            return self.office_records('refund')[refunds_before:] or None
        _, entity, refund = self.ui.wait_until(recorded, 'the back office to record the refund', timeout=60)[0]
        # The water is line 1 of the sale: by its number, or by the id the
        # back office gave that line of its record of the sale.
        sale_entity = next(e for _, e, p in self.office_records('sale') if p.get('localNumber') == SALE_NUMBER)
        lines = [(1 if l.get('lineNo') == 1 or l.get('sourceLineId') == f'{sale_entity}-L1' else l, l.get('quantity'))
                 for l in refund.get('lines', [])]
        tenders = [(t.get('method'), t.get('amount')) for t in refund.get('refund', [])]
        checks = {
            'localNumber': (refund.get('localNumber'), number),
            'originalLocalNumber': (refund.get('originalLocalNumber'), SALE_NUMBER),
            'reason': (refund.get('reason'), REFUND_REASON[0]),
            'lines': (lines, [(1, '1')]),
            'refund': (tenders, [('cash', REFUND_AMOUNT)]),
            'expectedPayable': (refund.get('expectedPayable'), REFUND_AMOUNT),
            'supervisor': ((refund.get('supervisor') or {}).get('userId'), 'u-super'),
        }
        wrong = {k: v for k, v in checks.items() if v[0] != v[1]}
        if wrong:
            raise StepFailed(f'the back office\'s record of the refund ({entity}) differs from the screen '
                             f'(recorded, shown): {wrong}')
        self.refunded += Decimal(REFUND_AMOUNT)
        self.log(f'the back office recorded {entity}: {number} of {SALE_NUMBER}, {REFUND_AMOUNT} cash, '
                 f'reason {REFUND_REASON[0]}, approved by u-super')
        # The preview closes from its own button; the till goes back to selling.
        closers = self.ui.find_all('push button', CLOSE_BUTTON, root=preview)
        if not closers:
            raise StepFailed('the preview of the credit note has no close button')
        self.ui.press(closers[0], 'the close button of the preview')
        self.ui.wait_until(self._on_sale_screen, 'the sale screen after the refund', timeout=30)
        self.shot('after-refund')

    # -- cash around the sale (run with --sale, after push) -------------------

    def _menu(self, item):
        self.ui.press_named(MENU)
        self.ui.press(self.ui.wait('push button', contains=item, what=f'the menu item {item}'), f'the menu item {item}')

    def _press_digits(self, digits, root, what):
        for digit in digits:
            self.ui.press(self.ui.wait('push button', digit, root=root, what=f'the key {digit} of {what}'),
                          f'the key {digit} of {what}')

    def _switch_to(self, member, pin):
        """Locks the till and signs `member` in on the staff PIN screen."""
        self._menu(LOCK)
        self.ui.press_named(member, timeout=30)
        self.ui.wait('push button', '1', what='the PIN pad')
        for digit in pin:
            self.ui.press_named(digit)
        self.ui.wait_until(self._on_sale_screen, f'the sale screen of {member}', timeout=30)
        self.ui.wait('push button', contains=member, what=f'{member} named as the signed-in cashier')

    def _type(self, field, text, what):
        """Types into a field on the keyboard in the keyboard pass (Latin text
        only), else through its editable text."""
        if self.keyboard and text.isascii():
            self.ui.focus(field, what)
            self.ui.keys(text)
        else:
            self.ui.type_into(field, text, what)
        self.ui.wait_until(lambda: self.ui.text_of(field) == text, f'{what} to read {text!r}')

    def switch_to_cashier_without_drawer_right(self):
        """Locks the till and signs in the cashier who may not take cash out."""
        self._switch_to(NO_DRAWER_CASHIER, NO_DRAWER_CASHIER_PIN)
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


    # -- the owner's quick product, its receipt sent by SMS ---------------------

    def quick_product_for_unknown_barcode(self):
        """The owner scans a barcode the catalog does not know, makes it a
        product on the spot and sells it for the exact amount."""
        self._switch_to(OWNER, OWNER_PIN)
        self.shot('owner-signed-in')
        search = self.ui.wait('text', SEARCH_FIELD, what='the search field')
        self.ui.focus(search, 'the search field')
        self.ui.keys(UNKNOWN_BARCODE, enter=True)
        dialog = self.ui.wait('dialog', QUICK_ITEM, timeout=30, what='the quick item dialog after the unknown barcode')
        barcode = self.ui.wait('text', QUICK_BARCODE_FIELD, root=dialog, what='the barcode field of the quick item')
        if self.ui.text_of(barcode) != UNKNOWN_BARCODE:
            raise StepFailed(f'the barcode field reads {self.ui.text_of(barcode)!r}, not the scanned {UNKNOWN_BARCODE}')
        save = self.ui.wait(None, QUICK_SAVE, root=dialog, what='the save-as-product switch')
        if not self.ui.checked(save):
            raise StepFailed('the save-as-product switch is off for the owner after an unknown barcode')
        lang = 1 if self.keyboard else 0
        name = self.ui.wait('text', QUICK_DESCRIPTION_FIELD, root=dialog, what='the description field')
        self._type(name, QUICK_DESCRIPTION[lang], 'the description field')
        for key in QUICK_PRICE:
            if key == '.':
                self.ui.press(self.ui.wait('push button', DECIMAL_POINT, root=dialog, what='the decimal point key'),
                              'the decimal point key')
            else:
                self._press_digits(key, dialog, 'the price keypad')
        self.ui.wait('label', contains=QUICK_PRICE, root=dialog, what=f'the price to read {QUICK_PRICE}')
        self.shot('quick-item')
        self.ui.press(self.ui.wait('push button', QUICK_ADD, root=dialog, what='the add button'), 'the add button')
        self.ui.wait_gone('dialog', QUICK_ITEM, timeout=30, what='the quick item dialog to close')
        self.ui.wait('panel', contains=QUICK_DESCRIPTION, what='the line of the new product')
        self.shot('quick-item-in-cart')
        self.ui.press(self.ui.wait('push button', contains=QUICK_PRICE, what='the pay button'), 'the pay button')
        dialog = self.ui.wait('dialog', PAYMENT, what='the payment dialog')
        self.ui.press(self.ui.wait('push button', contains=EXACT_AMOUNT, root=dialog, what='the exact amount'),
                      'the exact amount')
        self.ui.press(self.ui.wait('push button', ADD_CASH, root=dialog, what='the add-cash button'),
                      'the add-cash button')
        self.ui.wait('label', SALE_DONE, timeout=30, what='the done view of the quick product sale')
        self.ui.wait('label', QUICK_SALE_NUMBER, what=f'the number {QUICK_SALE_NUMBER} on the done view')
        self.shot('quick-item-sold')

        def sale():
            return [p for _, _, p in self.office_records('sale') if p.get('localNumber') == QUICK_SALE_NUMBER] or None
        record = self.ui.wait_until(sale, f'the back office to record {QUICK_SALE_NUMBER}', timeout=60)[0]
        lines = [(l.get('productId'), l.get('quantity'), l.get('unitPrice')) for l in record.get('lines', [])]
        if lines != [('P-1', '1', QUICK_PRICE)] or record.get('expectedPayable') != QUICK_PRICE:
            raise StepFailed(f'the back office recorded {QUICK_SALE_NUMBER} with the lines {lines} and the total '
                             f'{record.get("expectedPayable")!r}, not the new product P-1 at {QUICK_PRICE}')
        made = self.office_lines('product-created ')
        product = json.loads(made[0].split(' ', 2)[2]) if len(made) == 1 else {}
        lang = 1 if self.keyboard else 0
        if product.get('barcodes') != [UNKNOWN_BARCODE] or product.get('nameAr') != QUICK_DESCRIPTION[lang] \
                or product.get('salePrice') != QUICK_PRICE:
            raise StepFailed(f'the back office made the products {made}, not {QUICK_DESCRIPTION[lang]!r} at {QUICK_PRICE} with the barcode {UNKNOWN_BARCODE}')
        self.log(f'the back office made {made[0]} and recorded {QUICK_SALE_NUMBER}: P-1 at {QUICK_PRICE}')

    def send_receipt_by_sms(self):
        """From the done view, the receipt's link goes to the customer's
        mobile by SMS once the consent box is ticked."""
        self.ui.press_named(SEND_RECEIPT)
        dialog = self.ui.wait('dialog', SEND_DIALOG, what='the send-receipt dialog')
        self.ui.press(self.ui.wait('radio button', SMS, root=dialog, what='the SMS channel'), 'the SMS channel')
        self.ui.wait_until(lambda: self.ui.selected(self.ui.find('radio button', SMS, root=dialog)),
                           'the SMS channel to be chosen')
        mobile = self.ui.wait('text', MOBILE_FIELD, root=dialog, what='the mobile number field')
        self._type(mobile, CUSTOMER_MOBILE, 'the mobile number field')
        send = self.ui.wait('push button', SEND, root=dialog, what='the send button')
        if self.ui.enabled(send):
            raise StepFailed('the send button is enabled before the customer\'s consent is ticked')
        consent = self.ui.wait('check box', contains=CONSENT, root=dialog, what='the consent box')
        self.ui.press(consent, 'the consent box')
        self.ui.wait_until(lambda: self.ui.checked(consent), 'the consent box to be ticked')
        self.shot('send-receipt-sms')
        self.ui.press_named(SEND)
        sent = self.ui.wait('dialog', RECEIPT_SENT, timeout=30, what='the confirmation that the receipt was sent')
        self.ui.wait(contains=CUSTOMER_MOBILE, root=sent, what=f'the confirmation naming {CUSTOMER_MOBILE}')
        self.shot('receipt-sent')
        line = self.ui.wait_until(lambda: self.office_lines('receipt-sent '), 'the back office to send the receipt',
                                  timeout=30)[0]
        fields = dict(part.split('=', 1) for part in line.split(' ')[2:])
        want = {'channel': 'sms', 'to': CUSTOMER_MOBILE, 'consent': 'true', 'by': 'u-owner'}
        if fields != want:
            raise StepFailed(f'the back office sent the receipt with {fields}, not {want}')
        self.log(f'the back office sent the receipt: {line}')
        self.ui.press(self.ui.wait('push button', DONE, root=sent, what='the done button'), 'the done button')
        self.ui.wait_gone('dialog', RECEIPT_SENT, what='the confirmation to close')
        self.ui.press_named(NEW_SALE)
        self.ui.wait_gone('dialog', PAYMENT, what='the payment dialog to close')

    def office_lines(self, prefix):
        try:
            lines = self.office_log.read_text(encoding='utf-8', errors='replace').splitlines()
        except OSError:
            return []
        return [line for line in lines if line.startswith(prefix)]

    # -- attendance --------------------------------------------------------------

    def punch_out_and_in(self):
        """The cashier clocks out, then back in, from the side menu; the
        dialog offers the other kind after each punch."""
        self._switch_to(CASHIER, CASHIER_PIN)
        for kind, preset, message, word in ((CLOCK_OUT, CLOCK_IN, CLOCKED_OUT, 'out'),
                                            (CLOCK_IN, CLOCK_IN, CLOCKED_IN, 'in')):
            self._menu(PUNCH)
            dialog = self.ui.wait('dialog', PUNCH, what='the punch dialog')
            offered = self.ui.wait('radio button', preset, root=dialog, what=f'the choice {preset}')
            if not self.ui.selected(offered):
                raise StepFailed(f'the punch dialog does not offer {preset} first')
            choice = self.ui.wait('radio button', kind, root=dialog, what=f'the choice {kind}')
            if not self.ui.selected(choice):
                self.ui.press(choice, f'the choice {kind}')
                self.ui.wait_until(lambda: self.ui.selected(choice), f'{kind} to be chosen')
            self.shot(f'punch-{word}')
            before = len(self.office_lines('punch '))
            self.ui.press(self.ui.wait('push button', PUNCH_RECORD, root=dialog, what='the record button'),
                          'the record button')
            self.ui.wait_gone('dialog', PUNCH, what='the punch dialog to close')
            self.ui.wait(contains=message, timeout=30, what=f'the notice {message}')
            self.shot(f'punched-{word}')
            line = self.ui.wait_until(lambda: self.office_lines('punch ')[before:],
                                      f'the back office to log the punch {word}', timeout=30)[0]
            if not line.startswith(f'punch {word} by=u-cashier '):
                raise StepFailed(f'the back office logged "{line}", not a punch {word} by u-cashier')
            self.log(f'the back office logged: {line}')

    # -- closing the day -----------------------------------------------------------

    def close_shift_blind(self):
        """A supervisor counts the drawer without seeing the expected cash,
        closes the shift, and reads the variance and the Z report."""
        expected_cash = f'{CASH_BEFORE_REFUNDS - self.refunded:.2f}'
        variance = Decimal(COUNTED) - Decimal(expected_cash)
        verdict = VERDICTS[(variance > 0) - (variance < 0)]
        self._switch_to(SUPERVISOR, SUPERVISOR_PIN)
        self._menu(CLOSE_SHIFT)
        self.ui.wait('label', COUNT_THE_CASH, timeout=30, what='the count card of the close screen')
        if self.ui.find(None, EXPECTED) or self.ui.find(contains=expected_cash):
            raise StepFailed('the close screen shows the expected cash before the count is done')
        for denomination, count in CLOSING_COUNT.items():
            field = self.ui.wait('text', count_field(denomination), what=f'the count field of {denomination}')
            self.ui.type_into(field, str(count), f'the count of {denomination}')
        self.ui.wait(contains=COUNTED, what=f'the counted total to read {COUNTED}')
        self.shot('close-counted')
        printed = len(self._receipts())
        self.ui.press_named(CLOSE_AND_PRINT_Z)
        confirm = self.ui.wait('dialog', CLOSE_CONFIRM, what='the close confirmation')
        # In English the dialog's own close button (top corner) is also
        # "Close": the action is the last one.
        close = self.ui.wait_until(lambda: self.ui.find_all('push button', CLOSE, root=confirm)[-1:],
                                   'the close button of the confirmation')[0]
        self.ui.press(close, 'the close button of the confirmation')
        self.ui.wait('label', EXPECTED, timeout=60, what='the expected cash after closing')
        self.ui.wait(contains=expected_cash, what=f'the expected cash of {expected_cash}')
        self.ui.wait('label', verdict, what=f'the verdict {verdict}')
        self.ui.wait(contains=f'{abs(variance):.2f}', what=f'the variance of {variance}')
        z = self.ui.wait_until(lambda: (lambda r: r[printed:] or None)(self._receipts()),
                               'the Z report to be printed', timeout=30)
        self.ui.wait_until(lambda: all(p.stat().st_size > 1000 for p in z), 'the printed Z report to hold a picture',
                           timeout=10)
        self.log(f'printed the Z report: {", ".join(p.name for p in z)}')
        # The printed picture stays beside the screenshots, to be looked at.
        shutil.copy(z[-1], self.office_log.parent / 'z-report-printed.png')
        self.shot('shift-closed')
        # The Z report on screen holds the back office's figures for the shift.
        reports = self.ui.wait_until(lambda: self.office_lines('shift-report '),
                                     'the back office to give the figures of the shift', timeout=30)
        figures = json.loads(reports[-1].split(' ', 2)[2])
        if figures.get('expectedCash') != expected_cash:
            raise StepFailed(f'the back office reckons the expected cash at {figures.get("expectedCash")}, '
                             f'not {expected_cash}')
        want = z_rows(figures, COUNTED)
        shown = self.ui.wait_until(self._z_rows_on_screen, 'the rows of the Z report on screen')
        if shown != want:
            raise StepFailed(f'the Z report on screen reads {shown}; the back office\'s figures give {want}')
        self.log(f'the Z report on screen equals the back office\'s figures: {shown}')
        # Done locks the till: the day ends on the staff PIN screen.
        self.ui.press_named(DONE)
        self.wait_for_staff_pin_screen()
        self.shot('day-closed-staff-pin-screen')

    def _z_rows_on_screen(self):
        """The (label, amount) rows of the Z report shown after closing."""
        title = self.ui.find('label', Z_TITLE)
        if title is None:
            return None
        box = title.parent
        rows = []
        for i in range(box.childCount):
            row = box.getChildAtIndex(i)
            # A row is read as one figure with what it is ("label: amount");
            # its caption and amount underneath are only drawn (hidden from
            # a reader, whatever role they are given).
            cells = [row.getChildAtIndex(j) for j in range(row.childCount)]
            name = row.name or ''
            if len(cells) == 2 and ': ' in name:
                label, _, amount = name.rpartition(': ')
                rows.append((label, amount))
        return rows or None


Z_TITLE = 'تقرير Z · نهاية الوردية'
Z_METHODS = {'cash': 'نقدي', 'mada': 'مدى'}


def z_rows(figures, counted):
    """The rows a Z report of the back office's shift figures holds (the
    paper is in Arabic whatever the screen's language), as the till lays
    them out: sales and tenders first, then the drawer."""
    def cents(text):
        return int((Decimal(text) * 100).to_integral_value())

    def money(c, negative=False):
        text = f'{Decimal(abs(c)) / 100:.2f}'
        return f'-{text}' if negative and c != 0 else text

    sales, refunds, drawer = figures['sales'], figures['refunds'], figures['drawer']
    rows = [('عدد الفواتير', str(sales['count'])), ('المبيعات شاملة الضريبة', sales['total']),
            ('المرتجعات شاملة الضريبة', money(cents(refunds['total']), True))]
    cards = figures['prepaid']['giftCards']
    if cards['count']:
        rows.append((f'بيع بطاقات هدايا ({cards["count"]})', cards['total']))
    # The takings per method add up on the page: to the sales, or to the net
    # takings line above them when refunds or prepaid sales are in them.
    takings = [cents(m['sales']) - cents(m['refunds']) + cents(m['prepaid']) for m in figures['methods']]
    if sum(takings) != cents(sales['total']):
        rows.append(('صافي المقبوض', money(sum(takings))))
    for m, taken in zip(figures['methods'], takings):
        rows.append((Z_METHODS[m['method']], money(taken)))
    rows.append(('الخصومات قبل الضريبة', money(cents(sales['discounts']), True)))
    rows.append(('صافي ضريبة القيمة المضافة', money(cents(sales['vat']) - cents(refunds['vat']))))
    rows.append(('العهدة', figures['openingFloat']))
    if cents(drawer['payOut']):
        rows.append(('مصروفات من الدرج', money(cents(drawer['payOut']), True)))
    if cents(drawer['drops']) or cents(drawer['cashOut']):
        rows.append(('سحوبات', money(cents(drawer['drops']) + cents(drawer['cashOut']), True)))
    if cents(drawer['cashIn']):
        rows.append(('إيداعات', drawer['cashIn']))
    rows.append(('المتوقع في الدرج', figures['expectedCash']))
    rows.append(('المعدود', counted))
    variance = cents(counted) - cents(figures['expectedCash'])
    rows.append(('العجز' if variance < 0 else 'الزيادة' if variance > 0 else 'الفرق', money(variance, variance < 0)))
    return rows

HOME_STEPS = ('first_start', 'pair', 'sign_in', 'open_shift')
SALE_STEPS = ('sell_three_products', 'pay_cash_with_change', 'print_receipt', 'push', 'refund_one_line',
              'switch_to_cashier_without_drawer_right', 'drawer_cash_out_approved', 'sell_gift_card_for_cash',
              'quick_product_for_unknown_barcode', 'send_receipt_by_sms', 'punch_out_and_in', 'close_shift_blind')
