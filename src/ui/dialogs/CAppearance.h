// The look shared by every window: the application style sheet and font, and the program's pictures
// (SVG files beside the program, named as the screens name them). Main thread only.
#pragma once

#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

class QApplication;

namespace CAppearance {
/// The style sheet file beside the program.
QString StyleSheetPath();
/// The pictures folder beside the program, with a trailing separator.
QString ImagesFolder();

/// The style sheet with its pictures ("url(images/...)") in the given folder, which ends in a
/// separator.
QString ResolvePictureUrls(const QString& sheet, const QString& imagesFolder);

/// Sets the UI font and the style sheet of the application; false when the style sheet is missing
/// (the program then runs with Qt's own look).
bool ApplyApplicationLook(QApplication& application);

/// Where the style sheet and the pictures are looked for: the program's folder, or another one (tests
/// run from a folder of their own); empty gives the program's folder back.
void SetProgramFolder(const QString& folder);

/// The program's logo, as the home screen and the configuration report show it.
inline constexpr const char* kProgramLogo = "logo_orvalis.svg";

/// The file of a picture named as the screens name it ("home_white_icon_20px.png" or without the
/// extension): the SVG of that name in the pictures folder.
QString PicturePath(const QString& pictureName);
/// The picture as an icon (drawn at any size); a null icon when the file is missing.
QIcon Icon(const QString& pictureName);
/// The picture drawn at the given size in device-independent pixels, for the given pixel ratio.
QPixmap Pixmap(const QString& pictureName, const QSize& size, qreal devicePixelRatio = 1.0);
} // namespace CAppearance
