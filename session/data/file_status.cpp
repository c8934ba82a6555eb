// Record counts of the data files ("Checking File Status") and the
// directory list.
#include "bwps/file_status.h"

#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/neighbours.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/services_internal.h"
#include "session/ui/upper_entries.h"
#include "text_encoding.h"

namespace fs = std::filesystem;

namespace {

// The progress window of CheckAllFilesStatus and the status window of CheckOneFileStatus share
// this title.
constexpr const char* kTitle = "Checking File Status";
constexpr int kListCapacity = 80;

// The loaded descriptions, one per check-table row by position. g_loaded records whether they are
// held, so FreeDescriptions frees only what FxTextListLoad filled.
char* g_descriptions[kListCapacity];
bool g_loaded = false;

void FreeDescriptions()
{
    if (g_loaded)
        FxTextListFree(g_descriptions);
    std::memset(g_descriptions, 0, sizeof g_descriptions);
    g_loaded = false;
}

// Loads only once. A failed load leaves g_loaded false, so the next call tries again.
bool LoadDescriptions()
{
    if (g_loaded)
        return true;
    int width = 0, count = 0;
    std::memset(g_descriptions, 0, sizeof g_descriptions);
    if (FxTextListLoad(FILE_STATUS_TEXT_LIST, g_descriptions, &width, &count, kListCapacity) != 0)
        return false;
    g_loaded = true;
    return true;
}

// The rows of the table in order (the terminator excluded).
std::vector<FileCheckRow*> Rows()
{
    // The check table is read into a local copy only to find where it ends, at the first file
    // number 0. The pointers returned are the table's own entries from FindCheckEntry, so writes
    // through them change the shared table.
    std::vector<FileCheckRow*> rows;
    std::vector<FileCheckRow> copy(CHECK_TABLE_ROWS);
    CopyCheckTable(copy.data());
    for (const FileCheckRow& r : copy) {
        if (r.FileNumber == 0)
            break;
        rows.push_back(FindCheckEntry(r.FileNumber));
    }
    return rows;
}

std::string PathOfRow(int32_t fileNumber)
{
    // The conversion file's path comes from its own lookup rather than from the data-file table.
    if (fileNumber == CHECK_CONVERSION_FILE) {
        char buffer[FOLDER_BUFFER_SIZE] = {};
        GetConversionFilePath(-1, buffer);
        return buffer;
    }
    const char* path = GetDataFilePath(fileNumber);
    return path != nullptr ? path : "";
}

// Opens a checked file by its path (mode -100). A failure only marks its
// row, so the status needs no file number to report.
bwps::Status OpenToCheck(bwps::Table& file, const std::string& path)
{
    return file.OpenPath(bwps::FileNo::None, path.c_str(), -100);
}

int32_t CountRecords(const std::string& path)
{
    // -1 stands for any file that has no path, does not exist, cannot be opened, or whose stat
    // call fails.
    if (path.empty() || !FileExistsAt(path.c_str()))
        return -1;
    bwps::Table file;
    if (!OpenToCheck(file, path).Ok())
        return -1;
    uint8_t stat[RECMAN_STAT_BUFFER] = {};
    int32_t count = -1;
    if (file.Stat(stat).Ok())
        std::memcpy(&count, stat + 6, 4);
    return count;
}

}  // namespace

namespace bwps::detail {
void ResetFileStatus()
{
    FreeDescriptions();
}
}  // namespace bwps::detail

namespace bwps {

std::vector<DirectoryEntry> ListDirectory(const std::string& folder, const std::string& pattern)
{
    std::vector<DirectoryEntry> list;
    std::error_code ec;
    // An empty folder means the current directory. A directory that cannot be read, or an error
    // part way through, ends the walk with what was found so far.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = it->path().filename().string();
        // Patterns match without regard to case, so "*.db" finds "BWACUST.DB".
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        DirectoryEntry e;
        e.name = name;
        e.size = it->file_size(ec);
        list.push_back(e);
    }
    // The data files of a company on a server are listed with the folder's
    // own files (their bytes are the server's business: 0).
    const std::string dir = folder.empty() ? "." : folder;
    // Only a folder whose SERVER.CONF the record manager accepts is asked for its server-side
    // names.
    if (RecmanOnServer((dir + "/SERVER.CONF").c_str())) {
        std::vector<std::string> names;
        RecmanListFiles(
            dir.c_str(),
            [](const char* name, void* context) {
                static_cast<std::vector<std::string>*>(context)->push_back(name);
            },
            &names);
        for (const std::string& name : names)
            if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
                list.push_back(DirectoryEntry{name, 0});
    }
    // Entries from both sources are sorted together, ignoring case.
    std::sort(list.begin(), list.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return list;
}

}  // namespace bwps

extern "C" {

int CheckAllFilesStatus(void** statusHandle)
{
    // Returns 0 only when the description list cannot be loaded, and 1 otherwise.
    if (!LoadDescriptions())
        return 0;
    FxStatus* progress = statusHandle != nullptr ? static_cast<FxStatus*>(*statusHandle) : nullptr;
    const bool own = progress == nullptr;
    std::vector<FileCheckRow*> rows = Rows();
    // A window passed in is only retitled: steps then carries no window, so that window is neither
    // stepped nor closed here. A window opened here is sized by the row count and closed at the
    // end.
    if (own)
        progress = FxProgressOpenTitled(kTitle, static_cast<int>(rows.size()));
    else
        FxProgressSetTitle(progress, kTitle);
    int32_t total = 0;
    FileCheckRow* all = nullptr;
    FileCheckProgress steps{own ? progress : nullptr, 0};
    for (size_t i = 0; i < rows.size(); ++i) {
        FileCheckRow* row = rows[i];
        // Row i takes the i-th loaded text, so the list must be in the table's order.
        row->Description = g_descriptions[i];
        if (row->FileNumber == CHECK_ALL_FILES) {
            row->RecordCount = 0;
            all = row;
        } else {
            row->RecordCount = CountRecords(PathOfRow(row->FileNumber));
            // Missing and unreadable files count -1 and add nothing.
            if (row->RecordCount > 0)
                total += row->RecordCount;
        }
        StepProgressCount(&steps);
    }
    // The all-files row gets the sum of the positive counts, so counts of 10, -1 and 5 give 15.
    if (all != nullptr)
        all->RecordCount = total;
    if (own && progress != nullptr)
        FxProgressClose(progress);
    return 1;
}

int StepProgressCount(FileCheckProgress* progress)
{
    if (progress == nullptr)
        return 0;
    // The count rises even when there is no window, so it always tells how many rows are done.
    ++progress->count;
    if (progress->window != nullptr)
        FxProgressStep(progress->window, progress->count);
    return progress->count;
}

int CheckOneFileStatus(int fileNumber, void** statusHandle)
{
    FxStatus* status = statusHandle != nullptr ? static_cast<FxStatus*>(*statusHandle) : nullptr;
    bool own = false;
    // File number 0 means every file, and only then is a status window shown. A window passed in
    // is reused and left open.
    if (fileNumber == 0) {
        if (status == nullptr) {
            status = FxStatusOpen(kTitle, 0);
            own = true;
        }
        if (status != nullptr)
            FxStatusSetLine(status, 0, kTitle);
    }
    for (FileCheckRow* row : Rows()) {
        if (row->FileNumber == CHECK_ALL_FILES)
            continue;
        if (fileNumber != 0 && row->FileNumber != fileNumber)
            continue;
        const std::string path = PathOfRow(row->FileNumber);
        if (path.empty() || !FileExistsAt(path.c_str()))
            continue;
        bwps::Table file;
        // Only a file that exists but cannot be opened has its row's mark set to a blank. Other
        // marks are left as they were, and the all-files row is skipped.
        if (!OpenToCheck(file, path).Ok())
            row->Mark = ' ';
    }
    if (own && status != nullptr)
        FxStatusClose(status);
    return 1;
}

namespace {

// A list of ready-made row texts walked by a cursor: at is the current row, and saved is the
// position kept for a later restore.
struct RowWalk {
    std::vector<std::string> texts;
    int at = 0;
    int saved = 0;
};

int ReadWalkRow(void* context, int operation, char* text, int size)
{
    auto* walk = static_cast<RowWalk*>(context);
    const int count = static_cast<int>(walk->texts.size());
    switch (operation) {
        case B_GET_FIRST:
            walk->at = 0;
            break;
        case B_GET_LAST:
            walk->at = count - 1;
            break;
        case B_GET_NEXT:
            ++walk->at;
            break;
        case B_GET_PREVIOUS:
            --walk->at;
            break;
        default:
            return B_INVALID_OPERATION;
    }
    // Running off either end clamps the cursor, to 0 below or to the count above, and reports end
    // of file; on an empty list every read ends there. After NEXT runs past the last row, PREVIOUS
    // gives the last row again.
    if (walk->at < 0 || walk->at >= count) {
        walk->at = walk->at < 0 ? 0 : count;
        return B_END_OF_FILE;
    }
    // The text is cut to the caller's size and always ends in a NUL.
    std::snprintf(text, static_cast<size_t>(size), "%s",
                  walk->texts[static_cast<size_t>(walk->at)].c_str());
    return 0;
}

int PositionWalkRow(void* context, int mode)
{
    auto* walk = static_cast<RowWalk*>(context);
    // B_GET_DIRECT saves the cursor, and any other mode brings the saved position back.
    if (mode == B_GET_DIRECT)
        walk->saved = walk->at;
    else
        walk->at = walk->saved;
    return 0;
}

// Runs a pick list over the rows of the walk; the picked row's index goes
// to `current`.
int RunWalkList(RowWalk& walk, int top, int column, int height, int width, const char* title,
                const char* heading, int& current)
{
    LookUpDefinition list{};
    list.Row = top;
    list.Column = column;
    list.Height = height;
    list.Width = width;
    list.Title = title;
    list.Heading = heading;
    list.ColourSet = 3;
    list.Read = ReadWalkRow;
    list.Position = PositionWalkRow;
    list.Context = &walk;
    // The pick result is returned as is. current is the list's cursor when it closed, which
    // callers check against their own row count.
    const int picked = bwps::session::RunLookupList(&list);
    current = list.Current;
    return picked;
}

}  // namespace

int ListFileStatus(FileCheckRow* row, int top, int column, int height, int width)
{
    const std::vector<FileCheckRow*> rows = Rows();
    RowWalk walk;
    // Each file with the key the utilities take for it: A for all files,
    // else its row's number. A description that carries its own key (a
    // blank first) shows no second one. The heading is one list title (39
    // characters at most): the columns are sized to sit under it.
    for (size_t i = 0; i < rows.size(); ++i) {
        const FileCheckRow* r = rows[i];
        // A row with no description, as after FileCheckRefresh, shows a blank one.
        const char* description = r->Description != nullptr ? r->Description : "";
        char key[8] = {};
        if (description[0] != ' ')
            std::snprintf(key, sizeof key, "%s",
                          r->FileNumber == CHECK_ALL_FILES ? "A" : std::to_string(i).c_str());
        char text[80];
        // Each row is 38 characters: a 3-wide key, a blank, the description cut to 26, a blank and
        // a 7-wide count, matching the heading's columns. Row 3 with an unreadable file shows "3",
        // its description and -1.
        std::snprintf(text, sizeof text, "%-3s %-26.26s %7ld", key, description,
                      static_cast<long>(r->RecordCount));
        walk.texts.push_back(text);
    }
    int current = -1;
    const int picked = RunWalkList(walk, top, column, height, width, " File Status ",
                                   "Key File Description           Records", current);
    // Only a pick that lands on a row copies that row's four fields to the caller's row; with a
    // null row the pick is just returned.
    if (picked && row != nullptr && current >= 0 && current < static_cast<int>(rows.size())) {
        const FileCheckRow* chosen = rows[static_cast<size_t>(current)];
        row->FileNumber = chosen->FileNumber;
        row->RecordCount = chosen->RecordCount;
        row->Mark = chosen->Mark;
        row->Description = chosen->Description;
    }
    return picked;
}

// folder must hold FOLDER_BUFFER_SIZE bytes, because the picked file's path is written back into
// it.
int ShowDirectoryLookup(char* folder, const char* pattern, int top, int column, int height,
                        int width)
{
    if (folder == nullptr)
        return 0;
    const std::vector<bwps::DirectoryEntry> files =
        bwps::ListDirectory(folder, pattern != nullptr ? pattern : "*");
    RowWalk walk;
    for (const bwps::DirectoryEntry& e : files) {
        // a name on disk, shown in the stored characters the list draws
        const std::string shown = bwps::encoding::StoredShown(bwps::encoding::Utf8FromKept(e.name));
        char text[80];
        // Names are cut to 14 characters and sizes are right-aligned in 6, so a server-held file
        // shows 0 bytes.
        std::snprintf(text, sizeof text, "%-14.14s %6ld", shown.c_str(), static_cast<long>(e.size));
        walk.texts.push_back(text);
    }
    int current = -1;
    const int picked = RunWalkList(walk, top, column, height, width, " Directory LookUp ",
                                   " File           Bytes ", current);
    if (picked && current >= 0 && current < static_cast<int>(files.size())) {
        std::string path = folder;
        // A separator is added unless the folder already ends in one, so "data" and "BWACUST.DB"
        // give "data/BWACUST.DB". An empty folder yields just the file name.
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += '/';
        path += files[static_cast<size_t>(current)].name;
        std::snprintf(folder, FOLDER_BUFFER_SIZE, "%s", path.c_str());
    }
    return picked;
}

int FileCheckRefresh(void)
{
    // The rows' pointers are cleared before the texts are freed, so no row keeps a freed
    // description. The next CheckAllFilesStatus loads them again.
    for (FileCheckRow* row : Rows())
        row->Description = nullptr;
    FreeDescriptions();
    return 1;
}

}  // extern "C"
