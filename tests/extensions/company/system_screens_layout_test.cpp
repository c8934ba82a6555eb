// The system screens that open from inside other screens or at sign-in,
// each opened as its caller opens it: each starts, and none has a layout
// problem.
#include "tests/extensions/company/layout_fixture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bwps/cash_registers.h"
#include "bwps/catalogue.h"
#include "bwps/credit_check.h"
#include "bwps/files.h"
#include "bwps/interface_settings.h"
#include "bwps/options.h"
#include "bwps/pos_transaction.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/reports.h"
#include "bwps/session.h"
#include "bwps/setup_screens.h"
#include "bwps/versions.h"
#include "extensions/convert/convert.h"
#include "fx.h"
#include "recman.h"
#include "tests/support/library.h"

namespace companytest {
namespace {

class SystemScreensLayoutTest : public LayoutTest {
protected:
    struct Case {
        const char* screen;
        std::function<void()> open;
        std::string script = "key Esc\n";
    };

    // The screen fits, shows a title, and its script is taken whole (a
    // script left over would be taken by the next screen).
    void ExpectFitsWithTitle(const std::string& screen, const std::function<void()>& open,
                             const std::string& script)
    {
        ExpectFits(screen, open, script);
        EXPECT_TRUE(Saw("window name " + screen + " \"")) << screen << " has no title\n"
                                                          << Transcript();
        EXPECT_EQ(FxScriptRemaining(), 0) << screen << "\n" << Transcript();
    }

    void ExpectEachFits(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            ExpectFitsWithTitle(c.screen, c.open, c.script);
    }

    std::string GeneralPath() const
    {
        return company_ + "/" + GetDataFileName(bwps::No(bwps::FileNo::General));
    }

    // Changes the company's "0sysinterface  " record as stored.
    void ChangeSysInterface(const std::function<void(TagSysInterface&)>& change)
    {
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, GeneralPath().c_str(), 0, 0), 0);
        TagSysInterface record{};
        char key[256] = GENERAL_KEY_SYSINTERFACE;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &record, sizeof record), 0);
        change(record);
        EXPECT_EQ(BtrWrite(B_UPDATE, handle, key, &record, sizeof record), 0);
        BtrCloseFile(handle);
    }

    void ListCompany()
    {
        uint16_t handle = 0;
        int created = 0;
        ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
        EXPECT_EQ(AddCompanyToList(handle, "Store", company_.c_str()), 0);
        BtrCloseFile(handle);
    }
};

// The screens the system screens open with their keys and questions, and
// those the cash registers open.
TEST_F(SystemScreensLayoutTest, ScreensOpenedFromOtherScreensFitTheirWindows)
{
    ListCompany();
    auto transaction = std::make_unique<PosTransactionContext>();
    PosScreenContext station{};
    station.Transaction = transaction.get();

    ExpectEachFits({
        {"RSEditBackUpDefaults", [&] { Run(CmdBackupRestore); }, "key F7\nkey Esc\nkey Esc\n"},
        {"RSEditSystemId", [&] { Run(CmdCopyCompany); }, "key Enter\nkey Esc\n"},
        {"RSCopyDestSpaceReq", [&] { Run(CmdCopyCompany); },
         "key Enter\nfield 1 Copy\nfield 2 " + Folder("copy") + "\nkey F10\nkey Esc\n"},
        {"RSEditCurrentYear", [] { RSEditCurrentYear(); }},
        {"RSEditInterface", [] { RSEditInterface(); }},
        {"RSEditAccInterface", [] { RSEditAccInterface(); }},
        {"RSBanners", [&] { OnStationOptionsKey(&station); }, "answer Banners\nkey Esc\n"},
        {"RSSaveReconScr",
         [] {
             OpenRegister(1, nullptr);
             CloseRegister(1, 1);
         },
         "answer Yes\nkey Esc\n"},
        {"RSEditInitRegister",
         [] {
             OpenRegister(1, nullptr);
             CloseRegister(1, 1);
         },
         "answer Yes\nfield 3 EVENING\nkey F10\nanswer Yes\nkey Esc\n"},
    });
}

// The posting run's screen of a store that posts through a date (the
// command opens the one of a store that posts by period).
TEST_F(SystemScreensLayoutTest, PostingThroughADateFitsItsWindow)
{
    ChangeSysInterface([](TagSysInterface& r) { r.PostingVariant = 1; });
    ExpectFitsWithTitle(
        "RSPosPost", [&] { Run(CmdSalesPosting); }, "key Esc\n");
    EXPECT_FALSE(Saw("RSPosPostByPer")) << Transcript();
}

// The credit-override password, from the override button of the credit
// error screen of a sale: only the password screen is checked here.
TEST_F(SystemScreensLayoutTest, CreditOverridePasswordFitsItsWindow)
{
    // a customer over its credit limit: the error screen's override asks
    // for the password
    CustomerRecord customer{};
    std::strcpy(customer.Code, "OVER");
    customer.CreditLimit = 500;
    customer.Balance = 450;
    ASSERT_EQ(
        bwpstest::PutRecord(company_ + "/" + GetDataFileName(bwps::No(bwps::FileNo::Customers)),
                            customer.Code, sizeof customer.Code, &customer, sizeof customer),
        0);
    TagSystemPref pref{};
    std::strcpy(reinterpret_cast<char*>(&pref.Options[OPTION_CREDIT_PASSWORD]), "BOSS");
    FxTranscriptClear();
    Script("key Tab\nkey Enter\nkey Esc\nkey Esc\n");
    CBaseCreditCheck check;
    check.SetSysPref(&pref);
    ASSERT_TRUE(check.SetCustNo("OVER"));
    check.CustAvailableCreditOk(100, "NEW", 3);
    EXPECT_TRUE(Saw("run begin RSCRCHKPASSWORD")) << Transcript();
    EXPECT_FALSE(Saw("layout problem RSCRCHKPASSWORD")) << Transcript();
    EXPECT_TRUE(Saw("window name RSCRCHKPASSWORD \"")) << Transcript();
    EXPECT_EQ(FxScriptRemaining(), 0) << Transcript();
}

// The first sign-in on a new station: the station prompt, then the
// password prompt.
TEST_F(SystemScreensLayoutTest, SignInScreensOfANewStationFitTheirWindows)
{
    ListCompany();
    ChangeSysInterface([](TagSysInterface& r) {
        r.StationPrompt = 1;
        r.PasswordsInForce = 'Y';
    });
    AddUser(company_, "ANNA", "secret");
    const auto signIn = [&] {
        std::memset(Session().DataPath, 0, BWPS_PATH_SIZE);
        std::memset(Session().CompanyRecord, 0, sizeof Session().CompanyRecord);
        FxAppSetStationText("");
        Run(CmdLogin);
    };
    ExpectEachFits({
        {"RSASKSTATIONID", signIn, "key Esc\nkey Esc\nanswer Cancel\nkey Esc\n"},
        {"RSGetUserPassword", signIn, "key Esc\nkey Esc\nanswer Cancel\nkey Esc\n"},
    });
}

// The first start with no company listed: the first-company screen, then
// the new-company screen over the company list.
TEST_F(SystemScreensLayoutTest, FirstStartScreensFitTheirWindows)
{
    const auto firstStart = [&] {
        std::memset(Session().DataPath, 0, BWPS_PATH_SIZE);
        std::memset(Session().CompanyRecord, 0, sizeof Session().CompanyRecord);
        FxAppSetFirstRun(1);
        Run(CmdLogin);
    };
    const std::string leave = "key Esc\nkey Esc\nkey Esc\n";
    ExpectEachFits({
        {"RSNewUserCID", firstStart, leave},
        {"RSFileCreate", firstStart, leave},
    });
}

// Data of an earlier release: the conversion screen.
TEST_F(SystemScreensLayoutTest, ConversionScreenFitsItsWindow)
{
    TagFilesVersion stamp{};
    std::memcpy(stamp.Key, "0BwFilesVersion", 16);
    stamp.Major = 12;
    {
        bwps::Table file;
        ASSERT_TRUE(file.OpenPath(bwps::FileNo::General, GeneralPath().c_str()).Ok());
        ASSERT_EQ(WriteFileVersionStamp(file, &stamp), 0);
    }
    ExpectFitsWithTitle(
        "RSFileConvert", [&] { ConvertCompanyData(company_.c_str()); }, "key Esc\n");
}

}  // namespace
}  // namespace companytest
