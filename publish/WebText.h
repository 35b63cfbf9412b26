// Texts of a published site, each escaped for the place it goes: HTML text and attribute values
// (also inside SVG), data for an inline script as JSON, a part of a URL; and the file names of
// pages, which no name can turn into a path outside the site.
#pragma once

#include <string>
#include <string_view>

namespace casewright::publish {

// & < > " ' as character references: safe in element text and in quoted attribute values, of
// HTML and of SVG. Bytes that are no valid UTF-8 become U+FFFD, control characters other than
// tab and line breaks are left out.
std::string Html(std::string_view text);

// A JSON string (with its quotes) that an inline <script> can hold: every "<" written as
// \u003c, so neither "</script" nor "<!--" can appear, and U+2028, U+2029 escaped.
std::string ScriptJson(std::string_view text);

// Every byte but unreserved ones (A-Z a-z 0-9 - . _ ~) percent-encoded: a path segment or a
// query value.
std::string UrlPart(std::string_view text);

// The file name of the page of `name` of one kind: "<kind>-<slug>-<hash>.html", the slug of
// lower-case ASCII letters, digits and single hyphens (at most 40), the hash the first 12
// hexadecimal digits of the name's SHA-256, so that two names never share a page and a name
// never leaves the site's folder.
std::string PageFileName(std::string_view kind, std::string_view name);

// A number with a fixed count of decimals, '.' as the separator.
std::string Fixed(double value, int decimals);
// "12.345 ns" (3 significant decimals below 10, fewer above).
std::string Nanoseconds(double ns);
// "+12.3 %" / "-4.0 %".
std::string SignedPercent(double percent);

}  // namespace casewright::publish
