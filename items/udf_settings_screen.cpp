// The screen of the user-defined-field labels: the twelve labels of
// customers, products and services on one form, written together with F10.
#include <array>
#include <cstddef>

#include "bwps/editor_frame.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/string_names.h"
#include "bwps/udf.h"
#include "fx.h"

namespace bwps {
namespace {

constexpr int kCustomerFirst = 1;
constexpr int kProductFirst = 25;
constexpr int kServiceFirst = 37;
constexpr uint16_t kLabelPrompt = str::kUdfLabel;
constexpr int kKeyF8 = FX_KEY_F8;

// 48 label fields: customers 1-12 (left, rows 2-13) and products 25-36
// (right, rows 2-13) on the first page, services 37-48 (two columns of six,
// rows 3-8, headed on row 2) on the second; 13-24 are kept
// in the table, shown nowhere and closed to input.
constexpr std::array<ScreenField, 49> MakeTemplate()
{
    std::array<ScreenField, 49> t{};
    for (int i = 0; i < 48; ++i) {
        const int number = i + 1;
        int row = 0, column = 0;
        if (number <= 12) {
            row = number + 1, column = 2;
        } else if (number >= kProductFirst && number < kServiceFirst) {
            row = number - kProductFirst + 2, column = 36;
        } else if (number >= kServiceFirst) {
            const int k = number - kServiceFirst;
            row = 3 + k % 6, column = k < 6 ? 2 : 36;
        }
        FieldSpec f = bwps::Field(static_cast<uint8_t>(number), static_cast<uint8_t>(row),
                                  static_cast<uint8_t>(column), "%-30s")
                          .Prompt(kLabelPrompt)
                          .Flags(0x10);
        if (number > 12 && number < kProductFirst)
            f.DisplayOnly();
        t[static_cast<size_t>(i)] = f;
    }
    return t;
}

constexpr auto kLabelFields = MakeTemplate();

class UdfSettingsScreen : public EditorFrame {
public:
    UdfSettingsScreen() : EditorFrame(MakeSpec(), nullptr) {}

    bool Shown() const { return shown_; }

protected:
    static EditorSpec MakeSpec()
    {
        EditorSpec s;
        s.screenName = "RSUDFSettings";
        s.top = 1, s.left = 1, s.bottom = 20, s.right = 70;
        s.file = static_cast<FileNo>(CBwUDFSMngr::GetGrlTableId());
        s.recordLength = sizeof(TagUDFSettings);
        s.codeOffset = 0;
        s.codeLength = GENERAL_KEY_SIZE;
        s.codeField = 0;
        return s;
    }

    std::span<const ScreenField> Template() const override { return kLabelFields; }

    // The settings of the general file that the company keeps them in (the
    // accounting company's when the store is interfaced).
    bool Prepare() override
    {
        if (!CBwUDFSMngr::Initialize()) {
            CBwUDFSMngr::Destroy();
            return false;
        }
        settingsFile_ = Table::Lent(Spec().file, static_cast<uint16_t>(CBwUDFSMngr::GetHandle()));
        UseFile(settingsFile_);
        return true;
    }

    void BindKeys() override
    {
        FxReleaseKey(Form(), kKeyLookUp);
        FxReleaseKey(Form(), kKeyDelete);
        FxReleaseKey(Form(), kKeyF8);
        FxSetKeyHandler(Form(), kKeySave,
                        EditorHandler<UdfSettingsScreen, &UdfSettingsScreen::Write>);
    }

    void DrawTexts() override
    {
        shown_ = true;
        for (int number = 1; number <= 48; ++number)
            FxFieldSetPage(Form(), number, number < kServiceFirst ? 1 : 2);
        FxWindowTextPage(Window(), 1);
        FxWindowText(Window(), 1, 2, -1, "Customers", 0);
        FxWindowText(Window(), 1, 36, -1, "Products", 0);
        // a window text has one place whatever its page: the services
        // headings stand a row under those of the first page
        FxWindowTextPage(Window(), 2);
        FxWindowText(Window(), 2, 2, -1, "Services 1-6", 0);
        FxWindowText(Window(), 2, 36, -1, "Services 7-12", 0);
        FxWindowTextPage(Window(), 0);
    }

    void ClearRecord() override {}
    void ScreenToRecord() override {}

    void RecordToScreen() override
    {
        CBwUDFSMngr::CustStructToScreen(Form(), kCustomerFirst);
        CBwUDFSMngr::ProdStructToScreen(Form(), kProductFirst);
        CBwUDFSMngr::ServStructToScreen(Form(), kServiceFirst);
    }

private:
    int Write()
    {
        CBwUDFSMngr::CustScreenToStruct(Form(), kCustomerFirst);
        CBwUDFSMngr::ProdScreenToStruct(Form(), kProductFirst);
        CBwUDFSMngr::ServScreenToStruct(Form(), kServiceFirst);
        if (CBwUDFSMngr::UpdateCust() && CBwUDFSMngr::UpdateProd() && CBwUDFSMngr::UpdateServ()) {
            FxShowStatusText("Saved.");
            return FX_LEAVE;
        }
        return FX_STAY;
    }

    Table settingsFile_;  // the settings manager's open general file
    bool shown_ = false;
};

}  // namespace
}  // namespace bwps

extern "C" int RSUDFSettings(void)
{
    bwps::UdfSettingsScreen screen;
    screen.Run();
    CBwUDFSMngr::Destroy();
    return screen.Shown() ? 1 : 0;
}

BWPS_ORDINAL(4085, RSUDFSettings);
