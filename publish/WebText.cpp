/*
 * Makes strings fit for the place they are written to: markup, script, URLs, file names and
 * displayed numbers. The escapers for markup and script walk the text by UTF-8 sequence and
 * replace invalid bytes, while the URL and file name functions work byte by byte. Each escaper
 * suits its own context only, and text must pass through it once, since a second pass would escape
 * the escapes.
 */
#include "publish/WebText.h"

#include <charconv>
#include <cmath>

#include "platform/Text.h"
#include "store/ContentHash.h"

namespace casewright::publish {

namespace {

// What stands for a byte that starts no valid UTF-8 sequence (Utf8SequenceAt).
constexpr char Replacement[] = "\xEF\xBF\xBD";

}  // namespace

std::string Html(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = Utf8SequenceAt(text, i);
        // Only one byte is skipped, so a valid character right after a broken one survives.
        if (length == 0) {
            out += Replacement;
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Leaving the switch here drops the character: XML 1.0, which Atom uses, forbids
                // these controls even as references.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
                if (c == 0x7F) break;
                out += c;
        }
    }
    return out;
}

// Returns the literal with its quotes, so callers add none. Angle brackets and the ampersand
// become escapes, so a closing script tag inside the text cannot end the element around it.
std::string ScriptJson(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            const std::string_view sequence = text.substr(i, length);
            // JSON allows these two line separators raw, but older JavaScript ends a string
            // literal at them.
            if (sequence == "\xE2\x80\xA8") out += "\\u2028";
            else if (sequence == "\xE2\x80\xA9") out += "\\u2029";
            else out.append(sequence);
            i += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static const char digits[] = "0123456789abcdef";
                    out += "\\u00";
                    out += digits[c >> 4];
                    out += digits[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// For a single path segment or query value, as a slash is encoded too, to %2F. Multi-byte
// characters are encoded per byte: é gives %C3%A9.
std::string UrlPart(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// The slug is for people, the hash for uniqueness. "My Box #2" gives my-box-2, a run of other
// characters becoming one hyphen. "A b" and "a-b" share a slug, and only the hash of the unchanged
// name keeps their pages apart.
std::string PageFileName(std::string_view kind, std::string_view name) {
    std::string slug;
    for (const char ch : name) {
        if (slug.size() >= 40) break;
        const char c = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) slug += c;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    // A name without ASCII letters or digits still gets a slug.
    if (slug.empty()) slug.push_back('x');
    std::string file(kind);
    file += '-';
    file += slug;
    file += '-';
    file += store::Sha256Hex(name).substr(0, 12);
    file += ".html";
    return file;
}

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value)) return "-";
    char text[64];
    // Unlike printf, to_chars ignores the locale, so the decimal separator stays a point, as SVG
    // and CSS require.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

// Fewer decimals as the value grows: 9.500, 42.00, 137.3.
std::string Nanoseconds(double ns) { return Fixed(ns, ns < 10 ? 3 : ns < 100 ? 2 : 1) + " ns"; }

std::string SignedPercent(double percent) {
    std::string text = percent >= 0 ? "+" : "";
    text += Fixed(percent, 1);
    text += " %";
    return text;
}

}  // namespace casewright::publish
