// The import templates, register detail files and older serial numbers of
// a folder being converted, through the exported entries that convert
// them, each changed file first copied whole and named in the journal.
#include "extensions/convert/older_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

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

Status DetailFilesOfAnotherLayout(const std::string& folder, int code,
                                  std::vector<std::string>* names)
{
    std::vector<std::string> files;
    const Status s = RegisterDetailFiles(folder, &files);
    if (!s.Ok())
        return s;
    const int line = OlderRegisterLines(code) ? kOldLine : kNewLine;
    for (const std::string& name : files) {
        struct stat st {};
        if (::stat(Join(folder, name).c_str(), &st) != 0 || st.st_size % line != 0)
            names->push_back(name);
    }
    return {};
}

int CarryOlderFiles(const std::string& folder, int code, bool deleteOld, journal::Journal& record)
{
    const std::vector<std::string> templates = FilesOf(folder, "*.IPT");
    std::vector<std::string> details;
    if (OlderRegisterLines(code)) {
        if (Status s = RegisterDetailFiles(folder, &details); !s.Ok()) {
            s.Report();
            return s.status;
        }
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
