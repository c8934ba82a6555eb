// Help windows: topics from the resources or the help text file, shown over
// the screen until Esc. A screen's topic kept with the resources comes
// first (the help index, text list 3903). The help text file (the help folder and the help file
// name set by the host, else WBPSDTL.HLP in the help folder) holds plain text: the lines before the
// first topic are the general help; a line "@NAME" starts the topic of the screen NAME
// ("@RSFileCreate"), a line "@NUMBER" the help of the fields whose prompt number is NUMBER.
#include "screen.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fx {

namespace {

std::vector<std::string> readTopic(const std::string& path, const std::string& topic, bool& found)
{
    std::vector<std::string> general, lines;
    std::ifstream in(path);
    if (!in)
        return {};
    std::string line, current;
    bool inTopic = false, seenTopic = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '@') {
            current = trimmed(line.substr(1));
            inTopic = current == topic;
            seenTopic = true;
            if (inTopic)
                found = true;
            continue;
        }
        if (!seenTopic)
            general.push_back(line);
        else if (inTopic)
            lines.push_back(line);
    }
    while (!lines.empty() && trimmed(lines.back()).empty())
        lines.pop_back();
    while (!general.empty() && trimmed(general.back()).empty())
        general.pop_back();
    return found ? lines : general;
}

// The lines of a text list of the resources.
std::vector<std::string> textList(int list)
{
    constexpr int kMaxLines = 400;
    std::vector<char*> lines(kMaxLines + 1, nullptr);
    int width = 0, count = 0;
    std::vector<std::string> out;
    if (FxTextListLoad(list, lines.data(), &width, &count, kMaxLines + 1) != 0)
        return out;
    for (int i = 0; i < count && lines[static_cast<size_t>(i)] != nullptr; ++i)
        out.emplace_back(lines[static_cast<size_t>(i)]);
    FxTextListFree(lines.data());
    return out;
}

// The index of the topics kept with the resources (text list 3903): the
// parts of each line "number;screen;title;text list".
std::vector<std::vector<std::string>> resourceIndex()
{
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : textList(3903)) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t bar; (bar = line.find(';', start)) != std::string::npos; start = bar + 1)
            parts.push_back(line.substr(start, bar - start));
        parts.push_back(line.substr(start));
        if (parts.size() == 4)
            out.push_back(parts);
    }
    return out;
}

// A topic kept with the resources, by its screen or its number.
bool resourceTopic(const std::string& screen, std::vector<std::string>& lines)
{
    if (screen.empty())
        return false;
    for (const std::vector<std::string>& parts : resourceIndex()) {
        if (parts[1] == screen || parts[0] == screen) {
            lines = textList(std::atoi(parts[3].c_str()));
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> helpIndexTitles()
{
    std::vector<std::string> out;
    for (const std::vector<std::string>& parts : resourceIndex())
        out.push_back(parts[2]);
    return out;
}

std::vector<std::string> helpTopic(const std::string& topic, bool& found)
{
    found = false;
    if (std::vector<std::string> lines; resourceTopic(topic, lines)) {
        found = true;
        return lines;
    }
    std::string folder = helpFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::vector<std::string> paths;
    if (!helpFile().empty())
        paths.push_back(folder + helpFile());
    paths.push_back(folder + "WBPSDTL.HLP");
    for (const std::string& p : paths) {
        std::vector<std::string> lines = readTopic(p, topic, found);
        if (!lines.empty() || found)
            return lines;
    }
    return {};
}

// Shows a help window until Esc (any key closes it in a script).
void showHelpWindow(const std::string& title, const std::string& topic)
{
    bool found = false;
    std::vector<std::string> lines = helpTopic(topic, found);
    if (lines.empty())
        lines.push_back("There is no help for this screen.");
    record("help open " + quote(title) + (found ? "" : " (general)"));
    for (const std::string& l : lines)
        record("help line " + quote(l));
    if (terminalActive()) {
        terminalShowText(title, lines);
    } else {
        Event ev = nextEvent(true);
        if (ev.kind != Event::Key && ev.kind != Event::Exhausted)
            unreadEvent(ev);
    }
    record("help close");
    terminalRedraw();
}

}  // namespace fx
