#pragma once

#include "dsp/AnalysisRecord.h"

#include <array>
#include <cstdint>

namespace velvet
{
/** The editor's side of the AnalysisRecord. Message thread only; no lock, no
    allocation. The audio thread may write the record while these run, so a
    copy can mix two consecutive chunks; that is fine for a display. */
namespace AnalysisReader
{
    using History = std::array<float, AnalysisRecord::historySize>;

    /** Tells the audio thread whether to analyse: call with the editor's showing
        state on every timer tick, and with false when the editor goes away. */
    void setEditorVisible (AnalysisRecord& record, bool visible) noexcept;

    /** True when a chunk was analysed since lastSeen was taken; then lastSeen
        becomes the new update counter. After a true answer the other fields are
        at least as new as that chunk. Start lastSeen at 0. */
    bool takeNewCounter (const AnalysisRecord& record, std::int32_t& lastSeen) noexcept;

    /** Copies the newest 256 history entries into history, oldest first. Positions
        older than the first entry ever written read as 0. */
    void copyHistory (const AnalysisRecord& record, History& history) noexcept;

    /** True once per clip event: clears the record's clip flag with an atomic
        exchange so an event that arrives meanwhile is never lost. */
    bool consumeClip (AnalysisRecord& record) noexcept;
} // namespace AnalysisReader
} // namespace velvet
