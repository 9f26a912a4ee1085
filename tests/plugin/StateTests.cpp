// The state blob the host keeps with its project: layout, round trips,
// partial and clamped restores, and blobs that must be ignored.
#include "plugin/VelvetPress.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace
{
// Sorted by id, the order a fresh instance saves in, unlike the host order of getParameters. It
// also serves as the list of all ids when building documents.
const char* const idsInByteOrder[] = { "air", "attack_enabled", "body_enabled", "density_enabled", "heat", "ignite", "in",
                                       "limiter_enabled", "limiter_release", "limiter_threshold", "out", "punch",
                                       "sheen_enabled", "tape_enabled", "weight" };

// Assembles the number byte by byte, so the result does not depend on the machine's byte order or
// on alignment. Four bytes must exist from offset on; nothing is checked.
std::uint32_t readLE32 (const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData()) + offset;
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16) | ((std::uint32_t) bytes[3] << 24);
}

// Counterpart of readLE32. It overwrites in place and never grows the block, so the four bytes
// must already be there.
void writeLE32 (juce::MemoryBlock& block, size_t offset, std::uint32_t value)
{
    auto* bytes = static_cast<std::uint8_t*> (block.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        bytes[i] = (std::uint8_t) (value >> (8 * i));
}

juce::MemoryBlock saveState (VelvetPress& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (VelvetPress& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// A blob with a correct header around any text.
juce::MemoryBlock rawBlob (const std::string& text)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    block.append ("\0\0\0\0", 4);
    // Appended by size rather than as a C string, so a NUL inside the text is kept and later bytes
    // still follow it.
    block.append (text.data(), text.size());
    block.append ("\0", 1);
    // The length counts the text alone: the total minus 4 bytes of magic, 4 of length and the
    // closing NUL. Empty text makes a 9-byte block with length 0.
    writeLE32 (block, 4, (std::uint32_t) (block.getSize() - 9));
    return block;
}

// Takes the framework's own writer, so the text must be well-formed XML; otherwise the block comes
// back empty. Use rawBlob for damaged documents.
juce::MemoryBlock blobFromXml (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock block;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// Plain values in host order, so two results can be compared index by index. Every parameter must
// be a ranged one, as the cast is not checked.
std::vector<float> allPlainValues (VelvetPress& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (dynamic_cast<juce::RangedAudioParameter*> (param)->convertFrom0to1 (param->getValue()));
    return values;
}

float plain (VelvetPress& p, const char* id)
{
    return p.parameterTree.getRawParameterValue (id)->load();
}

// Lists the ids in document order. An unreadable blob gives an empty list, so callers check the
// size before indexing.
std::vector<juce::String> paramIdsInDocument (const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    std::vector<juce::String> order;
    if (xml != nullptr)
        for (auto* child : xml->getChildIterator())
            order.push_back (child->getStringAttribute ("id"));
    return order;
}

// Moves every parameter away from its default to a valid value of its own.
void changeEverything (VelvetPress& p)
{
    int i = 0;
    for (auto* param : p.getParameters())
    {
        // Jumps to the other side of 0.5 from the current value, so switches flip too. Weight,
        // index 1 at 0, goes to 0.865; limiter_threshold, index 13 at 0.933, goes to 0.255. With
        // fifteen parameters the targets stay between 0.125 and 0.875.
        const float target = param->getValue() > 0.5f ? 0.125f + 0.01f * (float) i : 0.875f - 0.01f * (float) i;
        param->setValueNotifyingHost (target);
        ++i;
    }
}
} // namespace

TEST (StateBlob, FreshInstanceLayout)
{
    VelvetPress processor;
    const auto block = saveState (processor);
    // Below this size the subtractions of 9 and the read of the last byte would make no sense.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    EXPECT_EQ (readLE32 (block, 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Starts after the 8 header bytes and leaves out the closing NUL.
    const std::string text (bytes + 8, block.getSize() - 9);
    EXPECT_EQ (text.find ('\n'), std::string::npos) << "one line of XML";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VelvetPress", 0), 0u) << text;

    const auto order = paramIdsInDocument (block);
    ASSERT_EQ (order.size(), std::size (idsInByteOrder));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (order[i], idsInByteOrder[i]);
}

TEST (StateBlob, SaveChangeRestoreBringsEveryValueBackExactly)
{
    VelvetPress processor;
    // One linear and one skewed parameter, both set between steps. For "in", 0.3141 means -8.9232,
    // which snaps to -8.923; that snapped value is what must survive the text form.
    processor.parameterTree.getParameter ("in")->setValueNotifyingHost (0.3141f);
    processor.parameterTree.getParameter ("limiter_release")->setValueNotifyingHost (0.77f);
    const auto saved = saveState (processor);
    const auto before = allPlainValues (processor);

    changeEverything (processor);
    // Without this, a restore that did nothing could still pass.
    ASSERT_NE (allPlainValues (processor), before);

    restore (processor, saved);
    // Exact equality on purpose: a project reopened many times must not drift.
    EXPECT_EQ (allPlainValues (processor), before);

    // A second instance restored from the same blob agrees as well.
    VelvetPress other;
    restore (other, saved);
    EXPECT_EQ (allPlainValues (other), before);
}

TEST (StateBlob, RestoresMatchElementsByIdClampAndFallBackToDefaults)
{
    struct Case { const char* name; const char* xml; const char* id; float expected; };
    // A value above the range clamps to its end, and 0.0004 is under half of the 0.001 step, so it
    // rounds to 0. An element without a value sets its parameter to the default, whereas a
    // parameter with no element keeps what it had.
    const Case cases[] = {
        { "partial", R"(<VelvetPress><PARAM id="limiter_threshold" value="-12"/></VelvetPress>)", "limiter_threshold", -12.0f },
        { "above range", R"(<VelvetPress><PARAM id="weight" value="5"/></VelvetPress>)", "weight", 1.0f },
        { "below step", R"(<VelvetPress><PARAM id="weight" value="0.0004"/></VelvetPress>)", "weight", 0.0f },
        { "no value", R"(<VelvetPress><PARAM id="limiter_release"/></VelvetPress>)", "limiter_release", 100.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelvetPress processor;
        // Everything leaves its default first, so falling back to a default can be told from being
        // left alone.
        changeEverything (processor);
        processor.parameterTree.getParameter ("weight")->setValueNotifyingHost (0.5f);
        auto before = allPlainValues (processor);

        restore (processor, blobFromXml (c.xml));
        const auto after = allPlainValues (processor);

        // One id per case may change; the others are compared exactly, since they should not even
        // pass through a conversion.
        for (size_t i = 0; i < after.size(); ++i)
        {
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) i]);
            if (param->getParameterID() == c.id)
                EXPECT_NEAR (after[i], c.expected, 1e-6f);
            else
                EXPECT_EQ (after[i], before[i]) << "untouched: " << param->getParameterID();
        }
    }
}

TEST (StateBlob, SavingAfterARestoreKeepsTheRestoredDocumentsOrder)
{
    VelvetPress processor;
    // Three ids deliberately out of both id order and host order, so the saved order can only come
    // from this document.
    restore (processor, blobFromXml (R"(<VelvetPress><PARAM id="weight" value="0.5"/><PARAM id="in" value="1"/><PARAM id="air" value="0.25"/></VelvetPress>)"));

    const auto order = paramIdsInDocument (saveState (processor));
    ASSERT_EQ (order.size(), 15u);
    EXPECT_EQ (order[0], "weight");
    EXPECT_EQ (order[1], "in");
    EXPECT_EQ (order[2], "air");
    // The parameters the document lacked follow in id order.
    EXPECT_EQ (order[3], "attack_enabled");
    // Weight would be last by id, but it already stands first, which leaves tape_enabled at the
    // end.
    EXPECT_EQ (order.back(), "tape_enabled");
    EXPECT_FLOAT_EQ (plain (processor, "weight"), 0.5f);
    EXPECT_NEAR (plain (processor, "in"), 1.0f, 1e-5f);
}

TEST (StateBlob, AnOversizedLengthParsesTheBytesPresent)
{
    VelvetPress processor;
    auto blob = blobFromXml (R"(<VelvetPress><PARAM id="heat" value="0.75"/></VelvetPress>)");
    // Far more than the bytes that follow the header. The size passed by the host must bound the
    // reading, and the complete document is still used.
    writeLE32 (blob, 4, 100000);
    restore (processor, blob);
    EXPECT_FLOAT_EQ (plain (processor, "heat"), 0.75f);
}

TEST (StateBlob, UnreadableBlobsChangeNothing)
{
    const auto good = blobFromXml (R"(<VelvetPress><PARAM id="heat" value="0.75"/></VelvetPress>)");

    // These helpers take the block by value, so good stays intact for the cases after them.
    auto withMagic = [] (juce::MemoryBlock b, const char* magic) { memcpy (b.getData(), magic, 4); return b; };
    auto withLength = [] (juce::MemoryBlock b, std::uint32_t n) { writeLE32 (b, 4, n); return b; };
    auto truncated = [] (juce::MemoryBlock b, size_t keep) { b.setSize (keep); return b; };

    juce::MemoryBlock randomBytes (4096);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng (7);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) (rng() & 0xff);
    // With the right magic the noise gets past the first check and reaches the handling of length
    // and text.
    auto randomWithMagic = randomBytes;
    memcpy (randomWithMagic.getData(), "VC2!", 4);

    struct Case { const char* name; juce::MemoryBlock blob; };
    // Each blob breaks one stage: size, magic, length, character encoding or XML structure.
    // 0x80000010 is negative when read as a signed length. Truncating to 40 bytes keeps 32 bytes
    // of text under the full length. In the NUL case, the count of 45 takes in the lead byte 0xE2,
    // whose following bytes are then replaced by the NUL.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", truncated (good, 8) },
        { "wrong magic", withMagic (good, "VC3!") },
        { "length zero", withLength (good, 0) },
        { "length top bit set", withLength (good, 0x80000010u) },
        { "truncated text", withLength (truncated (good, 40), (std::uint32_t) good.getSize() - 9) },
        { "not xml", rawBlob ("this is not < xml &&& at all") },
        { "wrong root", blobFromXml (R"(<SomethingElse><PARAM id="heat" value="0.75"/></SomethingElse>)") },
        { "random bytes", randomBytes },
        { "random bytes after the magic", randomWithMagic },
        // Characters cut short: the framework's parser would step over the
        // end of the text looking for the rest of them.
        { "a character cut short at the end", rawBlob ("<VelvetPress><PARAM id=\"heat\" value=\"0.75\"/></VelvetPress>\xf0\x9f") },
        { "a character cut short by a NUL", rawBlob (std::string ("<VelvetPress><PARAM id=\"heat\" value=\"0.75\"/>\xe2", 45) + std::string (1, '\0') + "</VelvetPress>") },
        { "a stray continuation byte", rawBlob ("<VelvetPress><PARAM id=\"he\x80t\" value=\"0.75\"/></VelvetPress>") },
        // The framework's parser goes round in circles on this one.
        { "an instruction and text inside an element", rawBlob (R"(<VelvetPress><PARAM id="heat" value="0.75"/><?x?>text</VelvetPress>)") },
        { "the same behind an unquoted attribute", rawBlob (R"(<VelvetPress><PARAM id=heat" value="0.75"/><?x?>text</VelvetPress>)") },
        { "a lead byte no character starts with", rawBlob ("<VelvetPress><PARAM id=\"heat\" value=\"0.75\xff\"/></VelvetPress>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelvetPress processor;
        changeEverything (processor);
        const auto before = allPlainValues (processor);
        // The saved bytes are compared as well as the values, because a half-applied restore could
        // alter the order of the elements without moving a parameter.
        const auto savedBefore = saveState (processor);

        processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        EXPECT_EQ (allPlainValues (processor), before);
        EXPECT_EQ (saveState (processor), savedBefore);
    }

    VelvetPress processor;
    processor.setStateInformation (nullptr, 0);
    // The data itself is good, so only the negative size can be the reason to refuse it. Heat
    // would otherwise become 0.75 instead of keeping its default 0.
    processor.setStateInformation (good.getData(), -5);
    EXPECT_FLOAT_EQ (plain (processor, "heat"), 0.0f);
}

namespace
{
std::string nested (int depth)
{
    std::string text = "<VelvetPress>";
    // An opening and closing tag take 7 + 8 = 15 characters per level; the root's two tags need
    // 27, within the spare 40. At depth 200000 this avoids repeated copying of about 3 MB.
    text.reserve ((size_t) depth * 15 + 40);
    for (int i = 0; i < depth; ++i)
        text += "<PARAM>";
    for (int i = 0; i < depth; ++i)
        text += "</PARAM>";
    return text + "</VelvetPress>";
}

// The value is pasted in unescaped, so it must not contain quotes or markup.
std::string everyParameterWithValue (const char* value)
{
    std::string text = "<VelvetPress>";
    for (const auto* id : idsInByteOrder)
        text += std::string ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    return text + "</VelvetPress>";
}

// Roughly 244,000 elements with an unknown id come before the single known one, which is reached
// only by going through all of them.
std::string tenMegabyteDocument()
{
    std::string text = "<VelvetPress>";
    const std::string element = R"(<PARAM id="not_a_parameter" value="0.5"/>)";
    while (text.size() < 10'000'000)
        text += element;
    return text + R"(<PARAM id="heat" value="0.25"/></VelvetPress>)";
}

// Checks both forms of each value, because the normalised one could be in range while the
// published plain one is not, or the reverse.
void expectEveryParameterFiniteAndInRange (VelvetPress& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto range = ranged->getNormalisableRange();
        const auto raw = p.parameterTree.getRawParameterValue (ranged->getParameterID())->load();
        EXPECT_TRUE (std::isfinite (param->getValue()) && param->getValue() >= 0.0f && param->getValue() <= 1.0f)
            << ranged->getParameterID() << " normalised " << param->getValue();
        EXPECT_TRUE (std::isfinite (raw) && raw >= range.start && raw <= range.end)
            << ranged->getParameterID() << " plain " << raw;
    }
}
} // namespace

TEST (StateBlob, HostileDocumentsLeaveEveryParameterFiniteInRangeAndSavingStable)
{
    struct Case { const char* name; juce::MemoryBlock blob; };
    // No particular result is demanded for these, such as which duplicate wins; they need only
    // leave usable values. 1e39 is included because it is finite as a double but exceeds the
    // largest float, about 3.4e38, and turns infinite when narrowed.
    const Case cases[] = {
        { "header only", rawBlob ("") },
        { "unknown ids", rawBlob (R"(<VelvetPress><PARAM id="volume" value="3"/><PARAM id="" value="1"/></VelvetPress>)") },
        { "duplicate ids", rawBlob (R"(<VelvetPress><PARAM id="weight" value="0.2"/><PARAM id="weight" value="0.9"/></VelvetPress>)") },
        { "nan", rawBlob (everyParameterWithValue ("nan")) },
        { "inf", rawBlob (everyParameterWithValue ("inf")) },
        { "minus inf", rawBlob (everyParameterWithValue ("-inf")) },
        { "1e39", rawBlob (everyParameterWithValue ("1e39")) },
        { "minus 1e39", rawBlob (everyParameterWithValue ("-1e39")) },
        { "empty values", rawBlob (everyParameterWithValue ("")) },
        { "words", rawBlob (everyParameterWithValue ("loud")) },
        { "an attribute twice", rawBlob (R"(<VelvetPress><PARAM id="limiter_threshold" value="x" value="inf"/></VelvetPress>)") },
        { "text between elements", rawBlob (R"(<VelvetPress><PARAM id="in" value="2"/>ue="inf"/><PARAM id="out" value="-1"/></VelvetPress>)") },
        { "huge id", rawBlob ("<VelvetPress><PARAM id=\"" + std::string (100000, 'w') + "\" value=\"1\"/></VelvetPress>") },
        { "deeply nested", rawBlob (nested (200000)) },
        { "nested behind comments", rawBlob ([] { std::string t = "<VelvetPress>";
                                                  // The quoted '/>' looks like the end of an empty
                                                  // element and the comment like a closing tag, but
                                                  // neither closes anything. Real depth grows by one
                                                  // per round to 200000, while a plain search for
                                                  // those strings would see the nesting as flat.
                                                  for (int i = 0; i < 200000; ++i) t += "<PARAM a='/>'><!-- </PARAM> -->";
                                                  return t; }()) },
        { "ten megabytes", rawBlob (tenMegabyteDocument()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelvetPress processor;
        changeEverything (processor);
        restore (processor, c.blob);
        expectEveryParameterFiniteAndInRange (processor);

        // What was accepted must be a fixed point: saved, loaded into a fresh instance and saved
        // again, it gives identical bytes. The fresh instance matters, as nothing can carry over
        // except through the blob.
        const auto saved = saveState (processor);
        VelvetPress reloaded;
        restore (reloaded, saved);
        expectEveryParameterFiniteAndInRange (reloaded);
        EXPECT_EQ (saveState (reloaded), saved);
    }
}
