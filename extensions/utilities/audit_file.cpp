// The text list writer: one plain text file of lines at a time, in UTF-8
// as every text file the system writes. A list named without a folder
// lies in the open company's folder, whatever folder the program was
// started from.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/messages.h"
#include "bwps/session.h"
#include "bwps/status_windows.h"
#include "extensions/utilities/utilities.h"
#include "extensions/utilities/utilities_testing.h"
#include "text_encoding.h"

namespace {

constexpr const char* kDefaultName = "CVTAUDIT.TXT";

struct AuditFile {
    std::FILE* stream = nullptr;
    std::string name;
    bool open = false;
    bool written = false;
};

AuditFile g_audit;

// A bare name in the company's folder (the current folder when no company
// is open); a name with a folder as given.
std::string ListPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    return bwps::OpenCompanyFolder() + name;
}

void CloseStream(bool removeEmpty)
{
    if (g_audit.stream != nullptr) {
        std::fclose(g_audit.stream);
        if (removeEmpty && !g_audit.written)
            std::remove(g_audit.name.c_str());
    }
    g_audit = AuditFile{};
}

}  // namespace

void ResetAuditFile()
{
    CloseStream(false);
}

BWPS1_API int OpenAuditFile(const char* name)
{
    // A list left open by an earlier caller is finished first, so that its
    // stream is not lost.
    CloseStream(true);
    const std::string path = ListPath(name != nullptr && *name != '\0' ? name : kDefaultName);
    // A link in the list's place is refused, never followed. The list is
    // made with the folder's mode (less the umask), so that another user
    // of a shared folder writes it next time.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          TextFileModeIn(folder.c_str()));
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, "w+") : nullptr;
    if (stream == nullptr) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        NoteUnwrittenFile(path.c_str(), error != 0 ? error : EIO, bwps::msg::kCannotCreate);
        return 0;
    }
    g_audit.stream = stream;
    g_audit.name = path;
    g_audit.open = true;
    g_audit.written = false;
    return 1;
}

BWPS1_API void WriteAuditLine(const char* text)
{
    if (!g_audit.open || g_audit.stream == nullptr)
        return;
    std::fputs(bwps::encoding::Utf8FromStored(text != nullptr ? text : "").c_str(), g_audit.stream);
    std::fputc('\n', g_audit.stream);
    g_audit.written = true;
}

BWPS1_API void CloseAuditFile(void)
{
    CloseStream(true);
}
