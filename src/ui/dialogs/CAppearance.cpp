/*
 * Sets the application's font, link colours and style sheet, and finds and draws its SVG pictures.
 * All paths start from one folder, which is looked up anew on each call; SetProgramFolder
 * therefore affects later calls but not a look already applied.
 */
#include "ui/dialogs/CAppearance.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtSvg/QSvgRenderer>
#include <QtWidgets/QApplication>

namespace CAppearance {
namespace {
const QString kFontFamily = QStringLiteral("DejaVu Sans");
constexpr int kFontPixelSize = 13;
const QColor kLinkColour(0x00, 0x70, 0xBD);
QString s_programFolder;

QString ProgramFolder()
{
    // applicationDirPath needs an existing application object, so without a folder set no path can
    // be asked for earlier.
    return s_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : s_programFolder;
}
} // namespace

void SetProgramFolder(const QString& folder) { s_programFolder = folder; }

QString StyleSheetPath() { return ProgramFolder() + QStringLiteral("/orvalis.qss"); }

QString ImagesFolder() { return ProgramFolder() + QStringLiteral("/images/"); }

bool ApplyApplicationLook(QApplication& application)
{
    // Font and palette come before the file is opened, so they hold even when the style sheet is
    // missing.
    QFont font(kFontFamily);
    font.setPixelSize(kFontPixelSize);
    QApplication::setFont(font);
    // Links (the maker's on the home screen) in the program's blue: a style sheet cannot reach them.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Link, kLinkColour);
    palette.setColor(QPalette::LinkVisited, kLinkColour);
    QApplication::setPalette(palette);
    QFile file(StyleSheetPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    application.setStyleSheet(ResolvePictureUrls(QString::fromUtf8(file.readAll()), ImagesFolder()));
    return true;
}

QString ResolvePictureUrls(const QString& sheet, const QString& imagesFolder)
{
    // Qt would look for a relative picture in the working folder, not beside the program.
    QString resolved = sheet;
    // With the folder /app/images/, url(images/check.svg) becomes url(/app/images/check.svg). Only
    // this exact spelling is matched; a quoted path stays relative.
    resolved.replace(QStringLiteral("url(images/"), QStringLiteral("url(") + imagesFolder);
    return resolved;
}

QString PicturePath(const QString& pictureName)
{
    // Drops any folder and the last extension only: a.b.png gives a.b.svg.
    return ImagesFolder() + QFileInfo(pictureName).completeBaseName() + QStringLiteral(".svg");
}

QIcon Icon(const QString& pictureName)
{
    const QString path = PicturePath(pictureName);
    // An icon built from a path is not null even when the file is absent, hence the check.
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

QPixmap Pixmap(const QString& pictureName, const QSize& size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(PicturePath(pictureName));
    if (!renderer.isValid() || size.isEmpty()) {
        return {};
    }
    // A size of 20 by 20 at ratio 2 gives 40 by 40 real pixels, while the painter still works in
    // the 20 by 20 rectangle. A new pixmap has undefined content, so it is cleared before drawing.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}
} // namespace CAppearance
