// End to end over every shipped model: the main window reads a simulated device that holds what a
// device in the field holds (IP addresses, host and network names, channel tags with their count),
// and a send writes what the user changed and nothing else. Nothing changed: nothing is written and the
// user is told so. One value typed: that register alone (with whatever its rules changed). Texts and
// addresses typed: exactly their words, and a new read shows them as typed.
#include <QtCore/QSet>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "ShownRows.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "logic/CConstraintChecks.h"
#include "logic/CLimitValues.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "session/CDevicePassword.h"
#include "session/CMqttChannels.h"
#include "support/DialogAnswer.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TFrameMQTTChannelList.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
constexpr int kTextNothingToSend = 227;
constexpr int kTextWritten = 229;
// The write that ends a configuration session.
constexpr int kCloseSessionFunction = 71;

struct TSample
{
    const char* name;
    const char* product;
    SimLink::Medium medium;
};

const TSample kSamples[] = {
    {"KC480Tcp", "KC480", SimLink::Medium::ModbusTcp},   {"KC480Line", "KC480", SimLink::Medium::Pty},
    {"KG100Tcp", "KG100", SimLink::Medium::ModbusTcp},   {"KG100Line", "KG100", SimLink::Medium::Pty},
    {"KL400Tcp", "KL400", SimLink::Medium::ModbusTcp},   {"KL400Line", "KL400", SimLink::Medium::Pty},
    {"KR800Tcp", "KR800", SimLink::Medium::ModbusTcp},   {"KR800Line", "KR800", SimLink::Medium::Pty},
    {"KT210Tcp", "KT210", SimLink::Medium::ModbusTcp},   {"KT210Line", "KT210", SimLink::Medium::Pty},
    {"Q40M12Tcp", "Q40M12", SimLink::Medium::ModbusTcp}, {"Q40M12Line", "Q40M12", SimLink::Medium::Pty},
};

void PrintTo(const TSample& sample, std::ostream* out) { *out << sample.name; }

bool IsPlainNumberRow(const TFrameRegisterList& row)
{
    return !row.hasOptions && !row.textRegister && row.valueType != CRegisterRows::kValueHour &&
           !row.property("fileRegister").toBool() && row.edtValue->isVisibleTo(&row) &&
           !row.edtValue->isReadOnly() && RL::FindRegister(row.registerId)->GetInformation()->IsPhysical();
}

/// The display text of `value` for the register, as its row shows it.
QString TextOfValue(const QString& id, int64_t value)
{
    const int64_t kept = RL::GetValue(id);
    RL::SetValue(id, value);
    const QString text = RL::GetDisplayText(id, false, false);
    RL::SetValue(id, kept);
    return text;
}

class SendOnlyChangesEndToEndTest : public DeviceWindowFixture, public ::testing::WithParamInterface<TSample>
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        CDevicePassword::SetCountryProvider([] { return QStringLiteral("US"); });
        m_device = CatalogueDevice(QString::fromLatin1(GetParam().product));
        ASSERT_TRUE(m_device);
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        // The Wi-Fi page shows only on the Wi-Fi variant with Wi-Fi on; addresses are typed only when
        // they are fixed.
        if (QLatin1String(GetParam().product) == QLatin1String("KG100")) {
            options.seeds = {{QStringLiteral("HR_HTYP"), QStringLiteral("1")},
                             {QStringLiteral("WIFI"), QStringLiteral("1")},
                             {QStringLiteral("DHCP"), QStringLiteral("0")}};
        }
        QString error;
        m_link = ServeOnLink(*m_device, options, m_simulator, GetParam().medium, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
    }

    /// Reads the device onto the configuration screen as a click on its tile does.
    TFrameConfigurationScreen* ReadOntoScreen()
    {
        if (!m_form) {
            m_form = std::make_unique<TFormMain>();
            m_form->show();
            if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
                !UseDevice(QString::fromLatin1(GetParam().product))) {
                ADD_FAILURE() << "the description was not loaded";
                return nullptr;
            }
        }
        UseLine(*m_link, GetParam().medium);
        m_form->SetCurrentDeviceCopy(*m_device);
        m_form->ShowConfigurationScreen(false, false, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    /// Sends from the screen and returns the message the send ends with.
    QString Send(TFrameConfigurationScreen& screen)
    {
        m_simulator.ClearRequests();
        QString message;
        auto told = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&](QWidget* dialog) { message = MessageOf(dialog); }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
        screen.SendToDevice();
        EXPECT_TRUE(told->Finished()) << "the send showed no message";
        // A send that wrote leaves the device out of its configuration session.
        const QString openSession =
            m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
        if (!m_simulator.Writes().isEmpty() && !openSession.isEmpty()) {
            EXPECT_EQ(m_simulator.Writes().constLast().address,
                      RL::FindRegister(openSession)->GetInformation()->GetAddress());
            EXPECT_FALSE(m_simulator.IsSessionOpen());
        }
        return message;
    }

    /// The words the device took, by address, apart from those that open and end its session.
    QMap<int, int> WrittenWords() const
    {
        const QString openSession =
            m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
        const int sessionAddress =
            openSession.isEmpty() ? -1 : RL::FindRegister(openSession)->GetInformation()->GetAddress();
        QMap<int, int> words;
        for (const SimWrite& write : m_simulator.Writes()) {
            if (write.address == sessionAddress || write.function == kCloseSessionFunction) {
                continue;
            }
            for (int i = 0; i < write.values.size(); ++i) {
                words.insert(write.address + i, write.values.at(i));
            }
        }
        return words;
    }

    /// The registers of the device whose cached value is no longer the one read, by address.
    QMap<int, int> ChangedSinceRead() const
    {
        QMap<int, int> changed;
        for (const auto& reg : std::as_const(*m_device->GetDeviceRegisters().GetRegisters())) {
            const auto information = reg->GetInformation();
            const QString id = information->GetUniqueIdentifier();
            if (!information->IsPhysical() || information->GetDirectAccess() || !RL::IsWritable(id)) {
                continue;
            }
            if (RL::GetValue(id) != RL::GetReadValue(id)) {
                changed.insert(information->GetAddress(), static_cast<uint16_t>(RL::GetValue(id)));
            }
        }
        return changed;
    }

    std::shared_ptr<Device> m_device;
};
} // namespace

TEST_P(SendOnlyChangesEndToEndTest, NothingChangedWritesNothing)
{
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    // Walking every page fills every row; showing a value must not change it.
    ForEachShownRow(*screen, [](TFrameRegisterList&) {});
    EXPECT_EQ(ChangedSinceRead(), (QMap<int, int>())) << "values moved by opening the device";

    EXPECT_EQ(Send(*screen), CTranslationController::GetText(kTextNothingToSend));
    EXPECT_EQ(WrittenWords(), (QMap<int, int>()));
}

TEST_P(SendOnlyChangesEndToEndTest, OneTypedValueWritesThatRegisterAlone)
{
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    QString id;
    int64_t typed = 0;
    ForEachShownRow(*screen, [&](TFrameRegisterList& row) {
        if (!id.isEmpty() || !IsPlainNumberRow(row)) {
            return;
        }
        const int64_t value = RL::GetValue(row.registerId);
        for (const int64_t candidate : {value + 1, value - 1}) {
            if (RL::IsWithinLimits(row.registerId, candidate) &&
                TextOfValue(row.registerId, candidate) != TextOfValue(row.registerId, value)) {
                id = row.registerId;
                typed = candidate;
                return;
            }
        }
    });
    ASSERT_FALSE(id.isEmpty()) << "no row takes a typed number";
    TFrameRegisterList* row = ShowRow(*screen, id);
    ASSERT_NE(row, nullptr);
    TypeValue(*row, TextOfValue(id, typed));
    ASSERT_EQ(RL::GetValue(id), typed) << id.toStdString();
    const int address = RL::FindRegister(id)->GetInformation()->GetAddress();
    const QMap<int, int> changed = ChangedSinceRead();
    ASSERT_TRUE(changed.contains(address));

    EXPECT_EQ(Send(*screen), CTranslationController::GetText(kTextWritten));
    EXPECT_EQ(WrittenWords(), changed) << "typed " << typed << " into " << id.toStdString();

    ASSERT_NE(ReadOntoScreen(), nullptr);
    EXPECT_EQ(RL::GetReadValue(id), typed);
}

namespace {
struct TTypedText
{
    const char* product;
    const char* id;
    const char* text;
};
const TTypedText kTypedTexts[] = {
    {"KG100", "VR_IP", "10.20.30.40"},
    {"KG100", "VR_GATEWAY", "10.20.30.1"},
    {"KG100", "VR_BROKER", "broker-2.example"},
    {"KG100", "VR_SSID", "Linha-3"},
    {"KT210", "VR_TAG", "PT-205"},
};
} // namespace

// The models whose pages show composed texts.
class SendTypedTextsEndToEndTest : public SendOnlyChangesEndToEndTest
{
};

TEST_P(SendTypedTextsEndToEndTest, TypedTextsAndAddressesWriteTheirWordsAndReadBackAsTyped)
{
    QList<TTypedText> texts;
    for (const TTypedText& text : kTypedTexts) {
        if (QLatin1String(text.product) == QLatin1String(GetParam().product)) {
            texts.append(text);
        }
    }
    ASSERT_FALSE(texts.isEmpty());
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    for (const TTypedText& text : std::as_const(texts)) {
        TFrameRegisterList* row = ShowRow(*screen, QLatin1String(text.id));
        ASSERT_NE(row, nullptr) << text.id;
        TypeValue(*row, QLatin1String(text.text));
    }
    const QMap<int, int> changed = ChangedSinceRead();
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(Send(*screen), CTranslationController::GetText(kTextWritten));
    EXPECT_EQ(WrittenWords(), changed);

    screen = ReadOntoScreen();

    ASSERT_NE(screen, nullptr);
    for (const TTypedText& text : std::as_const(texts)) {
        TFrameRegisterList* row = ShowRow(*screen, QLatin1String(text.id));
        ASSERT_NE(row, nullptr) << text.id;
        EXPECT_EQ(row->edtValue->text(), QLatin1String(text.text)) << text.id;
    }
}

namespace {
// Texts a plain text register cannot hold as typed: it keeps one byte a character, and these
// characters have no 8-bit code (the device would get "?" in their place).
struct TRefusedText
{
    const char* product;
    const char* id;
    const char* text;
    const char* without; ///< the characters the message names
};
const TRefusedText kRefusedTexts[] = {
    {"KT210", "VR_TAG", "PT-205€", "€"},
    {"KT210", "VR_TAG", "Δp-ΔT", "Δ"},
};
} // namespace

// A typed text the device cannot hold as it is is refused with a message, not changed behind the
// user's back: the row shows the text the device holds, and nothing is sent.
class SendPlainTextsEndToEndTest : public SendOnlyChangesEndToEndTest
{
};

TEST_P(SendPlainTextsEndToEndTest, ATextTheDeviceCannotHoldAsTypedIsRefused)
{
    QList<TRefusedText> texts;
    for (const TRefusedText& text : kRefusedTexts) {
        if (QLatin1String(text.product) == QLatin1String(GetParam().product)) {
            texts.append(text);
        }
    }
    if (texts.isEmpty()) {
        FAIL() << "no text of a plain text register for this model";
    }
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    for (const TRefusedText& text : std::as_const(texts)) {
        SCOPED_TRACE(text.id);
        const QString id = QLatin1String(text.id);
        TFrameRegisterList* row = ShowRow(*screen, id);
        ASSERT_NE(row, nullptr);
        const QString before = row->edtValue->text();
        QString shown;
        auto refusal = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&shown](QWidget* dialog) { shown = MessageOf(dialog); }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
        TypeValue(*row, QString::fromUtf8(text.text));
        EXPECT_TRUE(refusal->Finished());
        const QString expected = CTranslationController::GetText(3718).arg(
            RL::ParameterText(id), QString::fromUtf8(text.text), QString::fromUtf8(text.without));
        EXPECT_EQ(shown.toStdString(), expected.toStdString());
        EXPECT_EQ(RL::GetDisplayText(id, false, false), before);
        EXPECT_EQ(ShowRow(*screen, id)->edtValue->text(), before);
        TestSupport::CancelDialogAnswers();
    }
    EXPECT_EQ(ChangedSinceRead(), (QMap<int, int>()));
    EXPECT_EQ(Send(*screen), CTranslationController::GetText(kTextNothingToSend));
    EXPECT_EQ(WrittenWords(), (QMap<int, int>()));
}

// The models with a channel list.
class SendChannelTagEndToEndTest : public SendOnlyChangesEndToEndTest
{
};

TEST_P(SendChannelTagEndToEndTest, AnEditedChannelTagWritesItsWordsAlone)
{
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    TFrameListConfiguration* page = nullptr;
    screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
    TFrameScreenPager* pager = screen->ResourcesPage();
    for (int k = 0; k < pager->listPages.size() && page == nullptr; ++k) {
        if (pager->listPages.at(k)->channelList != nullptr) {
            screen->tabPagerButtons->setCurrentIndex(k);
            page = pager->listPages.at(k);
        }
    }
    ASSERT_NE(page, nullptr);
    TFrameMQTTChannelList& channels = *page->channelList;
    const CustomProperties properties = page->customProperties;
    ASSERT_GT(channels.ChannelCount(), 1);
    EXPECT_EQ(ChangedSinceRead(), (QMap<int, int>())) << "showing the channels changed values";

    auto edit = TestSupport::AnswerNextDialog(
        {TestSupport::Type(QStringLiteral("steam_flow"), QStringLiteral("edtTag")),
         TestSupport::Press(QStringLiteral("btnApply"))});
    channels.channelRows[1]->editButton->click();
    ASSERT_TRUE(edit->Finished());
    const QMap<int, int> changed = ChangedSinceRead();
    ASSERT_FALSE(changed.isEmpty());
    // Only the words of the tag: the channel's register, sending type and formats stay as the device has
    // them.
    auto tag = MakeSharedList<RegisterIdentification>();
    tag->append(std::make_shared<RegisterIdentification>(
        CMqttChannels::ChannelRegister(properties.GetMQTTVarTags(), 2, 0)));
    QSet<int> tagWords;
    const auto components = RL::GetCompositionRegisters(tag);
    for (const auto& component : std::as_const(*components)) {
        tagWords.insert(RL::FindRegister(component->GetUniqueIdentifier())->GetInformation()->GetAddress());
    }
    for (auto word = changed.cbegin(); word != changed.cend(); ++word) {
        EXPECT_TRUE(tagWords.contains(word.key())) << "address " << word.key() << " changed by a tag edit";
    }

    EXPECT_EQ(Send(*screen), CTranslationController::GetText(kTextWritten));
    EXPECT_EQ(WrittenWords(), changed);

    ASSERT_NE(ReadOntoScreen(), nullptr);
    EXPECT_EQ(CMqttChannels::ReadChannel(properties, 0, 1).Tag, QStringLiteral("steam_flow"));
}

INSTANTIATE_TEST_SUITE_P(ShippedModels, SendOnlyChangesEndToEndTest, ::testing::ValuesIn(kSamples),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
const TSample kTextSamples[] = {
    {"KG100Tcp", "KG100", SimLink::Medium::ModbusTcp},
    {"KG100Line", "KG100", SimLink::Medium::Pty},
    {"KT210Tcp", "KT210", SimLink::Medium::ModbusTcp},
    {"KT210Line", "KT210", SimLink::Medium::Pty},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(ModelsWithTexts, SendTypedTextsEndToEndTest, ::testing::ValuesIn(kTextSamples),
                         [](const auto& row) { return std::string(row.param.name); });
// The models with a plain 8-bit text register.
INSTANTIATE_TEST_SUITE_P(ModelsWithPlainTexts, SendPlainTextsEndToEndTest,
                         ::testing::ValuesIn(kTextSamples + 2, kTextSamples + 4),
                         [](const auto& row) { return std::string(row.param.name); });
INSTANTIATE_TEST_SUITE_P(ModelsWithChannels, SendChannelTagEndToEndTest,
                         ::testing::ValuesIn(kTextSamples, kTextSamples + 2),
                         [](const auto& row) { return std::string(row.param.name); });
