// The entries that the folders above the session set as the library loads.
#include "session/ui/upper_entries.h"

namespace bwps::session {
namespace {
// Both entry sets start zero-initialised and stay so until a Set call copies a whole struct over
// them; while a member is null, the Run and Send calls below return 0 instead of calling it.
LookupListEntries g_lists{};
DeskToolEntries g_tools{};
}  // namespace

bool SetLookupListEntries(const LookupListEntries& entries)
{
    // The whole struct is copied, so a later call replaces every member, including any that an
    // earlier call set; the call always reports success.
    g_lists = entries;
    return true;
}

bool SetDeskToolEntries(const DeskToolEntries& entries)
{
    g_tools = entries;
    return true;
}

const LookupListEntries& LookupLists()
{
    return g_lists;
}

const DeskToolEntries& DeskTools()
{
    return g_tools;
}

int RunLookupList(LookUpDefinition* list)
{
    return g_lists.process != nullptr ? g_lists.process(list) : 0;
}

int RunLookupListDialog(LookUpDefinition* list, int dialog)
{
    return g_lists.processDialog != nullptr ? g_lists.processDialog(list, dialog) : 0;
}

int SendLookupList(LookUpDefinition* list, int message)
{
    return g_lists.sendMessage != nullptr ? g_lists.sendMessage(list, message) : 0;
}

}  // namespace bwps::session
