"""The steps that set a new till up, around the till's own steps
(till_steps.py): the interface language chosen on the settings screen before
pairing, the till onboarded with the e-invoicing authority by the owner, and
the printed receipt's QR read back and checked against the signed invoice.

Each pass starts in the other language and switches to its own from the
settings screen, so every screen after the switch is seen in the pass's
language.
"""

import base64
import os
import re
import subprocess
from pathlib import Path

from atspi_ui import StepFailed
from till_steps import PAIRING_FIELD, CASHIER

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

# Removes what the invoice hash leaves out (ext:UBLExtensions, every
# cac:Signature, the QR reference, comments); canonicalised with xmllint.
STRIP_XSL = '''<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <xsl:template match="@*|node()"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
  <xsl:template match="ext:UBLExtensions"/>
  <xsl:template match="comment()"/>
  <xsl:template match="cac:Signature"/>
  <xsl:template match="cac:AdditionalDocumentReference[cbc:ID='QR']"/>
</xsl:stylesheet>
'''


def starting_language(lang):
    """The language a pass starts in: the other one, switched on screen."""
    return 'en' if lang == 'ar' else 'ar'


def weave(steps):
    """The till's steps with these in their places."""
    after = {'first_start': ['switch_language'], 'pair': ['onboard_einvoice'], 'push': ['receipt_qr']}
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
    def __init__(self, till, lang, out):
        self.till = till
        self.ui = till.ui
        self.shot = till.shot
        self.log = till.log
        self.lang = lang
        self.out = out
        self.index = 0 if lang == 'ar' else 1

    def _own(self, pair):
        return pair[self.index]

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
        sale = self.till.office_records('sale')[0][2]
        einvoice = sale.get('einvoice') or {}
        qr = einvoice.get('qr')
        if not qr:
            raise StepFailed(f'the back office\'s record of the sale has no signed invoice: {sorted(sale)}')
        pictures = self.till._receipts()
        read = []
        for picture in pictures:
            # Only the QR code (the receipt also carries the sale number's barcode).
            scan = subprocess.run(['zbarimg', '--raw', '-q', '-Sdisable', '-Sqrcode.enable', str(picture)],
                                  capture_output=True, text=True, timeout=30)
            read.append(scan.stdout.strip())
        if not read or any(r != qr for r in read):
            raise StepFailed(f'the printed QR codes {read} are not the signed invoice\'s {qr!r}')
        self.log(f'the QR read from {", ".join(p.name for p in pictures)} is the signed invoice\'s '
                 f'({len(qr)} characters)')
        self._check_signed_invoice(einvoice)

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
