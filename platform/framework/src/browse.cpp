// The folder browser of a folder field (F5 on a field given to
// FxAttachFolderBrowse): lists the sub-folders of a folder; Enter goes into
// the one under the cursor ("..": up), Backspace goes up, F10 picks the
// folder shown, Esc leaves without a pick.
#include "screen.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text_encoding.h"

namespace fx::scr {

namespace {

// Sorted names of the folders directly inside folder, skipping every name that starts with a dot,
// hidden folders included; a folder that cannot be opened gives an empty list. stat follows
// symbolic links, so a link to a folder is listed as well.
std::vector<std::string> subFolders(const std::string& folder)
{
    std::vector<std::string> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == ".." || n.empty() || n[0] == '.')
            continue;
        struct stat st;
        if (::stat((folder + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            out.push_back(n);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

std::string parentOf(const std::string& folder)
{
    if (folder == "/")
        return folder;
    // The search starts at size-2 so a trailing slash is skipped. Examples: "/home/user" gives
    // "/home", "/a/b/" gives "/a", "/home" (slash at 0) gives "/", and a name with no slash at all
    // also gives "/".
    size_t p = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
    return p == 0 || p == std::string::npos ? "/" : folder.substr(0, p);
}

// Strips trailing slashes but keeps a lone "/": "/tmp//" becomes "/tmp".
std::string normalised(std::string f)
{
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    return f;
}

}  // namespace

// Runs the browser from a start folder; the picked folder, or "" when left.
std::string browseFolder(const std::string& title, const std::string& start)
{
    std::string folder = start;
    struct stat st;
    // A start that is empty or not an existing folder falls back to the working directory, or to
    // "/" when that cannot be read.
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        char cwd[4096];
        folder = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    }
    folder = normalised(folder);
    int sel = 0;
    for (;;) {
        std::vector<std::string> items;
        // ".." is offered in every folder except the root; each sub-folder gets a trailing "/".
        if (folder != "/")
            items.push_back("..");
        for (const std::string& n : subFolders(folder))
            items.push_back(n + "/");
        // names on disk (UTF-8), shown and written to the transcript in the
        // stored characters of every screen
        std::vector<std::string> shown;
        std::string joined;
        for (size_t i = 0; i < items.size(); ++i) {
            shown.push_back(bwps::encoding::StoredShown(bwps::encoding::Utf8FromKept(items[i])));
            joined += (i ? "," : "") + shown.back();
        }
        const std::string shownFolder = bwps::encoding::StoredShown(folder);
        // Each listing is recorded with its folder and all items, comma-joined in brackets, before
        // any key is read.
        fx::record("browse " + fx::quote(shownFolder) + " [" + joined + "]");
        // Clamping on every pass keeps Up at the top and Down at the bottom on the edge item; with
        // no items the selection is 0.
        sel = std::clamp(sel, 0, std::max(0, static_cast<int>(items.size()) - 1));
        int key = 0;
        if (fx::terminalActive()) {
            key = fx::terminalBrowse(title, shownFolder, shown, sel);
        } else {
            // Without a terminal the events drive the browser: a Pick selects item field-1 (fields
            // count from 1) and acts as Enter, running out of events acts as Esc, and any other
            // event is refused and the next one read.
            for (;;) {
                fx::Event ev = fx::nextEvent(true);
                if (ev.kind == fx::Event::Pick) {
                    sel = std::max(0, ev.field - 1);
                    key = FX_KEY_ENTER;
                } else if (ev.kind == fx::Event::Key) {
                    key = ev.key;
                } else if (ev.kind == fx::Event::Exhausted) {
                    key = FX_KEY_ESC;
                } else {
                    fx::refuseStep("event refused by the folder browser: it takes keys and picks");
                    continue;
                }
                break;
            }
        }
        switch (key) {
            case FX_KEY_DOWN:
                ++sel;
                continue;
            case FX_KEY_UP:
                --sel;
                continue;
            case FX_KEY_ENTER:
                // Enter does nothing on an empty list, the root with no sub-folders.
                if (items.empty())
                    continue;
                if (items[static_cast<size_t>(sel)] == "..")
                    folder = parentOf(folder);
                else
                    folder = normalised((folder == "/" ? "/" : folder + "/") +
                                        items[static_cast<size_t>(sel)]);
                // The selection restarts at the top of each folder entered or left.
                sel = 0;
                continue;
            case FX_KEY_BACKSPACE:
                folder = parentOf(folder);
                sel = 0;
                continue;
            case FX_KEY_F10:
                fx::record("browse picked " + fx::quote(bwps::encoding::StoredShown(folder)));
                // F10 returns the folder being shown, not the item under the cursor.
                return folder;
            case FX_KEY_ESC:
                fx::record("browse left");
                return std::string();
            // Any other key lists the same folder again.
            default:
                continue;
        }
    }
}

}  // namespace fx::scr
