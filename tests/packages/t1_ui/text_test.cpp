#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_text.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace t1ui;

namespace {

// A wrapped text keeps what it measured between layout passes: the height
// it reports must still follow every change of what it shows, and of the
// style its function gives (a theme changes that without telling the text).
TEST(T1Text, WrappedHeightFollowsTheTextAndTheStyle)
{
    registerFonts();
    qreal size = 14;
    auto* text = new T1Text(QStringLiteral("one"),
                            [&size](const QWidget*) {
                                T1TextStyle style;
                                style.families = {QStringLiteral("IBM Plex Sans")};
                                style.size = size;
                                style.lineHeight = 1.5;
                                return style;
                            },
                            {});
    QWidget host;
    text->setParent(&host);
    text->setMaxLines(4);
    const QString longText = QStringLiteral("a text long enough to need more than one line at this width");

    const int oneLine = text->heightForWidth(120);
    EXPECT_EQ(oneLine, 21); // 14 x 1.5
    EXPECT_EQ(text->heightForWidth(120), oneLine) << "asked again, the same answer";

    text->setText(longText);
    const int wrapped = text->heightForWidth(120);
    EXPECT_GT(wrapped, oneLine);
    EXPECT_LE(wrapped, 4 * 21);
    EXPECT_LT(text->heightForWidth(2000), wrapped) << "each width is measured for itself";
    EXPECT_EQ(text->heightForWidth(120), wrapped);

    // The style's function answers a bigger size from now on.
    size = 28;
    EXPECT_GT(text->heightForWidth(120), wrapped);
    EXPECT_GT(text->sizeHint().width(), 0);
    const int wideBig = text->sizeHint().width();
    size = 14;
    EXPECT_EQ(text->heightForWidth(120), wrapped);
    EXPECT_LT(text->sizeHint().width(), wideBig);

    text->setMaxLines(1);
    EXPECT_EQ(text->sizeHint().height(), 21);
    text->setMaxLines(2);
    EXPECT_EQ(text->heightForWidth(120), 2 * 21) << "cut at the new number of lines";

    text->setText(QStringLiteral("one"));
    EXPECT_EQ(text->heightForWidth(120), oneLine);
}

} // namespace
