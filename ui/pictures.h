#pragma once
// The window's decorative pictures, drawn in the 16 colours of the classic
// palette: the SIM card on the PHONE page, the handset on the SMS page, the
// pictures of the Load and Save buttons and the window icon.

#include <QIcon>
#include <QPixmap>

namespace vardolin {

QPixmap SimCardPicture();    // 41 x 41, Image1
QPixmap HandsetPicture();    // 33 x 41, Image2
QPixmap SaveToPcGlyph();     // 17 x 17, SaveToPC
QPixmap LoadFromPcGlyph();   // 17 x 17, LoadToPC
QIcon VardolinWindowIcon();  // 32 x 32

}  // namespace vardolin
