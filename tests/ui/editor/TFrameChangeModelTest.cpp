// The model-conversion frame on the shipped KC480: what it offers, and what Apply and Cancel do to the
// current device and the value cache, with the messages answered as a user would.
#include "ui/editor/TFrameChangeModel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"
#include "ui/dialogs/TFormAux.h"

using namespace ConfigurationTest;

namespace {
namespace RL = CRegistersLogicController;

QStringList Items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.append(list->item(i)->text());
    }
    return texts;
}

class TFrameChangeModelTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        (void)Catalogue();
        // The frame reads the program's catalogue, which an earlier test may have replaced.
        RestoreShippedCatalogue();
        ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
        UseEnglish();
        m_interface =
            CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice());
        // The tables shipped beside the program (the tests run from another folder).
        TFrameChangeModel::SetConversionFolder(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/../conversion"));
    }

    void TearDown() override
    {
        if (FormAux != nullptr) {
            TFormAux::CloseAuxForm();
        }
        m_host.reset();
        TFrameChangeModel::SetConversionFolder(QString());
        ConfigurationFixture::TearDown();
    }

    /// The frame in an open pop-up host, filled as the configuration screen fills it.
    TFrameChangeModel* Frame(SharedList<PAInformation> variants, SharedList<PAInformation> conversions)
    {
        m_host = std::make_unique<TFormAux>(nullptr);
        FormAux = m_host.get();
        auto* frame = new TFrameChangeModel(m_host.get(), std::move(variants), std::move(conversions));
        frame->TranslateCaptions();
        frame->ShowModelLists();
        m_host->HostFrame(frame);
        m_host->show();
        return frame;
    }

    TFrameChangeModel* ShippedFrame()
    {
        return Frame(m_interface.GetPAS(), m_interface.GetModelConversion());
    }

    /// The shipped frame with the Q40M12 family chosen and Apply pressed: the text of the message Apply
    /// showed, answered as a user would, or empty when it showed none.
    QString ApplyToTheConversionFamily()
    {
        TFrameChangeModel* frame = ShippedFrame();
        frame->cbSelectFamily->setCurrentIndex(1);
        frame->cbSelectFamilyClick();
        EXPECT_EQ(frame->lsbNewModel->count(), 1);
        QString message;
        auto answer = AnswerMessage(message);
        QTest::mouseClick(frame->btnApply, Qt::LeftButton);
        if (!answer->Finished()) {
            TestSupport::CancelDialogAnswers();
        }
        return message;
    }

    /// Arms an answer to the next message that records its text and presses its button.
    std::shared_ptr<const TestSupport::DialogAnswer> AnswerMessage(QString& text)
    {
        return TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&text](QWidget* dialog) {
                 if (auto* label = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))) {
                     text = label->toPlainText();
                 }
             }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
    }

    static uint16_t CurrentIdentifier()
    {
        return CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier();
    }

    InterfaceStructure m_interface;
    std::unique_ptr<TFormAux> m_host;
};

TEST_F(TFrameChangeModelTest, OffersTheOtherVariantsAndTheConversionFamilies)
{
    RL::SetValue(QStringLiteral("HR_HTYP"), 0x10001); // only the low 16 bits tell the variant
    TFrameChangeModel* frame = ShippedFrame();
    EXPECT_EQ(Items(frame->lsbCurrentModel),
              QStringList{QStringLiteral("KC480-RA - KC480 relay and analog output")});
    EXPECT_EQ(Items(frame->lsbNewModel), QStringList{QStringLiteral("KC480-R - KC480 relay outputs")});
    EXPECT_EQ(frame->lblNewModelDescription->text(), QStringLiteral("Three relay outputs"));
    ASSERT_TRUE(frame->pnlSelectFamily->isVisibleTo(frame));
    ASSERT_EQ(frame->cbSelectFamily->count(), 2);
    EXPECT_EQ(frame->cbSelectFamily->itemText(0), QStringLiteral("KC480"));
    EXPECT_EQ(frame->cbSelectFamily->itemText(1), QStringLiteral("Q40M12"));

    frame->cbSelectFamily->setCurrentIndex(1);
    frame->cbSelectFamilyClick();
    EXPECT_EQ(Items(frame->lsbNewModel), QStringList{QStringLiteral("Q40M12 - Q40M12 panel controller")});
    EXPECT_EQ(frame->ShownCodes(), QStringList{QStringLiteral("Q40M12")});
    EXPECT_EQ(frame->lsbNewModel->currentRow(), 0);
    EXPECT_EQ(frame->btnApply->text(), QStringLiteral("APPLY"));
}

TEST_F(TFrameChangeModelTest, VariantWithoutValueOffersEveryVariant)
{
    RL::SetValue(QStringLiteral("HR_HTYP"), RL::NoValue);
    TFrameChangeModel* frame = ShippedFrame();
    EXPECT_EQ(frame->lsbCurrentModel->count(), 0);
    EXPECT_EQ(frame->lsbNewModel->count(), 2);
}

struct TListLanguage
{
    const char* name;
    int language;
};

void PrintTo(const TListLanguage& row, std::ostream* out) { *out << row.name; }

const TListLanguage kListLanguages[] = {
    {"Portuguese", 0},
    {"English", 1},
    {"Spanish", 2},
    {"French", 3},
};

class TFrameChangeModelListTest : public TFrameChangeModelTest,
                                  public ::testing::WithParamInterface<TListLanguage>
{
};

// Each model's whole text shows inside its column, and the current-model box is as high as its rows.
TEST_P(TFrameChangeModelListTest, ModelTextsFitTheirColumnAndTheCurrentBoxItsRows)
{
    // The program's look: its font decides where a text wraps.
    QFile styleSheet(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
    ASSERT_TRUE(styleSheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    CConfigurationController::SetLanguage(GetParam().language);
    for (const int64_t variant : {0x10000, 0x10001}) {
        SCOPED_TRACE(variant);
        RL::SetValue(QStringLiteral("HR_HTYP"), variant);
        TFrameChangeModel* frame = ShippedFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
        for (QListWidget* list : {frame->lsbCurrentModel, frame->lsbNewModel}) {
            ASSERT_EQ(list->count(), 1) << list->objectName().toStdString();
            const QListWidgetItem* item = list->item(0);
            const QRect row = list->visualItemRect(item);
            const QRect needed = list->fontMetrics().boundingRect(QRect(0, 0, row.width(), 1000),
                                                                  Qt::TextWordWrap, item->text());
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << item->text().toStdString();
            EXPECT_LE(row.right(), list->viewport()->width()) << item->text().toStdString();
            EXPECT_GE(row.height(), needed.height()) << item->text().toStdString();
        }
        const QRect currentRow = frame->lsbCurrentModel->visualItemRect(frame->lsbCurrentModel->item(0));
        EXPECT_EQ(frame->lsbCurrentModel->viewport()->height(), currentRow.height());
        // The box stays inside its panel, under its caption.
        EXPECT_LE(frame->lsbCurrentModel->geometry().bottom(), frame->pnlCurrentModel->height());
        TFormAux::CloseAuxForm();
        m_host.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TFrameChangeModelListTest, ::testing::ValuesIn(kListLanguages),
                         [](const auto& row) { return std::string(row.param.name); });

struct TVariantAnswer
{
    const char* name;
    const char* button; // of the question asked before the values go
    bool converted;
};

void PrintTo(const TVariantAnswer& row, std::ostream* out) { *out << row.name; }

const TVariantAnswer kVariantAnswers[] = {
    {"Confirmed", "ButtonPositive", true},
    {"Declined", "ButtonNegative", false},
};

class TFrameChangeModelVariantTest : public TFrameChangeModelTest,
                                     public ::testing::WithParamInterface<TVariantAnswer>
{
};

// Another variant sets every value back to its default: the user is told so first and may decline.
TEST_P(TFrameChangeModelVariantTest, ApplyOfAnotherVariantAsksBeforeTheValuesGoBackToTheirDefaults)
{
    const TVariantAnswer& row = GetParam();
    RL::SetValue(QStringLiteral("HR_HTYP"), 0);
    RL::SetValue(QStringLiteral("HR_SP"), 777);
    TFrameChangeModel* frame = ShippedFrame();
    QString asked;
    auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&asked](QWidget* dialog) {
             if (auto* label = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))) {
                 asked = label->toPlainText();
             }
         }),
         TestSupport::Press(QLatin1String(row.button))});
    QTest::mouseClick(frame->btnApply, Qt::LeftButton);
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(asked.toStdString(), CTranslationController::GetText(2119).toStdString());
    EXPECT_EQ(CurrentIdentifier(), 480);
    if (row.converted) {
        EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HTYP")), 1);
        EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 250); // the description's default
        EXPECT_EQ(FormAux, nullptr);
    } else {
        EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HTYP")), 0);
        EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 777);
        EXPECT_EQ(FormAux, m_host.get()); // the user may choose again
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, TFrameChangeModelVariantTest, ::testing::ValuesIn(kVariantAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TFrameChangeModelTest, ApplyToAnotherProductConvertsThroughTheShippedTable)
{
    RL::SetValue(QStringLiteral("HR_INPUT_TYPE"), 6); // Pt100
    RL::SetValue(QStringLiteral("HR_SP"), 321);
    TFrameChangeModel* frame = ShippedFrame();
    frame->cbSelectFamily->setCurrentIndex(1);
    frame->cbSelectFamilyClick();
    QTest::mouseClick(frame->btnApply, Qt::LeftButton);
    EXPECT_EQ(CurrentIdentifier(), 96);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_INPUT_TYPE")), 3); // the Q40M12's Pt100
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 321);
    EXPECT_EQ(FormAux, nullptr);
}

class TFrameChangeModelLanguageTest : public TFrameChangeModelTest,
                                      public ::testing::WithParamInterface<TListLanguage>
{
};

// The list shows each entry's description translated, and a translation need not begin with the
// product's name (the Portuguese one of the Q40M12 ends with it): the product is found all the same.
TEST_P(TFrameChangeModelLanguageTest, AnotherProductIsFoundWhateverTheLanguageOfItsDescription)
{
    CConfigurationController::SetLanguage(GetParam().language);
    RL::SetValue(QStringLiteral("HR_INPUT_TYPE"), 6); // Pt100
    EXPECT_EQ(ApplyToTheConversionFamily(), QString());
    EXPECT_EQ(CurrentIdentifier(), 96);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_INPUT_TYPE")), 3); // the Q40M12's Pt100
    EXPECT_EQ(FormAux, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, TFrameChangeModelLanguageTest, ::testing::ValuesIn(kListLanguages),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TFrameChangeModelTest, EntryNamingNoLoadedProductSaysSoAndChangesNothing)
{
    auto conversions = MakeSharedList<PAInformation>();
    conversions->append(std::make_shared<PAInformation>(
        QStringLiteral("KZ9"), QStringLiteral("KZ9 unknown"), QStringLiteral("Not loaded"), QString(),
        QStringLiteral("0"), MakeSharedList<RegisterIdentification>(), MakeSharedStringList(), 999));
    TFrameChangeModel* frame = Frame(m_interface.GetPAS(), conversions);
    frame->cbSelectFamily->setCurrentIndex(1);
    frame->cbSelectFamilyClick();
    RL::SetValue(QStringLiteral("HR_SP"), 321);
    const RL::CacheSnapshot before = RL::TakeSnapshot();
    QString message;
    auto answer = AnswerMessage(message);
    frame->btnApplyClick();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(message,
              QStringLiteral("No loaded description is the model KZ9 unknown: nothing was converted."));
    EXPECT_EQ(RL::TakeSnapshot().currentValues, before.currentValues);
    EXPECT_EQ(CurrentIdentifier(), 480);
    EXPECT_EQ(FormAux, m_host.get()); // the user may choose again
}

TEST_F(TFrameChangeModelTest, TableWithoutTheValueNamesItAndRestoresEverything)
{
    const QString path = m_folder.filePath(QStringLiteral("480_96.ini"));
    QFile table(path);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("[Unique_ID]\nHR_SP=HR_SP\nHR_INPUT_TYPE=HR_INPUT_TYPE\n[Priority]\nHR_SP=\n"
                "[HR_SP]\n250=300\n[HR_INPUT_TYPE]\n1=1\n");
    table.close();
    TFrameChangeModel::SetConversionFolder(m_folder.path());
    RL::SetValue(QStringLiteral("HR_INPUT_TYPE"), 8);
    const RL::CacheSnapshot before = RL::TakeSnapshot();
    EXPECT_EQ(ApplyToTheConversionFamily(),
              QStringLiteral("The conversion stopped at register HR_INPUT_TYPE: the value 8 cannot be "
                             "converted. Nothing was changed."));
    EXPECT_EQ(CurrentIdentifier(), 480);
    const RL::CacheSnapshot after = RL::TakeSnapshot();
    EXPECT_EQ(after.currentValues, before.currentValues);
    EXPECT_EQ(after.readValues, before.readValues);
    EXPECT_EQ(FormAux, m_host.get());
}

// A table that is there but cannot be read would convert as if the pair had none: every value to the
// register of the same name, the table's translations and exclusions lost without a word.
TEST_F(TFrameChangeModelTest, ATableThatCannotBeReadConvertsNothingAndSaysWhy)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("480_96.ini"))); // a folder in its way
    TFrameChangeModel::SetConversionFolder(m_folder.path());
    RL::SetValue(QStringLiteral("HR_INPUT_TYPE"), 8);
    const RL::CacheSnapshot before = RL::TakeSnapshot();
    const QString message = ApplyToTheConversionFamily();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The conversion table ") + m_folder.path() +
                                   QStringLiteral("/480_96.ini cannot be read (")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("). Nothing was converted."))) << message.toStdString();
    EXPECT_EQ(CurrentIdentifier(), 480);
    EXPECT_EQ(RL::TakeSnapshot().currentValues, before.currentValues);
    EXPECT_EQ(FormAux, m_host.get());
}

TEST_F(TFrameChangeModelTest, CancelChangesNothing)
{
    RL::SetValue(QStringLiteral("HR_SP"), 777);
    const RL::CacheSnapshot before = RL::TakeSnapshot();
    TFrameChangeModel* frame = ShippedFrame();
    QTest::mouseClick(frame->btnCancel, Qt::LeftButton);
    EXPECT_EQ(RL::TakeSnapshot().currentValues, before.currentValues);
    EXPECT_EQ(CurrentIdentifier(), 480);
    EXPECT_EQ(FormAux, nullptr);
}

TEST_F(TFrameChangeModelTest, ApplyWithNothingOfferedDoesNothing)
{
    TFrameChangeModel* frame = Frame(MakeSharedList<PAInformation>(), MakeSharedList<PAInformation>());
    EXPECT_FALSE(frame->pnlSelectFamily->isVisibleTo(frame));
    frame->btnApplyClick();
    EXPECT_EQ(FormAux, m_host.get());
}
} // namespace
