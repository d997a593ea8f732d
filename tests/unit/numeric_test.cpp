#include <gtest/gtest.h>

#include "toolkit/numeric.h"

TEST(Numeric, RoundsHalfToEven) {
    struct Case {
        double in;
        double out;
    } cases[] = {{320.5, 320}, {321.5, 322}, {0.5, 0}, {1.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3},
                 {-2.6, -3}, {166.5, 166}, {138.75, 139}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(tk::RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Numeric, Int32StoreSaturatesInsteadOfWrapping) {
    EXPECT_EQ(tk::ToInt32(3e10), INT32_MAX);
    EXPECT_EQ(tk::ToInt32(-3e10), INT32_MIN);
    EXPECT_EQ(tk::ToInt32(58335.0), 58335);  // past 16 bits, still exact
    EXPECT_EQ(tk::RoundHalfEven(32767.5), 32768);  // past 16 bits
    EXPECT_EQ(tk::RoundHalfEven(32766.5), 32766);  // within them
}

TEST(Numeric, TwipsPerPixelFollowsDpi) {
    EXPECT_EQ(tk::TwipsPerPixelForDpi(96), 15.0f);
    EXPECT_EQ(tk::TwipsPerPixelForDpi(120), 12.0f);
    EXPECT_EQ(tk::TwipsPerPixelForDpi(144), 10.0f);
    EXPECT_EQ(tk::TwipsToPixels(1665, 10), 166);  // 166.5 goes to even
    EXPECT_EQ(tk::TwipsToPixels(255, 10), 26);    // 25.5 goes to even
}

TEST(Numeric, FixedStringsPadCutAndStopAtNul) {
    EXPECT_EQ(tk::FixedString("ab", 4), "ab  ");
    EXPECT_EQ(tk::FixedString("abcdef", 4), "abcd");
    EXPECT_EQ(tk::UnassignedFixedString(3), std::string(3, '\0'));
    EXPECT_EQ(tk::UpToNul(std::string("usuario\0EQUIPO", 14)), "usuario");
    EXPECT_EQ(tk::Lowercase("C:\\APPS\\Talvo.EXE"), "c:\\apps\\talvo.exe");
}
