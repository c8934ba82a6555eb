// The progress dialog over the framework's progress window.
#include "bwps/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/messages.h"
#include "bwps/screen_utils.h"
#include "fx.h"

// shownPercent_ of -1 matches no real percent, so the first Step always moves the bar.
CProgressDialog::CProgressDialog()
    : window_(nullptr),
      low_(0),
      high_(0),
      step_(1),
      position_(0),
      shownPercent_(-1),
      cancel_(false),
      cancelled_(false),
      name_{}
{
}

CProgressDialog::~CProgressDialog()
{
    Destroy();
}

// Any window already open is closed first, so one dialog can be created again; the unnamed bool is
// ignored, and this is returned even when the window did not open, after which the other calls do
// nothing.
CProgressDialog* CProgressDialog::Create(int16_t low, int16_t high, int step, bool cancel, bool,
                                         bool show, const char* name)
{
    Destroy();
    std::snprintf(name_, sizeof name_, "%s",
                  name != nullptr ? name : (cancel ? "SCRPROGDIALOG" : "SCRPROGDIALOG_NOCANCEL"));
    low_ = low;
    // A high below low becomes low and a step below 1 becomes 1, so the window's range (high -
    // low) is never negative and Step always moves forward.
    high_ = high > low ? high : low;
    step_ = step > 0 ? step : 1;
    position_ = low;
    shownPercent_ = -1;
    cancel_ = cancel;
    cancelled_ = false;
    window_ = FxProgressOpen(name_, high_ - low_);
    if (window_ != nullptr) {
        FxProgressSetLine(static_cast<FxStatus*>(window_), 0, nullptr);
        FxProgressSetLine(static_cast<FxStatus*>(window_), 1, nullptr);
        if (cancel)
            FxProgressSetLine(static_cast<FxStatus*>(window_), 1, "Esc Cancel");
        if (show)
            Show();
    }
    return this;
}

// The answer tells whether a window was open, so calling it twice is harmless.
bool CProgressDialog::Destroy()
{
    if (window_ == nullptr)
        return false;
    FxProgressClose(static_cast<FxStatus*>(window_));
    window_ = nullptr;
    return true;
}

void CProgressDialog::SetLine(int line, const char* text)
{
    SetItemText(line, text);
}

void CProgressDialog::SetItemText(int line, const char* text)
{
    if (window_ == nullptr || (line != 0 && line != 1))
        return;
    char buffer[261] = {};
    if (text != nullptr)
        std::snprintf(buffer, sizeof buffer, "%s", text);
    FxProgressSetLine(static_cast<FxStatus*>(window_), line, text != nullptr ? buffer : nullptr);
}

void CProgressDialog::Step()
{
    if (window_ == nullptr)
        return;
    position_ += step_;
    if (position_ > high_)
        position_ = high_;
    const int total = high_ - low_;
    const int done = position_ - low_;
    // The bar moves at most once per whole percent.
    const int percent = total > 0 ? static_cast<int>(100LL * done / total) : 100;
    if (percent != shownPercent_) {
        shownPercent_ = percent;
        FxProgressStep(static_cast<FxStatus*>(window_), done);
    }
}

void CProgressDialog::Show()
{
    if (window_ != nullptr)
        FxPump();
}

bool CProgressDialog::Cancelled()
{
    // Once cancelled the answer stays true; a dialog without cancel, or without a window, keeps
    // answering what it has stored.
    if (cancelled_ || !cancel_ || window_ == nullptr)
        return cancelled_;
    // Without a terminal and with no scripted keys left, no key is read at all.
    if (!FxUsingTerminal() && FxScriptRemaining() == 0)
        return false;
    if (FxGetKey(0) == FX_KEY_ESC) {
        cancelled_ = true;
        char note[64];
        std::snprintf(note, sizeof note, "progress %s cancelled", name_);
        FxTranscriptNote(note);
    }
    return cancelled_;
}

namespace bwps {
namespace {

// The count line is redrawn at most every 200 ms between its first and last values.
constexpr long long kLineEveryMs = 200;

// The steady clock is used, so changes to the system time do not stall or rush the redraws.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The window's range is capped at the largest int, and a negative total counts as 0.
CountProgress::CountProgress(const char* screen, long long total)
    : window_(FxProgressOpen(screen, static_cast<int>(total > 0x7fffffff ? 0x7fffffff : total))),
      total_(total > 0 ? total : 0),
      done_(0),
      shownPercent_(-1),
      shownAt_(0)
{
}

CountProgress::~CountProgress()
{
    if (window_ != nullptr)
        FxProgressClose(static_cast<FxStatus*>(window_));
}

void CountProgress::Show(long long n, const char* label)
{
    done_ = n;
    if (window_ == nullptr)
        return;
    FxStatus* window = static_cast<FxStatus*>(window_);
    const long long now = NowMs();
    // The first (n of 0 or 1) and last (n at or past the total) counts are always written; e.g.
    // label "Posting", n 37, total 120 gives "Posting: 37 of 120".
    if (n <= 1 || n >= total_ || now - shownAt_ >= kLineEveryMs) {
        shownAt_ = now;
        std::string line = label != nullptr && label[0] != '\0' ? std::string(label) + ": " : "";
        line += std::to_string(n) + " of " + std::to_string(total_);
        FxProgressSetLine(window, 1, line.c_str());
    }
    // A count past the total is drawn as the total, and a total of 0 as 100%.
    const int percent = total_ > 0 ? static_cast<int>(100 * std::min(n, total_) / total_) : 100;
    if (percent != shownPercent_) {
        shownPercent_ = percent;
        FxProgressStep(window, static_cast<int>(std::min(n, total_)));
    }
}

}  // namespace bwps

extern "C" {

// The answer 1 stops the run and 0 lets it go on; when given, the first 32 bytes of work are
// cleared on every call.
BWPS_EXPORT int ReportCheckUserBreak(void* work)
{
    if (work != nullptr)
        std::memset(work, 0, 32);
    // Ctrl+C, SIGTERM or a hangup caught by the run stops it without asking.
    if (FxStopSignal() != 0)
        return 1;
    // Headless, only a key the script still holds can be waiting.
    if (!FxUsingTerminal() && FxScriptRemaining() == 0)
        return 0;
    // Any waiting key, not only Esc, leads to the question.
    if (FxGetKey(0) == 0)
        return 0;
    int choice = 1;
    uint8_t colours[COLOR_SET_SIZE];
    SetColorSet(colours, 5);
    // When the question itself fails the run goes on; otherwise the choice 1 stops it.
    if (AskMessage(bwps::msg::kStopNow, MESSAGE_DEFAULT_CONTEXT, &choice, MESSAGE_BUTTONS_YES_NO,
                   colours, -1, -1, 0, 0, 0) != 0)
        return 0;
    return choice == 1 ? 1 : 0;
}

}  // extern "C"
