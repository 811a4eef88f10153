#pragma once
// The pictures of the message dialog's image list, drawn in code so the program ships
// no image files.
#include <QPixmap>

namespace sorvinex {

// Indices into the image list.
enum DialogPictureIndex : int {
    picInfo = 0,         // white "i" on a black disc
    picQuestion = 1,     // white "?" on a blue disc
    picError = 2,        // white cross on an orange-red disc
    picTick = 3,         // white tick on a green disc
    picCancel = 4,       // white cross on a red disc
    picRetry = 5,        // two green circling arrows
    picProhibition = 6,  // red prohibition sign
    picWarning = 7       // red triangle with exclamation mark
};

inline constexpr int kDialogPictureCount = 8;
inline constexpr int kDialogPictureSize = 64;

// A 64 x 64 (logical pixels) picture with a transparent background; a null pixmap for
// an index outside 0..kDialogPictureCount-1. A ratio above 1 draws it sharp for HiDPI.
QPixmap dialogPicture(int index, qreal devicePixelRatio = 1.0);

}  // namespace sorvinex
