// The import templates, register detail files and older serial numbers of
// a folder being converted, through the exported entries that convert
// them, each changed file first copied whole and named in the journal.
#include "extensions/convert/older_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "bwps/versions.h"
#include "extensions/convert/convert.h"
#include "recman.h"

namespace bwps1::convert {
namespace {

using bwps::FileNo;
using bwps::No;
using bwps::Status;
using bwps::Table;
namespace journal = bwps::conversion;

constexpr int kOldLine = 157;
constexpr int kNewLine = 182;
// The oldest release whose data sets are told by their files.
constexpr int kOldestRelease = 5;
// The serial numbers of the release whose file names begin "POS5"; any
// other selector names those beginning "POS1".
constexpr int kSerialsOfPos5 = 7;
constexpr int kSerialsOfPos1 = 6;
// The release whose templates keep their file types.
constexpr int kCodeOfOwnNumbering = 10;
constexpr int kReleaseOfOwnNumbering = 8;
constexpr const char* kCopyExtension = ".CVK";
constexpr const char* kTemporaryDetail = "TEMPXXX";
constexpr size_t kInvoiceWidth = 11;
constexpr int kHeaderRegister = offsetof(TagSalesHdr, RegisterNumber);

std::string Join(const std::string& folder, const std::string& name)
{
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p + "/" + name;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool DataFileThere(const std::string& path)
{
    return RecmanFileExists(path.c_str()) == 1;
}

bool SwappedIn(const journal::Journal& record, const std::string& name)
{
    for (const auto& swapped : record.swapped)
        if (swapped.first == name)
            return true;
    return false;
}

}  // namespace

bool OlderRegisterLines(int code)
{
    return code >= kOldestRelease && code < DATASET_CURRENT;
}

int RegisterFilesCode(const std::string& folder)
{
    // while a conversion runs its stage has swapped files in, but the
    // folder keeps its older version until the run's last write
    journal::Journal running;
    if (journal::JournalExists(folder) && journal::ReadJournal(folder, running))
        return running.code;
    return DetectDataSetVersion(folder.c_str());
}

Status RegisterDetailFiles(const std::string& folder, std::vector<std::string>* names)
{
    Table registers;
    Status s = registers.Open(FileNo::Registers);
    if (!s.Ok())
        return s;
    bwps::KeyBuffer key;
    RegisterRecord record{};
    for (s = registers.Get(B_GET_FIRST, key, record); s.Ok();
         s = registers.Get(B_GET_NEXT, key, record)) {
        const std::string name = bwps::text::FieldTrimRight(record.Name);
        struct stat st {};
        if (!name.empty() && ::stat(Join(folder, name + ".db").c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            names->push_back(name + ".db");
    }
    if (s.NotFound())
        return {};
    return s;
}

namespace {

// Every line of the file read as lines of `length` bytes names, by its
// invoice number (the line's first 11 bytes, a text), a sale of the
// register in the headers.
bool LinesNameTheRegistersSales(std::FILE* file, long size, int length, int registerNumber,
                                Table& headers)
{
    std::vector<uint8_t> line(static_cast<size_t>(length));
    std::vector<uint8_t> header(2 * sizeof(TagSalesHdr));
    std::string checked;
    for (long at = 0; at + length <= size; at += length) {
        if (std::fseek(file, at, SEEK_SET) != 0 ||
            std::fread(line.data(), 1, line.size(), file) != line.size())
            return false;
        const size_t text = strnlen(reinterpret_cast<const char*>(line.data()), kInvoiceWidth);
        if (text == 0)
            return false;
        for (size_t i = 0; i < kInvoiceWidth; ++i)
            if (i < text ? line[i] < 0x20 || line[i] == 0x7F : line[i] != 0)
                return false;
        const std::string invoice(reinterpret_cast<const char*>(line.data()), kInvoiceWidth);
        if (invoice == checked)
            continue;
        // (read whole at its own length: the headers may still be of an
        // older release's length; the register number's place is the same)
        uint8_t key[256] = {};
        std::memcpy(key, line.data(), kInvoiceWidth);
        int16_t number = 0;
        if (!headers.Get(B_GET_EQUAL, key, header.data(), static_cast<int>(header.size())).Ok() ||
            headers.BytesRead() < kHeaderRegister + static_cast<int>(sizeof number))
            return false;
        std::memcpy(&number, header.data() + kHeaderRegister, sizeof number);
        if (number != registerNumber)
            return false;
        checked = invoice;
    }
    return true;
}

}  // namespace

RegisterLines RegisterFileLines(const std::string& path, int registerNumber, Table& headers)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return RegisterLines::AnotherLayout;
    const long size = static_cast<long>(st.st_size);
    if (size == 0)
        return RegisterLines::Empty;
    const bool older = size % kOldLine == 0, current = size % kNewLine == 0;
    if (older != current)
        return older ? RegisterLines::Older : RegisterLines::Current;
    const RegisterLines neither = older ? RegisterLines::Undecided : RegisterLines::AnotherLayout;
    if (!headers.IsOpen() || registerNumber <= 0)
        return neither;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return neither;
    if (!older) {
        // the whole lines before the cut, read in either layout
        const bool asOlder = size >= kOldLine && LinesNameTheRegistersSales(
                                                     file, size, kOldLine, registerNumber, headers);
        const bool asCurrent =
            size >= kNewLine &&
            LinesNameTheRegistersSales(file, size, kNewLine, registerNumber, headers);
        std::fclose(file);
        return asOlder != asCurrent ? RegisterLines::Cut : RegisterLines::AnotherLayout;
    }
    const bool asOlder = LinesNameTheRegistersSales(file, size, kOldLine, registerNumber, headers);
    const bool asCurrent =
        LinesNameTheRegistersSales(file, size, kNewLine, registerNumber, headers);
    std::fclose(file);
    if (asOlder != asCurrent)
        return asOlder ? RegisterLines::Older : RegisterLines::Current;
    return RegisterLines::Undecided;
}

int RegisterNumberOfFile(const std::string& name)
{
    char prefix[8] = {};
    GetDefaultRegisterPrefix(prefix);
    const std::string stem = Stem(name);
    const size_t length = std::strlen(prefix);
    if (stem.size() <= length || strncasecmp(stem.c_str(), prefix, length) != 0)
        return 0;
    const std::string digits = stem.substr(length);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5)
        return 0;
    return std::atoi(digits.c_str());
}

namespace {

// The lines of each register detail file of the folder (a data set of an
// older release), by its name.
Status LinesOfRegisterFiles(const std::string& folder,
                            std::vector<std::pair<std::string, RegisterLines>>* files)
{
    std::vector<std::string> names;
    const Status s = RegisterDetailFiles(folder, &names);
    if (!s.Ok() || names.empty())
        return s;
    // (without the sales headers no line tells a file's layout)
    Table headers;
    if (!headers.Open(FileNo::SalesHeader).Ok())
        headers.Close();
    for (const std::string& name : names)
        files->emplace_back(
            name, RegisterFileLines(Join(folder, name), RegisterNumberOfFile(name), headers));
    return {};
}

}  // namespace

Status DetailFilesOfAnotherLayout(const std::string& folder, int code,
                                  std::vector<std::string>* names,
                                  std::vector<std::string>* undecided,
                                  std::vector<std::string>* cut)
{
    if (!OlderRegisterLines(code))
        return {};
    std::vector<std::pair<std::string, RegisterLines>> files;
    const Status s = LinesOfRegisterFiles(folder, &files);
    for (const auto& [name, lines] : files) {
        if (lines == RegisterLines::AnotherLayout)
            names->push_back(name);
        else if (lines == RegisterLines::Undecided)
            undecided->push_back(name);
        else if (lines == RegisterLines::Cut)
            cut->push_back(name);
    }
    return s;
}

Status DetailFilesOfOlderLines(const std::string& folder, int code, std::vector<std::string>* names)
{
    if (!OlderRegisterLines(code))
        return {};
    std::vector<std::pair<std::string, RegisterLines>> files;
    const Status s = LinesOfRegisterFiles(folder, &files);
    for (const auto& [name, lines] : files)
        if (lines == RegisterLines::Older)
            names->push_back(name);
    return s;
}

int CarryOlderFiles(const std::string& folder, int code, bool deleteOld, journal::Journal& record)
{
    const std::vector<std::string> templates = FilesOf(folder, "*.IPT");
    std::vector<std::string> details;
    if (Status s = DetailFilesOfOlderLines(folder, code, &details); !s.Ok()) {
        s.Report();
        return s.status;
    }
    // (the two names share one buffer: each is copied before the next)
    const char* named = GetRelease5FilePath(No(FileNo::SerialNumbers));
    const std::string pos5 = named ? named : "";
    named = GetRelease1FilePath(No(FileNo::SerialNumbers));
    const std::string pos1 = named ? named : "";
    std::string olderSerials;
    if (!pos5.empty() && DataFileThere(pos5))
        olderSerials = pos5;
    else if (!pos1.empty() && DataFileThere(pos1))
        olderSerials = pos1;
    const int selector =
        !olderSerials.empty() && olderSerials == pos5 ? kSerialsOfPos5 : kSerialsOfPos1;
    if (templates.empty() && details.empty() && olderSerials.empty())
        return 0;

    // Every file that may change, named with its copy before the first copy
    // is taken.
    for (const std::string& name : templates) {
        record.plainCopied.emplace_back(name, name + kCopyExtension);
        record.plainCreated.push_back(Stem(name) + ".I60");
    }
    for (const std::string& name : details)
        record.plainCopied.emplace_back(name, name + kCopyExtension);
    if (!details.empty())
        record.plainCreated.push_back(kTemporaryDetail);
    std::vector<std::string> dataFiles;
    if (!details.empty())
        dataFiles.push_back(GetDataFileEntry(No(FileNo::SalesHeader))->Name);
    if (!details.empty() || !olderSerials.empty()) {
        dataFiles.push_back(GetDataFileEntry(No(FileNo::SerialNumbers))->Name);
        dataFiles.push_back(GetDataFileEntry(No(FileNo::SerialDetail))->Name);
        if (!olderSerials.empty())
            dataFiles.push_back(BaseName(olderSerials));
    }
    std::vector<std::pair<std::string, std::string>> dataCopies;
    for (const std::string& name : dataFiles)
        if (!SwappedIn(record, name) && DataFileThere(Join(folder, name)))
            dataCopies.emplace_back(name, Stem(name) + kCopyExtension);
    record.copied.insert(record.copied.end(), dataCopies.begin(), dataCopies.end());
    if (!journal::WriteJournal(folder, record)) {
        Status{B_DISK_FULL, B_INSERT, FileNo::None}.Report();
        return B_DISK_FULL;
    }
    for (const auto& [name, copy] : record.plainCopied) {
        if (!journal::CopyPlainFile(Join(folder, name), Join(folder, copy))) {
            Status{B_IO_ERROR, B_INSERT, FileNo::None}.Report();
            return B_IO_ERROR;
        }
    }
    for (const auto& [name, copy] : dataCopies) {
        if (!journal::CopyDataFile(Join(folder, name), Join(folder, copy))) {
            Status{B_IO_ERROR, B_INSERT, FileNo::None}.Report();
            return B_IO_ERROR;
        }
    }

    if (!templates.empty())
        ConvertImportTemplates(code == kCodeOfOwnNumbering ? kReleaseOfOwnNumbering : code - 2);
    // the serial numbers sold on the lines go with their lines, the rest
    // after them
    if (!details.empty() && RebuildFileThroughTemp(0, selector) != 1)
        return B_IO_ERROR;
    if (!olderSerials.empty() &&
        CopyDataFileToNewLayout35(nullptr, selector, deleteOld ? 1 : 0) != 1)
        return B_IO_ERROR;
    return 0;
}

}  // namespace bwps1::convert
