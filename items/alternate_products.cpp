// The alternate products of a product: other products that may be offered
// in its place, kept as numbered lines under the product and edited on the
// list screen of items/product_lines.h. Each line keeps the alternate's
// description as it was when the line was written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "items/product_lines.h"

namespace bwps::items {
namespace {

// CheckCode refuses a product whose Kind equals this value as an alternate.
constexpr int kNonInventory = 2;
// Thirty description characters plus the NUL; copies always force the last byte to the terminator.
constexpr int kDescriptionSize = 31;

// Grid field numbers, used both to build the grid and to address its fields through FxFieldSet.
enum LineField {
    kAltCode = 1,
    kDescription
};

// One line of the list in memory. The 46-byte size with a 31-byte description means kLineCodeSize
// is 15.
struct Alternate {
    char code[kLineCodeSize];
    char description[kDescriptionSize];
};
static_assert(sizeof(Alternate) == 46, "list line");

constexpr ProductLinesLayout kLayout{"RSEditAltProduct", 66,    35,  FxGridBlock{14, 1, 55, 1},
                                     "RSWritingAltProd", false, true};

// ProductLines runs the list screen and calls these overrides to build its fields, convert between
// lines and records, check codes and fill lines.
class AlternatesScreen : public ProductLines<Alternate, AltProductRecord> {
public:
    AlternatesScreen() : ProductLines(kLayout, FileNo::AlternateProducts) {}

private:
    void BuildFields(std::vector<ScreenField>& main, std::vector<ScreenField>& grid) override
    {
        main = {bwps::Field(1, 1, 12, "%-14s"), bwps::Field(2, 1, 27, "%-30s").DisplayOnly(),
                ScreenField{}};
        grid = {bwps::Field(kAltCode, 4, 2, "%-14sC").Flags(FX_FIELD_UPPER),
                bwps::Field(kDescription, 4, 18, "%-30s").DisplayOnly(), ScreenField{}};
    }

    void DrawTexts(FxWindow* window) override
    {
        FxWindowText(window, 1, 2, -1, "Product:", 0);
        FxWindowText(window, 3, 2, -1, "Alternate", 0);
        FxWindowText(window, 3, 18, -1, "Description", 0);
    }

    // The stored code loses its field blanks. The description is cut at 30 characters even when
    // the record fills its whole field.
    Status FromRecord(const AltProductRecord& r, Alternate& a) override
    {
        std::snprintf(a.code, sizeof a.code, "%s", bwps::text::FieldTrim(r.AltCode).c_str());
        std::memcpy(a.description, r.Description, sizeof a.description);
        a.description[kDescriptionSize - 1] = '\0';
        return {};
    }

    void ToRecord(const Alternate& a, AltProductRecord& r) override
    {
        std::memcpy(r.AltCode, a.code, sizeof r.AltCode);
        std::memcpy(r.Description, a.description, sizeof r.Description);
    }

    // A product on file, other than the product itself, not Non-Inventory,
    // not listed twice.
    int CheckCode(const std::string& code) override
    {
        // Code() is the product whose alternates are listed, so it cannot be its own alternate.
        if (code == Code())
            return RefuseCode(bwps::msg::kOwnCode);
        KeyBuffer key;
        LineCodeKey(key, code);
        TagProduct product{};
        const Status st = Products().Get(B_GET_EQUAL, key, product);
        if (st.NotFound())
            return RefuseCode(bwps::msg::kNotOnFile);
        // A read failure other than not-found is reported and the code field cleared. FX_STAY then
        // keeps the cursor on the field.
        if (!st.Ok()) {
            Status{st.status, B_GET_EQUAL, FileNo::Products}.Report();
            FxFieldSet(Grid(), kAltCode, "");
            return FX_STAY;
        }
        if (product.Kind == kNonInventory)
            return RefuseCode(bwps::msg::kNonInventory);
        if (ListedElsewhere(code))
            return RefuseCode(bwps::msg::kAlternateProductsListedTwice);
        // accepted_ carries the product's current description to FillLine, so a line stores the
        // description as read when its code was accepted.
        SetLineCode(code);
        std::memcpy(accepted_, product.Description, sizeof accepted_);
        accepted_[kDescriptionSize - 1] = '\0';
        FxFieldSet(Grid(), kAltCode, code.c_str());
        FxFieldSet(Grid(), kDescription, accepted_);
        return FX_GO_ON;
    }

    // A new line (null) starts with no description. An existing line keeps its stored text until a
    // new code is accepted.
    void EnterLine(const Alternate* line) override
    {
        if (line == nullptr)
            accepted_[0] = '\0';
        else
            std::memcpy(accepted_, line->description, sizeof accepted_);
    }

    void ShowLine(const Alternate& line) override
    {
        FxFieldSet(Grid(), kAltCode, line.code);
        FxFieldSet(Grid(), kDescription, line.description);
    }

    int FillLine(Alternate& line, const std::string& code) override
    {
        std::snprintf(line.code, sizeof line.code, "%s", code.c_str());
        std::memcpy(line.description, accepted_, sizeof line.description);
        return FX_GO_ON;
    }

    // An empty start opens the lookup with no position. A lookup left without a choice returns an
    // empty code.
    std::string PickCode(const std::string& start) override
    {
        TagProduct product{};
        if (!FlyProducts(start.empty() ? nullptr : start.c_str(), 1, Products().Handle(), &product,
                         10, 20, 5, 52, nullptr, 0))
            return {};
        return bwps::text::FieldTrim(product.Code);
    }

    char accepted_[kDescriptionSize] = {};  // the description of the line's code
};

}  // namespace
}  // namespace bwps::items

// C entry point: a null code returns 0 without opening the screen. Otherwise both open handles are
// wrapped as tables, and the code is trimmed to at most kLineCodeSize characters before the screen
// runs.
extern "C" int RSEditAltProduct(uint16_t productFile, uint16_t alternateFile, const char* code)
{
    if (code == nullptr)
        return 0;
    bwps::items::AlternatesScreen screen;
    return screen.Run(bwps::Table::Lent(bwps::FileNo::Products, productFile),
                      bwps::Table::Lent(bwps::FileNo::AlternateProducts, alternateFile),
                      bwps::text::FieldTrim(code, bwps::items::kLineCodeSize), nullptr);
}
