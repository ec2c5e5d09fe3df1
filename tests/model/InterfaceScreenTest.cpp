/*
 * Checks which parts of an interface page are copied and which are shared when pages and tabs are
 * handed around. The fixture builds one tab holding one described page, and the tests reach that
 * page through DescribedPage. Screen information comes back by value, so its setters act on a
 * copy, while the lists inside it are shared pointers, so a change to a list's contents is seen by
 * the page. Pointing a copy at another list has to leave the described page on its old one. A last
 * test covers the defaults of CustomProperties.
 */
#include "model/InterfaceScreen.h"

#include <memory>

#include <gtest/gtest.h>

#include "model/Category.h"

namespace {
// Makes a new list with new entries on each call, in the order given, so lists from two calls
// share nothing.
SharedList<RegisterIdentification> RegisterList(std::initializer_list<const char*> identifiers)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const char* identifier : identifiers) {
        list->append(std::make_shared<RegisterIdentification>(QString::fromUtf8(identifier)));
    }
    return list;
}

// Reduces a list to its texts, so that tests compare contents and order. The entries are shared
// pointers, and comparing those would compare addresses. The list must not be null.
QStringList Identifiers(const SharedList<RegisterIdentification>& list)
{
    QStringList identifiers;
    for (const auto& entry : *list) {
        identifiers.append(entry->GetUniqueIdentifier());
    }
    return identifiers;
}

// A described page as the catalogue holds it, inside a tab.
class InterfaceScreenTest : public ::testing::Test
{
protected:
    // Runs before each test, so a test may add to or clear the page's lists without affecting the
    // next one.
    void SetUp() override
    {
        // The two flags are "after modules" and "hide mnemonic". They differ on purpose, so that a
        // swap of the two would be noticed.
        const ScreenInformation information(QStringLiteral("SCR_INPUT"), QStringLiteral("Input"),
                                            QStringLiteral("Input settings"), QStringLiteral("HR_LOCK = 1"),
                                            true, false, QStringLiteral("HR_INPUT_ON"),
                                            RegisterList({"HR_EXTRA"}));
        auto screens = MakeSharedList<InterfaceScreen>();
        screens->append(std::make_shared<InterfaceScreen>(information, CustomProperties(),
                                                          RegisterList({"HR_CH0_TYPE", "HR_CH0_UNIT"})));
        m_category = std::make_shared<Category>(
            CategoryInformation(QStringLiteral("CAT_IN"), QStringLiteral("Inputs"), QString()), screens);
    }

    // Returns the held page itself and not a copy: two calls give the same object, and what one
    // call adds to a list the next one sees.
    std::shared_ptr<InterfaceScreen> DescribedPage() const { return m_category->GetScreens()->front(); }

    std::shared_ptr<Category> m_category;
};
} // namespace

TEST_F(InterfaceScreenTest, ReaderConstructorKeepsFieldsAndStartsAsNoModulePage)
{
    // The module flag and the module number are not constructor arguments. A page counts as an
    // ordinary one, with number 0, until the setters say otherwise.
    const ScreenInformation information = DescribedPage()->GetScreenInformation();

    EXPECT_EQ(information.GetUniqueIdentifier(), QStringLiteral("SCR_INPUT"));
    EXPECT_EQ(information.GetExpandedName(), QStringLiteral("Input"));
    EXPECT_EQ(information.GetDescription(), QStringLiteral("Input settings"));
    EXPECT_EQ(information.GetProtected(), QStringLiteral("HR_LOCK = 1"));
    EXPECT_TRUE(information.GetAfterModules());
    EXPECT_FALSE(information.GetHideMnemonic());
    EXPECT_EQ(information.GetRegDisplayable(), QStringLiteral("HR_INPUT_ON"));
    EXPECT_EQ(Identifiers(information.GetCustomInfo()), QStringList{QStringLiteral("HR_EXTRA")});
    EXPECT_FALSE(information.GetModuleScreen());
    EXPECT_EQ(information.GetModuleNumber(), 0);
}

TEST_F(InterfaceScreenTest, SettersOnReturnedScreenInformationLeaveThePageUnchanged)
{
    // This is a copy. To give a page changed information, a new InterfaceScreen has to be built
    // from it, as the module page further down is.
    ScreenInformation information = DescribedPage()->GetScreenInformation();
    information.SetUniqueIdentifier(QStringLiteral("SCR_INPUT_EXT_MOD_1"));
    information.SetModuleScreen(true);
    information.SetModuleNumber(3);
    information.SetRegDisplayable(QStringLiteral("HR_MOD_PRESENT"));

    // Fetched anew, so the comparison is with what the page holds and not with the copy just
    // changed.
    const ScreenInformation held = DescribedPage()->GetScreenInformation();
    EXPECT_EQ(held.GetUniqueIdentifier(), QStringLiteral("SCR_INPUT"));
    EXPECT_FALSE(held.GetModuleScreen());
    EXPECT_EQ(held.GetModuleNumber(), 0);
    EXPECT_EQ(held.GetRegDisplayable(), QStringLiteral("HR_INPUT_ON"));
}

TEST_F(InterfaceScreenTest, ListsReachedThroughCopiesAreThePagesOwn)
{
    DescribedPage()->GetRegisters()->append(
        std::make_shared<RegisterIdentification>(QStringLiteral("HR_CH0_DP")));
    // The screen information is a temporary copy here, yet clearing its list empties the page's
    // own, because both point at the same one.
    DescribedPage()->GetScreenInformation().GetCustomInfo()->clear();
    // Copying the tab copies the pointer to its screens, so the page added through the copy makes
    // two in the original.
    const Category tabCopy = *m_category;
    tabCopy.GetScreens()->append(std::make_shared<InterfaceScreen>(ScreenInformation(), CustomProperties(),
                                                                   MakeSharedList<RegisterIdentification>()));

    EXPECT_EQ(Identifiers(DescribedPage()->GetRegisters()),
              (QStringList{QStringLiteral("HR_CH0_TYPE"), QStringLiteral("HR_CH0_UNIT"),
                           QStringLiteral("HR_CH0_DP")}));
    EXPECT_TRUE(DescribedPage()->GetScreenInformation().GetCustomInfo()->isEmpty());
    EXPECT_EQ(m_category->GetScreens()->size(), 2);
}

// The editors build module and favourite pages from copies of described pages; pointing the copy at
// a new list must neither change nor drop the list the described page still uses.
TEST_F(InterfaceScreenTest, SetRegistersAndSetCustomInfoRepointOnlyTheCopy)
{
    // Kept from before the change, so that the test can check later both that the page still
    // points here and that the contents are the same.
    const SharedList<RegisterIdentification> describedRegisters = DescribedPage()->GetRegisters();
    ScreenInformation moduleInformation = DescribedPage()->GetScreenInformation();
    const SharedList<RegisterIdentification> describedCustomInfo = moduleInformation.GetCustomInfo();
    moduleInformation.SetCustomInfo(RegisterList({"HR_EXTRA_EXT_MOD_1"}));
    // At this point the new page and the described one use the same register list. Adding to it
    // now would change the described page, so the module's registers are put in a new list with
    // SetRegisters.
    InterfaceScreen modulePage(moduleInformation, DescribedPage()->GetCustomProperties(),
                               DescribedPage()->GetRegisters());
    modulePage.SetRegisters(RegisterList({"HR_CH0_TYPE_EXT_MOD_1"}));

    EXPECT_EQ(Identifiers(modulePage.GetRegisters()), QStringList{QStringLiteral("HR_CH0_TYPE_EXT_MOD_1")});
    EXPECT_EQ(Identifiers(modulePage.GetScreenInformation().GetCustomInfo()),
              QStringList{QStringLiteral("HR_EXTRA_EXT_MOD_1")});
    // Comparing the pointers shows that the page was not moved to another list. The next check
    // shows that the list itself was not altered.
    EXPECT_EQ(DescribedPage()->GetRegisters(), describedRegisters);
    EXPECT_EQ(Identifiers(describedRegisters),
              (QStringList{QStringLiteral("HR_CH0_TYPE"), QStringLiteral("HR_CH0_UNIT")}));
    EXPECT_EQ(DescribedPage()->GetScreenInformation().GetCustomInfo(), describedCustomInfo);
    EXPECT_EQ(Identifiers(describedCustomInfo), QStringList{QStringLiteral("HR_EXTRA")});
}

TEST(CustomPropertiesTest, DefaultIsAnOrdinaryPageWithItsOwnEmptySourceList)
{
    const CustomProperties first;
    const CustomProperties second;
    // A null list would crash on the next line, so the test stops here if there is none.
    ASSERT_NE(first.GetSources(), nullptr);
    // Filling the first object's list shows that default objects don't share one: the second stays
    // empty.
    first.GetSources()->append(std::make_shared<SourceChannelMQTT>(QStringLiteral("Input 1"),
                                                                   MakeSharedList<RegisterIdentification>()));

    EXPECT_TRUE(first.GetCustomScreenType().isEmpty());
    EXPECT_EQ(first.GetMaxNumChannels(), 0);
    EXPECT_TRUE(second.GetSources()->isEmpty());
}
