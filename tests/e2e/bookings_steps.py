"""Today's appointments at a demo till (a salon's day), each step driven over
the accessibility bus and ending with a screenshot. Run after the home steps
of till_steps.py (a cashier signed in, the shift open) with --bookings.

Controls are named by what a person sees or hears, in Arabic and in English.
"""

import json
import os
import signal

from atspi_ui import StepFailed

from till_steps import ADD_CASH, CASHIER, CASHIER_PIN, MENU, NEW_SALE, PAYMENT, SALE_DONE

APPOINTMENTS = ('مواعيد اليوم', "Today's appointments")
CHECK_IN = ('سجّل الوصول', 'Check in')
COMPLETE = ('إنهاء الموعد', 'Complete the appointment')
COMPLETED = ('مكتمل', 'Completed')
ASSIGN = ('تعيين المنفّذ', 'Assign performer')
PAY = ('الدفع', 'Pay')
SELL = ('البيع', 'Sell')
# The fake back office's demo day (its --seed demo): the customers' names are
# the same in both languages.
PACKAGE_CUSTOMER, PACKAGE_BOOKING = 'هند الشهري', 'bk-1'
PACKAGE_PLAN, PACKAGE_ID, PACKAGE_SESSIONS = 'باقة ٣ جلسات بشرة', 'sub-77', 3
UNASSIGNED_CUSTOMER, UNASSIGNED_BOOKING = 'مها الدوسري', 'bk-2'
PERFORMER, PERFORMER_ID = ('نورة السبيعي', 'Noura'), 'perf-1'
UNPAID_CUSTOMER, UNPAID_BOOKING, UNPAID_PRICE = 'لمى الحربي', 'bk-3', '90.00'
DEPOSIT_CUSTOMER = 'عبير القرني'
DEPOSIT_REASON = ('على الحجز عربون مدفوع', 'The booking has a paid deposit')
# Paid while the back office is away: booking 2, assigned above.
OFFLINE_CUSTOMER, OFFLINE_PRICE = UNASSIGNED_CUSTOMER, '120.00'
OFFLINE_BANNER = ('غير متصل — آخر تحديث', 'Offline — last updated')
SAVED_ON_DEVICE = ('انحفظ البيع على الجهاز', 'The sale is saved on the device')
SOLD_HERE = ('انباع الموعد على هذا الجهاز', 'The appointment was sold on this device')


class Bookings:
    """The bookings steps, on the till of a Till run (same bus, same logs)."""

    def __init__(self, till, session):
        self.till = till
        # Starts the program again (launch) for the steps that restart it.
        self.session = session
        self.ui = till.ui
        self.shot = till.shot
        self.log = till.log

    # -- what the back office did ---------------------------------------------

    def office_actions(self, action=None, booking_id=None):
        """The back office's "booking" lines: (action, booking id, booking
        after the action), in order."""
        found = []
        try:
            lines = self.till.office_log.read_text(encoding='utf-8', errors='replace').splitlines()
        except OSError:
            return found
        for line in lines:
            if not line.startswith('booking '):
                continue
            _, kind, entity, payload = line.split(' ', 3)
            if (action is None or kind == action) and (booking_id is None or entity == booking_id):
                found.append((kind, entity, json.loads(payload)))
        return found

    def wait_for_action(self, action, booking_id, timeout=30):
        return self.ui.wait_until(lambda: self.office_actions(action, booking_id),
                                  f'the back office to record "{action}" of {booking_id}', timeout)[-1][2]

    # -- on the screen ----------------------------------------------------------

    def row(self, customer):
        """A booking's row in the list, named by its time, customer, service
        and status."""
        return self.ui.wait('push button', contains=customer, what=f'the row of {customer}')

    def select(self, customer):
        self.ui.press(self.row(customer), f'the row of {customer}')
        self.wait_panel(customer)

    def wait_panel(self, customer):
        # The panel beside the list names the customer at its top: the name
        # shows twice, in the row and there.
        self.ui.wait_until(lambda: len(self.ui.find_all('label', customer, limit=2)) == 2,
                           f'the panel of {customer}')

    def open_appointments(self):
        """The side menu leads to today's appointments, read from the back office."""
        self.ui.press_named(MENU)
        self.ui.press(self.ui.wait('push button', contains=APPOINTMENTS, what='the menu item of the appointments'),
                      'the menu item of the appointments')
        for customer in (PACKAGE_CUSTOMER, UNASSIGNED_CUSTOMER, UNPAID_CUSTOMER, DEPOSIT_CUSTOMER):
            self.row(customer)
        self.shot('appointments')

    def check_in_with_package(self):
        """Checks booking 1 in on its package and completes it: the back
        office holds one session fewer and the booking completed."""
        row = self.row(PACKAGE_CUSTOMER)
        self.ui.press(self.ui.wait('push button', CHECK_IN, root=row, what='the check-in button of the row'),
                      f'check in {PACKAGE_CUSTOMER}')
        dialog = self.ui.wait('dialog', contains=('تسجيل وصول', 'Check in'), what='the package dialog')
        self.shot('check-in-package')
        self.ui.press(self.ui.wait(None, contains=PACKAGE_PLAN, root=dialog, what='the package of the customer'),
                      f'the package {PACKAGE_PLAN}')
        booking = self.wait_for_action('check-in', PACKAGE_BOOKING)
        left = [p.get('remaining') for p in booking.get('packages', []) if p.get('subscriptionId') == PACKAGE_ID]
        if left != [PACKAGE_SESSIONS - 1]:
            raise StepFailed(f'after the check-in the back office holds {left} sessions of {PACKAGE_ID}, '
                             f'not {PACKAGE_SESSIONS - 1}')
        self.wait_panel(PACKAGE_CUSTOMER)
        self.shot('checked-in')
        self.ui.press_named(COMPLETE)
        booking = self.wait_for_action('complete', PACKAGE_BOOKING)
        if booking.get('status') != 'completed':
            raise StepFailed(f'the back office holds {PACKAGE_BOOKING} as {booking.get("status")!r}, not completed')
        self.ui.wait('push button', COMPLETED, what='the panel to say the appointment is completed')
        self.log(f'the back office completed {PACKAGE_BOOKING}; {PACKAGE_ID} has {left[0]} sessions left')
        self.shot('completed')

    def assign_performer(self):
        """Assigns a performer to booking 2, which had none."""
        self.select(UNASSIGNED_CUSTOMER)
        self.ui.press_named(ASSIGN)
        self.ui.press_named(PERFORMER, role=None)
        booking = self.wait_for_action('assign', UNASSIGNED_BOOKING)
        if booking.get('staffId') != PERFORMER_ID:
            raise StepFailed(f'the back office assigned {booking.get("staffId")!r} to {UNASSIGNED_BOOKING}')
        self.ui.wait(contains=tuple(f'{word}: {name}' for word, name in zip(('المنفّذ', 'Performer'), PERFORMER)),
                     what='the panel to name the performer')
        self.log(f'the back office assigned {PERFORMER_ID} to {UNASSIGNED_BOOKING}')
        self.shot('performer-assigned')

    def _pay_cash(self, customer, price, shot):
        self.select(customer)
        self.ui.press_named(PAY)
        dialog = self.ui.wait('dialog', PAYMENT, what='the payment dialog')
        self.ui.press(self.ui.wait('push button', contains=price, root=dialog,
                                   what=f'the quick amount {price}'), f'the quick amount {price}')
        self.shot(shot)
        self.ui.press(self.ui.wait('push button', ADD_CASH, root=dialog, what='the add-cash button'),
                      'the add-cash button')
        self.ui.wait('label', SALE_DONE, timeout=30, what='the done view of the issued sale')

    def pay_in_cash(self):
        """Pays booking 3 in cash: one sale line carries the booking, and the
        receipt prints."""
        before = set(self.till._receipts())
        self._pay_cash(UNPAID_CUSTOMER, UNPAID_PRICE, 'booking-payment')
        printed = self.ui.wait_until(lambda: [p for p in self.till._receipts() if p not in before] or None,
                                     'the receipt to be printed', timeout=30)
        # The printer writes each picture as the job arrives.
        self.ui.wait_until(lambda: all(p.stat().st_size > 1000 for p in printed),
                           f'the printed picture {printed[0].name} to hold a receipt', timeout=10)
        self.log(f'printed: {", ".join(p.name for p in printed)}')
        self.shot('booking-paid')

        def sale():
            for _, entity, payload in self.till.office_records('sale'):
                if any(l.get('bookingId') == UNPAID_BOOKING for l in payload.get('lines', [])):
                    return entity, payload
            return None
        entity, payload = self.ui.wait_until(sale, f'the back office to record the sale of {UNPAID_BOOKING}',
                                             timeout=60)
        lines = [(l.get('bookingId'), l.get('quantity')) for l in payload.get('lines', [])]
        if lines != [(UNPAID_BOOKING, '1')]:
            raise StepFailed(f'the back office recorded the lines {lines}, not one line of {UNPAID_BOOKING}')
        if payload.get('expectedPayable') != UNPAID_PRICE:
            raise StepFailed(f'the back office recorded a total of {payload.get("expectedPayable")!r}')
        self.log(f'the back office recorded {entity} with one line of {UNPAID_BOOKING}')
        self.ui.press_named(NEW_SALE)
        self.ui.wait_gone('dialog', PAYMENT, what='the payment dialog to close')
        self.ui.wait('push button', COMPLETED, timeout=30, what='the booking to show as completed')
        self.shot('booking-sale-synced')

    def deposit_cannot_be_paid(self):
        """The booking with a paid deposit says why it is not paid here."""
        self.select(DEPOSIT_CUSTOMER)
        self.ui.wait(contains=DEPOSIT_REASON, what='the reason the deposit booking cannot be paid')
        self.shot('deposit-booking')

    def pay_offline_then_refused_after_restart(self):
        """With the back office away, booking 2 is paid and kept on the
        device; after a restart the till still refuses a second sale of it,
        and once the sale has reached the back office it stays refused, as
        completed."""
        office = int(os.environ['T1_E2E_OFFICE_PID'])
        # Paused, not killed: it keeps what it holds and answers again later.
        os.kill(office, signal.SIGSTOP)
        try:
            self.log('paused the back office')
            self.ui.wait(contains=OFFLINE_BANNER, timeout=90, what='the offline banner')
            self._pay_cash(OFFLINE_CUSTOMER, OFFLINE_PRICE, 'offline-booking-payment')
            self.ui.press_named(NEW_SALE)
            self.ui.wait_gone('dialog', PAYMENT, what='the payment dialog to close')
            self.ui.wait(contains=SAVED_ON_DEVICE, what='the notice that the sale is kept on the device')
            self.shot('offline-booking-paid')

            self.session.stop_pos()
            self.session.launch('pos-bookings-restart.log')
            self.ui.wait_until(lambda: self.ui.frames(), 'the window of the restarted program', timeout=30)
            self.ui.press_named(CASHIER, timeout=30)
            self.ui.wait('push button', '1', what='the PIN pad')
            for digit in CASHIER_PIN:
                self.ui.press_named(digit)
            self.ui.wait_until(self.till._on_sale_screen, 'the sale screen after signing in again', timeout=30)
            self.open_appointments()
            self.select(OFFLINE_CUSTOMER)
            self.ui.wait(contains=SOLD_HERE, what='the reason the booking cannot be sold again')
            self.shot('offline-booking-refused-after-restart')
        finally:
            os.kill(office, signal.SIGCONT)
        self.log('the back office answers again')

        def sale():
            for _, entity, payload in self.till.office_records('sale'):
                if any(l.get('bookingId') == UNASSIGNED_BOOKING for l in payload.get('lines', [])):
                    return entity
            return None
        entity = self.ui.wait_until(sale, f'the kept sale of {UNASSIGNED_BOOKING} to reach the back office',
                                    timeout=120)
        self.log(f'the back office recorded {entity} with the line of {UNASSIGNED_BOOKING}')
        # The list is read when the screen opens: away to the sale screen
        # and back.
        self.ui.press_named(MENU)
        self.ui.press(self.ui.wait('push button', contains=SELL, what='the menu item of the sale screen'),
                      'the menu item of the sale screen')
        self.ui.wait_until(self.till._on_sale_screen, 'the sale screen', timeout=30)
        self.open_appointments()
        self.select(OFFLINE_CUSTOMER)
        self.ui.wait('push button', COMPLETED, timeout=60, what='the synced booking to show as completed')
        self.shot('offline-booking-completed-after-sync')


STEPS = ('open_appointments', 'check_in_with_package', 'assign_performer', 'pay_in_cash', 'deposit_cannot_be_paid',
         'pay_offline_then_refused_after_restart')
