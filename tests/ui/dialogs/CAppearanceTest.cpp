// The application's look: the style sheet's pictures are found beside the program, whatever the
// working folder.
#include "ui/dialogs/CAppearance.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace {
TEST(CAppearanceTest, EveryPictureOfTheShippedStyleSheetIsFoundBesideTheProgram)
{
    QFile file(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString folder = QStringLiteral(ORVALIS_BIN_DIR "/images/");
    const QString sheet = CAppearance::ResolvePictureUrls(QString::fromUtf8(file.readAll()), folder);
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    int pictures = 0;
    for (const QRegularExpressionMatch& match : url.globalMatch(sheet)) {
        const QString path = match.captured(1);
        EXPECT_TRUE(path.startsWith(folder)) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        ++pictures;
    }
    // The combo boxes' arrows at least.
    EXPECT_GE(pictures, 2);
}
} // namespace
