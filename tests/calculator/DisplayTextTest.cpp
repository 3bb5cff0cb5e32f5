// The display text's character counts, kept in two stores (Latin-1 and the
// rest): after any edit, Contains answers what a search of the text would.

#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "calculator/DisplayText.h"

namespace evalcalc {
namespace {

// "٫" (U+066B) is the Arabic decimal separator; "é" lies in Latin-1 above
// ASCII; "\u20AC" (the euro sign) beyond Latin-1.
const std::vector<QChar> kProbes = {QChar('.'),    QChar(','),    QChar('5'), QChar(0xE9),
                                    QChar(0x066B), QChar(0x20AC), QChar(0xFF)};

void ExpectCountsMatchText(const DisplayText& display) {
    for (const QChar probe : kProbes) {
        EXPECT_EQ(display.Contains(probe), display.Text().contains(probe))
            << "U+" << std::hex << static_cast<unsigned>(probe.unicode()) << " in \""
            << display.Text().toStdString() << "\"";
    }
}

TEST(DisplayTextTest, ContainsFollowsEveryEdit) {
    DisplayText display;
    ExpectCountsMatchText(display);
    display.Set(QString::fromUtf8("1٫5é"));
    ExpectCountsMatchText(display);
    display.Append(QString::fromUtf8("٫€."));
    ExpectCountsMatchText(display);
    // Removing one of two "٫"s keeps the other counted; removing the last
    // character of each kind forgets it.
    display.RemoveLast();
    display.RemoveLast();
    ExpectCountsMatchText(display);
    display.RemoveLast();
    ExpectCountsMatchText(display);
    EXPECT_TRUE(display.Contains(QChar(0x066B)));
    while (display.Size() > 0) {
        display.RemoveLast();
        ExpectCountsMatchText(display);
    }
    display.Set(QString::fromUtf8("ÿ€"));
    ExpectCountsMatchText(display);
    display.Set(QStringLiteral("0"));
    ExpectCountsMatchText(display);
    EXPECT_TRUE(display.Contains(QStringLiteral("0")));
    EXPECT_FALSE(display.Contains(QString::fromUtf8("٫")));
}

}  // namespace
}  // namespace evalcalc
