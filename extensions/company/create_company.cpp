// Creating a company: a new data folder with every data file created empty,
// the general settings file seeded, the default tenders and the seed files
// of the base folder.
#include "extensions/company/company.h"
#include "extensions/company/services.h"
#include "extensions/company/session_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include <bwps/message_names.h>
#include "aside_file.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/copy.h"
#include "bwps/records/masters.h"
#include "bwps/records/tenders.h"
#include "bwps/table.h"

namespace fs = std::filesystem;
using namespace bwps1;
using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

// Joins folder and name with exactly one slash. Trailing slashes are stripped, but a lone "/" is
// kept, so "/data//" with "x" gives "/data/x", "/" with "x" gives "/x", and an empty folder gives
// the bare name.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (!p.empty())
        p += '/';
    return p + name;
}

// A settings key: the name blank padded to 15 characters, then NUL.
void PutKey(char (&key)[GENERAL_KEY_SIZE], const char* name)
{
    // The name must be at most GENERAL_KEY_SIZE - 1 characters. Its NUL is not copied, so the
    // blanks set first stay after a shorter name: "0Company" is followed by blanks up to the final
    // NUL.
    std::memset(key, ' ', GENERAL_KEY_SIZE - 1);
    std::memcpy(key, name, std::strlen(name));
    key[GENERAL_KEY_SIZE - 1] = 0;
}

// A 41-byte company text: 30 blanks and a NUL.
void BlankCompanyText(char (&field)[41])
{
    // Only the first 31 bytes are written. The last ten keep whatever the caller had, which in
    // BuildCompanyRecord is zero from its memset.
    std::memset(field, ' ', 30);
    field[30] = 0;
}

// True when the folder holds any data file of kind 1 or 2 under the name
// that the creation would use: a company, or the remains of one, whose files
// must not be replaced without asking.
bool FolderHoldsDataFiles(const std::string& folder)
{
    // Walks file numbers from 1 until DataFileKind returns -1. Files of any kind other than 1 or 2
    // are not looked for.
    for (int file = 1; DataFileKind(file) != -1; ++file) {
        const int kind = DataFileKind(file);
        if (kind != 1 && kind != 2)
            continue;
        // Looks for the catalogue name each file would be created under, so other files in the
        // folder don't count.
        if (RecmanFileExists(JoinPath(folder, CatalogueFileName(file)).c_str()))
            return true;
    }
    return false;
}

// Copies a file of the base folder into the company. A data file of a
// company on a server is copied record by record into the server's file.
// Copies a base-folder file into the data folder, under the name `as`
// there (its own name when empty).
bool CopyFromBase(const std::string& name, bool dataFile = true, const std::string& as = "")
{
    const std::string target = JoinPath(DataPath(), as.empty() ? name : as);
    // On a server, the record manager copies the file itself, and a return of 0 counts as copied.
    if (dataFile && RecmanOnServer(target.c_str()))
        return RecmanCopyFile(JoinPath(BasePath(), name).c_str(), target.c_str()) == 0;
    // made anew, as every data file of the company is: its mode follows
    // the umask (and the folder's group), not the base folder's file
    const std::string from = JoinPath(BasePath(), name);
    bwps::AsideFile made;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // If the source can't be opened, Make is never called and the loop below does not run.
    bool copied = in >= 0 && made.Make(target);
    char buffer[65536];
    // Reads until read returns 0 at end of file. A read interrupted by EINTR is retried; any other
    // read error or a short write ends the loop with copied false.
    for (ssize_t n; copied && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        copied = n > 0 && ::write(made.Descriptor(), buffer, static_cast<size_t>(n)) == n;
    }
    // The source descriptor is closed whatever the outcome.
    if (in >= 0)
        ::close(in);
    // Place is reached only when the open, Make and every read and write succeeded.
    return copied && made.Place();
}

// One default tender. kind goes to TagTender::Type, and account is written only for a company that
// is not interfaced.
struct Tender {
    const char* code;
    const char* description;
    char kind;
    const char* account;
};
const Tender kTenders[] = {
    {"CASH", "CASH", 'C', "11021"},
    {"CHECK", "CHECK", 'K', "11021"},
    {"M/C", "Master Card", 'O', "11023"},
    {"VISA", "VISA", 'O', "11024"},
    {"AMEX", "American Express", 'O', "11025"},
};

}  // namespace

// Writes a zeroed company settings record into the caller's buffer: keyed "0Company", with the
// name and three address lines blank. The buffer must hold sizeof(TagCompanyRecord) bytes. Always
// returns 0.
BWPS1_API int BuildCompanyRecord(void* record818)
{
    TagCompanyRecord r;
    // Zeroing first leaves every field not set below, and any padding, as 0 in the copied record.
    std::memset(&r, 0, sizeof r);
    PutKey(r.Key, "0Company");
    BlankCompanyText(r.Name);
    BlankCompanyText(r.Address1);
    BlankCompanyText(r.Address2);
    BlankCompanyText(r.Address3);
    std::memcpy(record818, &r, sizeof r);
    return 0;
}

// Fills the caller's buffer with the default system interface record keyed "0sysinterface".
// Interfaced stays 0, so a company made from these defaults gets tender accounts from kTenders and
// no accounting settings copied.
BWPS1_API void InitSysInterfaceRecord(void* record477)
{
    TagSysInterface r;
    std::memset(&r, 0, sizeof r);
    PutKey(r.Key, "0sysinterface");
    r.LookupOrder = 1;
    r.OptionWords[2] = 1;  // 27
    r.OptionWords[4] = 1;  // 31
    r.Word35 = 1;
    r.SerialLevel = 1;
    r.CheckJournalPrinted = 1;
    r.Word63 = 1;
    r.Word69 = 1;
    r.Number39 = 30;
    r.VerifyBeforeCopy = 'Y';
    r.CustomerHistoryKept = 'Y';
    r.SalespersonTotalsKept = 'Y';
    r.TimeClock = 'Y';
    r.Word79 = 'Y';
    r.OpeningAmount = 'N';
    r.PasswordsInForce = 'N';
    r.ProductActivity = 'Y';
    r.SerialLevelByte = 1;
    r.InterfacedChar = 'N';
    r.Flag447 = 'N';
    r.CreditLimitCheck = 'N';
    r.PastDueCheck = 'N';
    r.PasswordRequired = 'N';
    r.OnlineLedger = 'N';
    r.OnlineCheckRegister = 'N';
    // Ten bytes, blank padded, the same form SeedTenders gives the CASH tender's code.
    std::memcpy(r.TenderCode, "CASH      ", 10);
    r.Interfaced = 0;
    std::memcpy(record477, &r, sizeof r);
}

// Inserts seven settings records into the folder's general file, stopping at the first failed
// insert and reporting it. Only when all seven succeed does it start the UDF manager and write the
// data version stamp. Returns 0, a record-manager status, or 2.
BWPS1_API int SeedCompanySettingsRecords(const char* folder, const void* sysInterface)
{
    const std::string path = JoinPath(folder, DataFileName(FileNo::General));
    Table general;
    Status status = general.OpenPath(FileNo::General, path.c_str(), 256);
    if (!status.Ok()) {
        ReportError(status, path.c_str());
        return status.status;
    }

    TagCompanyRecord company;
    BuildCompanyRecord(&company);

    PasswordsRecord passwords{};
    PutKey(passwords.Key, "0Passwords");
    passwords.Unused1 = 'L';

    TagSysInterface iface;
    // A caller's record is taken byte for byte; with none, the defaults from
    // InitSysInterfaceRecord are used.
    if (sysInterface)
        std::memcpy(&iface, sysInterface, sizeof iface);
    else
        InitSysInterfaceRecord(&iface);

    TagDefaults defaults{};
    PutKey(defaults.Key, "0Defaults");
    CustomerRecord customer{};
    // Guarantees the customer record fills exactly the Customer bytes of the defaults record.
    static_assert(sizeof customer == sizeof defaults.Customer);
    customer.PriceLevel = 'N';
    customer.AccountType = 'O';
    customer.NewFlag119 = 'Y';
    customer.RecordMark = 'R';
    std::memcpy(defaults.Customer, &customer, sizeof customer);
    InitProductRecord(defaults.Product);

    TagLastNumbers lastNumbers{};
    PutKey(lastNumbers.Key, "0lastnumbers");
    lastNumbers.Counters[1] = 0;  // the counter at 20
    lastNumbers.Counters[3] = 1;  // the counter at 28

    TagCurrentYear currentYear{};
    PutKey(currentYear.Key, "0currentyear");
    // The year is narrowed to 16 bits to fit the record's Year field.
    currentYear.Year = static_cast<int16_t>(CurrentYear());
    currentYear.Zero = 0;

    char lookUps[GENERAL_LOOKUPS_SIZE];
    InitLookUpsRecord(lookUps);

    struct Seed {
        void* record;
        int length;
    };
    // Insert order: company, passwords, interface, defaults, last numbers, current year, then
    // lookups.
    const Seed seeds[] = {
        {&company, sizeof company},
        {&passwords, sizeof passwords},
        {&iface, sizeof iface},
        {&defaults, sizeof defaults},
        {&lastNumbers, sizeof lastNumbers},
        {&currentYear, sizeof currentYear},
        {lookUps, sizeof lookUps},
    };
    for (const Seed& s : seeds) {
        KeyBuffer key;
        status = general.Write(B_INSERT, s.record, s.length, &key);
        if (!status.Ok()) {
            ReportError(status, path.c_str());
            break;
        }
    }
    // This is the status of the last insert tried, so it is 0 only when every seed went in.
    int result = status.status;
    if (result == 0) {
        // A failed UDF start sets 2, but the stamp is still written. A failed stamp then overrides
        // with its own status, or with 2 when it reports none.
        if (!StartUdfManager(folder))
            result = 2;
        int stampStatus = 0;
        if (!WriteDataVersionStamp(&general, folder, &stampStatus))
            result = stampStatus ? stampStatus : 2;
    }
    return result;
}

// Inserts the five kTenders entries, in table order, into the Tenders file of the trimmed folder.
// Stops at the first failed insert and reports it. Returns that insert's status, or 0 when all
// went in.
BWPS1_API int SeedTenders(const char* folder, int interfaced)
{
    const std::string path = JoinPath(Trim(folder), DataFileName(FileNo::Tenders));
    Table tenders;
    Status status = tenders.OpenPath(FileNo::Tenders, path.c_str());
    if (!status.Ok()) {
        ReportError(status, path.c_str());
        return status.status;
    }
    for (const Tender& t : kTenders) {
        TagTender r{};
        // Each text is blank padded to its field width: "CASH" becomes "CASH" plus six blanks.
        bwps::text::Fill(r.Code, 10, t.code, ' ');
        bwps::text::Fill(r.Description, 30, t.description, ' ');
        r.Processing = 'N';
        r.ProcessingKind = 0;
        // An interfaced company gets blank accounts here; FillTenderAccounts fills those blanks
        // later from the accounting interface.
        bwps::text::Fill(r.Account, 10, interfaced ? "" : t.account, ' ');
        r.Type = t.kind;
        KeyBuffer key;
        status = tenders.Insert(r, &key);
        if (!status.Ok()) {
            ReportError(status, path.c_str());
            break;
        }
    }
    return status.status;
}

namespace {

// The first part and the product part of the accounting company's
// "0Defaults" over the store's.
constexpr bwps::records::ByteCopy kDefaultsFromAccounting[] = {
    {offsetof(TagDefaults, Customer), offsetof(TagAccountingDefaults, Settings),
     sizeof(TagAccountingDefaults::Settings)},
    {offsetof(TagDefaults, Product), offsetof(TagAccountingDefaults, Product),
     sizeof(TagDefaults::Product)},
};
// The copy table is checked at compile time against both record types.
static_assert(bwps::records::FitsBoth<TagDefaults, TagAccountingDefaults>(kDefaultsFromAccounting));

// A settings key in a key buffer.
KeyBuffer SettingsKey(const char* name)
{
    // The blank-padded key text is put into a key buffer, ready for an equal-key get.
    char text[GENERAL_KEY_SIZE];
    PutKey(text, name);
    KeyBuffer key;
    key.Set(text);
    return key;
}

// The accounting company's "0Company", "0LookUps" and the first part and the
// product part of its "0Defaults" become the new company's.
bool CopyAccountingSettings()
{
    TagCompanyRecord company{};
    char lookUps[GENERAL_LOOKUPS_SIZE] = {};
    TagAccountingDefaults defaults{};
    // Reads from the accounting company's general file, not the new company's.
    const std::string accPath = DataFilePathOf(bwps::No(FileNo::AccountingGeneral));
    Table accounting;
    Status status = accounting.OpenPath(FileNo::AccountingGeneral, accPath.c_str());
    // A permission error gives up silently; any other open failure is reported first.
    if (status.Is(B_PERMISSION_ERROR))
        return false;
    if (!status.Ok()) {
        ReportError(status, accPath.c_str());
        return false;
    }
    struct Read {
        const char* key;
        void* buffer;
        int length;
    };
    // All three records must be found by exact key. Any miss returns false before the new
    // company's file is touched.
    for (const Read& r :
         {Read{"0Company", &company, sizeof company}, Read{"0LookUps", lookUps, sizeof lookUps},
          Read{"0Defaults", &defaults, sizeof defaults}}) {
        KeyBuffer key = SettingsKey(r.key);
        status = accounting.Get(B_GET_EQUAL, key.data(), r.buffer, r.length);
        if (!status.Ok()) {
            ReportError(status, accPath.c_str());
            return false;
        }
    }
    // The accounting file is closed before the new company's general file is opened.
    accounting.Close();

    const std::string path = JoinPath(DataPath(), DataFileName(FileNo::General));
    Table general;
    status = general.OpenPath(FileNo::General, path.c_str());
    if (status.Is(B_PERMISSION_ERROR))
        return false;
    if (!status.Ok()) {
        ReportError(status, path.c_str());
        return false;
    }
    TagDefaults scratch;
    for (const Read& r :
         {Read{"0Company", &company, sizeof company}, Read{"0LookUps", lookUps, sizeof lookUps}}) {
        KeyBuffer key = SettingsKey(r.key);
        // Each record is first read by its key into scratch, then replaced. A record that is
        // missing aborts with a report.
        status = general.Get(B_GET_EQUAL, key.data(), &scratch, r.length);
        if (status.Ok())
            status = general.Write(B_UPDATE, r.buffer, r.length, &key);
        if (!status.Ok()) {
            ReportError(status, path.c_str());
            return false;
        }
    }
    // Unlike the two whole-record replacements above, the defaults are merged. The new company's
    // record is read, only the byte ranges in kDefaultsFromAccounting are overwritten, and every
    // other byte keeps its seeded value.
    KeyBuffer key = SettingsKey("0Defaults");
    status = general.Get(B_GET_EQUAL, key.data(), &scratch, sizeof scratch);
    if (status.Ok()) {
        bwps::records::CopyBytes(&scratch, &defaults, kDefaultsFromAccounting);
        status = general.Update(scratch, &key);
    }
    if (!status.Ok()) {
        ReportError(status, path.c_str());
        return false;
    }
    return true;
}

// Every tender without an account gets the accounting interface's first
// default account.
bool FillTenderAccounts()
{
    char account[11] = {};
    // A nonzero return means no account was read, and the tenders are left as they are.
    if (ReadAccountingInterfaceAccount(account) != 0)
        return false;
    const std::string path = JoinPath(DataPath(), DataFileName(FileNo::Tenders));
    Table tenders;
    Status status = tenders.OpenPath(FileNo::Tenders, path.c_str());
    if (!status.Ok()) {
        ReportError(status, path.c_str());
        return false;
    }
    KeyBuffer key;
    TagTender r;
    // Walks the tenders in key order. The loop ends at the first Get that fails, end of file
    // included, and that still counts as success.
    for (status = tenders.Get(B_GET_FIRST, key.data(), &r, sizeof r); status.Ok();
         status = tenders.Get(B_GET_NEXT, key.data(), &r, sizeof r)) {
        // Only a tender whose ten-byte account is all blanks is filled; accounts already set are
        // kept.
        if (!Trim(std::string(r.Account, 10).c_str()).empty())
            continue;
        bwps::text::Fill(r.Account, 10, account, ' ');
        const Status s = tenders.Update(r, &key);
        if (!s.Ok()) {
            ReportError(s, path.c_str());
            return false;
        }
    }
    return true;
}

bool CopyImportTemplates()
{
    StatusWindow window("RSMsgCopyImpFiles");
    for (const char* name : {"CUSTOMER.IPT", "PRODUCT.IPT", "SERVICE.IPT", "PROMO.IPT"}) {
        // Templates are copied as plain files even on a server. The first failure shows a message
        // and skips the rest.
        if (!CopyFromBase(name, false)) {
            ShowNumberedMessage(bwps::msg::kImportTemplatesCouldNotBeCopied);
            return false;
        }
    }
    return true;
}

bool CopyReportFiles()
{
    StatusWindow window("RSMsgCopyRepFiles");
    // in the data folder each takes its catalogue name, under which the
    // program looks for it (file names are case-sensitive here)
    const std::pair<const char*, FileNo> kReportFiles[] = {
        {"bposrfld.db", FileNo::ReportFields},     {"bposrtxt.db", FileNo::ReportTexts},
        {"bposrhed.db", FileNo::ReportHeaders},    {"bposqcol.db", FileNo::QueryColumns},
        {"bposqexp.db", FileNo::QueryExpressions}, {"bposqhed.db", FileNo::QueryHeaders}};
    for (const auto& [name, file] : kReportFiles) {
        // Copied as data files, so on a server they go through the record manager. Each is stored
        // under the name GetDataFileName gives its file number.
        if (!CopyFromBase(name, true, GetDataFileName(bwps::No(file)))) {
            ShowNumberedMessage(bwps::msg::kReportFilesCouldNotBeCopied);
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns 1 when it stops early, with *result set to ExitCancelled or to the failing step's
// status. Otherwise returns 0, even when later copies fail, with *result 0 or the status of
// listing the company.
BWPS1_API int CreateCompanyInFolder(uint16_t listHandle, const char* name, const char* folder,
                                    const void* sysInterface, int* result)
{
    // result may be null; a local then takes the writes.
    int dummy = 0;
    if (!result)
        result = &dummy;
    *result = 0;
    std::error_code ec;
    // Errors from create_directories are ignored; only the is_directory check decides.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        ShowNumberedMessage(bwps::msg::kDataFolderCouldNotBeCreated);
        *result = ExitCancelled;
        return 1;
    }

    // Creating the data files replaces every one that exists: a folder that
    // already holds data files is only emptied when the user says so.
    if (FolderHoldsDataFiles(folder) &&
        !AskYesNoText("This folder already holds company data files. Replace them with empty "
                      "files? All data in them will be lost.")) {
        *result = ExitCancelled;
        return 1;
    }

    // Files are created, settings are seeded, and tenders are seeded, in that order. Any nonzero
    // status stops the creation.
    if ((*result = CreateMissingFiles(folder)) != 0)
        return 1;
    if ((*result = SeedCompanySettingsRecords(folder, sysInterface)) != 0)
        return 1;
    // With no record given, the company is not interfaced, which matches the default record's
    // Interfaced of 0.
    int16_t interfacedFlag = 0;
    if (sysInterface) {
        TagSysInterface iface;
        std::memcpy(&iface, sysInterface, sizeof iface);
        interfacedFlag = iface.Interfaced;
    }
    const bool interfaced = interfacedFlag != 0;
    if ((*result = SeedTenders(folder, interfaced)) != 0)
        return 1;
    // A handle of 0 means no list. A failed listing is kept in *result but does not stop the
    // creation.
    if (listHandle != 0) {
        *result = AddCompanyToList(listHandle, name, folder);
    }

    // From here the program's data path is the new folder. CopyFromBase, CopyAccountingSettings
    // and FillTenderAccounts all build paths from DataPath, so this switch must come first.
    SetDataPath(folder);
    SetDataFolders(DataPath());
    ReloadSysInterface();
    SetAccountingFolderIfValid(" ");

    // The first of these six files that fails to copy shows the message and skips the rest.
    for (FileNo file : {FileNo::Accounts, FileNo::BillingCodes, FileNo::TaxTable, FileNo::Terms,
                        FileNo::Units, FileNo::MessageCodes}) {
        if (!CopyFromBase(CatalogueFileName(bwps::No(file)))) {
            ShowNumberedMessage(bwps::msg::kUnitsNotCopied);
            break;
        }
    }
    // Both run only for an interfaced company, and their results are ignored, as are those of the
    // two copies after them.
    if (interfaced) {
        CopyAccountingSettings();
        FillTenderAccounts();
    }
    CopyImportTemplates();
    CopyReportFiles();
    return 0;
}

// Creates a company with the default interface record and no company list. Returns 1 on success,
// and 0 when name or folder is missing or empty, or when creation stops early.
BWPS1_API int BWPSCreateCompany(const char* name, const char* folder, int x, int y, int z)
{
    FrameworkContext context(x, y, z);
    if (!name || !folder || !*folder)
        return 0;
    TagSysInterface iface;
    InitSysInterfaceRecord(&iface);
    int result = 0;
    return CreateCompanyInFolder(0, name, folder, &iface, &result) == 0 ? 1 : 0;
}
