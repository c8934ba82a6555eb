// The temporary form layout of a report printed through the engine: the
// form tools compile one for a job, and the writer deletes it when the
// report closes.
#pragma once

#include <string>

namespace bwps::writer {

// Keeps the layout at path for the job ("" keeps none), deleting the one
// kept before.
void KeepTemporaryLayout(const std::string& path);
// Deletes the kept layout, if there is one.
void RemoveTemporaryLayout();

}  // namespace bwps::writer
