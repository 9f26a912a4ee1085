/*
 * Writes one audio file under a temporary name and moves it over the target only in commit(). The
 * constructor makes all the checks and opens the writer, the two write methods append blocks in
 * the order they are called, and commit() closes the file before the move. Without a commit the
 * target stays as it was. Integer depths pass through the quantiser, while 32-bit float goes to
 * the writer directly.
 */
#include "delivery/OutputFile.h"
#include "common/RenderError.h"

namespace velvet::render
{
namespace
{
    std::string quoted (const juce::File& f) { return f.getFullPathName().toStdString(); }
}

std::unique_ptr<juce::AudioFormat> formatForOutput (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")                         return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff") return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")                        return std::make_unique<juce::FlacAudioFormat>();

    throw RenderError (quoted (file) + ": unsupported output type '" + extension.toStdString()
                       + "' (use .wav, .aiff or .flac)");
}

void checkBitDepth (juce::AudioFormat& format, int bits, const juce::File& file)
{
    const auto depths = format.getPossibleBitDepths();

    if (depths.contains (bits))
        return;

    juce::StringArray names;
    for (auto d : depths)
        names.add (d == 32 ? "32 (float)" : juce::String (d));

    throw RenderError (quoted (file) + ": " + format.getFormatName().toStdString() + " cannot store "
                       + (bits == 32 ? std::string ("32-bit float") : std::to_string (bits) + "-bit")
                       + " samples (possible: " + names.joinIntoString (", ").toStdString() + ")");
}

OutputFile::OutputFile (const juce::File& target, double sampleRate, int channels, int bits, bool dither)
    : targetFile (target),
      temporary (target, juce::TemporaryFile::useHiddenFile)
{
    // Type, depth and folder are checked before the stream is opened, so a refusal here creates no
    // file.
    auto format = formatForOutput (target);
    checkBitDepth (*format, bits, target);

    if (! target.getParentDirectory().isDirectory())
        throw RenderError (quoted (target) + ": the folder does not exist");

    if (target.isDirectory())
        throw RenderError (quoted (target) + ": is a directory");

    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    // The message names the target, not the temporary file, because that is the path the user
    // gave.
    if (! stream->openedOk())
        throw RenderError (quoted (target) + ": cannot write here (" + stream->getStatus().getErrorMessage().toStdString() + ")");

    // The writer takes over the stream only if it is created. On failure `stream` still owns it
    // and closes it during the throw; on success it must be released below, or it would be deleted
    // twice.
    writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));

    if (writer == nullptr)
        throw RenderError (quoted (target) + ": " + format->getFormatName().toStdString()
                           + " cannot store " + std::to_string (channels) + " channels at "
                           + std::to_string ((int) sampleRate) + " Hz");

    stream.release(); // the writer owns it now

    // Whether this exists decides the path taken by both write methods.
    if (bits != 32)
        quantiser.emplace (bits, channels, dither);
}

OutputFile::~OutputFile()
{
    // Close the stream before the temporary file's destructor deletes it.
    writer.reset();
}

void OutputFile::write (const juce::AudioBuffer<float>& source, int start, int numSamples)
{
    if (numSamples <= 0)
        return;

    const auto ok = writer != nullptr
                    && (quantiser ? writer->write (const_cast<const int**> (quantiser->convert (source, start, numSamples)), numSamples)
                                  : writer->writeFromAudioSampleBuffer (source, start, numSamples));

    if (! ok)
        throw RenderError (quoted (targetFile) + ": writing failed (disk full?)");
}

// Differs from write() in also handing the quantiser this buffer as a writable argument. With
// 32-bit float the samples are stored as they are, so the buffer is only read.
void OutputFile::writeAndKeepAsWritten (juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    if (numSamples <= 0)
        return;

    const auto ok = writer != nullptr
                    && (quantiser ? writer->write (const_cast<const int**> (quantiser->convert (audio, start, numSamples, &audio)), numSamples)
                                  : writer->writeFromAudioSampleBuffer (audio, start, numSamples));

    if (! ok)
        throw RenderError (quoted (targetFile) + ": writing failed (disk full?)");
}

void OutputFile::commit()
{
    // The writer is gone after the first commit, so a second one throws here, and so does any
    // later write of one or more samples.
    if (writer == nullptr)
        throw RenderError (quoted (targetFile) + ": already finished");

    writer->flush();
    writer.reset(); // writes the final header and closes the file

    // The writer has to be closed by now, since Windows does not normally replace a file with one
    // that is still open.
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError (quoted (targetFile) + ": cannot replace the file");
}
} // namespace velvet::render
