/*
 * Checks the image from kalder::logo(). It must be valid, at least 200 pixels tall, and return the
 * same object on every call. Its fully opaque pixels must all be bright and cover over a tenth of
 * the area. Its outermost rows and columns must be fully transparent.
 */
#include "editor/window/KalderLogo.h"

#include <gtest/gtest.h>

namespace
{
TEST (KalderLogo, IsOneLightMarkOnATransparentGround)
{
    const auto& logo = kalder::logo();

    ASSERT_TRUE (logo.isValid());
    // The address comparison needs logo() to hand back one stored image rather than a new one per
    // call.
    EXPECT_EQ (&logo, &kalder::logo());
    EXPECT_GE (logo.getHeight(), 200);

    int opaque = 0;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
            if (const auto c = logo.getPixelAt (x, y); c.getAlpha() == 255)
            {
                ++opaque;
                EXPECT_GT (c.getBrightness(), 0.85f);
            }

    EXPECT_GT (opaque, logo.getWidth() * logo.getHeight() / 10);

    // Nothing touches the edges, so the mark scales down without a cut rim.
    for (int x = 0; x < logo.getWidth(); ++x)
        EXPECT_EQ (logo.getPixelAt (x, 0).getAlpha() + logo.getPixelAt (x, logo.getHeight() - 1).getAlpha(), 0);
    for (int y = 0; y < logo.getHeight(); ++y)
        EXPECT_EQ (logo.getPixelAt (0, y).getAlpha() + logo.getPixelAt (logo.getWidth() - 1, y).getAlpha(), 0);
}
} // namespace
