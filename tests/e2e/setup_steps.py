"""The steps that set a new till up, around the till's own steps
(till_steps.py): the interface language chosen on the settings screen before
pairing, the till onboarded with the e-invoicing authority by the owner, the
printed receipt's QR read back and checked against the signed invoice, and a
second `pos` as the customer display showing the cart and then that QR.

Each pass starts in the other language and switches to its own from the
settings screen; the steps here then find every control by its name in the
pass's language only, so each screen after the switch is seen speaking it.
"""

import base64
import os
import re
import subprocess
import time
from pathlib import Path

import pyatspi

from atspi_ui import StepFailed
from device_driver import Device
import readme_help
from till_steps import PAIRING_FIELD, PAIR_BUTTON, CASHIER, WATER, TOMATO, COFFEE, SALE_TOTAL, SALE_NUMBER

SETTINGS_LINK = ('اللغة والمظهر', 'Language & appearance')
LANGUAGE_NAMES = {'ar': 'العربية', 'en': 'English'}
BACK = ('رجوع', 'Back')
OWNER = 'نورة العتيبي'
OWNER_PIN = '1234'
OPEN_SHIFT_TITLE = ('فتح الوردية · عدّ العهدة', 'Open shift · count the float')
PIN_STATUS = ('حالة الجهاز', 'Device status')
NOTHING_PENDING = ('كل العمليات وصلت للخادم', 'Everything is on the server')
SWITCH_USER = ('تبديل الموظف', 'Switch user')
ONBOARD = ('اربط الوحدة بالهيئة', 'Onboard with ZATCA')
ONBOARD_DIALOG = ('ربط الوحدة بالهيئة', 'Onboard with ZATCA')
OTP_FIELD = 'OTP'
ONBOARD_SUBMIT = ('اربط', 'Onboard')
ONBOARDED = ('مربوطة', 'Onboarded')

# The customer display: the hub on the till, a second device paired as the
# customer's screen (the demo's display pairing code), then joined to the
# till's hub. Its code as scripts/run --device display prints it.
DISPLAY_PAIRING_CODE = readme_help.pairing_code('display')
STREAM = ('بث السلة لشاشة العميل', 'Stream the cart to a display')
CONFIRM_DIALOG = ('تأكيد بصلاحية', 'Confirm with permission')
CONFIRM = ('تأكيد', 'Confirm')
HUB_CODE = (r'رمز ربط الشاشة: (\S+)', r'Display pairing code: (\S+)')
HOST_FIELD = ('عنوان جهاز الكاشير', 'Cashier device address')
HUB_CODE_FIELD = ('رمز ربط الشاشة', 'Display pairing code')
CONNECT = ('اتصل', 'Connect')
YOUR_ORDER = ('طلبك', 'Your order')
WELCOME = ('أهلًا بك', 'Welcome')
SCAN_INVOICE = ('امسح رمز فاتورتك', 'Scan your invoice code')

# Removes what the invoice hash leaves out (ext:UBLExtensions, every
# cac:Signature, the QR reference, comments); canonicalised with xmllint.
STRIP_XSL = '''<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="@*|node()"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
  <xsl:template match="*[local-name()='UBLExtensions']"/>
  <xsl:template match="comment()"/>
  <xsl:template match="*[local-name()='Signature']"/>
  <xsl:template match="*[local-name()='AdditionalDocumentReference'][*[local-name()='ID']='QR']"/>
</xsl:stylesheet>
'''


def weave(steps, full=True):
    """The till's steps with these in their places: the language switch
    always, onboarding and the customer display when `full`."""
    after = {'first_start': ['switch_language']}
    if full:
        after.update({'pair': ['onboard_einvoice', 'display_hub_on'],
                      'sell_three_products': ['display_shows_cart'], 'push': ['receipt_qr', 'display_shows_qr']})
    out = []
    for name in steps:
        out.append(name)
        out += after.get(name, [])
    return out


def qr_records(qr):
    """The TLV records of an e-invoice QR: {tag: bytes}."""
    data = base64.b64decode(qr)
    records, i = {}, 0
    while i + 2 <= len(data):
        tag, size = data[i], data[i + 1]
        records[tag] = data[i + 2:i + 2 + size]
        i += 2 + size
    if i != len(data):
        raise StepFailed(f'the QR {qr!r} is not whole TLV records')
    return records


class Setup:
    def __init__(self, till, lang, out, session):
        self.session = session
        self.display = None
        self.till = till
        self.ui = till.ui
        self.shot = till.shot
        self.log = till.log
        self.lang = lang
        self.out = out
        self.index = 0 if lang == 'ar' else 1

    def _own(self, pair):
        return pair[self.index]

    @staticmethod
    def _has_state(node, state):
        return node is not None and node.getState().contains(getattr(pyatspi, state))

    # -- before pairing -------------------------------------------------------

    def switch_language(self):
        """From the pairing screen to the settings screen, the pass's language
        chosen there, and back: the pairing screen now speaks it."""
        other = 1 - self.index
        self.ui.press_named(SETTINGS_LINK[other])
        self.ui.wait('label', SETTINGS_LINK[other], what='the settings screen')
        self.shot('settings-before-switch')
        row = self.ui.wait(None, LANGUAGE_NAMES[self.lang], what=f'the language row {LANGUAGE_NAMES[self.lang]}')
        self.ui.press(row, f'the language row {LANGUAGE_NAMES[self.lang]}')
        # The screen words itself again in the chosen language.
        self.ui.wait('label', self._own(SETTINGS_LINK), what='the settings screen in the chosen language')
        # A screen reader hears which language is the chosen one.
        self.ui.wait_until(lambda: self._has_state(self.ui.find(None, LANGUAGE_NAMES[self.lang]), 'STATE_SELECTED'),
                           f'the row {LANGUAGE_NAMES[self.lang]} to be announced as selected')
        self.shot('settings-language-switched')
        self.ui.press_named(self._own(BACK))
        self.ui.wait('text', self._own(PAIRING_FIELD), what='the pairing screen in the chosen language')
        self.shot('pairing-in-chosen-language')
        prefs = Path(os.environ['XDG_CONFIG_HOME']) / 'Tavlo Hub' / 'Tavlo One POS.conf'
        stored = prefs.read_text(encoding='utf-8', errors='replace') if prefs.exists() else ''
        if f't1.locale={self.lang}' not in stored:
            raise StepFailed(f'the chosen language is not kept in {prefs}: {stored!r}')

    # -- the owner onboards the till ----------------------------------------

    def onboard_einvoice(self):
        """The owner signs in and onboards the till from the status screen
        with the authority's one-time code, nothing pending in the outbox."""
        otp = self._otp()
        self.ui.press_named(OWNER, timeout=30)
        self.ui.wait('push button', '1', what='the PIN pad')
        for digit in OWNER_PIN:
            self.ui.press_named(digit)
        self.ui.wait('label', self._own(OPEN_SHIFT_TITLE), timeout=30, what='the owner\'s home')
        # The owner's home is the staff screen with the open-shift card; its
        # link leads to the device's status.
        self.ui.press_named(self._own(PIN_STATUS))
        self.ui.wait(contains=self._own(NOTHING_PENDING), timeout=30, what='nothing pending in the outbox')
        self.shot('status-before-onboarding')
        self.ui.press_named(self._own(ONBOARD))
        dialog = self.ui.wait('dialog', self._own(ONBOARD_DIALOG), what='the onboarding dialog')
        field = self.ui.wait('text', OTP_FIELD, root=dialog, what='the OTP field')
        self.ui.type_into(field, otp, 'the OTP field')
        self.shot('onboarding-otp')
        self.ui.press(self.ui.wait('push button', self._own(ONBOARD_SUBMIT), root=dialog, what='the onboard button'),
                      'the onboard button')
        self.ui.wait_gone('dialog', self._own(ONBOARD_DIALOG), timeout=60, what='the onboarding dialog to close')
        self.ui.wait(None, self._own(ONBOARDED), timeout=30, what='the unit shown as onboarded')
        self.shot('status-onboarded')
        self.ui.press_named(self._own(BACK))
        # The owner hands the till over: the cashier signs in next.
        self.ui.press_named(self._own(SWITCH_USER))
        self.ui.wait_until(lambda: self.ui.find('label', self._own(OPEN_SHIFT_TITLE)) is None,
                           'the owner to be signed out')

    def _otp(self):
        text = self.till.office_log.read_text(encoding='utf-8', errors='replace')
        m = re.search(r'e-invoicing one-time code \(OTP\) for onboarding: (\S+)', text)
        if not m:
            raise StepFailed('the back office did not print its one-time code')
        return m.group(1)

    # -- the printed QR and the signed invoice --------------------------------

    def receipt_qr(self):
        """The QR on the printed receipt is the signed invoice's, and the
        signed invoice holds up under an independent check."""
        einvoice = self._signed_sale()
        qr = einvoice['qr']
        # The receipts of this sale (its number is in their barcode) and
        # the QR codes on them.
        pictures, read = [], []
        for picture in self.till._receipts():
            symbols = [line.split(':', 1) for line in self._scan(picture).splitlines() if ':' in line]
            if any(kind != 'QR-Code' and data == SALE_NUMBER for kind, data in symbols):
                pictures.append(picture)
                read += [data for kind, data in symbols if kind == 'QR-Code']
        if not pictures or len(read) != len(pictures) or any(r != qr for r in read):
            raise StepFailed(f'the QR codes {read} printed on the receipts of {SALE_NUMBER} '
                             f'({", ".join(p.name for p in pictures)}) are not the signed invoice\'s {qr!r}')
        self.log(f'the QR read from {", ".join(p.name for p in pictures)} is the signed invoice\'s '
                 f'({len(qr)} characters)')
        self._check_signed_invoice(einvoice)

    def _signed_sale(self):
        """The signed invoice in the back office's record of the sale."""
        sales = [p for _, _, p in self.till.office_records('sale') if p.get('localNumber') == SALE_NUMBER]
        einvoice = (sales[0].get('einvoice') if sales else None) or {}
        if not einvoice.get('qr') or not einvoice.get('xml'):
            raise StepFailed(f'the back office has no signed invoice of {SALE_NUMBER}: {sales[:1]}')
        return einvoice

    @staticmethod
    def _scan(picture):
        """Every code zbarimg reads in a picture, one "kind:data" a line."""
        return subprocess.run(['zbarimg', '-q', str(picture)], capture_output=True, text=True, timeout=30).stdout

    def _check_signed_invoice(self, einvoice):
        work = self.out / 'einvoice'
        work.mkdir(exist_ok=True)
        xml = einvoice.get('xml') or ''
        if not xml.lstrip().startswith('<'):
            xml = base64.b64decode(xml).decode('utf-8')
        (work / 'invoice.xml').write_text(xml, encoding='utf-8')
        (work / 'strip.xsl').write_text(STRIP_XSL, encoding='utf-8')
        stripped = subprocess.run(['xsltproc', str(work / 'strip.xsl'), str(work / 'invoice.xml')],
                                  capture_output=True, check=True, timeout=30).stdout
        canonical = subprocess.run(['xmllint', '--c14n11', '-'], input=stripped, capture_output=True, check=True,
                                   timeout=30).stdout
        digest = subprocess.run(['openssl', 'dgst', '-sha256', '-binary'], input=canonical, capture_output=True,
                                check=True, timeout=30).stdout
        invoice_hash = base64.b64encode(digest).decode()
        records = qr_records(einvoice['qr'])
        if invoice_hash != einvoice.get('invoiceHash') or records.get(6, b'').decode() != invoice_hash:
            raise StepFailed(f'the invoice hash recomputed here is {invoice_hash}; the till sent '
                             f'{einvoice.get("invoiceHash")}, the QR holds {records.get(6)}')
        if f'<ds:DigestValue>{invoice_hash}</ds:DigestValue>' not in xml:
            raise StepFailed('the signature does not reference the invoice hash recomputed here')
        signature = re.search(r'<ds:SignatureValue>([^<]+)</ds:SignatureValue>', xml)
        certificate = re.search(r'<ds:X509Certificate>([^<]+)</ds:X509Certificate>', xml)
        if not signature or not certificate:
            raise StepFailed('the signed invoice has no signature value or certificate')
        if records.get(7, b'').decode() != signature.group(1).strip():
            raise StepFailed('the QR\'s signature is not the invoice\'s')
        body = certificate.group(1).strip()
        pem = '-----BEGIN CERTIFICATE-----\n' + '\n'.join(body[i:i + 64] for i in range(0, len(body), 64)) \
            + '\n-----END CERTIFICATE-----\n'
        (work / 'cert.pem').write_text(pem, encoding='ascii')
        subprocess.run(['openssl', 'x509', '-in', str(work / 'cert.pem'), '-pubkey', '-noout', '-out',
                        str(work / 'public.pem')], capture_output=True, check=True, timeout=30)
        (work / 'signature.der').write_bytes(base64.b64decode(signature.group(1)))
        (work / 'hash.bin').write_bytes(digest)
        verify = subprocess.run(['openssl', 'dgst', '-sha256', '-verify', str(work / 'public.pem'), '-signature',
                                 str(work / 'signature.der'), str(work / 'hash.bin')],
                                capture_output=True, text=True, timeout=30)
        if verify.returncode != 0:
            raise StepFailed(f'the invoice signature does not verify with its certificate: {verify.stdout}{verify.stderr}')
        self.log(f'the signed invoice checks out: hash {invoice_hash}, signature verified with its certificate, '
                 'the QR carries both')

    # -- the customer display ---------------------------------------------------

    def display_hub_on(self):
        """The hub turned on from the status screen of the locked till (a
        device action: the owner confirms with her PIN), then a second
        device paired as the customer display joins it with the code shown."""
        self.ui.press_named(self._own(PIN_STATUS))
        chip = self.ui.wait(None, self._own(STREAM), what='the stream-the-cart switch')
        self.ui.press(chip, 'the stream-the-cart switch')
        dialog = self.ui.wait('dialog', self._own(CONFIRM_DIALOG), what='the device-action PIN dialog')
        self.ui.press(self.ui.wait('push button', OWNER, root=dialog, what=f'{OWNER} on the PIN dialog'), OWNER)
        for digit in OWNER_PIN:
            self.ui.press(self.ui.wait('push button', digit, root=dialog, what=f'the key {digit}'), f'the key {digit}')
        self.shot('display-hub-pin')
        confirm = self.ui.wait('push button', self._own(CONFIRM), root=dialog, what='the confirm button')
        if self.ui._enabled(confirm):
            self.ui.press(confirm, 'the confirm button')
        self.ui.wait_gone('dialog', self._own(CONFIRM_DIALOG), what='the PIN dialog to close')
        label = self._display_hub_on_free_port()
        code = re.compile(self._own(HUB_CODE)).search(label.name).group(1)
        self.ui.wait_until(lambda: self._has_state(self.ui.find(None, self._own(STREAM)), 'STATE_CHECKED'),
                           'the stream-the-cart switch to be announced as on')
        self.log(f'the hub runs; its display pairing code is {code}')
        self.shot('display-hub-on')
        # The display on a screen of its own, started (and stopped) with the
        # pass; it pairs as the customer's screen, then joins the hub.
        d = self.display = Device(self.session, 'display', self.lang, self.log, os.environ['T1_E2E_DISPLAY_SCREEN'])
        d.launch(timeout=30)
        d.wait('text', self._own(PAIRING_FIELD), timeout=30, what='the display\'s pairing screen')
        d.type(self._own(PAIRING_FIELD), DISPLAY_PAIRING_CODE)
        d.press(name=self._own(PAIR_BUTTON))
        d.wait('text', self._own(HOST_FIELD), timeout=30, what='the display\'s setup')
        d.shot('display-setup')
        d.type(self._own(HOST_FIELD), '127.0.0.1')
        d.type(self._own(HUB_CODE_FIELD), code)
        d.shot('display-setup-filled')
        d.press(name=self._own(CONNECT))
        d.wait(None, self._own(WELCOME), timeout=30, what='the display to join the hub')
        d.shot('display-joined')
        # After a power cut the display comes back by itself: its next start
        # finds the till's address and code and joins again.
        d.call('kill')
        d.launch(timeout=30)
        d.wait(None, self._own(WELCOME), timeout=30, what='the display to join the hub again after a restart')
        d.shot('display-rejoined')
        self.log('the customer display joined the hub again after a restart')
        self.ui.press_named(self._own(BACK))
        self.ui.wait('push button', CASHIER, timeout=30, what='the staff screen again')

    def _display_hub_on_free_port(self):
        """The display pairing code's label once the hub listens. When the
        till's log says another program holds the hub's port, the till starts
        again with another one (its switch stays on: the hub starts with it)
        and its status screen is opened again; the display started later
        finds the same port."""
        import pos_e2e
        prefix = self._own(HUB_CODE)[:-len(' (\\S+)')]
        shown = []

        def wait_for_hub():
            def outcome():
                taken = pos_e2e.hub_port_taken(self.session.pos_log)
                if taken is not None:
                    return ('taken', taken)
                label = self.ui.find('label', contains=prefix)
                return None if label is None else ('label', label)

            kind, found = self.ui.wait_until(outcome, 'the display pairing code', timeout=30)
            if kind == 'taken':
                return found
            shown.append(found)
            return None

        def start_again(port):
            os.environ['T1_DISPLAY_PORT'] = str(port)
            self.session.stop_pos()
            self.session.launch(f'pos-display-port-{port}.log')
            self.ui.press_named(self._own(PIN_STATUS), timeout=40)

        pos_e2e.hub_on_free_port("the till's display hub", wait_for_hub, start_again, self.log)
        return shown[-1]

    def display_shows_cart(self):
        """The display shows the cart's lines and its total."""
        # The lines go to the display by their Arabic names (the names on
        # the receipt); either is taken here.
        names = [list(WATER), list(TOMATO), list(COFFEE)]
        for text in [self._own(YOUR_ORDER)] + names + [SALE_TOTAL]:
            self.display.wait(contains=text, timeout=30, what=f'{text} on the display')
        self.display.shot('display-cart')
        self.log(f'the customer display shows the three lines and the total {SALE_TOTAL}')

    def display_shows_qr(self):
        """After payment the display shows the invoice's QR: the signed one."""
        text = self._own(SCAN_INVOICE)
        self.display.wait(contains=text, timeout=30, what=f'{text} on the display')
        shot = self.display.shot('display-invoice-qr')
        # The picture settles a moment after the label.
        deadline = time.monotonic() + 10
        while True:
            scan = subprocess.run(['zbarimg', '--raw', '-q', '-Sdisable', '-Sqrcode.enable', str(shot)],
                                  capture_output=True, text=True, timeout=30)
            if scan.stdout.strip() or time.monotonic() > deadline:
                break
            time.sleep(0.5)
            shot = self.display.shot('display-invoice-qr')
        shown = scan.stdout.strip()
        qr = self._signed_sale()['qr']
        if shown != qr:
            raise StepFailed(f'the display\'s QR {shown!r} is not the signed invoice\'s {qr!r}')
        self.log('the customer display shows the signed invoice\'s QR')
        self.display.close()
        self.display = None

