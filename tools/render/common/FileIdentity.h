#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <vector>

namespace velvet::render
{
/** Where a path leads on disk, whatever its spelling: the file's volume and
    its number on that volume (device and inode on POSIX, the volume serial
    number and file index on Windows), so that a symbolic link, a hard link,
    a `..` or another spelling of one file all give one identity. A path
    that does not exist yet is its nearest existing folder's identity plus
    the rest of the path: two spellings of one new file compare equal too,
    also through a linked folder. */
struct FileIdentity
{
    std::uint64_t volume = 0, index = 0;
    juce::String rest;   ///< the path below the existing folder; empty for an existing file

    bool operator== (const FileIdentity& other) const noexcept;
    bool operator!= (const FileIdentity& other) const noexcept { return ! (*this == other); }
};

/** The identity of `file` (links followed). Any thread; a few system calls. */
FileIdentity fileIdentity (const juce::File& file);

/** True when `a` and `b` are one file on disk, or would be once written. */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Refuses a set of writes that could lose a file: throws UsageError with
    one line naming both files when an output is one of the inputs under any
    name (link, hard link, another spelling) or two outputs are one file.
    Files are compared by identity, not by name. */
void refuseOverwritingInputs (const std::vector<juce::File>& inputs, const std::vector<juce::File>& outputs);
} // namespace velvet::render
