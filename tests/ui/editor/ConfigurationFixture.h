// The shipped sample descriptions as the program's catalogue, one of them made the current device
// with its value cache filled, and scratch user data, for the configuration screen's tests.
#pragma once

#include <memory>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "logic/CRegisterLookup.h"
#include "services/CTranslationController.h"
#include "services/MemoryPasswordStore.h"

namespace ConfigurationTest {
/// The text a message dialog shows.
inline QString MessageOf(QWidget* dialog)
{
    const auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"));
    return text != nullptr ? text->toPlainText() : QString();
}

/// The Modbus address of the current device's register of this identifier.
inline int AddressOf(const QString& id)
{
    return CRegistersLogicController::FindRegister(id)->GetInformation()->GetAddress();
}

inline QString ShippedFolder() { return QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS); }

/// The devices of the program's catalogue, by identity: a catalogue built again holds new objects.
inline QList<const Device*> ProgramCatalogueDevices()
{
    QList<const Device*> devices;
    if (const SharedList<Device> list = CDescriptionsController::GetDeviceList()) {
        for (const auto& device : std::as_const(*list)) {
            devices.append(device.get());
        }
    }
    return devices;
}

/// What the program's catalogue held when it was last built from the shipped descriptions.
inline QList<const Device*>& ShippedProgramCatalogue()
{
    static QList<const Device*> s_devices;
    return s_devices;
}

/// Builds the program's catalogue from the shipped descriptions, whatever loaders a test left set.
inline void BuildShippedCatalogue()
{
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    DescriptionDevice::InstallProgramReaders();
    CDeviceDescriptionController::SetDescriptorsFolder(ShippedFolder());
    CDescriptionsController::BuildCatalogue();
    CDeviceDescriptionController::SetDescriptorsFolder(QString());
    ShippedProgramCatalogue() = ProgramCatalogueDevices();
}

/// The program's catalogue of the shipped descriptions, built once.
inline SharedList<Device> Catalogue()
{
    static SharedList<Device> s_catalogue = [] {
        BuildShippedCatalogue();
        return CDescriptionsController::GetDeviceList();
    }();
    return s_catalogue;
}

/// Makes the shipped descriptions the program's catalogue again (after a test that loaded others).
inline void RestoreShippedCatalogue()
{
    Catalogue();
    BuildShippedCatalogue();
}

/// The shipped descriptions as the program's catalogue, built again only when a test before replaced
/// it (a main window's start-up, a test's own descriptions).
inline void UseShippedCatalogue()
{
    Catalogue();
    if (ProgramCatalogueDevices() != ShippedProgramCatalogue()) {
        BuildShippedCatalogue();
    }
}

/// The catalogued device of a product name, or null.
inline std::shared_ptr<Device> CatalogueDevice(const QString& productName)
{
    for (const auto& device : std::as_const(*Catalogue())) {
        if (device->GetAbout().GetProductName() == productName) {
            return device;
        }
    }
    return nullptr;
}

/// Whether the program's current catalogue holds a device of that product name.
inline bool InProgramCatalogue(const QString& productName)
{
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    if (!devices) {
        return false;
    }
    for (const auto& device : std::as_const(*devices)) {
        if (device && device->GetAbout().GetProductName() == productName) {
            return true;
        }
    }
    return false;
}

/// The product names of the shipped devices that have an interface description.
inline QStringList ShippedModels()
{
    QStringList names;
    for (const auto& device : std::as_const(*Catalogue())) {
        const auto categories = CDescriptionsController::GetInterfaceStructure(*device).GetCategories();
        const QString name = device->GetAbout().GetProductName();
        if (categories && !categories->isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    }
    return names;
}

/// Every register of the device holds its default value (registers without a default stay empty).
inline void FillDefaults(const Device& device)
{
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const auto information = reg->GetInformation();
        bool ok = false;
        const qint64 value = information->GetDefaultValue().toLongLong(&ok);
        if (ok) {
            CRegistersLogicController::SetValue(information->GetUniqueIdentifier(), value);
        }
    }
}

class ConfigurationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetDataRoot(m_folder.path() + QStringLiteral("/appdata"));
        CConfigurationController::SetDocumentsRoot(m_folder.path() + QStringLiteral("/documents"));
        CRegistersLogicController::ClearValues();
        // The screens find their interface descriptions in the program's catalogue, which a test
        // before may have replaced with its own descriptions.
        UseShippedCatalogue();
    }

    void TearDown() override
    {
        if (m_english) {
            CTranslationController::ClearTranslations();
        }
        CRegistersLogicController::ClearValues();
        CConfigurationController::SetDataRoot({});
        CConfigurationController::SetDocumentsRoot({});
        CConfigurationController::ResetState();
    }

    /// Makes the product the current device; false when it is not catalogued.
    bool UseDevice(const QString& productName, bool withDefaults = true)
    {
        const auto device = CatalogueDevice(productName);
        if (!device) {
            return false;
        }
        // A subclass may have loaded descriptions of its own since the fixture's set-up.
        if (!InProgramCatalogue(productName)) {
            RestoreShippedCatalogue();
        }
        if (CConfigurationController::SetCurrentDevice(*device) != CConfigurationController::kConfigOk) {
            return false;
        }
        if (withDefaults) {
            FillDefaults(*device);
        }
        return true;
    }

    /// The program's texts in English, from the tables beside the built program, until the test ends.
    void UseEnglish()
    {
        constexpr int kEnglish = 1;
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(kEnglish);
        m_english = true;
    }

    QTemporaryDir m_folder;

private:
    bool m_english = false;
};
} // namespace ConfigurationTest
