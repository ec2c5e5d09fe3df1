// The manual index shipped beside the program: the program's guide in each language, as files of the
// manual folder, and no device sections (a device's manual is then the maker's home page).

#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include "services/IniFile.h"
#include "session/CMakerLinks.h"

namespace {
const QString kManualFolder = QStringLiteral(ORVALIS_BIN_DIR "/manual");

TEST(ShippedManualIndexTest, NamesTheProgramGuideOfEveryLanguageAndNoDevice)
{
    const IniFile index(kManualFolder + QStringLiteral("/manual.ini"));
    EXPECT_EQ(index.ReadSections(), QStringList{QStringLiteral("Orvalis")});
    QStringList guides;
    for (int language = 0; language <= 3; ++language) {
        const QString guide = CMakerLinks::ProgramManual(index, language);
        ASSERT_FALSE(guide.isEmpty()) << "language " << language;
        EXPECT_TRUE(QFileInfo(kManualFolder + QLatin1Char('/') + guide).isFile()) << guide.toStdString();
        guides << guide;
    }
    guides.removeDuplicates();
    EXPECT_EQ(guides.size(), 4) << "one guide per language";
    CMakerLinks::Settings settings;
    settings.homePage = QStringLiteral("www.example.invalid");
    EXPECT_EQ(CMakerLinks::DeviceManual(index, 480, 1, settings), CMakerLinks::HomePage(settings));
}
} // namespace
