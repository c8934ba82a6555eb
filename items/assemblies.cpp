// The component list of an assembled product: products and services, each
// with a quantity per assembly, kept as lines under the product and edited
// on the list screen of items/product_lines.h. The product's assembly flag
// follows the stored lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/ordinals.h"
#include "bwps/records/assemblies.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "items/product_lines.h"

namespace bwps::items {
namespace {

// Edits the components of one assembled product in a grid, where each line names a product or a
// service and a quantity per assembly. The exported entry first refuses while the product has an
// open assembly transaction, then runs AssemblyScreen over the caller's lent product, assembly and
// service files. CheckCode looks the typed code up in products, then services, and keeps the
// item's description and unit factor in acceptedDescription_ and acceptedFactor_. FillLine later
// copies these into the line. Only code and quantity reach the record; FromRecord reads
// description and factor afresh from the item files.
constexpr int kNonInventory = 2;
// One picture serves both the grid's quantity field and FormatQuantity, so a stored quantity is
// shown in the same form it is typed in.
const char kQuantityPicture[] = "%11.4fF";

enum LineField {
    kComponent = 1,
    kDescription,
    kQuantity
};

// A grid line of the list. ReadItem and BlankLine never set factor below 1.
struct Component {
    char code[kLineCodeSize];
    char description[31];
    double quantity;
    int16_t factor;
};

constexpr ProductLinesLayout kLayout{"RSEditProdAssm",    79,   39,   FxGridBlock{14, 1, 68, 1},
                                     "RSWritingAssembly", true, false};

// Formats with the unit factor into a zeroed buffer and trims the result.
std::string FormatQuantity(double quantity, int16_t factor)
{
    char text[40] = {};
    FxFormatNumber(text, kQuantityPicture, 0, factor, quantity);
    return bwps::text::Trim(text);
}

// An undeleted, not yet finished assembly transaction of the product keeps
// its components as they are. False after a message or a reported failure.
bool NoOpenTransactions(const std::string& code)
{
    // Without the accounting interface no transaction file is read, and the product passes.
    if (!IsInterfacedToAccounting())
        return true;
    Table headers(FileNo::AssemblyHeader);
    Status st = headers.Open();
    if (!st.Ok()) {
        st.Report();
        return false;
    }
    // Key 1 is searched by product code. The walk below reads on from the first equal key and
    // stops at the first header that belongs to another product.
    st = headers.SetKey(1);
    if (!st.Ok()) {
        st.Report();
        return false;
    }
    KeyBuffer key;
    LineCodeKey(key, code);
    TagAssemblyHeader h{};
    st = headers.Get(B_GET_EQUAL, key, h);
    while (st.Ok()) {
        // The product code is taken from the raw record bytes at its offset, not through a member.
        const char* bytes = reinterpret_cast<const char*>(&h);
        const std::string product = bwps::text::FieldTrim(bytes + ASSEMBLY_HEADER_PRODUCT_OFFSET,
                                                          ASSEMBLY_HEADER_PRODUCT_SIZE);
        if (product != code)
            break;
        // A header described as DELETED, or one posted ('Y'), does not block; any other header
        // stops the edit with a message.
        if (bwps::text::FieldTrim(h.Description) != "DELETED" && h.Posted != 'Y') {
            ShowMessage(bwps::msg::kOpenTransactions, MESSAGE_DEFAULT_CONTEXT);
            return false;
        }
        st = headers.Get(B_GET_NEXT, key, h);
    }
    // Running off the key (not found) ends the walk normally; any other status is reported and
    // blocks the edit.
    if (!st.Ok() && !st.NotFound()) {
        Status{st.status, B_GET_NEXT, FileNo::AssemblyHeader}.Report();
        return false;
    }
    return true;
}

class AssemblyScreen : public ProductLines<Component, TagAssemblyComponent> {
public:
    // serviceFile is the caller's open services handle, borrowed later in OpenOtherFiles.
    explicit AssemblyScreen(uint16_t serviceFile)
        : ProductLines(kLayout, FileNo::Assemblies), serviceFile_(serviceFile)
    {
    }

private:
    // Main form: the product code and its read-only description. Grid: the upper-cased code, a
    // read-only description and the quantity, numbered by LineField. Each list ends with an empty
    // ScreenField.
    void BuildFields(std::vector<ScreenField>& main, std::vector<ScreenField>& grid) override
    {
        main = {bwps::Field(1, 1, 14, "%-14s"), bwps::Field(2, 1, 30, "%-30s").DisplayOnly(),
                ScreenField{}};
        grid = {bwps::Field(kComponent, 4, 2, "%-14sC").Flags(FX_FIELD_UPPER),
                bwps::Field(kDescription, 4, 18, "%-30s").DisplayOnly(),
                bwps::Field(kQuantity, 4, 50, kQuantityPicture), ScreenField{}};
    }

    void DrawTexts(FxWindow* window) override
    {
        FxWindowText(window, 1, 2, -1, "Assembly:", 0);
        FxWindowText(window, 3, 2, -1, "Component", 0);
        FxWindowText(window, 3, 18, -1, "Description", 0);
        FxWindowText(window, 3, 53, -1, "Quantity", 0);
    }

    // A failure to borrow the services handle is reported and answers false.
    bool OpenOtherFiles() override
    {
        const Status st = services_.Borrow(FileNo::Services, serviceFile_);
        if (!st.Ok())
            st.Report();
        return st.Ok();
    }

    // Reads a component: a product, else a service. On success the
    // description and unit factor; kind is the product's item type (0 for a
    // service). A status other than not-found is reported on the product
    // file.
    Status ReadItem(const std::string& code, char (&description)[31], int16_t& factor, int& kind,
                    bool& found)
    {
        found = false;
        KeyBuffer key;
        LineCodeKey(key, code);
        TagProduct product{};
        Status st = Products().Get(B_GET_EQUAL, key, product);
        if (st.Ok()) {
            found = true;
            // sizeof description is 31 through the array reference; the last byte is forced to a
            // terminator whatever the record holds.
            std::memcpy(description, product.Description, sizeof description);
            description[30] = '\0';
            const int16_t f = product.UnitFactor;
            // A factor below 1 is taken as 1: a product with UnitFactor 0 or -3 formats and parses
            // its quantities with factor 1.
            factor = f < 1 ? 1 : f;
            kind = product.Kind;
            return {};
        }
        // Only a product that is not found goes on to the services; any other status ends the
        // lookup.
        if (!st.NotFound())
            return {st.status, B_GET_EQUAL, FileNo::Products};
        LineCodeKey(key, code);
        ServiceRecord service{};
        st = services_.Get(B_GET_EQUAL, key, service);
        if (st.Ok()) {
            found = true;
            std::memcpy(description, service.Description, sizeof description);
            description[30] = '\0';
            const int16_t f = service.UnitFactor;
            factor = f < 1 ? 1 : f;
            // kind 0 marks a service here, but a product's own Kind may also be 0, which CheckCode
            // settles through IsProduct.
            kind = 0;
            return {};
        }
        if (!st.NotFound())
            return {st.status, B_GET_EQUAL, FileNo::Products};
        // Neither file has the code: the answer is an OK status with found left false.
        return {};
    }

    // Any failed read, not only not-found, answers false.
    bool IsProduct(const std::string& code)
    {
        KeyBuffer key;
        LineCodeKey(key, code);
        TagProduct product{};
        return Products().Get(B_GET_EQUAL, key, product).Ok();
    }

    // The code is trimmed into the line. factor starts at 1, so a code found in neither file still
    // formats with factor 1.
    Status FromRecord(const TagAssemblyComponent& r, Component& c) override
    {
        std::snprintf(c.code, sizeof c.code, "%s", bwps::text::FieldTrim(r.ItemCode).c_str());
        c.quantity = r.Quantity;
        c.factor = 1;
        int kind = 0;
        bool found = false;
        return ReadItem(c.code, c.description, c.factor, kind, found);
    }

    void ToRecord(const Component& c, TagAssemblyComponent& r) override
    {
        std::memcpy(r.ItemCode, c.code, sizeof r.ItemCode);
        r.Quantity = c.quantity;
    }

    int CheckCode(const std::string& code) override
    {
        // An assembly may not list its own product.
        if (code == Code())
            return RefuseCode(bwps::msg::kOwnCode);
        char description[31] = {};
        int16_t factor = 1;
        int kind = -1;
        bool found = false;
        const Status st = ReadItem(code, description, factor, kind, found);
        // A read error is reported, the code field emptied and the cursor kept on it.
        if (!st.Ok()) {
            st.Report();
            FxFieldSet(Grid(), kComponent, "");
            return FX_STAY;
        }
        if (!found)
            return RefuseCode(bwps::msg::kNotOnFile);
        if (kind == kNonInventory)
            return RefuseCode(bwps::msg::kNonInventory);
        // a service may be listed more than once, a product not
        const bool product = kind != 0 || IsProduct(code);
        if (product && ListedElsewhere(code))
            return RefuseCode(bwps::msg::kListedTwice);
        // The accepted item's description and factor are kept for FillLine. The quantity is
        // blanked, so one must be typed for the new code.
        SetLineCode(code);
        std::memcpy(acceptedDescription_, description, sizeof description);
        acceptedFactor_ = factor;
        FxFieldSet(Grid(), kComponent, code.c_str());
        FxFieldSet(Grid(), kDescription, description);
        FxFieldSet(Grid(), kQuantity, "");
        return FX_GO_ON;
    }

    void EnterLine(const Component* line) override
    {
        // No line means a new one: nothing is accepted yet, and the factor is 1.
        if (line == nullptr) {
            acceptedDescription_[0] = '\0';
            acceptedFactor_ = 1;
            return;
        }
        // An existing line carries its own description and factor, so FillLine rebuilds the line
        // from them.
        std::memcpy(acceptedDescription_, line->description, sizeof acceptedDescription_);
        acceptedFactor_ = line->factor;
    }

    void ShowLine(const Component& line) override
    {
        FxFieldSet(Grid(), kComponent, line.code);
        FxFieldSet(Grid(), kDescription, line.description);
        // A line without a code shows no quantity rather than a formatted zero.
        FxFieldSet(Grid(), kQuantity,
                   line.code[0] != '\0' ? FormatQuantity(line.quantity, line.factor).c_str() : "");
    }

    int FillLine(Component& line, const std::string& code) override
    {
        double quantity = 0.0;
        // The quantity is parsed with the factor of the accepted code; a parse failure or a zero
        // keeps the cursor on the quantity.
        if (FxParseNumber(FxFieldGet(Grid(), kQuantity), acceptedFactor_, &quantity) != 0) {
            ShowMessage(bwps::msg::kBadQuantity, MESSAGE_DEFAULT_CONTEXT);
            FxFocusField(Grid(), kQuantity);
            return FX_STAY_FOCUSED;
        }
        if (quantity == 0.0) {
            ShowMessage(bwps::msg::kAssemblyZeroQuantity, MESSAGE_DEFAULT_CONTEXT);
            FxFocusField(Grid(), kQuantity);
            return FX_STAY_FOCUSED;
        }
        // The code comes from the caller; the description and factor come from the last CheckCode
        // or EnterLine.
        std::snprintf(line.code, sizeof line.code, "%s", code.c_str());
        std::memcpy(line.description, acceptedDescription_, sizeof line.description);
        line.factor = acceptedFactor_;
        line.quantity = quantity;
        return FX_GO_ON;
    }

    std::string PickCode(const std::string& start) override
    {
        // The dialog starts on the third choice, Cancel. Answer 1 opens the products' pick list
        // and 2 the services'; any other answer, or no pick, gives an empty code.
        int choice = 3;
        AskMessage(bwps::msg::kLookUpChoice, MESSAGE_DEFAULT_CONTEXT, &choice,
                   "\001Product,Service,Cancel", LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0,
                   0, 0);
        // An empty start is passed on as null.
        const char* from = start.empty() ? nullptr : start.c_str();
        if (choice == 1) {
            TagProduct product{};
            if (!FlyProducts(from, 1, Products().Handle(), &product, 10, 20, 5, 52, nullptr, 0))
                return {};
            return bwps::text::FieldTrim(product.Code);
        }
        if (choice == 2) {
            ServiceRecord service{};
            if (!FlyServices(from, 1, services_.Handle(), &service, 10, 20, 5, 52, nullptr, 0))
                return {};
            return bwps::text::FieldTrim(service.Code);
        }
        return {};
    }

    void InsertIntoEmpty() override { ShowMessage(bwps::msg::kEmptyList, MESSAGE_DEFAULT_CONTEXT); }

    // Factor 1 keeps the rule that a line's factor is never below 1.
    Component BlankLine() const override
    {
        Component blank{};
        blank.factor = 1;
        return blank;
    }

    // The count of lines last stored, which BeforeProductWrite reads.
    void Stored(int count) override { storedLines_ = count; }

    // the product's assembly flag follows the stored lines, whatever the
    // list held when the screen was left
    void BeforeProductWrite(TagProduct& product) override
    {
        // Example: three stored lines give 'Y'; an emptied list, once stored, gives 'N'.
        product.YesNo[PRODUCT_FLAG_ASSEMBLY] = storedLines_ > 0 ? 'Y' : 'N';
    }

    uint16_t serviceFile_;
    // Reads through the handle in serviceFile_ once OpenOtherFiles has borrowed it.
    Table services_{FileNo::Services};
    // 0 until Stored is called.
    int storedLines_ = 0;
    char acceptedDescription_[31] = {};  // the description and unit factor of the line's code
    int16_t acceptedFactor_ = 1;
};

}  // namespace
}  // namespace bwps::items

extern "C" int RSEditProdAssm(uint16_t productFile, uint16_t serviceFile, uint16_t assemblyFile,
                              void* product, void* unused)
{
    (void)unused;
    // Without a product record the answer is 0, and neither the check nor the screen runs.
    if (product == nullptr)
        return 0;
    auto* record = static_cast<TagProduct*>(product);
    const std::string code = bwps::text::FieldTrim(record->Code);
    // An open transaction shows its message and answers FX_STAY without opening the list.
    if (!bwps::items::NoOpenTransactions(code))
        return FX_STAY;
    bwps::items::AssemblyScreen screen(serviceFile);
    // The product and assembly handles are lent by the caller; the trimmed code and the product
    // record go to the base screen.
    return screen.Run(bwps::Table::Lent(bwps::FileNo::Products, productFile),
                      bwps::Table::Lent(bwps::FileNo::Assemblies, assemblyFile), code, record);
}

BWPS_ORDINAL(594, RSEditProdAssm);
