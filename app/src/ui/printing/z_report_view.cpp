/*
 * Builds a shift report as a vertical stack on the paper page: title, subtitle, then the sections
 * and an optional note, each opened by a dashed rule. Each data row becomes one box from
 * reportRow, with label and value side by side for the eye and one joined phrase for assistive
 * technology. All of it happens in the constructor, so a page keeps the data it was built with.
 */
#include "ui/printing/z_report_view.h"

#include "ui/printing/paper_amount.h"
#include "ui/printing/paper_dashed.h"
#include "ui/printing/paper_styles.h"
#include "ui/printing/paper_text.h"

#include "t1_ui/foundation/t1_accessible.h"

#include <QHBoxLayout>
#include <QRegularExpression>

namespace pos {

namespace {

QWidget* reportRow(const ZRow& row)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Stretch 1 gives the label the spare width, so the value, at stretch 0, sits at the far end
    // with just the width it asks for.
    layout->addWidget(new PaperText(row.label, paper::body(13, row.bold ? 700 : 400), Qt::AlignLeading), 1, Qt::AlignTop);
    QWidget* value = nullptr;
    if (row.money) {
        value = new PaperAmount(row.value, 13, row.bold, row.negative);
    } else {
        // Forced left to right, so that a value made of digits and signs keeps its order on a
        // right-to-left page.
        auto* text = new PaperText(row.value, paper::number(13, row.bold ? 700 : 400), Qt::AlignLeft, Qt::LeftToRight);
        text->setSingleLine(0);
        value = text;
    }
    layout->addWidget(value, 0, Qt::AlignTop);
    // Read as one figure with what it is ("Cash sales: 120.00"), not as a
    // caption and a bare number.
    QString spoken = row.value;
    // The minus is added only if the text has a digit from 1 to 9 and does not start with one yet:
    // a negative "120.00" is read as "-120.00", while "0.00" stays as it is.
    if (row.negative && spoken.contains(QRegularExpression(QStringLiteral("[1-9]"))) && !spoken.startsWith(u'-'))
        spoken.prepend(u'-');
    t1ui::T1A11y::set(box, QAccessible::StaticText,
                      spoken.isEmpty() ? row.label : row.label + QStringLiteral(": ") + spoken);
    // The box already speaks for both parts; without this they could be read a second time.
    for (QWidget* part : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        t1ui::T1A11y::setDecorative(part);
    return box;
}

} // namespace

ZReportView::ZReportView(const ZReportData& data, bool preview, QWidget* parent)
    : PaperPage(kLayoutWidth, QMargins(14, 16, 14, 20), preview, parent)
{
    setObjectName(QStringLiteral("z-report-view"));
    column()->setSpacing(8);
    column()->addWidget(new PaperText(data.title, paper::body(16, 700), Qt::AlignHCenter));
    column()->addWidget(new PaperText(data.subtitle, paper::body(12), Qt::AlignHCenter));
    for (const std::vector<ZRow>& section : data.sections) {
        column()->addWidget(new PaperDashed(0));
        for (const ZRow& row : section)
            column()->addWidget(reportRow(row));
    }
    if (data.note) {
        column()->addWidget(new PaperDashed(0));
        column()->addWidget(new PaperText(*data.note, paper::body(11, 400, paper::kNoteInk), Qt::AlignHCenter));
    }
}

} // namespace pos
