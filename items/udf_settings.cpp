// User-defined-field settings: one labels record per kind of master record
// (customers, products, services) in the general settings file.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/editor_frame.h"
#include "bwps/messages.h"
#include "bwps/records.h"
#include "bwps/table.h"
#include "bwps/udf.h"
#include "fx.h"
#include "recman.h"

namespace {

// Every read and write moves the whole settings record.
constexpr int kRecordLength = sizeof(TagUDFSettings);
// Marks that no handle to the settings file is kept.
constexpr short kNoHandle = -1;
constexpr int kLabelWidth = 30;

// Fills 30 blanks and a NUL at index 30, then copies up to 30 characters without their NUL, so
// "Text Label 1:" (13 characters) ends up followed by 17 blanks; the target needs 31 bytes.
void SetLabelText(char* label31, const char* text)
{
    std::memset(label31, ' ', kLabelWidth);
    label31[kLabelWidth] = '\0';
    const std::size_t n = std::min<std::size_t>(std::strlen(text), kLabelWidth);
    std::memcpy(label31, text, n);
}

// The settings file through a handle the object keeps.
bwps::Table Kept(short handle, int file)
{
    return bwps::Table::Lent(static_cast<bwps::FileNo>(file), static_cast<uint16_t>(handle));
}

// Closes a handle the object kept.
void CloseKept(short handle, int file)
{
    // Adopting hands the handle to the local table, which closes it as it goes out of scope at the
    // end of this function.
    bwps::Table kept;
    kept.Adopt(static_cast<bwps::FileNo>(file), static_cast<uint16_t>(handle));
}

// Reads the labels record of a kind; a kind without its record shows the
// default labels.
bool ReadOrStart(CBwUDFSBase* object)
{
    // Read fails only on statuses other than success, key not found and end of file; a missing
    // record leaves a nonzero status and gets default labels in memory only, with nothing written.
    if (!object->Read())
        return false;
    if (object->GetLastStatus() != 0)
        object->InitStruct();
    return true;
}

void MakeKey(char* key255, const char* recordKey)
{
    // The key is zero-filled to 255 bytes and only GENERAL_KEY_SIZE-1 bytes of the kind's key are
    // copied, so the rest stays NUL.
    std::memset(key255, 0, 255);
    std::memcpy(key255, recordKey, GENERAL_KEY_SIZE - 1);
}

}  // namespace

// ---- CBwUDFSBase ----

int CBwUDFSBase::m_nGrlTableId = -1;
// One static handle for all three kinds: the manager lends it and every kind object reads and
// writes through it.
short CBwUDFSBase::m_hGrlHdl = kNoHandle;
// Type words that InitStruct puts into each kind's label format, in the order texts, amounts,
// dates.
const char* const CBwUDFSBase::m_aLabelTypes[3] = {"Text", "Amount", "Date"};

// Constructing any kind object resets the shared handle to kNoHandle without closing it, so the
// manager lends its handle again afterwards through ShareGeneralFile or InitializeEntity.
CBwUDFSBase::CBwUDFSBase()
{
    std::memset(&rec_, 0, sizeof rec_);
    std::memset(&scratch_, 0, sizeof scratch_);
    m_hGrlHdl = kNoHandle;
}

CBwUDFSBase::~CBwUDFSBase()
{
    m_hGrlHdl = kNoHandle;
}

// Any letter other than uppercase C, P or S gives -1.
int CBwUDFSBase::GetFileId(unsigned char kind)
{
    switch (kind) {
        case 'C':
            return 10;
        case 'P':
            return 20;
        case 'S':
            return 21;
        default:
            return -1;
    }
}

int CBwUDFSBase::GetGrlTableId()
{
    return m_nGrlTableId;
}
void CBwUDFSBase::SetGrlTableId(int fileId)
{
    m_nGrlTableId = fileId;
}
short CBwUDFSBase::GetHandle()
{
    return m_hGrlHdl;
}

// A handle is taken only when none is kept; replacing one needs ReleaseHandle first, as
// ShareGeneralFile does.
void CBwUDFSBase::SetHandle(short handle)
{
    if (m_hGrlHdl == kNoHandle)
        m_hGrlHdl = handle;
}

void CBwUDFSBase::ReleaseHandle()
{
    m_hGrlHdl = kNoHandle;
}

// With a handle already kept this returns true without opening again; otherwise the open status
// lands in status_ and a failure is reported.
bool CBwUDFSBase::Open()
{
    if (m_hGrlHdl != kNoHandle)
        return true;
    bwps::Table file;
    const bwps::Status s = file.Open(static_cast<bwps::FileNo>(m_nGrlTableId));
    status_ = s.status;
    if (!s.Ok()) {
        s.Report();
        return false;
    }
    // The object keeps the handle until Close.
    m_hGrlHdl = static_cast<short>(file.Release());
    return true;
}

// Clears the handle even when none was kept, so a second Close does nothing.
void CBwUDFSBase::Close()
{
    if (m_hGrlHdl != kNoHandle)
        CloseKept(m_hGrlHdl, m_nGrlTableId);
    m_hGrlHdl = kNoHandle;
}

// Zeroes the record, writes the kind's key and builds the twelve default labels; with the format
// "%s Label %d:", the second amount becomes "Amount Label 2:" padded to 30.
void CBwUDFSBase::InitStruct()
{
    std::memset(&rec_, 0, sizeof rec_);
    std::memcpy(rec_.key, GetKey(), GENERAL_KEY_SIZE - 1);
    char text[64];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(text, sizeof text, GetLabelFormat(), m_aLabelTypes[0], i + 1);
        SetLabelText(rec_.texts[i], text);
    }
    for (int i = 0; i < 4; ++i) {
        std::snprintf(text, sizeof text, GetLabelFormat(), m_aLabelTypes[1], i + 1);
        SetLabelText(rec_.amounts[i], text);
    }
    for (int i = 0; i < 2; ++i) {
        std::snprintf(text, sizeof text, GetLabelFormat(), m_aLabelTypes[2], i + 1);
        SetLabelText(rec_.dates[i], text);
    }
}

// Reading into scratch_ leaves the edited labels in rec_ untouched, which Update and Save rely on.
// With lock the no-wait lock bias is added, so a record another station holds returns a status
// instead of waiting, and any failure releases locks. Only reads into rec_ change the refresh
// flag: a failed read marks it.
int CBwUDFSBase::TableRead(bool lock, bool toScratch)
{
    char key[255];
    MakeKey(key, GetKey());
    TagUDFSettings* target = toScratch ? &scratch_ : &rec_;
    const int op = lock ? B_GET_EQUAL + B_LOCK_MULTI_NOWAIT : B_GET_EQUAL;
    bwps::Table general = Kept(m_hGrlHdl, m_nGrlTableId);
    status_ = general.Get(op, key, target, kRecordLength).status;
    if (lock && status_ != 0)
        general.UnlockAll();
    if (!toScratch)
        SetNeedToRefresh(status_ != 0);
    return status_;
}

// Succeeds only on status 0; a missing record counts as not found here, unlike Read.
bool CBwUDFSBase::Find()
{
    return TableRead(false, false) == 0;
}

bool CBwUDFSBase::Read()
{
    const int status = TableRead(false, false);
    return status == 0 || status == B_KEY_NOT_FOUND || status == B_END_OF_FILE;
}

// Always writes rec_, never scratch_. A failed write marks the kind for refresh, releases every
// lock and reports the status with the operation used.
bool CBwUDFSBase::TableWrite(bool insert)
{
    bwps::KeyBuffer key;
    MakeKey(reinterpret_cast<char*>(key.bytes), GetKey());
    const int op = insert ? B_INSERT : B_UPDATE;
    bwps::Table general = Kept(m_hGrlHdl, m_nGrlTableId);
    status_ = general.Write(op, &rec_, kRecordLength, &key).status;
    SetNeedToRefresh(status_ != 0);
    if (status_ != 0) {
        general.UnlockAll();
        bwps::Status{status_, op, static_cast<bwps::FileNo>(m_nGrlTableId)}.Report();
        return false;
    }
    return true;
}

bool CBwUDFSBase::Insert()
{
    return TableWrite(true);
}

// Opens and closes the file only when no handle was kept on entry. A missing record is replaced by
// the default labels and inserted; any other read error is reported and fails.
bool CBwUDFSBase::TableInitialize()
{
    const bool opened = m_hGrlHdl == kNoHandle;
    if (opened && !Open())
        return false;
    bool ok = true;
    if (!Find()) {
        if (status_ == B_KEY_NOT_FOUND) {
            InitStruct();
            ok = Insert();
        } else {
            bwps::Status{status_, B_GET_EQUAL, static_cast<bwps::FileNo>(m_nGrlTableId)}.Report();
            ok = false;
        }
    }
    if (opened)
        Close();
    return ok;
}

// With reread, the record is first read and locked into scratch_; a missing record is inserted
// instead, any other status (a lock held elsewhere included) is reported. After a successful
// update the locks are released.
bool CBwUDFSBase::Update(bool reread)
{
    if (reread) {
        // another station's lock on the record refuses the save here
        const int status = TableRead(true, true);
        if (status == B_KEY_NOT_FOUND || status == B_END_OF_FILE)
            return TableWrite(true);  // a general file without the kind's record yet
        if (status != 0) {
            bwps::Status{status, B_GET_EQUAL, static_cast<bwps::FileNo>(m_nGrlTableId)}.Report();
            return false;
        }
    }
    const bool ok = TableWrite(false);
    if (ok)
        Kept(m_hGrlHdl, m_nGrlTableId).UnlockAll();
    return ok;
}

// Reads without a lock into scratch_ only to choose the operation: update when the record exists,
// insert when it is missing.
bool CBwUDFSBase::Save()
{
    const int status = TableRead(false, true);
    if (status == 0)
        return TableWrite(false);
    if (status == B_KEY_NOT_FOUND || status == B_END_OF_FILE)
        return TableWrite(true);
    bwps::Status{status, B_GET_EQUAL, static_cast<bwps::FileNo>(m_nGrlTableId)}.Report();
    return false;
}

// The refresh flag is static per kind, so every object of a kind shares it; a clear flag skips the
// read entirely, and a successful read into rec_ clears it.
bool CBwUDFSBase::GetStruct()
{
    if (!GetNeedToRefresh())
        return true;
    const bool opened = m_hGrlHdl == kNoHandle;
    if (opened && !Open())
        return false;
    const bool ok = Find();
    if (opened)
        Close();
    return ok;
}

// Copies the labels but never the key; the result tells whether the given record's key matches
// this kind, and the labels are already copied when it does not. Null copies nothing.
bool CBwUDFSBase::SetStruct(const TagUDFSettings* record)
{
    if (record == nullptr)
        return false;
    std::memcpy(rec_.texts, record->texts, sizeof rec_.texts);
    std::memcpy(rec_.amounts, record->amounts, sizeof rec_.amounts);
    std::memcpy(rec_.dates, record->dates, sizeof rec_.dates);
    return std::strncmp(record->key, GetKey(), GENERAL_KEY_SIZE - 1) == 0;
}

namespace {

// The label of the kind's index-th value (from 1); null where the kind has
// no such value.
template <class Record>
auto LabelAt(Record& r, int kind, int index) -> decltype(&r.texts[0][0])
{
    // Index counts from 1: texts 1 to 6, amounts 1 to 4, dates 1 to 2; UDF_AMOUNT with index 4
    // gives amounts[3], with index 5 gives null.
    if (kind == UDF_TEXT && index >= 1 && index <= 6)
        return r.texts[index - 1];
    if (kind == UDF_AMOUNT && index >= 1 && index <= 4)
        return r.amounts[index - 1];
    if (kind == UDF_DATE && index >= 1 && index <= 2)
        return r.dates[index - 1];
    return nullptr;
}

// The twelve labels of a record in screen order.
template <class Record>
auto LabelsOf(Record& r)
{
    using Label = std::conditional_t<std::is_const_v<Record>, const char*, char*>;
    // StructToScreen and ScreenToStruct both walk this one list, so their screen fields line up; a
    // const record yields const pointers.
    return std::array<Label, 12>{r.texts[0],   r.texts[1],   r.texts[2],   r.texts[3],
                                 r.texts[4],   r.texts[5],   r.amounts[0], r.amounts[1],
                                 r.amounts[2], r.amounts[3], r.dates[0],   r.dates[1]};
}

}  // namespace

// The text is cut to 30 characters and blank-padded; an unknown kind or index, or a null text,
// leaves the record unchanged.
bool CBwUDFSBase::SetLabel(int kind, int index, const char* text)
{
    char* label = LabelAt(rec_, kind, index);
    if (label == nullptr || text == nullptr)
        return false;
    SetLabelText(label, text);
    return true;
}

// At most 30 bytes of each label are read, and the blank padding shows on screen as part of the
// text.
void CBwUDFSBase::StructToScreen(FxForm* form, int firstField) const
{
    int field = firstField;
    for (const char* label : LabelsOf(rec_)) {
        char text[kLabelWidth + 1];
        std::snprintf(text, sizeof text, "%.*s", kLabelWidth, label);
        FxFieldSet(form, field++, text);
    }
}

// Each screen text is cut to 30 characters and blank-padded into its label.
void CBwUDFSBase::ScreenToStruct(FxForm* form, int firstField)
{
    int field = firstField;
    for (char* label : LabelsOf(rec_))
        SetLabelText(label, FxFieldGet(form, field++));
}

// Copies the whole record, key included, unlike SetStruct.
void CBwUDFSBase::CloneStruct(TagUDFSettings* out) const
{
    std::memcpy(out, &rec_, sizeof rec_);
}

// The copy is cut to size-1 characters and NUL-terminated, so a size of 10 gives the first nine
// characters, padding blanks included.
bool CBwUDFSBase::GetLabel(int kind, int index, char* out, unsigned int size) const
{
    const char* label = LabelAt(rec_, kind, index);
    if (label == nullptr || out == nullptr || size == 0)
        return false;
    std::snprintf(out, size, "%.*s", kLabelWidth, label);
    return true;
}

// ---- the three kinds ----

#define BWPS_UDF_KIND(Class, Key)                              \
    const char* const Class::m_cpKey = Key;                    \
    const char* const Class::m_cpLabelFormat = "%s Label %d:"; \
    bool Class::m_bNeedToRefresh = true;                       \
    Class::Class()                                             \
    {                                                          \
        m_bNeedToRefresh = true;                               \
    }                                                          \
    Class::~Class()                                            \
    {                                                          \
        m_bNeedToRefresh = true;                               \
    }                                                          \
    const char* Class::GetKey() const                          \
    {                                                          \
        return m_cpKey;                                        \
    }                                                          \
    const char* Class::GetLabelFormat() const                  \
    {                                                          \
        return m_cpLabelFormat;                                \
    }                                                          \
    bool Class::GetNeedToRefresh() const                       \
    {                                                          \
        return m_bNeedToRefresh;                               \
    }                                                          \
    void Class::SetNeedToRefresh(bool value)                   \
    {                                                          \
        m_bNeedToRefresh = value;                              \
    }

// Each kind gets its own static key, label format and refresh flag; constructing or destroying any
// object of a kind sets the flag, so its next GetStruct reads from the file.
BWPS_UDF_KIND(CBwUDFSCust, GENERAL_KEY_UDFCUSTOMER)
BWPS_UDF_KIND(CBwUDFSProd, GENERAL_KEY_UDFPRODUCT)
BWPS_UDF_KIND(CBwUDFSServ, GENERAL_KEY_UDFSERVICE)

#undef BWPS_UDF_KIND

// ---- CBwUDFSMngr ----

CBwUDFSMngr* CBwUDFSMngr::m_pUDFSManager = nullptr;
// The manager and its three kind objects are process-wide singletons reached through these
// statics.
CBwUDFSCust* CBwUDFSMngr::m_pUDFSCust = nullptr;
CBwUDFSProd* CBwUDFSMngr::m_pUDFSProd = nullptr;
CBwUDFSServ* CBwUDFSMngr::m_pUDFSServ = nullptr;
int CBwUDFSMngr::m_nGrlTableId = -1;
short CBwUDFSMngr::m_hGrlHdl = kNoHandle;
const char* const CBwUDFSMngr::m_cpMASTER_ENTITIES = "CPS";

// Reached through Destroy; closes the manager's handle and deletes the kind objects it still
// holds.
CBwUDFSMngr::~CBwUDFSMngr()
{
    Close();
    delete m_pUDFSCust;
    delete m_pUDFSProd;
    delete m_pUDFSServ;
    m_pUDFSCust = nullptr;
    m_pUDFSProd = nullptr;
    m_pUDFSServ = nullptr;
}

// Once created the manager is kept; a failed nothrow allocation leaves it null and returns false.
bool CBwUDFSMngr::CreateManager()
{
    if (m_pUDFSManager == nullptr)
        m_pUDFSManager = new (std::nothrow) CBwUDFSMngr();
    return m_pUDFSManager != nullptr;
}

// An object that already exists is kept; a failed allocation shows the out-of-memory message.
template <class Kind>
static bool CreateKind(Kind*& object)
{
    if (object == nullptr)
        object = new (std::nothrow) Kind();
    if (object == nullptr) {
        ShowMessage(bwps::msg::kNotEnoughMemory, 1);
        return false;
    }
    return true;
}

bool CBwUDFSMngr::CreateCust()
{
    return CreateKind(m_pUDFSCust);
}
bool CBwUDFSMngr::CreateProd()
{
    return CreateKind(m_pUDFSProd);
}
bool CBwUDFSMngr::CreateServ()
{
    return CreateKind(m_pUDFSServ);
}
// Stops at the first kind that fails; kinds created before it remain until Destroy.
bool CBwUDFSMngr::CreateAll()
{
    return CreateCust() && CreateProd() && CreateServ();
}

// A kind failure destroys the manager, whose destructor deletes the kinds already made; CreateKind
// has already shown its message.
bool CBwUDFSMngr::Create()
{
    if (!CreateManager()) {
        ShowMessage(bwps::msg::kNotEnoughMemory, 1);
        return false;
    }
    if (!CreateAll()) {
        Destroy();
        return false;
    }
    return true;
}

// An unknown letter creates nothing and returns false; the manager is destroyed only when no kind
// object exists at all.
bool CBwUDFSMngr::CreateOneEntity(char entity)
{
    if (!CreateManager()) {
        ShowMessage(bwps::msg::kNotEnoughMemory, 1);
        return false;
    }
    bool made = false;
    switch (entity) {
        case 'C':
            made = CreateCust();
            break;
        case 'P':
            made = CreateProd();
            break;
        case 'S':
            made = CreateServ();
            break;
        default:
            break;
    }
    if (!made && m_pUDFSCust == nullptr && m_pUDFSProd == nullptr && m_pUDFSServ == nullptr)
        Destroy();
    return made;
}

bool CBwUDFSMngr::InitializeOneEntity(char entity)
{
    if (!CreateOneEntity(entity))
        return false;
    // a program that has not said which general file holds the labels
    // keeps them in the store's own
    if (m_nGrlTableId < 0)
        m_nGrlTableId = bwps::No(bwps::FileNo::General);
    // The manager's handle is lent to the kind objects before the kind's labels are read or
    // defaulted.
    return ShareGeneralFile() && ReadOrStart(GetEntity(entity));
}

// An unknown letter returns before touching the manager. When the last kind goes and
// destroyManager is set, the lent handle is released before Destroy closes the manager's copy.
void CBwUDFSMngr::DestroyOneEntity(char entity, bool destroyManager)
{
    switch (entity) {
        case 'C':
            delete m_pUDFSCust;
            m_pUDFSCust = nullptr;
            break;
        case 'P':
            delete m_pUDFSProd;
            m_pUDFSProd = nullptr;
            break;
        case 'S':
            delete m_pUDFSServ;
            m_pUDFSServ = nullptr;
            break;
        default:
            return;
    }
    if (destroyManager && m_pUDFSCust == nullptr && m_pUDFSProd == nullptr &&
        m_pUDFSServ == nullptr) {
        CBwUDFSBase::ReleaseHandle();
        Destroy();
    }
}

void CBwUDFSMngr::Destroy()
{
    delete m_pUDFSManager;
    m_pUDFSManager = nullptr;
}

CBwUDFSMngr* CBwUDFSMngr::Get()
{
    return m_pUDFSManager;
}
bool CBwUDFSMngr::IsActive()
{
    return m_pUDFSManager != nullptr;
}
void CBwUDFSMngr::SetGrlTableId(int fileId)
{
    m_nGrlTableId = fileId;
}
int CBwUDFSMngr::GetGrlTableId()
{
    return m_nGrlTableId;
}

// Opens the general file by path instead of by catalogue entry; when a handle is already kept it
// returns true whatever the path.
bool CBwUDFSMngr::Open(const char* path)
{
    if (m_hGrlHdl != kNoHandle)
        return true;
    bwps::Table file;
    const bwps::Status s = file.OpenPath(bwps::FileNo::General, path);
    if (!s.Ok()) {
        // The file of another folder: the report names its own path.
        ShowRecordManagerError(s.status, 1, s.operation, path, 0);
        return false;
    }
    m_hGrlHdl = static_cast<short>(file.Release());
    return true;
}

void CBwUDFSMngr::Close()
{
    if (m_hGrlHdl != kNoHandle)
        CloseKept(m_hGrlHdl, m_nGrlTableId);
    m_hGrlHdl = kNoHandle;
}

// Null for an unknown letter and for a kind not yet created.
CBwUDFSBase* CBwUDFSMngr::GetEntity(char entity)
{
    switch (entity) {
        case 'C':
            return m_pUDFSCust;
        case 'P':
            return m_pUDFSProd;
        case 'S':
            return m_pUDFSServ;
        default:
            return nullptr;
    }
}

// SetHandle takes effect only when the base keeps no handle; TableInitialize then inserts default
// labels for a kind whose record is missing.
static bool InitializeEntity(CBwUDFSBase* object, short handle, int fileId)
{
    if (object == nullptr)
        return false;
    CBwUDFSBase::SetGrlTableId(fileId);
    CBwUDFSBase::SetHandle(handle);
    return object->TableInitialize();
}

bool CBwUDFSMngr::InitializeCust()
{
    return InitializeEntity(m_pUDFSCust, m_hGrlHdl, m_nGrlTableId);
}
bool CBwUDFSMngr::InitializeProd()
{
    return InitializeEntity(m_pUDFSProd, m_hGrlHdl, m_nGrlTableId);
}
bool CBwUDFSMngr::InitializeServ()
{
    return InitializeEntity(m_pUDFSServ, m_hGrlHdl, m_nGrlTableId);
}

// Needs the manager and a file id. With a folder the path is built in that folder from the file's
// data name, otherwise the catalogue path is used; the kinds are initialized in order, stopping at
// the first failure.
bool CBwUDFSMngr::InitializeAll(const char* folder)
{
    if (!IsActive() || m_nGrlTableId < 0)
        return false;
    char path[FOLDER_BUFFER_SIZE] = {};
    if (folder != nullptr && folder[0] != '\0') {
        JoinCompanyFilePath(path, folder, GetDataFileName(m_nGrlTableId));
    } else {
        const char* catalogue = GetDataFilePath(m_nGrlTableId);
        if (catalogue == nullptr)
            return false;
        std::snprintf(path, sizeof path, "%s", catalogue);
    }
    if (!Open(path))
        return false;
    const bool ok = InitializeCust() && InitializeProd() && InitializeServ();
    // The lent handle is released before Close so the kind objects do not keep the value of a
    // closed handle.
    CBwUDFSBase::ReleaseHandle();
    Close();
    return ok;
}

bool CBwUDFSMngr::GetLabel(char entity, int kind, int index, char* out, unsigned int size)
{
    const CBwUDFSBase* object = GetEntity(entity);
    return object != nullptr && object->GetLabel(kind, index, out, size);
}

bool CBwUDFSMngr::SetLabel(char entity, int kind, int index, const char* text)
{
    CBwUDFSBase* object = GetEntity(entity);
    return object != nullptr && object->SetLabel(kind, index, text);
}

short CBwUDFSMngr::GetHandle()
{
    return m_hGrlHdl;
}

// Unlike InitializeOneEntity, no default file id is chosen here, so m_nGrlTableId must be set
// first.
bool CBwUDFSMngr::Initialize()
{
    if (!Create() || !ShareGeneralFile())
        return false;
    for (CBwUDFSBase* object :
         {static_cast<CBwUDFSBase*>(m_pUDFSCust), static_cast<CBwUDFSBase*>(m_pUDFSProd),
          static_cast<CBwUDFSBase*>(m_pUDFSServ)})
        if (!ReadOrStart(object))
            return false;
    return true;
}

// Opens the file once and keeps it; release then set makes the kinds take this handle even when
// they kept another, since SetHandle alone would ignore it.
bool CBwUDFSMngr::ShareGeneralFile()
{
    if (m_hGrlHdl == kNoHandle) {
        bwps::Table file;
        const bwps::Status s = file.Open(static_cast<bwps::FileNo>(m_nGrlTableId));
        if (!s.Ok()) {
            bwps::Status{s.status, bwps::kOpenOperation, s.file}.Report();
            return false;
        }
        m_hGrlHdl = static_cast<short>(file.Release());
    }
    CBwUDFSBase::SetGrlTableId(m_nGrlTableId);
    CBwUDFSBase::ReleaseHandle();
    CBwUDFSBase::SetHandle(m_hGrlHdl);
    return true;
}

namespace {

// Always rereads with a lock, so a record another station holds refuses the save.
bool UpdateEntity(CBwUDFSBase* object)
{
    return object != nullptr && object->Update(true);
}

void ToScreen(const CBwUDFSBase* object, FxForm* form, int firstField)
{
    if (object != nullptr)
        object->StructToScreen(form, firstField);
}

void FromScreen(CBwUDFSBase* object, FxForm* form, int firstField)
{
    if (object != nullptr)
        object->ScreenToStruct(form, firstField);
}

}  // namespace

bool CBwUDFSMngr::UpdateCust()
{
    return UpdateEntity(m_pUDFSCust);
}
bool CBwUDFSMngr::UpdateProd()
{
    return UpdateEntity(m_pUDFSProd);
}
bool CBwUDFSMngr::UpdateServ()
{
    return UpdateEntity(m_pUDFSServ);
}
void CBwUDFSMngr::CustStructToScreen(FxForm* form, int firstField)
{
    ToScreen(m_pUDFSCust, form, firstField);
}
void CBwUDFSMngr::ProdStructToScreen(FxForm* form, int firstField)
{
    ToScreen(m_pUDFSProd, form, firstField);
}
void CBwUDFSMngr::ServStructToScreen(FxForm* form, int firstField)
{
    ToScreen(m_pUDFSServ, form, firstField);
}
void CBwUDFSMngr::CustScreenToStruct(FxForm* form, int firstField)
{
    FromScreen(m_pUDFSCust, form, firstField);
}
void CBwUDFSMngr::ProdScreenToStruct(FxForm* form, int firstField)
{
    FromScreen(m_pUDFSProd, form, firstField);
}
void CBwUDFSMngr::ServScreenToStruct(FxForm* form, int firstField)
{
    FromScreen(m_pUDFSServ, form, firstField);
}

// Each Save updates or inserts the kind's record without locking; a kind not created gives false.
bool CBwUDFSMngr::SaveCust()
{
    return m_pUDFSCust != nullptr && m_pUDFSCust->Save();
}
bool CBwUDFSMngr::SaveProd()
{
    return m_pUDFSProd != nullptr && m_pUDFSProd->Save();
}
bool CBwUDFSMngr::SaveServ()
{
    return m_pUDFSServ != nullptr && m_pUDFSServ->Save();
}
// False also when the record's key belongs to another kind, though its labels are already copied.
bool CBwUDFSMngr::SetCustStruct(const TagUDFSettings* r)
{
    return m_pUDFSCust != nullptr && m_pUDFSCust->SetStruct(r);
}
bool CBwUDFSMngr::SetProdStruct(const TagUDFSettings* r)
{
    return m_pUDFSProd != nullptr && m_pUDFSProd->SetStruct(r);
}
bool CBwUDFSMngr::SetServStruct(const TagUDFSettings* r)
{
    return m_pUDFSServ != nullptr && m_pUDFSServ->SetStruct(r);
}
void CBwUDFSMngr::CloneCustStruct(TagUDFSettings* out)
{
    if (m_pUDFSCust != nullptr)
        m_pUDFSCust->CloneStruct(out);
}
void CBwUDFSMngr::CloneProdStruct(TagUDFSettings* out)
{
    if (m_pUDFSProd != nullptr)
        m_pUDFSProd->CloneStruct(out);
}
void CBwUDFSMngr::CloneServStruct(TagUDFSettings* out)
{
    if (m_pUDFSServ != nullptr)
        m_pUDFSServ->CloneStruct(out);
}
// Reads only when the kind's refresh flag is set, opening the file for that read if no handle is
// kept.
bool CBwUDFSMngr::CustGetStruct()
{
    return m_pUDFSCust != nullptr && m_pUDFSCust->GetStruct();
}
bool CBwUDFSMngr::ProdGetStruct()
{
    return m_pUDFSProd != nullptr && m_pUDFSProd->GetStruct();
}
bool CBwUDFSMngr::ServGetStruct()
{
    return m_pUDFSServ != nullptr && m_pUDFSServ->GetStruct();
}

namespace bwps {
namespace {

// Opening creates and loads one kind's labels; closing destroys that kind and the manager once no
// kind is left. Start, Save and Delete do nothing and report success.
class UdfLabels : public EditorCompanion {
public:
    explicit UdfLabels(char entity) : entity_(entity) {}
    bool Open() override { return CBwUDFSMngr::InitializeOneEntity(entity_); }
    void Close() override { CBwUDFSMngr::DestroyOneEntity(entity_, true); }
    void Start(const void*, bool) override {}
    bool Save(const void*) override { return true; }
    bool Delete(const void*) override { return true; }

private:
    char entity_;
};

}  // namespace

// Each call makes a new companion for the given entity letter; the caller owns it.
std::unique_ptr<EditorCompanion> UdfLabelsCompanion(char entity)
{
    return std::make_unique<UdfLabels>(entity);
}

}  // namespace bwps
