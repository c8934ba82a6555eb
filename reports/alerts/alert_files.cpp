// The files of the business alerts: their layouts and keys, work files,
// the alert add with its "stricter rule" take-over, the e-mail queue with
// its outbox of .eml files, and the preferences file.
#include "bwps/alerts.h"
#include "bwps/fixed_text.h"
#include "bwps/table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fx.h"
#include "recman.h"
#include "text_encoding.h"

namespace {

using bwps::FileNo;

// Each file specification and each key segment takes 16 bytes, so a key buffer of
// RECMAN_MAX_SEGMENTS * kSegmentSize bytes has room for the longest layout.
constexpr int kSegmentSize = 16;

// The alert files lie beside the data files, outside the catalogue: their
// tables carry no file number.
bwps::Table Lent(uint16_t handle)
{
    // Wraps the handle an AlertDbFile holds so that one call can read or write through
    // bwps::Table; every alert-file operation below goes through this with FileNo::None.
    return bwps::Table::Lent(FileNo::None, handle);
}

// One key segment: position from 0, length, flags, type.
struct Segment {
    // Offset in the record counted from 0; FillSpec writes it plus 1, so 260 is stored as 261.
    int position;
    int length;
    int flags;
    int type;  // KT_*; -1 a plain string
};

// Stores the low 16 bits little-endian: 0x1234 becomes the bytes 0x34, 0x12.
void PutU16(uint8_t* at, int value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Fills the file specification and the key segments. A key's segments
// follow one another; every segment but a key's last carries KF_SEGMENTED.
void FillSpec(uint8_t* fileSpec, uint8_t* keySpecs, int recordLength, int keys, int fileFlags,
              const std::vector<std::vector<Segment>>& segments)
{
    // The file specification holds the record length at bytes 0-1, the page size at 2-3, the key
    // count at byte 4 and the file flags at 10-11; every other byte stays zero.
    if (fileSpec != nullptr) {
        std::memset(fileSpec, 0, kSegmentSize);
        PutU16(fileSpec, recordLength);
        PutU16(fileSpec + 2, ALERT_PAGE_SIZE);
        fileSpec[4] = static_cast<uint8_t>(keys);
        PutU16(fileSpec + 10, fileFlags);
    }
    if (keySpecs == nullptr)
        return;
    // Segments are written back to back with no gap between keys, so the buffer needs 16 bytes for
    // every segment of every key, not for every key.
    uint8_t* at = keySpecs;
    for (const std::vector<Segment>& key : segments) {
        for (size_t i = 0; i < key.size(); ++i, at += kSegmentSize) {
            std::memset(at, 0, kSegmentSize);
            const Segment& s = key[i];
            int flags = s.flags;
            // In a two-segment key only the first segment gets KF_SEGMENTED, which marks that the
            // key goes on into the next one.
            if (i + 1 < key.size())
                flags |= KF_SEGMENTED;
            // A typed segment needs KF_EXTENDED for its type byte at offset 10 to count; an
            // untyped segment (-1) is written as KT_STRING.
            if (s.type >= 0)
                flags |= KF_EXTENDED;
            PutU16(at, s.position + 1);
            PutU16(at + 2, s.length);
            PutU16(at + 4, flags);
            at[10] = static_cast<uint8_t>(s.type >= 0 ? s.type : KT_STRING);
        }
    }
}

// Flags of the secondary keys: many records may share a value, and an update may change it.
constexpr int kDupMod = KF_DUPLICATES | KF_MODIFIABLE;

const std::vector<std::vector<Segment>>& AlertKeys()
{
    // Key 0 numbers alerts automatically. Key 1 is the first two bytes of the condition at 260
    // plus the subject key at 264. Apart from the id, it is the only key without KF_DUPLICATES, so
    // a second alert for the same condition and subject fails with B_DUPLICATE_KEY, which Add
    // catches. Keys 3 to 8 start with byte 261, the condition's second byte.
    static const std::vector<std::vector<Segment>> keys = {
        {{0, 4, 0, KT_AUTOINC}},
        {{260, 2, KF_MODIFIABLE, -1}, {264, ALERT_SUBJECT_KEY_SIZE, KF_MODIFIABLE, -1}},
        {{4, ALERT_TEXT_SIZE, kDupMod, KT_ZSTRING}},
        {{261, 1, kDupMod, -1}},
        {{261, 1, kDupMod, -1}, {264, 11, kDupMod, -1}},
        {{261, 1, kDupMod, -1}, {264, 11, kDupMod, -1}},
        {{261, 1, kDupMod, -1}, {264, 11, kDupMod, -1}},
        {{261, 1, kDupMod, -1}, {264, 15, kDupMod, -1}},
        {{261, 1, kDupMod, -1}, {264, 11, kDupMod, -1}},
    };
    // Built on the first call only and shared by reference afterwards.
    return keys;
}

const std::vector<std::vector<Segment>>& RuleKeys()
{
    // Rule names are unique and their case is ignored; key 1 numbers the rules automatically from
    // offset 132.
    static const std::vector<std::vector<Segment>> keys = {
        {{0, ALERT_TEXT_SIZE, KF_MODIFIABLE | KF_NO_CASE, KT_ZSTRING}},
        {{132, 4, 0, KT_AUTOINC}},
    };
    return keys;
}

const std::vector<std::vector<Segment>>& HistoryKeys()
{
    // Key 0 allows many records per integer at offset 0, but key 2 pairs it with the automatic
    // number at 4, and each pair can appear only once.
    static const std::vector<std::vector<Segment>> keys = {
        {{0, 4, KF_DUPLICATES | KF_MODIFIABLE, KT_INTEGER}},
        {{4, 4, 0, KT_AUTOINC}},
        {{0, 4, KF_MODIFIABLE, KT_INTEGER}, {4, 4, KF_MODIFIABLE, KT_INTEGER}},
    };
    return keys;
}

const std::vector<std::vector<Segment>>& EmailKeys()
{
    // One queued message per name, with case ignored; Save and Delete find a message by this key,
    // and key 1 numbers messages automatically from offset 128.
    static const std::vector<std::vector<Segment>> keys = {
        {{0, ALERT_TEXT_SIZE, KF_MODIFIABLE | KF_NO_CASE, KT_ZSTRING}},
        {{128, 4, 0, KT_AUTOINC}},
    };
    return keys;
}

// Copies at most size - 1 characters and always ends with a terminator; a null buffer or a size of
// 0 or less writes nothing.
void CopyName(char* buffer, int size, const char* name)
{
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
}

// "data" becomes "data/", "data/" stays as it is, and a null or empty folder gives "", so the file
// name stands alone.
std::string Folder(const char* folder)
{
    std::string f = folder != nullptr ? folder : "";
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

// Writes the bytes beside the path and renames them into place.
bool WriteAside(const std::string& path, const std::string& bytes)
{
    // mkstemp replaces the six X's and creates the file exclusively. The file lies in the same
    // folder as the path, so rename replaces the target in one step.
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    // Every later step runs even after a failed write, so the descriptor is always closed; once
    // any step fails, ok stays false.
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // mkstemp creates the file with mode 0600; this makes the finished file readable by others.
    ok = ::fchmod(fd, 0644) == 0 && ok;
    // The bytes reach the disk before the rename, so the name never points to a file that is only
    // partly written.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // Readers of path see either the old file or the new one whole. On any failure the temporary
    // file is removed and the old file stays.
    if (ok && ::rename(name.data(), path.c_str()) == 0)
        return true;
    ::unlink(name.data());
    return false;
}

}  // namespace

// ---------------------------------------------------------------- objects

AlertObject::~AlertObject() = default;

AlertDbFile::AlertDbFile() = default;

// Only a handle this object opened is closed. workPath_ is set only by CreateWorkFile, so the
// scratch file is removed and a file opened with Open is kept.
AlertDbFile::~AlertDbFile()
{
    Close();
    if (workPath_[0] != '\0')
        ::unlink(workPath_);
}

// The base layout is an all-zero specification with no keys; each alert file supplies its own
// layout through FillSpec.
void AlertDbFile::GetFileSpec(uint8_t* fileSpec, uint8_t* keySpecs) const
{
    if (fileSpec != nullptr)
        std::memset(fileSpec, 0, kSegmentSize);
    (void)keySpecs;
}

// The base name is empty, so Path of the base gives just the folder.
void AlertDbFile::GetFileName(char* buffer, int size) const
{
    CopyName(buffer, size, "");
}

// All the names given here have eleven characters, well within 64 bytes.
std::string AlertDbFile::Path(const char* folder) const
{
    char name[64] = {};
    GetFileName(name, sizeof name);
    return Folder(folder) + name;
}

// If the path exists, even as a dangling symbolic link since lstat does not follow it, the call
// does nothing and answers 0. Calling it every time is therefore harmless.
int AlertDbFile::Create(const char* folder)
{
    const std::string path = Path(folder);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        return 0;
    // Key segments beyond the layout's count stay zero.
    uint8_t spec[kSegmentSize] = {};
    uint8_t keys[RECMAN_MAX_SEGMENTS * kSegmentSize] = {};
    GetFileSpec(spec, keys);
    return bwps::CreateFile(FileNo::None, path.c_str(), spec, keys).status;
}

// Closes anything held first. After a failed open, handle_ is 0 and owned_ is false, as Close
// leaves them.
int AlertDbFile::Open(const char* folder, int mode)
{
    Close();
    const std::string path = Path(folder);
    bwps::Table file;
    const bwps::Status opened = file.OpenPath(FileNo::None, path.c_str(), mode);
    if (!opened.Ok())
        return opened.status;
    // Release takes the handle out of the Table so that its destructor does not close it; owned_
    // makes Close responsible for it instead.
    handle_ = file.Release();
    owned_ = true;
    return 0;
}

// An attached handle belongs to the caller: Close forgets it without closing it, and Attach(0)
// just detaches.
void AlertDbFile::Attach(uint16_t handle)
{
    Close();
    handle_ = handle;
    owned_ = false;
}

// An owned handle is closed through a Table that adopts it for the moment.
void AlertDbFile::Close()
{
    if (owned_) {
        bwps::Table file;
        file.Adopt(FileNo::None, handle_);
        file.Close();
    }
    handle_ = 0;
    owned_ = false;
}

// Tries alerts.001, alerts.002 and so on up to ALERT_WORK_FILE_TRIES in the folder (for "tmp":
// "tmp/alerts.001"). Any leftover file of that name is removed first, and the first name that
// creates successfully is used.
int AlertDbFile::CreateWorkFile(const char* folder)
{
    Close();
    uint8_t spec[kSegmentSize] = {};
    uint8_t keys[RECMAN_MAX_SEGMENTS * kSegmentSize] = {};
    GetFileSpec(spec, keys);
    // This stays the answer if ALERT_WORK_FILE_TRIES is below 1.
    int status = B_INVALID_FILE_NAME;
    char path[ALERT_PATH_SIZE] = {};
    for (int i = 1; i <= ALERT_WORK_FILE_TRIES; ++i) {
        std::snprintf(path, sizeof path, "%s%s.%03d", Folder(folder).c_str(), "alerts", i);
        ::unlink(path);
        status = bwps::CreateFile(FileNo::None, path, spec, keys).status;
        if (status == 0)
            break;
    }
    if (status != 0)
        return status;
    // The path is kept before the open, so the destructor also removes a file that was created but
    // failed to open.
    std::snprintf(workPath_, sizeof workPath_, "%s", path);
    bwps::Table file;
    const bwps::Status opened = file.OpenPath(FileNo::None, path, ALERT_WORK_OPEN_MODE);
    if (!opened.Ok())
        return opened.status;
    handle_ = file.Release();
    owned_ = true;
    return 0;
}

// ---------------------------------------------------------------- the alert file

void AlertFile::GetFileSpec(uint8_t* fileSpec, uint8_t* keySpecs) const
{
    // A fixed record of ALERT_RECORD_SIZE bytes, the nine keys of AlertKeys, and no file flags.
    FillSpec(fileSpec, keySpecs, ALERT_RECORD_SIZE, static_cast<int>(AlertKeys().size()), 0,
             AlertKeys());
}

void AlertFile::GetFileName(char* buffer, int size) const
{
    CopyName(buffer, size, "BWBCALRT.DB");
}

// Inserts the alert. If key 1 already holds an alert for this condition and subject, that alert is
// merged with this one instead, and the answer is 0 or a record-manager status.
int AlertFile::Add(AlertRecord& alert)
{
    // An id of 0 lets the automatic key assign the next number.
    alert.AlertId = 0;
    bwps::Table file = Lent(handle_);
    bwps::KeyBuffer key;
    bwps::Status s = file.Insert(alert, &key);
    // Success (0) and every failure except a duplicate on key 1 are returned as they are.
    if (!s.Is(B_DUPLICATE_KEY))
        return s.status;
    // The subject has an alert of this condition: read it by key 1.
    AlertFilePosition keep(handle_);
    // keep, made just above, brings back the key and the current record of the handle when Add
    // returns.
    s = file.SetKey(1);
    if (!s.Ok())
        return s.status;
    key.Clear();
    // The key bytes follow key 1's segments: two condition bytes, then the subject key.
    std::memcpy(key.bytes, &alert.Condition, 2);
    std::memcpy(key.bytes + 2, alert.SubjectKey, sizeof alert.SubjectKey);
    // stored aliases the member record, so the alert read here is still there after Add returns.
    AlertRecord& stored = record;
    s = file.Get(B_GET_EQUAL, key, stored);
    if (!s.Ok())
        return s.status;
    // A threshold that does not parse as a number counts as unknown.
    double mine = 0, theirs = 0;
    const bool mineKnown = bwps::alerts::ThresholdValue(alert.Threshold, mine);
    const bool theirsKnown = bwps::alerts::ThresholdValue(stored.Threshold, theirs);
    // The new rule takes over if its threshold is a number and the stored one is not, or if its
    // threshold is stricter. Where larger is stricter, a stored "100" gives way to a new "150",
    // but not to a new "50".
    if (stored.Condition == alert.Condition && mineKnown &&
        (!theirsKnown || bwps::alerts::Stricter(alert.Condition, mine, theirs))) {
        std::memcpy(stored.RuleName, alert.RuleName, sizeof stored.RuleName);
        std::memcpy(stored.Threshold, alert.Threshold, sizeof stored.Threshold);
    }
    // After a take-over the names match. A rule that adds its own alert again also matches, and
    // its subject is then refreshed.
    if (strncmp(stored.RuleName, alert.RuleName, sizeof stored.RuleName) != 0)
        return 0;  // another rule with a stricter threshold keeps its alert
    // The subject block and Value332 come from the newer evaluation; Update writes the record made
    // current by the Get above.
    std::memcpy(stored.Subject, alert.Subject, sizeof stored.Subject);
    stored.Value332 = alert.Value332;
    return file.Update(stored, &key).status;
}

// ---------------------------------------------------------------- history, rules

void AlertHistoryFile::GetFileSpec(uint8_t* fileSpec, uint8_t* keySpecs) const
{
    // History records are fixed at ALERT_HISTORY_SIZE with the three keys of HistoryKeys.
    FillSpec(fileSpec, keySpecs, ALERT_HISTORY_SIZE, static_cast<int>(HistoryKeys().size()), 0,
             HistoryKeys());
}

void AlertHistoryFile::GetFileName(char* buffer, int size) const
{
    CopyName(buffer, size, "BWBCAHST.DB");
}

void AlertRuleFile::GetFileSpec(uint8_t* fileSpec, uint8_t* keySpecs) const
{
    // Rule records are fixed at ALERT_RULE_SIZE, keyed by name and by automatic number.
    FillSpec(fileSpec, keySpecs, ALERT_RULE_SIZE, static_cast<int>(RuleKeys().size()), 0,
             RuleKeys());
}

void AlertRuleFile::GetFileName(char* buffer, int size) const
{
    CopyName(buffer, size, "BWBCARUL.DB");
}

// ---------------------------------------------------------------- e-mail

void AlertEmailFile::GetFileSpec(uint8_t* fileSpec, uint8_t* keySpecs) const
{
    // FF_VARIABLE lets a record run past its fixed part; Pack gives the length actually used.
    FillSpec(fileSpec, keySpecs, ALERT_EMAIL_FIXED_SIZE, static_cast<int>(EmailKeys().size()),
             FF_VARIABLE, EmailKeys());
}

void AlertEmailFile::GetFileName(char* buffer, int size) const
{
    CopyName(buffer, size, "BWBCAEML.DB");
}

namespace {

// A text field of a message and its full capacity, terminator included.
struct TextField {
    const char* text;
    size_t size;
};

std::vector<TextField> MessageTexts(const AlertEmailMessage& m)
{
    // The order (From, To, Cc, Bcc, Subject, Body) sets the TextOffsets index, and Unpack's target
    // list must keep it.
    return {{m.From, sizeof m.From}, {m.To, sizeof m.To},           {m.Cc, sizeof m.Cc},
            {m.Bcc, sizeof m.Bcc},   {m.Subject, sizeof m.Subject}, {m.Body, sizeof m.Body}};
}

// A header value on one line: line ends and other control characters
// become blanks, so that no value can add a header of its own.
std::string HeaderValue(const std::string& text)
{
    // "a\r\nBcc: x" becomes "a  Bcc: x": still one line, with the same length.
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    return out;
}

std::string OutboxName(const char* name)
{
    std::string out;
    // Takes at most 100 characters, each lower-cased.
    for (const char* p = name; *p != '\0' && out.size() < 100; ++p) {
        // names ignore case: so do the file names of their messages
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        // Letters, digits, '-' and '_' stay, and so does '.' except as the first character;
        // anything else becomes '_'. "Weekly Report" gives "weekly report" → "weekly_report.eml",
        // and ".x" gives "_x.eml".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                           (c == '.' && !out.empty());
        out += plain ? c : '_';
    }
    // A name with no characters gives "message.eml".
    if (out.empty())
        out = "message";
    return out + ".eml";
}

// The file of a message's blind copies: NAME.bcc beside NAME.eml.
std::string BlindCopyName(const std::string& eml)
{
    // OutboxName always ends in ".eml", so the last four characters are replaced: "a.eml" becomes
    // "a.bcc".
    return eml.substr(0, eml.size() - 4) + ".bcc";
}

}  // namespace

// Lays the six texts end to end in Texts, each followed by a zero byte, with each start in
// TextOffsets. From "a@b" and To "c@d" start at 0 and 4. The answer is the fixed size plus the
// bytes used, or 0 if the texts do not fit.
int AlertEmailFile::Pack(const AlertEmailMessage& message, AlertEmailRecord& out)
{
    // Zeroing first supplies the terminator after each text and leaves unused bytes zero.
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.Name, message.Name, sizeof out.Name);
    out.Name[sizeof out.Name - 1] = '\0';
    out.Flag1 = message.Flag1;
    out.Flag2 = message.Flag2;
    size_t at = 0;
    int i = 0;
    for (const TextField& t : MessageTexts(message)) {
        // The length is limited to size - 1, so a field without a terminator contributes at most
        // size - 1 bytes.
        const size_t length = strnlen(t.text, t.size - 1);
        // The room counted includes the terminator; with none left, nothing further is packed.
        if (at + length + 1 > sizeof out.Texts)
            return 0;
        out.TextOffsets[i++] = static_cast<uint16_t>(at);
        std::memcpy(out.Texts + at, t.text, length);
        at += length + 1;
    }
    out.TextsLength = static_cast<uint16_t>(at);
    return static_cast<int>(ALERT_EMAIL_FIXED_SIZE + at);
}

// Checks the stored length and every offset before copying, and answers false on bad data. Fields
// before the bad one may already be filled.
bool AlertEmailFile::Unpack(const AlertEmailRecord& in, int length, AlertEmailMessage& message)
{
    std::memset(&message, 0, sizeof message);
    // The texts must lie within the bytes that follow the fixed part of a record of this length.
    if (length < ALERT_EMAIL_FIXED_SIZE || length > ALERT_EMAIL_BUFFER_SIZE ||
        in.TextsLength > length - ALERT_EMAIL_FIXED_SIZE)
        return false;
    std::memcpy(message.Name, in.Name, sizeof message.Name);
    message.Name[sizeof message.Name - 1] = '\0';
    message.Flag1 = in.Flag1;
    message.Flag2 = in.Flag2;
    char* targets[] = {message.From, message.To,      message.Cc,
                       message.Bcc,  message.Subject, message.Body};
    const size_t sizes[] = {sizeof message.From, sizeof message.To,      sizeof message.Cc,
                            sizeof message.Bcc,  sizeof message.Subject, sizeof message.Body};
    for (int i = 0; i < ALERT_EMAIL_TEXTS; ++i) {
        const size_t at = in.TextOffsets[i];
        // Each text must begin inside the texts.
        if (at >= in.TextsLength)
            return false;
        const size_t n = strnlen(in.Texts + at, in.TextsLength - at);
        if (at + n >= in.TextsLength)
            return false;  // not terminated inside the texts
        // A text longer than its field is cut to size - 1 bytes; the zeroed message supplies the
        // terminator.
        std::memcpy(targets[i], in.Texts + at, std::min(n, sizes[i] - 1));
    }
    return true;
}

// Stores the message under its name (updating it or inserting it), then writes the outbox files.
// Answers 0, -1 if the texts do not fit, a record-manager status, or -2 if an outbox file could
// not be written.
int AlertEmailFile::Save(const AlertEmailMessage& message, const char* folder)
{
    AlertEmailRecord packed;
    const int length = Pack(message, packed);
    if (length == 0)
        return -1;
    // The handle's key and current record come back when Save returns.
    AlertFilePosition keep(handle_);
    bwps::Table file = Lent(handle_);
    bwps::Status s = file.SetKey(0);
    if (!s.Ok())
        return s.status;
    // Records of the queue vary in length: read and written by their bytes.
    bwps::KeyBuffer key;
    // Key 0 is the name field, so the packed name serves as the key.
    std::memcpy(key.bytes, packed.Name, sizeof packed.Name);
    s = file.Get(B_GET_EQUAL, key.bytes, &record, static_cast<int>(sizeof record));
    if (s.Ok()) {
        // An update keeps the number the record already has.
        packed.Id = record.Id;
        s = file.Write(B_UPDATE, &packed, length, &key);
    } else if (s.Is(B_KEY_NOT_FOUND)) {
        // An insert lets the automatic key assign a number.
        packed.Id = 0;
        s = file.Write(B_INSERT, &packed, length, &key);
    }
    if (!s.Ok())
        return s.status;
    // The member record now holds what was stored.
    record = packed;
    // A failed mkdir, including one because the folder already exists, is ignored; a write that
    // then fails answers -2.
    const std::string outbox = Folder(folder) + "OUTBOX";
    ::mkdir(outbox.c_str(), 0755);
    const std::string eml = outbox + "/" + OutboxName(packed.Name);
    const std::string blind = bwps::alerts::BlindCopyText(message);
    const std::string bcc = BlindCopyName(eml);
    // The blind copies go beside the message, never into it: the mail
    // system sends the message as it stands.
    if (blind.empty() ? ::unlink(bcc.c_str()) != 0 && errno != ENOENT : !WriteAside(bcc, blind))
        return -2;
    // The blind-copy file is written or removed before the .eml appears. An empty Bcc removes any
    // older .bcc, and a missing file is not an error.
    if (!WriteAside(eml, bwps::alerts::EmlText(message)))
        return -2;
    return 0;
}

// A null name does nothing and answers 0. A name with no record also counts as success, and its
// outbox files are still removed.
int AlertEmailFile::Delete(const char* name, const char* folder)
{
    if (name == nullptr)
        return 0;
    AlertFilePosition keep(handle_);
    bwps::Table file = Lent(handle_);
    bwps::Status s = file.SetKey(0);
    if (!s.Ok())
        return s.status;
    bwps::KeyBuffer key;
    char* text = reinterpret_cast<char*>(key.bytes);
    // The name is cut to ALERT_TEXT_SIZE - 1 characters, and the file name below is made from the
    // same cut text.
    std::snprintf(text, ALERT_TEXT_SIZE, "%s", name);
    s = file.Get(B_GET_EQUAL, key.bytes, &record, static_cast<int>(sizeof record));
    if (s.Is(B_KEY_NOT_FOUND))
        s = bwps::Success();
    else if (s.Ok())
        s = file.Delete();
    if (s.Ok()) {
        // The results of unlink are not checked: files that are already gone are fine.
        const std::string eml = Folder(folder) + "OUTBOX/" + OutboxName(text);
        ::unlink(eml.c_str());
        ::unlink(BlindCopyName(eml).c_str());
    }
    return s.status;
}

// ---------------------------------------------------------------- preferences

AlertPrefsFile::AlertPrefsFile(const char* folder)
{
    // A null folder is kept as "", which means the working directory.
    std::snprintf(folder_, sizeof folder_, "%s", folder != nullptr ? folder : "");
}

AlertPrefsFile::~AlertPrefsFile()
{
    if (handle_ >= 0)
        ::close(handle_);
}

// Zeroes the buffer first. A missing file counts as success with all-zero preferences, and a short
// file leaves the rest zero. Any other failure to open answers false.
bool AlertPrefsFile::Read(uint8_t* out)
{
    std::memset(out, 0, ALERT_PREFS_SIZE);
    const std::string path = Folder(folder_) + "BWBCAPRF.DB";
    handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle_ < 0)
        return errno == ENOENT;
    const ssize_t n = ::read(handle_, out, ALERT_PREFS_SIZE);
    ::close(handle_);
    handle_ = -1;
    // Only a read error fails; the descriptor is closed and handle_ goes back to -1 either way.
    return n >= 0;
}

// All ALERT_PREFS_SIZE bytes are replaced in one step through WriteAside.
bool AlertPrefsFile::Write(const uint8_t* in)
{
    return WriteAside(Folder(folder_) + "BWBCAPRF.DB",
                      std::string(reinterpret_cast<const char*>(in), ALERT_PREFS_SIZE));
}

// ---------------------------------------------------------------- positions

AlertFilePosition::AlertFilePosition(uint16_t handle) : handle_(handle)
{
    int second = 0;
    bwps::Table file = Lent(handle_);
    // Notes the handle's current key number and the position of its current record. With handle 0
    // or a failed query, valid_ stays false.
    if (handle_ == 0 || !file.Keys(key_, second).Ok())
        return;
    uint32_t position = 0;
    if (file.Position(position).Ok()) {
        position_ = position;
        valid_ = true;
    }
}

// Sets the key back, then, if the position is known, reads the record there so that it is current
// again for whatever the caller does next.
AlertFilePosition::~AlertFilePosition()
{
    if (handle_ == 0)
        return;
    bwps::Table file = Lent(handle_);
    file.SetKey(key_);
    if (!valid_)
        return;
    // The record at the position becomes current again; its bytes are not wanted.
    uint8_t buffer[8] = {};
    // The direct get takes the position from the first four bytes of the data buffer.
    std::memcpy(buffer, &position_, 4);
    bwps::KeyBuffer key;
    file.Get(B_GET_DIRECT, key.bytes, buffer, 4);
}

// ---------------------------------------------------------------- helpers

namespace bwps::alerts {

// "  12.5 " gives 12.5, and null, empty or blank text gives 0, all answering true. "-3" becomes 0.
// "12x", "1e999" (out of range) and infinities answer false and leave 0.
bool ThresholdValue(const char* text, double& value)
{
    value = 0;
    if (text == nullptr)
        return true;
    // Reads at most ALERT_TEXT_SIZE + 1 characters, so a field without a terminator is still
    // bounded.
    std::string t(text, strnlen(text, ALERT_TEXT_SIZE + 1));
    const size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos)
        return true;  // no threshold: 0
    const size_t e = t.find_last_not_of(' ');
    t = t.substr(b, e - b + 1);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    value = v < 0 ? 0 : v;
    return true;
}

// For the listed conditions a smaller threshold is stricter (candidate 5 against stored 10 answers
// true); for all others a larger one is.
bool Stricter(uint32_t condition, double candidate, double stored)
{
    switch (condition) {
        case 0x10102:
        case 0x20508:
        case 0x40206:
        case ALERT_LAYAWAY_DUE:
        case ALERT_PRODUCT_DATE_RECENT:
            return candidate < stored;
        default:
            return candidate > stored;
    }
}

namespace {

bool Ascii(const std::string& text)
{
    // True if every byte is below 0x80; empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Standard base64 with '=' padding: "M" gives "TQ==", "Ma" gives "TWE=", and "Man" gives "TWFu".
std::string Base64(const std::string& bytes)
{
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// A header's words folded onto lines of at most 78 characters (a word
// longer than a line has one of its own): a line breaks before a blank,
// and the next line begins with it.
std::string Folded(const std::string& name, const std::vector<std::string>& words)
{
    // The count starts at name plus colon ("Subject:" is 8). A line breaks only once it already
    // holds a word and the next word would pass 78. The continuation line starts with that word's
    // blank, which counts toward its length.
    std::string out = name + ":";
    size_t line = out.size();
    for (const std::string& w : words) {
        // Empty words never cause a break, so runs of blanks stay together.
        if (!w.empty() && line + 1 + w.size() > 78 && line > name.size() + 1) {
            out += "\r\n";
            line = 0;
        }
        out += " " + w;
        line += 1 + w.size();
    }
    return out + "\r\n";
}

// A text (UTF-8) as the words of a header: plain words as they are, a text
// that is not ASCII as encoded words (RFC 2047, base64), each of whole
// characters and at most 68 characters long.
std::vector<std::string> HeaderWords(const std::string& utf8)
{
    std::vector<std::string> words;
    // ASCII text is split at each blank, and Folded puts one blank back before each word: "a  b"
    // gives "a", "", "b" and reads "a  b" again.
    if (Ascii(utf8)) {
        size_t at = 0;
        while (at < utf8.size()) {
            const size_t end = utf8.find(' ', at);
            // blanks in a row stay: the words between them are empty
            words.push_back(utf8.substr(at, end == std::string::npos ? end : end - at));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return words;
    }
    // 56 base64 characters and 12 of the frame: a word and the longest
    // header name fit a line
    for (std::string_view rest = utf8; !rest.empty();) {
        // 42 bytes give 56 base64 characters (14 groups of three); with "=?utf-8?b?" (10) and "?="
        // (2) that makes 68.
        const std::string chunk = bwps::encoding::Utf8Cut(rest, std::string::npos, 42);
        if (chunk.empty())
            break;  // no UTF-8 character is that long
        words.push_back("=?utf-8?b?" + Base64(chunk) + "?=");
        rest.remove_prefix(chunk.size());
    }
    return words;
}

// A display name as it reads: the quotes around it gone and its
// quoted-pairs ("\"", "\\") undone, for an encoded word carries it as it is.
std::string DisplayName(const std::string& name)
{
    // Only a name quoted at both ends changes: "\"A \\\"B\\\"\"" reads A "B". A backslash just
    // before the closing quote is kept.
    if (name.size() < 2 || name.front() != '"' || name.back() != '"')
        return name;
    std::string out;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        if (name[i] == '\\' && i + 2 < name.size())
            ++i;
        out += name[i];
    }
    return out;
}

// The addresses of a list ("Name <box@host>, box@host"), split at the
// commas that are neither in a quoted name nor in angle brackets.
std::vector<std::string> AddressParts(const std::string& utf8)
{
    // "\"Doe, J\" <j@x>, k@y" splits into "\"Doe, J\" <j@x>" and " k@y". There is always at least
    // one part; empty text gives one empty part.
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false, angled = false, escaped = false;
    for (const char c : utf8) {
        // a quoted-pair ("\"" or "\\") inside a quoted name is one character
        if (escaped)
            escaped = false;
        else if (c == '\\' && quoted)
            escaped = true;
        else if (c == '"')
            quoted = !quoted;
        else if (c == '<' && !quoted)
            angled = true;
        else if (c == '>' && !quoted)
            angled = false;
        if (c == ',' && !quoted && !angled) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// An address list: the names that are not ASCII become encoded words, the
// addresses stay as they are.
std::vector<std::string> AddressWords(const std::string& utf8)
{
    std::vector<std::string> words;
    const std::vector<std::string> parts = AddressParts(utf8);
    for (size_t p = 0; p < parts.size(); ++p) {
        // Blank parts, such as the part after a trailing comma, add no words.
        std::string address = bwps::text::Trim(parts[p]);
        if (address.empty())
            continue;
        std::vector<std::string> these;
        // The last '<' starts the address; everything before it is the display name.
        const size_t open = address.rfind('<');
        // A name that is all ASCII stays in the header as written, quotes included.
        if (open != std::string::npos && !Ascii(address.substr(0, open))) {
            these = HeaderWords(DisplayName(bwps::text::Trim(address.substr(0, open))));
            these.push_back(address.substr(open));
        } else {
            these = HeaderWords(address);
        }
        // Each part but the final one ends with a comma on its last word, so the folded list keeps
        // its separators.
        if (p + 1 < parts.size() && !these.empty())
            these.back() += ",";
        words.insert(words.end(), these.begin(), these.end());
    }
    return words;
}

// The body (UTF-8, lines ended by CR LF) as quoted-printable: no line over
// 76 characters, every byte outside printable ASCII as =XX.
std::string QuotedPrintable(const std::string& utf8)
{
    std::string out;
    size_t line = 0;
    // A soft line break comes before any piece that would pass 75 characters, so with its '=' a
    // line has at most 76. 80 plain characters give 75, "=\r\n", then 5.
    auto put = [&](const std::string& piece) {
        if (line + piece.size() > 75) {
            out += "=\r\n";
            line = 0;
        }
        out += piece;
        line += piece.size();
    };
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A CR LF pair passes through and starts a new line count; a lone CR is encoded as =0D.
        if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            out += "\r\n";
            line = 0;
            ++i;
            continue;
        }
        // A byte ends its line if it is the last one or a CR follows it.
        const bool lineEnd = i + 1 == utf8.size() || utf8[i + 1] == '\r';
        char hex[4];
        std::snprintf(hex, sizeof hex, "=%02X", c);
        // a blank at a line's end is encoded: it would be lost
        if (c == '=' || c < 0x20 || c >= 0x7F || ((c == ' ' || c == '\t') && lineEnd))
            put(hex);
        else
            put(std::string(1, static_cast<char>(c)));
    }
    return out;
}

std::string DateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // the day and month names of the mail format, whatever the locale
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_gmtoff is in seconds: -18000 gives -300 minutes, written as "-0500".
    const long offset = local.tm_gmtoff / 60;
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

// A message id no other message has: the time, the process, a count, and
// this machine's name.
std::string MessageId()
{
    // Counts up once per call within this process.
    static unsigned count = 0;
    char host[256] = {};
    // Leaves the last byte as terminator even if the name is cut short.
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    std::string domain;
    for (const char* p = host; *p != '\0'; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.')
            domain += *p;
    // Only letters, digits, '-' and '.' are kept; an empty result, or one starting or ending with
    // '.', becomes "localhost".
    if (domain.empty() || domain.front() == '.' || domain.back() == '.')
        domain = "localhost";
    char id[320];
    // The result has the form "<seconds.process.count@host>".
    std::snprintf(id, sizeof id, "<%lld.%d.%u@%s>", static_cast<long long>(std::time(nullptr)),
                  static_cast<int>(::getpid()), ++count, domain.c_str());
    return id;
}

}  // namespace

// Writes From and Cc only when they are not blank, To and Subject always, then Date, Message-ID
// and the MIME headers, a blank line, and the body. Bcc is never written into the message.
std::string EmlText(const AlertEmailMessage& m)
{
    std::string out;
    auto header = [&out](const char* name, const char* field, size_t size, bool always,
                         bool addresses) {
        // Each field is taken up to its terminator, its control characters are blanked, and it is
        // converted to UTF-8 before folding.
        const std::string value =
            bwps::encoding::Utf8FromStored(HeaderValue(bwps::text::FieldText(field, size)));
        if (bwps::text::Trim(value).empty() && !always)
            return;
        out += Folded(name, addresses ? AddressWords(value) : HeaderWords(value));
    };
    header("From", m.From, sizeof m.From, false, true);
    header("To", m.To, sizeof m.To, true, true);
    header("Cc", m.Cc, sizeof m.Cc, false, true);
    header("Subject", m.Subject, sizeof m.Subject, true, false);
    out += "Date: " + DateNow() + "\r\n";
    out += "Message-ID: " + MessageId() + "\r\n";
    out +=
        "MIME-Version: 1.0\r\nContent-Type: text/plain; "
        "charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    std::string body;
    // Line ends become CR LF: a CR is dropped and each LF is written as CR LF, so "a\r\nb" and
    // "a\nb" both give "a\r\nb".
    for (const char c : bwps::text::FieldText(m.Body, sizeof m.Body)) {
        if (c == '\r')
            continue;
        body += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    // A body that is not empty always ends with a line end.
    if (!body.empty() && body.back() != '\n')
        body += "\r\n";
    out += QuotedPrintable(bwps::encoding::Utf8FromStored(body));
    return out;
}

// One bare address per line: "Ann <a@x>, b@y" gives "a@x\nb@y\n". An empty list gives "", which
// makes Save remove the .bcc file.
std::string BlindCopyText(const AlertEmailMessage& m)
{
    std::string out;
    const std::string list =
        bwps::encoding::Utf8FromStored(HeaderValue(bwps::text::FieldText(m.Bcc, sizeof m.Bcc)));
    for (const std::string& part : AddressParts(list)) {
        std::string address = bwps::text::Trim(part);
        const size_t open = address.rfind('<');
        const size_t close = address.rfind('>');
        // The angle brackets are stripped only when a '>' follows the last '<'.
        if (open != std::string::npos && close != std::string::npos && close > open)
            address = bwps::text::Trim(address.substr(open + 1, close - open - 1));
        if (!address.empty())
            out += address + "\n";
    }
    return out;
}

}  // namespace bwps::alerts

extern "C" {

// Creates the rule, alert, history and e-mail files in that order and stops at the first nonzero
// status. Files that already exist are left as they are, so the answer is 0 once all four are
// there.
BWPS_EXPORT int AlertFilesCreate(const char* folder)
{
    AlertRuleFile rules;
    AlertFile alerts;
    AlertHistoryFile history;
    AlertEmailFile email;
    AlertDbFile* files[] = {&rules, &alerts, &history, &email};
    for (AlertDbFile* f : files)
        if (const int status = f->Create(folder); status != 0)
            return status;
    return 0;
}

}  // extern "C"
