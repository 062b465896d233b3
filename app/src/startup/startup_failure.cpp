/*
 * Builds the whole failure window in its constructor: a centred column with the icon, the messages
 * in Arabic and English, a read-only box with the details, and the retry and copy buttons. The
 * buttons act through lambdas that hold their own copies of the callback and the text, so nothing
 * has to be called on the window after it is built.
 */
#include "startup/startup_failure.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/navigation/t1_app_icon.h"
#include "t1_ui/t1_context.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pos {

namespace {
constexpr char16_t kRefreshIcon = 0xE5D5;
constexpr char16_t kCopyIcon = 0xE14D;

// Scales a font whether its size is given in points or in pixels (the theme
// sets pixel sizes, where pointSizeF() is -1).
void scaleFont(QFont& font, qreal factor)
{
    // The lower limit of 1 is there because Qt refuses a pixel size of 0. A 14 pixel font scaled
    // by 0.85 gives 11.9 and is rounded to 12.
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
}
} // namespace

StartupFailureApp::StartupFailureApp(QString error, std::function<void()> retry, std::optional<QString> logPath,
                                     QWidget* parent)
    : QWidget(parent)
    , m_details(logPath ? error + QStringLiteral("\n\n") + *logPath : error)
{
    setObjectName(QStringLiteral("startup_failure"));
    // Child widgets inherit this direction, so the details box below has to set its own to show
    // error text and paths left to right.
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("تافلو ون – نقاط البيع"));
    auto* outer = new QHBoxLayout(this);
    auto* column = new QWidget(this);
    column->setMaximumWidth(520);
    // The column has the only stretch factor, so it grows first, up to its 520 limit, and the two
    // spacers share the rest. With 800 to fill, margins aside, each side gets 140.
    outer->addStretch();
    outer->addWidget(column, 1);
    outer->addStretch();
    auto* layout = new QVBoxLayout(column);
    layout->addStretch();
    layout->addWidget(new t1ui::T1AppIcon(72, t1ui::T1AppIconVariant::pos, column), 0, Qt::AlignHCenter);

    const auto centred = [column, layout](const QString& text, bool title) {
        auto* label = new QLabel(text, column);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        if (title) {
            QFont font = label->font();
            scaleFont(font, 1.5);
            font.setBold(true);
            label->setFont(font);
        }
        layout->addWidget(label);
    };
    centred(QStringLiteral("تعذّر تشغيل نقطة البيع"), true);
    centred(QStringLiteral("Tavlo One POS could not start"), false);
    centred(QStringLiteral("أعد المحاولة. إذا تكرر الخطأ أعد تشغيل الجهاز، أو انسخ التفاصيل وأرسلها لدعم تافلو ون."), false);
    centred(QStringLiteral("Retry. If it keeps failing, restart the device, or copy the details and send them to Tavlo One support."), false);

    auto* details = new QPlainTextEdit(m_details, column);
    details->setObjectName(QStringLiteral("startup_failure.details"));
    details->setReadOnly(true);
    details->setLayoutDirection(Qt::LeftToRight);
    details->setAccessibleName(QStringLiteral("Details"));
    QFont small = details->font();
    scaleFont(small, 0.85);
    details->setFont(small);
    details->setMaximumHeight(160);
    layout->addWidget(details);

    // Made without a parent; addLayout() below hands it to the column's layout, which then owns
    // it.
    auto* buttons = new QHBoxLayout;
    // The callback is captured by copy because the constructor's parameter is gone by the time of
    // a click. It is tested first since calling an empty std::function throws.
    auto* retryButton = new t1ui::T1Button(QStringLiteral("إعادة المحاولة · Retry"), [retry] {
        if (retry)
            retry();
    }, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md, column);
    retryButton->setObjectName(QStringLiteral("startup_failure.retry"));
    retryButton->setIcon(kRefreshIcon);
    const QString text = m_details;
    auto* copyButton = new t1ui::T1Button(QStringLiteral("نسخ التفاصيل · Copy details"), [text] {
        QApplication::clipboard()->setText(text);
    }, t1ui::T1ButtonVariant::secondary, t1ui::T1ButtonSize::md, column);
    copyButton->setObjectName(QStringLiteral("startup_failure.copy"));
    copyButton->setIcon(kCopyIcon);
    buttons->addWidget(retryButton);
    buttons->addWidget(copyButton);
    layout->addLayout(buttons);
    layout->addStretch();
}

} // namespace pos
