// The convert-model button of an opened configuration: the configuration screen decides by the
// hardware variants while it loads, the main window whether the device can be converted at all; the
// button is there only when both say so, and stays so when the tool bar is laid out again.

#include "MainWindowFixture.h"
#include "ServedDescription.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDeviceDescriptionController.h"

namespace {
/// A configuration screen that, as the real one does while it loads, sets the window's variant flag.
class TVariantRuleScreen : public TRecordingFrame
{
public:
    TVariantRuleScreen(TFormMain& owner, bool variantRule)
        : TRecordingFrame(TScreenFrames::FrameName(4))
        , m_owner(owner)
        , m_variantRule(variantRule)
    {
    }

    void LoadDevice() override { m_owner.SetChangeModelAvailable(m_variantRule); }

private:
    TFormMain& m_owner;
    bool m_variantRule;
};

struct TModelChangeCase
{
    const char* name;
    const char* product;
    bool variantRule; // another hardware variant than the device's is described
    bool shown;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TModelChangeCase& row, std::ostream* os) { *os << row.name; }

// KC480 has the hardware-type register, so it can always be converted; KM2AO has neither that register
// nor a newer catalogued description.
const TModelChangeCase kModelChangeCases[] = {
    {"OtherVariantOfAConvertibleDevice", "KC480", true, true},
    {"NoOtherVariantOfAConvertibleDevice", "KC480", false, false},
    {"OtherVariantButNothingToConvert", "KM2AO", true, false},
    {"NoOtherVariantAndNothingToConvert", "KM2AO", false, false},
};

class TFormMainModelChangeTest : public MainWindowFixture,
                                 public ::testing::WithParamInterface<TModelChangeCase>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        DescriptionDevice::InstallProgramReaders();
        CDeviceDescriptionController::SetDescriptorsFolder(ServedDescription::ShippedFolder());
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        const bool variantRule = GetParam().variantRule;
        TScreenFrames::SetConfigurationFactory(
            [variantRule](TFormMain& owner, const QStringList&, bool) -> TScreenFrame* {
                return new TVariantRuleScreen(owner, variantRule);
            });
    }

    void TearDown() override
    {
        TScreenFrames::SetConfigurationFactory({});
        MainWindowFixture::TearDown();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        CRegistersLogicController::ClearValues();
    }
};
} // namespace

TEST_P(TFormMainModelChangeTest, ConvertModelButtonNeedsTheVariantRuleAndAConvertibleDevice)
{
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    bool found = false;
    // The list is built for the call: it must outlive the loop.
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == QLatin1String(GetParam().product)) {
            ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device),
                      CConfigurationController::kConfigOk);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    form.ShowConfigurationScreen(true, true, 0, QString());
    ASSERT_EQ(form.ScreenState(), 4);
    EXPECT_EQ(form.VisibleToolBarPanels().contains(QStringLiteral("pnlBtnChangeModel")), GetParam().shown);

    form.UpdateToolBar();
    EXPECT_EQ(form.VisibleToolBarPanels().contains(QStringLiteral("pnlBtnChangeModel")), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Devices, TFormMainModelChangeTest, ::testing::ValuesIn(kModelChangeCases),
                         [](const auto& row) { return std::string(row.param.name); });
