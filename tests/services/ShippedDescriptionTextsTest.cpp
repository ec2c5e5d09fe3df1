// The texts the shipped descriptions put on screen (register, page and lamp names, option texts, model
// descriptions) against the shipped translation tables: each one is found in every language, and each
// option text fits its combo box.
#include <map>
#include <set>

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>

#include <gtest/gtest.h>

#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/CInterfaceDescriptionController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"

namespace {
const QString kDescriptorsFolder = QStringLiteral(ORVALIS_SOURCE_DIR "/data/descriptors");
const QString kStringsDir = QStringLiteral(ORVALIS_SOURCE_DIR "/data/strings");

// Names that read the same in every language and so need no table entry.
const QStringList kNames{QStringLiteral("Bluetooth LE"),
                         QStringLiteral("DHCP"),
                         QStringLiteral("Ethernet"),
                         QStringLiteral("Modbus"),
                         QStringLiteral("PID"),
                         QStringLiteral("Pt100"),
                         QStringLiteral("Pt1000"),
                         QStringLiteral("Wi-Fi"),
                         QStringLiteral("WPA"),
                         QStringLiteral("WPA2"),
                         QStringLiteral("KM2AO"),
                         QStringLiteral("KM4AI"),
                         QStringLiteral("KM4RO"),
                         QStringLiteral("KM8DI"),
                         QStringLiteral("A1"),
                         QStringLiteral("A2"),
                         QStringLiteral("A1+A2"),
                         QStringLiteral("°C"),
                         QStringLiteral("°F")};

// Nor does a value with its unit symbol ("4-20 mA", "9600 bps") or a text without letters ("%").
bool IsName(const QString& text)
{
    static const QRegularExpression value(QStringLiteral("^[0-9][0-9.,-]* ?(mA|mV|V|bps)$"));
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    return kNames.contains(text) || value.match(text).hasMatch() || !letter.match(text).hasMatch();
}

// Shown text -> the files that show it.
using TTexts = std::map<QString, std::set<QString>>;

void Add(TTexts& texts, const QString& text, const QString& where)
{
    if (!text.trimmed().isEmpty()) {
        texts[text].insert(where);
    }
}

// Option texts go to the option list too: they are shown in the value column's combo boxes.
struct TCollected
{
    TTexts all;
    TTexts options;
    TTexts optionNouns; // option text -> the names of the registers it is shown under
};

// `noun` is the name of the register the option belongs to.
void AddOption(TCollected& texts, const QString& text, const QString& where, const QString& noun)
{
    Add(texts.all, text, where);
    Add(texts.options, text, where);
    Add(texts.optionNouns, text, noun);
}

void AddEnumeration(TCollected& texts, const std::shared_ptr<Enumeration>& enumeration, const QString& where,
                    const QString& noun)
{
    if (enumeration) {
        for (const auto& item : *enumeration->GetAssociations()) {
            AddOption(texts, item->GetRepresentation(), where, noun);
        }
    }
}

// The option texts of a representation, conditional ones included.
template <typename TRepresentation>
void AddOptions(TCollected& texts, const std::shared_ptr<TRepresentation>& representation,
                const QString& where, const QString& noun)
{
    AddEnumeration(texts, std::dynamic_pointer_cast<Enumeration>(representation), where, noun);
    if (const auto choice = std::dynamic_pointer_cast<EnumerationIfConditional>(representation)) {
        AddEnumeration(texts, choice->GetThen(), where, noun);
        AddEnumeration(texts, choice->GetElse(), where, noun);
    }
    if (const auto cases = std::dynamic_pointer_cast<EnumerationSwitchConditional>(representation)) {
        for (const auto& entry : *cases->GetCases()) {
            for (const auto& item : *entry->GetStatement().GetItems()) {
                AddOption(texts, item->GetRepresentation(), where, noun);
            }
        }
    }
}

TCollected CollectShownTexts(const SharedList<Device>& devices)
{
    TCollected collected;
    TTexts& texts = collected.all;
    for (const auto& device : *devices) {
        const QString where = device->GetAbout().GetProductName();
        Add(texts, device->GetAbout().GetComercialName(), where);
        Add(texts, device->GetAbout().GetDescription(), where);
        for (const auto& reg : *device->GetDeviceRegisters().GetRegisters()) {
            Add(texts, reg->GetInformation()->GetExpandedName(), where);
            const QString noun = reg->GetInformation()->GetExpandedName();
            const VisualFormatting formatting = reg->GetVisualFormatting();
            AddOptions(collected, formatting.GetComplexRepresentation(), where, noun);
            AddOptions(collected, formatting.GetStringRepresentation(), where, noun);
        }
        const InterfaceStructure ui = CDescriptionsController::GetInterfaceStructure(*device);
        for (const auto& category : *ui.GetCategories()) {
            Add(texts, category->GetCategoryInformation().GetExpandedName(), where);
            for (const auto& screen : *category->GetScreens()) {
                Add(texts, screen->GetScreenInformation().GetExpandedName(), where);
                for (const auto& source : *screen->GetCustomProperties().GetSources()) {
                    Add(texts, source->GetTag(), where);
                }
            }
        }
        const MonitoringScreen monitoring = ui.GetMonitoring();
        for (const auto& lamps : {monitoring.GetListStatus(), monitoring.GetListAdvancedStatus()}) {
            for (const auto& lamp : *lamps) {
                Add(texts, lamp->GetName(), where);
            }
        }
        for (const auto& variants : {ui.GetPAS(), ui.GetModelConversion()}) {
            for (const auto& variant : *variants) {
                Add(texts, variant->GetDescription(), where);
                Add(texts, variant->GetDescriptionFull(), where);
            }
        }
    }
    return collected;
}

const char* const kLanguageNames[] = {"Portuguese", "English", "Spanish", "French"};

class ShippedDescriptionTextsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CDeviceDescriptionController::SetDescriptorsFolder(kDescriptorsFolder);
        JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        CDescriptionsController::BuildCatalogue();
        TCollected collected = CollectShownTexts(CDescriptionsController::GetDeviceList());
        s_texts = new TTexts(std::move(collected.all));
        s_options = new TTexts(std::move(collected.options));
        s_optionNouns = new TTexts(std::move(collected.optionNouns));
        CTranslationController::ClearTranslations();
        CTranslationController::LoadTranslationsFrom(kStringsDir);
    }
    static void TearDownTestSuite()
    {
        CTranslationController::ClearTranslations();
        CConfigurationController::SetLanguage(0);
        CDeviceDescriptionController::SetDescriptorsFolder({});
        CDeviceDescriptionController::SetJsonDeviceReader({});
        delete s_texts;
        s_texts = nullptr;
        delete s_options;
        s_options = nullptr;
        delete s_optionNouns;
        s_optionNouns = nullptr;
    }

    static std::string Where(const QString& text)
    {
        const std::set<QString>& files = s_texts->at(text);
        return QStringList(files.begin(), files.end()).join(u' ').toStdString();
    }

    static TTexts* s_texts;
    static TTexts* s_options;
    static TTexts* s_optionNouns;
};

TTexts* ShippedDescriptionTextsTest::s_texts = nullptr;
TTexts* ShippedDescriptionTextsTest::s_options = nullptr;
TTexts* ShippedDescriptionTextsTest::s_optionNouns = nullptr;

// The walk must reach every kind of shown text, or the checks below prove little.
TEST_F(ShippedDescriptionTextsTest, CollectorReachesEachKindOfText)
{
    const struct
    {
        const char* text;
        const char* kind;
    } kKinds[] = {
        {"Decimal point", "register name"},
        {"Restart the segment", "option text"},
        {"Thermocouple J", "option text of a JSON description"},
        {"Calibration", "screen name"},
        {"Basic", "category name"},
        {"Local outputs", "monitoring lamp"},
        {"Three relay outputs", "hardware variant"},
        {"Q40M12 panel controller", "model conversion"},
        {"Karvo KC480 Ramp/Soak Controller", "commercial name"},
        {"Remote Modbus slave", "MQTT source"},
    };
    for (const auto& kind : kKinds) {
        EXPECT_EQ(s_texts->count(QString::fromUtf8(kind.text)), 1U) << kind.kind << ": " << kind.text;
    }
    EXPECT_GT(s_texts->size(), 500U);
}

// Found in every language, written (no placeholder), and not the same in all four unless a name.
TEST_F(ShippedDescriptionTextsTest, EveryShownTextIsTranslatedInEachLanguage)
{
    for (const auto& [text, files] : *s_texts) {
        if (IsName(text)) {
            continue;
        }
        const int number = CTranslationController::FindTextNumber(text);
        EXPECT_NE(number, 0) << '"' << text.toStdString() << "\" has no translation; shown by "
                             << Where(text);
        if (number == 0) {
            continue;
        }
        QSet<QString> distinct;
        for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
            const QString translated = CTranslationController::GetTextInLanguage(number, language);
            EXPECT_FALSE(translated.trimmed().isEmpty() || translated == QStringLiteral("(%1)").arg(number))
                << '"' << text.toStdString() << "\" is not written in " << kLanguageNames[language];
            distinct.insert(translated);
        }
        EXPECT_GT(distinct.size(), 1) << '"' << text.toStdString() << "\" reads the same in every language";
    }
}

// A text must come back as itself in the language it is written in: otherwise another entry's
// translation has the same spelling and takes the lookup over.
TEST_F(ShippedDescriptionTextsTest, EachTextComesBackInItsOwnLanguage)
{
    for (const auto& [text, files] : *s_texts) {
        if (IsName(text)) {
            continue;
        }
        bool roundTrip = false;
        for (int language = 0; language < CTranslationController::kLanguageCount && !roundTrip; ++language) {
            CConfigurationController::SetLanguage(language);
            roundTrip = CTranslationController::Translate(text) == text;
        }
        EXPECT_TRUE(roundTrip) << '"' << text.toStdString() << "\" is taken over by another text; shown by "
                               << Where(text);
    }
    CConfigurationController::SetLanguage(0);
}
// A chosen option is shown in the value column's combo box (220 pixels wide at the design size, less
// its edge, arrow and margins): each option, in each language, fits there whole in the program's font.
TEST_F(ShippedDescriptionTextsTest, EveryOptionFitsTheValueColumnInEachLanguage)
{
    constexpr int kChosenOptionRoom = 169;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    ASSERT_GT(s_options->size(), 50U);
    for (const auto& [text, files] : *s_options) {
        const int number = CTranslationController::FindTextNumber(text);
        for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
            const QString shown =
                number == 0 ? text : CTranslationController::GetTextInLanguage(number, language);
            EXPECT_LE(metrics.horizontalAdvance(shown), kChosenOptionRoom)
                << '"' << shown.toStdString() << "\" (" << kLanguageNames[language] << ") is too wide; shown by "
                << Where(text);
        }
    }
}

// Words of pt, es and fr that agree with the noun they qualify: masculine form, feminine form. On and
// off are left out: shown alone they name the state ("Ligado"), as the devices' displays do.
struct TInflection
{
    int language;
    const char* masculine;
    const char* feminine;
};
const TInflection kInflections[] = {
    {0, "Nenhum", "Nenhuma"},
    {0, "Alto", "Alta"},
    {0, "Baixo", "Baixa"},
    {0, "Médio", "Média"},
    {0, "Habilitado", "Habilitada"},
    {0, "Desabilitado", "Desabilitada"},
    {0, "Direto", "Direta"},
    {0, "Reverso", "Reversa"},
    {0, "Inverso", "Inversa"},
    {0, "Aberto", "Aberta"},
    {0, "Fechado", "Fechada"},
    {2, "Ninguno", "Ninguna"},
    {2, "Alto", "Alta"},
    {2, "Bajo", "Baja"},
    {2, "Medio", "Media"},
    {2, "Habilitado", "Habilitada"},
    {2, "Deshabilitado", "Deshabilitada"},
    {2, "Directo", "Directa"},
    {2, "Inverso", "Inversa"},
    {2, "Abierto", "Abierta"},
    {2, "Cerrado", "Cerrada"},
    {3, "Aucun", "Aucune"},
    {3, "Haut", "Haute"},
    {3, "Bas", "Basse"},
    {3, "Moyen", "Moyenne"},
    {3, "Direct", "Directe"},
    {3, "Ouvert", "Ouverte"},
    {3, "Fermé", "Fermée"},
};

// The gender of the nouns that head the names of registers whose options agree with them.
struct TNoun
{
    int language;
    const char* noun;
    bool feminine;
};
const TNoun kNouns[] = {
    {0, "ação", true},      {0, "eventos", false},  {0, "função", true},      {0, "paridade", true},
    {0, "potência", true},  {0, "programa", false}, {0, "próximo", false},    {2, "acción", true},
    {2, "eventos", false},  {2, "función", true},   {2, "paridad", true},     {2, "potencia", true},
    {2, "programa", false}, {3, "fonction", true},  {3, "parité", true},      {3, "programme", false},
    {3, "puissance", true}, {3, "sens", false},     {3, "événements", false},
};

// An option that agrees with its register's name (None, High, Direct…) must do so under every register
// that shows it: one English text under a masculine and a feminine noun needs two texts, as a table
// entry has one spelling per language.
TEST_F(ShippedDescriptionTextsTest, OptionsAgreeWithTheNounTheyQualify)
{
    const auto firstWord = [](const QString& text) { return text.section(u' ', 0, 0).toLower(); };
    int checked = 0;
    for (const auto& [option, nouns] : *s_optionNouns) {
        const int optionNumber = CTranslationController::FindTextNumber(option);
        for (const TInflection& word : kInflections) {
            const QString shown = CTranslationController::GetTextInLanguage(optionNumber, word.language);
            const QString first = shown.section(u' ', 0, 0);
            const QString rest = shown.section(u' ', 1).trimmed();
            const bool masculine = first == QString::fromUtf8(word.masculine);
            // "Aucune erreur" agrees with its own noun; "Direta (refrigeração)" with the register's.
            const bool qualifiesRegister = rest.isEmpty() || rest.startsWith(u'(');
            if (optionNumber == 0 || !qualifiesRegister ||
                (!masculine && first != QString::fromUtf8(word.feminine))) {
                continue;
            }
            for (const QString& name : nouns) {
                const QString noun = firstWord(CTranslationController::GetTextInLanguage(
                    CTranslationController::FindTextNumber(name), word.language));
                const TNoun* known = nullptr;
                for (const TNoun& entry : kNouns) {
                    if (entry.language == word.language && QString::fromUtf8(entry.noun) == noun) {
                        known = &entry;
                    }
                }
                ++checked;
                if (known == nullptr) {
                    ADD_FAILURE() << "the gender of \"" << noun.toStdString() << "\" ("
                                  << kLanguageNames[word.language] << ", register \"" << name.toStdString()
                                  << "\") is not in the noun list";
                    continue;
                }
                EXPECT_EQ(known->feminine, !masculine)
                    << '"' << option.toStdString() << "\" reads \"" << shown.toStdString() << "\" in "
                    << kLanguageNames[word.language] << " under \"" << name.toStdString() << '"';
            }
        }
    }
    EXPECT_GT(checked, 10);
}

// Descriptions are translated by their spelling: every table entry that spells a shown text so, in any
// language, must give it the same translation, or the screen shows whichever entry the lookup meets.
TEST_F(ShippedDescriptionTextsTest, EachShownTextHasOneTranslationPerLanguage)
{
    constexpr int kLastText = 4000;
    std::map<QString, std::set<int>> numbersBySpelling;
    for (int number = 1; number <= kLastText; ++number) {
        for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
            const QString text = CTranslationController::GetTextInLanguage(number, language);
            if (!text.isEmpty()) {
                numbersBySpelling[text.toUpper()].insert(number);
            }
        }
    }
    for (const auto& [text, files] : *s_texts) {
        const auto found = numbersBySpelling.find(text.toUpper());
        if (IsName(text) || found == numbersBySpelling.end() || found->second.size() < 2) {
            continue;
        }
        for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
            QStringList translations;
            for (const int number : found->second) {
                // Capitals are the screen's choice (button captions), not another word.
                const QString translated =
                    CTranslationController::GetTextInLanguage(number, language).toUpper();
                if (!translations.contains(translated)) {
                    translations << translated;
                }
            }
            EXPECT_EQ(translations.size(), 1)
                << '"' << text.toStdString() << "\" reads "
                << translations.join(QStringLiteral(" / ")).toStdString() << " in "
                << kLanguageNames[language] << "; shown by " << Where(text);
        }
    }
}
} // namespace
