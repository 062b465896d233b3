#pragma once

#include "core/dec.h"
#include "core/pos_error.h"
#include "pos_controller/original_doc.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1InputCore;
} // namespace t1ui

namespace pos {

// The property naming which body a widget is ("lookup", "form"...).
inline constexpr char kBodyKind[] = "t1RefundBody";

class BarcodeWedge;
class ControllerPrintHost;
class PosMenu;
class PosTopBar;
class PrintService;

// The refund page ("/refund"): finds an earlier sale by its receipt number
// (typed, scanned or picked from this device's latest sales), lets the
// cashier choose the returned lines and quantities, mark each resellable or
// damaged, give a reason and one refund method, and issues the credit note
// through the till controller. After a refund it shows the credit note's
// preview, then goes to the sale screen. Without "pos.refund" the page is
// the forbidden panel.
class RefundScreen : public QWidget {
    Q_OBJECT
public:
    RefundScreen(PrintService& printer, QWidget* parent);
    ~RefundScreen() override;

    // Finds the original by the number given, else by the number field's
    // text (trimmed; an empty text does nothing). Nothing while a lookup or
    // a refund is running. A refusal stands on the error line.
    QCoro::Task<void> lookup(std::optional<QString> number = std::nullopt);
    // Issues the refund for the choices as they stand when it starts:
    // supervisor approval and gift-card code first when needed, then the
    // credit note, its print error, its preview and the sale screen. Runs
    // once at a time; a second call meanwhile does nothing.
    QCoro::Task<void> issue();

    // The chosen lines, in the original's order (empty without an original).
    QList<RefundLine> lines() const;
    // The reason as issued: the typed text (trimmed) for "other".
    QString reasonText() const;
    const std::optional<OriginalDoc>& original() const { return m_original; }
    QString method() const { return m_method; }
    bool busy() const { return m_busy; }
    // Whether an issue has started (prompts included) and not ended.
    bool issuing() const { return m_issuing; }
    BarcodeWedge& wedge() const { return *m_wedge; }

    // The methods offered for the original: cash first, then the original's
    // tender methods in order, each once ("credit" included, so the method
    // chosen for an original paid on account is one the cashier sees).
    static QStringList methodsFor(const OriginalDoc& original);
    // The method chosen when an original is found: cash when it was paid in
    // cash or has no tenders, else the method of its first tender.
    static QString initialMethod(const OriginalDoc& original);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void scheduleRebuild();
    // What the page shows of the till's state, as one text to compare.
    QString controllerState() const;
    void followController();
    // Brings a body laid out anew back to where the old one stood.
    void keepPlace(QWidget* body, int scrolled, const QString& focusKey);
    void buildTopBar();
    QWidget* buildForbidden();
    QWidget* buildLookup();
    QWidget* buildForm();
    QWidget* buildLineRow(const OriginalLine& line, QWidget* parent);
    QWidget* buildReasons(QWidget* parent);
    QWidget* buildMethods(QWidget* parent);
    QWidget* errorAlert(QWidget* parent);
    void back();
    void scan(const QString& code);
    void setChosen(int lineNo, const Dec& quantity);
    bool canIssue() const;
    void syncButtons();
    QString title() const;

    PrintService& m_printer;
    std::unique_ptr<ControllerPrintHost> m_printHost;

    std::optional<OriginalDoc> m_original;
    std::map<int, Dec> m_quantities;
    QSet<int> m_damaged;
    QString m_reason;
    QString m_method = QStringLiteral("cash");
    bool m_busy = false;
    // From the press of "Issue refund" to its end, prompts included; stays
    // set after a refund went through, so a press never issues a second one.
    bool m_issuing = false;
    bool m_issued = false;
    std::optional<PosError> m_error;

    QVBoxLayout* m_page = nullptr;
    PosTopBar* m_topBar = nullptr;
    QString m_barTitle;
    PosMenu* m_menu = nullptr;
    QWidget* m_body = nullptr;
    bool m_rebuildQueued = false;
    QString m_shownState;
    // The two text fields outlive the bodies that show them, so typed text
    // and focus survive every rebuild.
    QWidget* m_numberField = nullptr;
    t1ui::T1InputCore* m_number = nullptr;
    QWidget* m_otherField = nullptr;
    t1ui::T1InputCore* m_otherReason = nullptr;
    t1ui::T1Button* m_find = nullptr;
    t1ui::T1Button* m_issue = nullptr;
    BarcodeWedge* m_wedge = nullptr;
};

} // namespace pos
