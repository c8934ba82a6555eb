// The temporary form layout kept for the report being printed.
#include "reports/writer/form_layout.h"

#include <unistd.h>

namespace bwps::writer {
namespace {

std::string g_layout;  // the kept layout ("" none)

}  // namespace

void KeepTemporaryLayout(const std::string& path)
{
    RemoveTemporaryLayout();
    g_layout = path;
}

void RemoveTemporaryLayout()
{
    if (!g_layout.empty())
        ::unlink(g_layout.c_str());
    g_layout.clear();
}

}  // namespace bwps::writer
