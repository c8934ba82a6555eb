// The service editor: the services of BPOSSERV.DB on one form, with their
// user-defined fields, and the keys that open the service's notes, history,
// item descriptions and code replacement.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/code_editors.h"
#include "bwps/db_table.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/param_string.h"
#include "bwps/products.h"
#include "bwps/records/masters.h"
#include "bwps/records/udf.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/setup_screens.h"
#include "bwps/string_names.h"
#include "bwps/udf.h"
#include "bwps/users.h"
#include "fx.h"
#include "items/item_editors.h"
#include "recman.h"

namespace bwps {
namespace {

// The service's own fields, after the code, description, status and
// account of the item editors.
enum FieldNo {
    // Edits services through the shared item editor: kServices tells it which file, form, rights
    // and messages to use, and ServiceEditor overrides its hooks to lay out the service fields,
    // move them between record and form, check saves and deletions, and open lookups, notes and
    // history. The form has two pages, the service's own fields and its user-defined fields. A
    // deleted service also loses its item descriptions and note file, through a companion that
    // asks about the notes, while deleting inactive services removes the same without asking.
    // RSEditService opens the editor alone or over a pick list's record, and EditServiceByCode
    // finds a service by a code in a parameter string and opens it through a pick-list record
    // built for the purpose.
    kFlag89 = items::kFirstOwnField,
    kFlag90,
    kFlag92,
    kShortText,
    kPrice,
    kUnitFactor,
    kDate,
    kFirstLabel,
    // The numbering jumps: the user-defined value fields start at 24, and the two numbered 34 and
    // 35 are dates, checked as such in BindFields; the static_assert in Template ties these
    // numbers to the generated table.
    kFirstUdf = 24,
    kUdfDate1 = 34,
    kUdfDate2
};

// Everything service specific the generic editor needs: file, form name and frame, menu,
// user-defined and audit entities, the right for each action, the status column, and the messages
// for a blank code and for a delete.
constexpr items::ItemKind kServices{.file = FileNo::Services,
                                    .screenName = "RSEditService",
                                    .top = 2,
                                    .left = 2,
                                    .bottom = 19,
                                    .right = 78,
                                    .menu = 319,
                                    .udfEntity = 'S',
                                    .auditEntity = 5,
                                    .function = 124,
                                    .addRight = right::kServicesOpenAndAdd,
                                    .changeRight = right::kServicesChange,
                                    .deleteRight = right::kServicesDelete,
                                    .inactiveRight = right::kServicesInactive,
                                    .statusColumn = 26,
                                    .blankCodeMessage = bwps::msg::kCodeEmpty,
                                    .deleteQuestion = bwps::msg::kDeleteThisService};

// Keys of this editor besides the item editors' own.
enum Key : int {
    kKeyNew = FX_KEY_F8
};

// Lists for the menu fields; the inactive list has No first, the flag lists Yes first.
const char kYesNoChoices[] = "\001Yes,No";
const char kInactiveChoices[] = "\001No,Yes";

using text::Trim;

using items::Ask;
using items::NotAvailable;
using text::Put;

// The record of a new service: all zero but for its defaults.
void ServiceDefaults(ServiceRecord& s)
{
    // Starts from an all-zero record: first flag Yes and the other three No, unit factor 1 so a
    // new service passes the at-least-one-unit check unless changed, status 'A'.
    s = ServiceRecord{};
    std::memcpy(s.Flags, "YNNN", 4);
    s.UnitFactor = 1;
    s.Status = 'A';
}

// What goes with a deleted service: its item descriptions and its note
// file (after a question unless quiet).
void DeleteServiceSatellites(const ServiceRecord& service, bool askNotes)
{
    // The fixed-width code is trimmed before it names the item descriptions to delete.
    const std::string code = bwps::text::FieldTrim(service.Code, sizeof service.Code);
    DeleteItemDetails(0, code.c_str());
    items::RemoveNoteFile(FileNo::Services, service.NoteName, askNotes);
}

class ServiceEditor : public items::ItemEditor<ServiceRecord> {
public:
    explicit ServiceEditor(TagLookUp* caller) : ItemEditor(kServices, caller)
    {
        // Runs after a service is deleted, asking before its note file goes.
        AddCompanion(std::make_unique<AfterDeleteCompanion>([](const void* record) {
            DeleteServiceSatellites(*static_cast<const ServiceRecord*>(record), true);
        }));
    }

    int CodeExit();
    int NotesKey() override;
    int HistoryKey();
    // On the editor F8 only keeps the form where it is.
    int NewKey() { return FX_STAY; }

protected:
    std::span<const ScreenField> Template() const override;
    void BindFields(ScreenField* table) override;
    void BindKeys() override;
    void BindNestedKeys() override;
    bool Prepare() override;
    void ClearRecord() override { ServiceDefaults(Service()); }
    void RecordToScreen() override;
    void ScreenToRecord() override;
    int CheckBeforeSave() override;
    int CheckBeforeDelete() override { return DeleteChecks(); }
    bool CodeTakenElsewhere(const std::string& code) override;
    bool LooksUp(int) override { return true; }  // the account, else the services
    int LookUp(int field) override;
    void AfterNewRecord() override;
    void AfterLoad() override;
    void DrawTexts() override;
    // The service code typed is completed from the services.
    void MakeTypeAhead() override
    {
        AttachTypeAhead(std::make_unique<AutoLookupService>(static_cast<short>(File().Handle())),
                        {kCode});
    }

private:
    ServiceRecord& Service() { return ItemRecord(); }
    int DeleteChecks();
    void Reposition() override;
    void DeleteInactiveSatellites(const ServiceRecord& service) override
    {
        DeleteServiceSatellites(service, false);
    }

    // Opened by Prepare: products_ for checking a code against products, assemblies_ for the
    // delete check against assemblies.
    Table products_, assemblies_;
};

std::span<const ScreenField> ServiceEditor::Template() const
{
    using bwps::Field;
    // Eleven own fields placed by row and column, the date display only; WithUdfFields adds the
    // user-defined fields and, after the last date field, an entry numbered 0.
    static constexpr auto kFields = bwps::WithUdfFields(
        std::array<ScreenField, 11>{{
            Field(kCode, 1, 15, "%-14sC").Prompt(str::kItemCode).Flags(FX_FIELD_UPPER),
            Field(kDescription, 2, 15, "%-30s").Prompt(str::kItemDescription),
            Field(kInactive, 1, 50, "%-10sm").Prompt(str::kItemInactive).Choices(kInactiveChoices),
            Field(kAccount, 3, 15, "%-5s").Prompt(str::kItemSalesAccount).Flags(FX_FIELD_UPPER),
            Field(kFlag89, 5, 15, "%-10sm").Prompt(str::kItemOption1).Choices(kYesNoChoices),
            Field(kFlag90, 6, 15, "%-10sm").Prompt(str::kItemOption2).Choices(kYesNoChoices),
            Field(kFlag92, 7, 15, "%-10sm").Prompt(str::kItemOption3).Choices(kYesNoChoices),
            Field(kShortText, 4, 15, "%-8s").Prompt(str::kItemShortText),
            Field(kPrice, 8, 15, "%11.4fu").Prompt(str::kItemUnitPrice),
            Field(kUnitFactor, 9, 15, "%-4u").Prompt(str::kItemUnitCount),
            Field(kDate, 10, 15, "nn/nn/nn").Prompt(kShownOnlyPrompt).DisplayOnly(),
        }},
        4, items::kUdfValuePrompt, std::array<ScreenField, 1>{{{}}});
    // Fails the build unless field kFirstUdf sits at index 23 and index 35, just after kUdfDate2,
    // holds the entry numbered 0, so each field number stays its table index plus one.
    static_assert(kFields[kFirstUdf - 1].number == kFirstUdf && kFields[kUdfDate2].number == 0);
    return kFields;
}

void ServiceEditor::BindFields(ScreenField* table)
{
    // Exit handlers are set by index, number minus one: the code is checked on leaving it, and the
    // two user-defined date fields are validated as dates.
    table[kCode - 1].exitHandler = EditorHandler<ServiceEditor, &ServiceEditor::CodeExit>;
    table[kUdfDate1 - 1].exitHandler = ValidateDateField;
    table[kUdfDate2 - 1].exitHandler = ValidateDateField;
}

// Two pages: the service's own fields, then its user-defined fields; the
// code, description and status show on both.
void ServiceEditor::DrawTexts()
{
    // Fields from kAccount on get a page, those from kFirstLabel page 2 and the rest page 1; the
    // fields numbered below kAccount are not touched here.
    for (int f = kAccount; f <= kUdfDate2; ++f)
        FxFieldSetPage(Form(), f, f >= kFirstLabel ? 2 : 1);
}

void ServiceEditor::BindKeys()
{
    BindItemKeys();
    // F8 of a pick list adds a service; on the editor it adds nothing
    FxSetKeyHandler(Form(), kKeyNew, EditorHandler<ServiceEditor, &ServiceEditor::NewKey>);
    FxSetKeyState(Form(), kKeyNew, 0);
    // The history key saves the service first and then opens its history editor.
    FxSetKeyHandler(Form(), kKeyHistory, EditorHandler<ServiceEditor, &ServiceEditor::HistoryKey>);
}

void ServiceEditor::BindNestedKeys()
{
    // Removes the handlers of delete, new, descriptions and delete-inactive, so none of those keys
    // acts.
    for (int key : {static_cast<int>(kKeyDelete), static_cast<int>(kKeyNew),
                    static_cast<int>(kKeyDescriptions), static_cast<int>(kKeyDeleteInactive)})
        FxSetKeyHandler(Form(), key, nullptr);
}

bool ServiceEditor::Prepare()
{
    // Files are opened only after the interface is prepared; either failing makes Prepare false.
    return PrepareInterface() &&
           OpenFiles({{&products_, FileNo::Products}, {&assemblies_, FileNo::Assemblies}});
}

void ServiceEditor::RecordToScreen()
{
    ServiceRecord& s = Service();
    char text[64];
    ShowHead(s.Account);
    // Flags 0, 1 and 3 are on the form; Flags[2] is neither shown nor read back, so it keeps its
    // stored or default value.
    PutYesNoChoice(Form(), kFlag89, s.Flags[0]);
    PutYesNoChoice(Form(), kFlag90, s.Flags[1]);
    PutYesNoChoice(Form(), kFlag92, s.Flags[3]);
    FxFieldSet(Form(), kShortText, bwps::text::FieldTrim(s.ShortText, sizeof s.ShortText).c_str());
    // The price is shown with 4 decimals, matching the field's %11.4f format.
    FxFieldSet(Form(), kPrice, FxFormatAmount(s.Price, text, 4));
    std::snprintf(text, sizeof text, "%d", static_cast<int>(s.UnitFactor));
    FxFieldSet(Form(), kUnitFactor, text);
    const int32_t date = s.LastDate;
    // A LastDate of 0 shows blank instead of a formatted date.
    text[0] = '\0';
    if (date != 0)
        FxDateFormat(text, date);
    FxFieldSet(Form(), kDate, text);
    ShowUdf(kFirstLabel);
}

void ServiceEditor::ScreenToRecord()
{
    ServiceRecord& s = Service();
    ReadHead(s.Account);
    s.Flags[0] = static_cast<char>(ReadYesNoChoice(Form(), kFlag89));
    s.Flags[1] = static_cast<char>(ReadYesNoChoice(Form(), kFlag90));
    s.Flags[3] = static_cast<char>(ReadYesNoChoice(Form(), kFlag92));
    Put(s.ShortText, FieldText(kShortText));
    double price = 0;
    // Text that does not parse as a number saves as price 0.
    if (FxParseNumber(FxFieldGet(Form(), kPrice), 0, &price) != 0)
        price = 0;
    s.Price = price;
    // the unit factor of an existing service stays as stored
    if (!Existing())
        s.UnitFactor = static_cast<int16_t>(std::atoi(FieldText(kUnitFactor).c_str()));
    ReadUdf(kFirstUdf);
}

void ServiceEditor::AfterNewRecord()
{
    // Same rule as ScreenToRecord: once a service exists its unit factor cannot be edited.
    FxFieldSetDisplayOnly(Form(), kUnitFactor, Existing() ? 1 : 0);
    OfferInactive();
}

void ServiceEditor::AfterLoad()
{
    FxFieldSetDisplayOnly(Form(), kUnitFactor, Existing() ? 1 : 0);
}

int ServiceEditor::CodeExit()
{
    // A blank code is let through when the current key slot is delete-inactive; any other exit
    // runs the usual code check.
    if (ScreenCode().empty() && KeySlot() == kKeyDeleteInactive)
        return FX_GO_ON;
    return CodeCheck();
}

// A product of the code refuses it; so does an unreadable product file: the
// code cannot be shown to be free.
bool ServiceEditor::CodeTakenElsewhere(const std::string& code)
{
    return items::HeldByOtherFile(products_, FileNo::Products, code, bwps::msg::kProductCode, true);
}

int ServiceEditor::CheckBeforeSave()
{
    auto focus = [this](int field) {
        FxFocusField(Form(), field);
        return FX_STAY_FOCUSED;
    };
    // Only when the interface flag is 'I' must the account pass CheckAccount.
    if (GetInterfaceFlag() == 'I' && CheckAccount(bwps::msg::kServiceAccountMissing) != FX_GO_ON)
        return FX_STAY_FOCUSED;
    // Existing services are checked on their stored factor, new ones on the typed text. Example: a
    // new service typed with 0 gets the units-zero message and the focus goes back to that field.
    const int units = Existing() ? Service().UnitFactor : std::atoi(FieldText(kUnitFactor).c_str());
    if (units < 1) {
        ShowMessage(bwps::msg::kUnitsZero, MESSAGE_DEFAULT_CONTEXT);
        return focus(kUnitFactor);
    }
    // A service being made inactive must pass the same checks as a delete.
    if (MadeInactive() && DeleteChecks() != FX_GO_ON)
        return FX_STAY;
    return FX_GO_ON;
}

int ServiceEditor::DeleteChecks()
{
    const std::string code = ScreenCode();
    if (code.empty()) {
        ShowMessage(bwps::msg::kCodeEmpty, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    const ServiceRecord& s = Service();
    bool history = false;
    // Periods 1 to 3 of Amounts and Quantities count as history; index 0 is not looked at.
    // Example: Quantities[2] of 5 with everything else 0 makes history true.
    for (int period = 1; period <= 3; ++period)
        history = history || s.Amounts[period] != 0 || s.Quantities[period] != 0;
    // With history, only the continue answer, 1, goes on.
    if (history && Ask(bwps::msg::kHistoryExists, MESSAGE_BUTTONS_CONTINUE_CANCEL, 1) != 1)
        return FX_STAY;
    // A nonzero answer from the search on the assembly file's key 1 blocks the delete, whatever
    // the user answered before.
    if (FindByCodeOnKey1(code.c_str(), assemblies_.Handle()) != 0) {
        ShowMessage(bwps::msg::kInAssembly, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_GO_ON;
}

int ServiceEditor::LookUp(int field)
{
    if (field == kAccount)
        return LookUpAccount();
    // Every field but the account opens the service pick list from the text typed.
    return LookUpCode([](const char* start, uint16_t handle, void* record) {
        return FlyServices(start, 1, handle, record, 4, 9, 13, 60, nullptr, 0);
    });
}

// Puts the file on the service again after another screen moved it.
void ServiceEditor::Reposition()
{
    const std::string code = RecordCode();
    KeyBuffer key;
    // At most 14 bytes of the code go into the key, the width of the code field.
    std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), 14));
    ServiceRecord work{};
    // The read only makes the service the current record of the file; the record read is not used.
    File().Get(B_GET_EQUAL, key.bytes, &work, sizeof work);
}

// F3: the notes open after a save.
int ServiceEditor::NotesKey()
{
    // A save that does not succeed keeps the notes closed.
    if (!Saved(Save()))
        return FX_STAY;
    return EditNotes();
}

int ServiceEditor::HistoryKey()
{
    // With no history editor to call, the user is told it is not available.
    if (RSEditServHist == nullptr)
        return NotAvailable("RSEditServHist");
    // Saved and put back on the service, so the history editor gets the file positioned on this
    // record.
    if (!SaveAndReposition())
        return FX_STAY;
    RSEditServHist(File().Handle(), &Service());
    return FX_STAY;
}

int EditService(TagLookUp* caller)
{
    if (caller != nullptr && caller->WorkArea != nullptr) {
        // any opening key but F8 (a new service) edits the caller's record
        int32_t word = 0;
        // The first four bytes of the work area hold the key word; anything but kEditorNew is
        // rewritten as kEditorEdit before the editor reads it.
        std::memcpy(&word, caller->WorkArea, sizeof word);
        if (word != kEditorNew) {
            word = kEditorEdit;
            std::memcpy(caller->WorkArea, &word, sizeof word);
        }
    }
    ServiceEditor editor(caller);
    return editor.Run();
}

}  // namespace
}  // namespace bwps

extern "C" {

// The editor alone (null), or over a calling pick list's open service file
// and record; the key word left for the caller.
BWPS_EXPORT int RSEditService(void* lookup)
{
    return bwps::EditService(static_cast<TagLookUp*>(lookup));
}

int EditServiceByCode(const char* parameters)
{
    using namespace bwps;
    // Without a parameter the editor opens alone; the result is 0 on every path.
    if (parameters == nullptr || parameters[0] == '\0') {
        EditService(nullptr);
        return 0;
    }
    char value[16] = {};
    CParamString params(parameters, static_cast<int32_t>(std::strlen(parameters)));
    params.GetValue(value, sizeof value);
    // the value comes blank padded: the key is the code NUL filled
    const std::string code = Trim(value);
    Table services;
    Status s = services.Open(FileNo::Services);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    KeyBuffer key;
    // At most one byte less than the Code field is copied from the trimmed code.
    std::memcpy(key.bytes, code.data(),
                std::min<size_t>(code.size(), sizeof(ServiceRecord::Code) - 1));
    ServiceRecord record{};
    s = services.Get(B_GET_EQUAL, key.bytes, &record, sizeof record);
    if (!s.Ok()) {
        // A service that cannot be read is reported as a record-manager error on GET_EQUAL, and
        // the editor does not open.
        ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::Services), 0);
        return 0;
    }
    // A one-record pick list is built around the service just read: its file number, record
    // length, open handle and record. The zeroed work area supplies the key word that EditService
    // examines.
    TagLookUpData data{};
    data.FileId = static_cast<uint16_t>(No(FileNo::Services));
    data.RecordLength = sizeof record;
    data.Handle = services.Handle();
    data.Record = &record;
    uint8_t work[32] = {};
    TagLookUp caller{};
    caller.Data = &data;
    caller.WorkArea = work;
    EditService(&caller);
    return 0;
}

}  // extern "C"

// Ordinals under which the two entry points are exported.
BWPS_ORDINAL(626, RSEditService);
BWPS_ORDINAL(5010, EditServiceByCode);
