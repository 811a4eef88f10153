/*
 * Checks the numbered dialog pictures: each must be 64 by 64 pixels with two transparent opposite
 * corners, an index just outside the range must give a null pixmap, and a scale of 2.0 must double
 * the pixel size.
 */
#include "ui/kit/dialog_pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace sorvinex {
namespace {

TEST(DialogPictures, EightDistinctTransparentPictures) {
    std::vector<QImage> images;
    for (int i = 0; i < kDialogPictureCount; ++i) {
        const QImage img = dialogPicture(i).toImage();
        ASSERT_EQ(img.size(), QSize(64, 64)) << "picture " << i;
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "picture " << i;
        EXPECT_EQ(qAlpha(img.pixel(63, 63)), 0) << "picture " << i;
        // Comparing with all earlier pictures covers every pair once.
        for (const QImage& earlier : images)
            EXPECT_NE(img, earlier) << "picture " << i;
        images.push_back(img);
    }
    EXPECT_TRUE(dialogPicture(-1).isNull());
    EXPECT_TRUE(dialogPicture(kDialogPictureCount).isNull());
    EXPECT_EQ(dialogPicture(3, 2.0).size(), QSize(128, 128));
}

}  // namespace
}  // namespace sorvinex
