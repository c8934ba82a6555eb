/*
 * Shows conversion messages with one added line that names files, and keeps the first refusal
 * reason as text. Refused stores a line in g_refusal only while it is empty, so the first refusal
 * since ForgetRefusal stands through later ones. RefusalLine reads that line. ShowLayoutRefusal
 * checks the lists in a fixed order: cut short, another layout, undecided.
 */
#include "extensions/convert/notice.h"

#include <cstring>

#include <bwps/message_names.h>
#include "bwps/messages.h"
#include "bwps/table.h"
#include "fx.h"

namespace bwps1::convert {

void ShowMessageWithLine(int number, const std::string& extra)
{
    char* lines[16] = {};
    int width = 0, count = 0;
    bwps::Table messages;
    // If the message file cannot be opened or the text cannot be read, the message is shown
    // plainly without the added line.
    if (!messages.Open(bwps::FileNo::MessageTexts).Ok() ||
        ReadMessageText(number, messages.Handle(), lines, &width, &count, 14) != 0) {
        ShowMessage(number, 1);
        return;
    }
    // The text is cut to MESSAGE_LINE_SIZE - 1 characters so that it and its zero fit the
    // allocated line.
    const std::string text = extra.substr(0, MESSAGE_LINE_SIZE - 1);
    char* line = static_cast<char*>(FxAlloc(MESSAGE_LINE_SIZE, 1));
    // If the allocation fails, the dialog shows the message's own lines only.
    if (line != nullptr) {
        std::memcpy(line, text.c_str(), text.size() + 1);
        lines[count++] = line;
        // The dialog's width grows to fit the added line.
        if (static_cast<int>(text.size()) > width)
            width = static_cast<int>(text.size());
    }
    ShowMessageDialog(lines, count, width, 1, MESSAGE_STYLE_SHOW, 0, 0, 0);
    FreeMessageLines(lines);
}

namespace {

// For {"A.db", "B.db"} the result is "A.db, B.db"; an empty list gives an empty string.
std::string Listed(const std::vector<std::string>& names)
{
    std::string listed;
    for (const std::string& name : names)
        listed += (listed.empty() ? "" : ", ") + name;
    return listed;
}

std::string g_refusal;

void Refused(const std::string& line)
{
    // Only the first refusal since the last ForgetRefusal is kept.
    if (g_refusal.empty())
        g_refusal = line;
}

}  // namespace

void ShowLayoutRefusal(const std::vector<std::string>& otherLayout,
                       const std::vector<std::string>& undecided,
                       const std::vector<std::string>& cut)
{
    // A cut-short file is checked first, so when it and other lists are present, its line is the
    // one kept.
    if (!cut.empty()) {
        Refused("the register detail file " + Listed(cut) +
                " is damaged: its last line is cut short; nothing was converted (put a whole "
                "copy of it in its place, from the company's backup with command 112, then "
                "open the company again)");
        ShowMessageWithLine(bwps::msg::kRegisterFileCut, Listed(cut));
    }
    if (!otherLayout.empty()) {
        Refused("these files are of another layout than the release the data is stamped with: " +
                Listed(otherLayout) + "; nothing was converted");
        ShowMessageWithLine(bwps::msg::kOtherLayout, Listed(otherLayout));
    }
    if (!undecided.empty()) {
        Refused("the layout of the register detail file " + Listed(undecided) +
                " cannot be told (a whole number of both layouts' lines, and its lines name "
                "none of the register's sales); nothing was converted");
        ShowMessageWithLine(bwps::msg::kRegisterLinesUndecided, Listed(undecided));
    }
}

const std::string& RefusalLine()
{
    return g_refusal;
}

void ForgetRefusal()
{
    g_refusal.clear();
}

}  // namespace bwps1::convert
