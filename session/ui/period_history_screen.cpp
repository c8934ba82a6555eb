// The texts a period-history screen's last handler left in its fields.
#include "session/ui/period_history_screen.h"

#include <string>
#include <vector>

#include "session/state_resets.h"
#include "session/ui/period_history_testing.h"

namespace bwps {
namespace {

// A function-local static, built on first use, holds the one set of texts that
// KeepHistoryScreenTexts fills, HistoryScreenText reads and ResetHistoryScreenState clears.
std::vector<std::string>& ShownTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

}  // namespace

void KeepHistoryScreenTexts(FxForm* form, int fields)
{
    auto& texts = ShownTexts();
    // Every kept text starts empty, so no text from an earlier screen survives; field n (from 1)
    // lands at index n - 1.
    texts.assign(static_cast<size_t>(fields), std::string());
    for (int field = 1; field <= fields; ++field)
        texts[static_cast<size_t>(field - 1)] = FxFieldGet(form, field);
}

}  // namespace bwps

const char* HistoryScreenText(int field)
{
    const auto& texts = bwps::ShownTexts();
    // A field outside 1 to the count last kept, or any field after a reset, answers "".
    if (field < 1 || static_cast<size_t>(field) > texts.size())
        return "";
    return texts[static_cast<size_t>(field - 1)].c_str();
}

void ResetHistoryScreenState(void)
{
    bwps::ShownTexts().clear();
}

namespace {
// A namespace-scope initialiser hands ResetHistoryScreenState to AddStateReset when the library
// loads.
[[maybe_unused]] const bool kStateReset = bwps::session::AddStateReset(ResetHistoryScreenState);
}  // namespace
