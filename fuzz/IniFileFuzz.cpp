// Feeds arbitrary files to the INI reader (configurations and favourites arrive from other people) and
// asks for everything the program's readers ask for, then rewrites one value and the file.
#include <cstddef>
#include <cstdint>

#include "FuzzInputFile.h"
#include "services/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("settings.ini"));
    input.Write(data, size);
    IniFile ini(input.Path());
    const QStringList sections = ini.ReadSections();
    for (const QString& section : sections) {
        for (const auto& [key, value] : ini.ReadSectionPairs(section)) {
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadString(section, key, value);
        }
        (void)ini.ReadSectionValues(section);
    }
    if (!sections.isEmpty()) {
        (void)ini.WriteString(sections.first(), QStringLiteral("FUZZ"), QStringLiteral("1"));
        (void)ini.UpdateFile();
        const IniFile again(input.Path());
        (void)again.ReadSections();
    }
    return 0;
}
