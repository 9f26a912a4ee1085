/*
 * Tells whether two paths lead to one file on disk, even when that file has yet to be created.
 * fileIdentity climbs from the path to the nearest entry the system can identify and keeps the
 * names it passed as the rest. refuseOverwritingInputs compares these identities, so it has to run
 * before the first output is written.
 */
#include "common/FileIdentity.h"
#include "common/RenderError.h"

#if defined (_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

#include <optional>

namespace velvet::render
{
namespace
{
    /** Volume and index of an existing file or folder, links followed. */
    std::optional<std::pair<std::uint64_t, std::uint64_t>> existingIdentity (const juce::File& file)
    {
       #if defined (_WIN32)
        // Backup semantics let CreateFile open a folder as well as a file.
        const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // Any failure to open counts, not only a missing file; the caller then goes on with the
        // parent folder.
        if (handle == INVALID_HANDLE_VALUE)
            return std::nullopt;

        BY_HANDLE_FILE_INFORMATION info {};
        const auto ok = GetFileInformationByHandle (handle, &info);
        // Closed before the result is looked at, so that neither outcome leaks the handle.
        CloseHandle (handle);

        if (! ok)
            return std::nullopt;

        // The two 32-bit halves form one 64-bit index: high 1 and low 2 give 4294967298.
        return std::make_pair ((std::uint64_t) info.dwVolumeSerialNumber,
                               ((std::uint64_t) info.nFileIndexHigh << 32) | (std::uint64_t) info.nFileIndexLow);
       #else
        struct stat info {};
        // stat follows links where lstat would not. A link whose target is missing fails here and
        // is identified by its folder and name.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return std::nullopt;

        return std::make_pair ((std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino);
       #endif
    }

    std::string named (const juce::File& file) { return file.getFullPathName().toStdString(); }
}

bool FileIdentity::operator== (const FileIdentity& other) const noexcept
{
    // Windows' file names are case-blind; POSIX ones are not.
   #if defined (_WIN32)
    const auto sameRest = rest.equalsIgnoreCase (other.rest);
   #else
    const auto sameRest = rest == other.rest;
   #endif
    // The rest has to match too: two new files in one folder share volume and index and differ
    // only there.
    return volume == other.volume && index == other.index && sameRest;
}

FileIdentity fileIdentity (const juce::File& file)
{
    juce::String rest;

    // If only /music/out exists, /music/out/new/a.wav yields the identity of /music/out and the
    // rest "new/a.wav".
    for (auto at = file;; at = at.getParentDirectory())
    {
        if (const auto found = existingIdentity (at))
            return { found->first, found->second, rest };

        const auto parent = at.getParentDirectory();

        // A root is its own parent, so this test is also what ends the climb.
        if (parent == at)   // the root itself is missing: compare by name
            return { 0, 0, file.getFullPathName() };

        rest = rest.isEmpty() ? at.getFileName() : at.getFileName() + "/" + rest;
    }
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Equal paths settle it without a system call.
    return a == b || fileIdentity (a) == fileIdentity (b);
}

void refuseOverwritingInputs (const std::vector<juce::File>& inputs, const std::vector<juce::File>& outputs)
{
    std::vector<FileIdentity> in, out;
    for (const auto& f : inputs)
        in.push_back (fileIdentity (f));

    for (size_t o = 0; o < outputs.size(); ++o)
    {
        const auto identity = fileIdentity (outputs[o]);

        for (size_t i = 0; i < inputs.size(); ++i)
            if (outputs[o] == inputs[i] || identity == in[i])
                throw UsageError (named (outputs[o]) + ": the output would overwrite the input"
                                  + (outputs[o] == inputs[i] ? std::string()
                                                             : " " + named (inputs[i]) + " (the same file under another name)")
                                  + "; nothing written");

        // Only earlier outputs are compared, so each pair is checked once and no output meets
        // itself; `out` holds exactly their identities because the push comes last.
        for (size_t k = 0; k < o; ++k)
            if (outputs[o] == outputs[k] || identity == out[k])
                throw UsageError ("two outputs would be one file: " + named (outputs[k])
                                  + (outputs[o] == outputs[k] ? std::string() : " and " + named (outputs[o]))
                                  + "; nothing written");

        out.push_back (identity);
    }
}
} // namespace velvet::render
