#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velvet
{
/** How deep a state document may nest its elements. The product's own
    documents are two levels deep (the root and its PARAM elements). */
inline constexpr int maxStateNesting = 32;

/** The largest state blob restored, in bytes. The product's own are under
    2 kB; parsing a hostile document of many megabytes would stall the thread
    that restores it for seconds. */
inline constexpr int maxStateBytes = 1 << 20;

/** True when JUCE's XML parser can be given the text safely: elements
    nested no deeper than `limit`, and no processing instruction ("<?...?>")
    but the declaration at the start. The parser (and the trees built from its result)
    recurses once per level, so a hostile document nested a few hundred
    thousand levels deep would exhaust the stack before any check could
    refuse it; and an instruction followed by text inside an element sends
    it round the same few characters for ever (the product's documents have
    only the declaration, and escape "<" in values). For the nesting,
    comments, CDATA sections and quoted attribute values are skipped; anything the scan
    cannot follow counts as deeper, never shallower. Any thread; no
    allocation. */
inline bool xmlSafeToParse (const char* text, std::size_t size, int limit) noexcept
{
    const char* const end = text + size;
    auto startsWith = [end] (const char* p, const char* s) {
        const auto n = std::strlen (s);
        return (std::size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    };
    auto skipPast = [end] (const char* p, const char* s) {
        const auto n = std::strlen (s);
        for (; (std::size_t) (end - p) >= n; ++p)
            if (std::memcmp (p, s, n) == 0)
                return p + n;
        return end;
    };

    // The declaration may open the document; no other instruction may
    // appear anywhere, whatever the scan below makes of quotes (the parser
    // and this scan may disagree about a malformed attribute).
    const char* body = text;
    while (body < end && (*body == ' ' || *body == '\t' || *body == '\r' || *body == '\n'))
        ++body;
    if (startsWith (body, "<?xml"))
        body = skipPast (body + 2, "?>");
    for (const char* p = body; p + 1 < end; ++p)
        if (p[0] == '<' && p[1] == '?')
            return false;

    int depth = 0;
    for (const char* p = body; p < end;)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))       { p = skipPast (p + 4, "-->"); continue; }
        if (startsWith (p, "<![CDATA["))  { p = skipPast (p + 9, "]]>"); continue; }
        if (startsWith (p, "<!"))         { p = skipPast (p + 2, ">"); continue; }

        if (startsWith (p, "</"))
        {
            depth = depth > 0 ? depth - 1 : 0;
            p = skipPast (p + 2, ">");
            continue;
        }

        if (++depth > limit)
            return false;

        // The rest of the start tag, quoted attribute values included.
        char quote = 0;
        for (++p; p < end; ++p)
        {
            if (quote != 0)
            {
                if (*p == quote)
                    quote = 0;
            }
            else if (*p == '"' || *p == '\'')
                quote = *p;
            else if (*p == '>')
            {
                if (p[-1] == '/')
                    --depth;
                ++p;
                break;
            }
        }
    }
    return true;
}

/** True when the bytes are well-formed UTF-8. JUCE's strings and its XML
    parser step over a character by its first byte alone, so a character cut
    short (by the end of the text or by a NUL) makes them read past the end
    of their buffer; call this before parsing text from outside. Overlong
    forms pass: they are only unusual spellings. Any thread; no allocation. */
inline bool utf8WellFormed (const char* text, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* const end = p + size;

    while (p < end)
    {
        const unsigned lead = *p++;
        if (lead < 0x80)
            continue;

        const std::size_t following = lead >= 0xc2 && lead <= 0xdf ? 1
                                    : lead >= 0xe0 && lead <= 0xef ? 2
                                    : lead >= 0xf0 && lead <= 0xf4 ? 3
                                    : 0;
        if (following == 0 || (std::size_t) (end - p) < following)
            return false;

        for (std::size_t i = 0; i < following; ++i, ++p)
            if ((*p & 0xc0) != 0x80)
                return false;
    }
    return true;
}

/** The document text the framework parses from a state blob ("VC2!", a
    little-endian length, the text): as many bytes as the length field gives,
    at most the bytes present. Null when the blob holds none. */
struct StateText
{
    const char* text = nullptr;
    std::size_t size = 0;
};

inline StateText stateTextOf (const void* blob, std::size_t blobSize) noexcept
{
    if (blob == nullptr || blobSize <= 8)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (blob);
    const std::uint32_t length = (std::uint32_t) bytes[4] | ((std::uint32_t) bytes[5] << 8)
                               | ((std::uint32_t) bytes[6] << 16) | ((std::uint32_t) bytes[7] << 24);
    if (length == 0 || (length & 0x80000000u) != 0)
        return {};

    return { reinterpret_cast<const char*> (bytes + 8), length < blobSize - 8 ? (std::size_t) length : blobSize - 8 };
}

/** True when the framework's parser can be given the blob's document: safe
    for it by xmlSafeToParse and well-formed UTF-8. */
inline bool stateTextSafeToParse (const void* blob, std::size_t blobSize) noexcept
{
    const auto state = stateTextOf (blob, blobSize);
    return state.text != nullptr
        && xmlSafeToParse (state.text, state.size, maxStateNesting)
        && utf8WellFormed (state.text, state.size);
}
} // namespace velvet
