/*
 * Converts UTF-8 to the one-byte text the engine reads. Latin1View returns its argument when no
 * byte has the high bit set and otherwise passes it to Latin1FromUtf8, which walks the text and
 * asks DecodeUtf8 for one character at a time. A length of 0 moves nothing forward, so the walk
 * then copies one byte and steps on itself.
 */
#include "library/Utf8.h"

#include <cstdint>

#include "engine/ByteWords.h"

namespace evalcalc {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

// codePoint may be partly filled when 0 comes back; read it only after a nonzero length.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint) {
    if (at >= text.size()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // E0 80 would start an overlong form, ED A0 a surrogate, so the second byte's range
        // narrows here.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Checked before the loop, which indexes up to length - 1 bytes past at.
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (i == 1 ? (byte < low || byte > high) : !IsContinuation(byte)) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return length;
}

// The result points into text or storage, so both must outlive it unchanged.
std::string_view Latin1View(std::string_view text, std::string& storage) {
    // The usual line is all ASCII, which reads the same in both and needs no
    // copy. The bytes are or-ed eight at a time: at -O2 the compiler does
    // not vectorise a loop of single bytes.
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        high |= bytewords::LoadWord(text.data() + at);
    }
    for (; at < text.size(); ++at) {
        high |= static_cast<unsigned char>(text[at]);
    }
    if (bytewords::AllAscii(high)) {
        return text;
    }
    storage = Latin1FromUtf8(text);
    return storage;
}

std::string Latin1FromUtf8(std::string_view text) {
    std::string latin1;
    // Enough for any input, as no character grows: four bytes become at most two.
    latin1.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        char32_t codePoint = 0;
        const std::size_t length = byte < 0x80 ? 0 : DecodeUtf8(text, at, codePoint);
        if (length == 0) {
            latin1.push_back(text[at]);
            ++at;
            continue;
        }
        if (codePoint <= 0xFF) {
            latin1.push_back(static_cast<char>(codePoint));
        } else {
            latin1.append(codePoint > 0xFFFF ? "??" : "?");
        }
        at += length;
    }
    return latin1;
}

}  // namespace evalcalc
